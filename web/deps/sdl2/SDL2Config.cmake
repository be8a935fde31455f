# SDL2 built for the browser by web/deps/sdl2.
get_filename_component(_wf_sdl_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET SDL2::SDL2-static)
  add_library(SDL2::SDL2-static STATIC IMPORTED)
  set_target_properties(SDL2::SDL2-static PROPERTIES
    IMPORTED_LOCATION "${_wf_sdl_prefix}/lib/libSDL2.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_wf_sdl_prefix}/include/SDL2;${_wf_sdl_prefix}/include")
endif()
set(SDL2_FOUND TRUE)
