# The browser build (emcmake). Libraries come from $WF_WEB_PREFIX, where web/build-deps.sh
# installs SDL2, Bullet and FreeType compiled from Debian's source packages; nlohmann-json,
# fmt and stb are the machine's header-only packages, reached through a folder of symlinks
# so that /usr/include itself never enters a WebAssembly compile (its libc headers would
# shadow emscripten's).
set(WF_WEB_PREFIX "$ENV{HOME}/.cache/wreckfield-web/prefix" CACHE PATH "Libraries built by web/build-deps.sh")
if(NOT EXISTS "${WF_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "No web libraries in ${WF_WEB_PREFIX}: run web/build-deps.sh (scripts/web does)")
endif()

set(_wf_web_inc "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${_wf_web_inc}")
foreach(link nlohmann fmt)
  if(NOT EXISTS "${_wf_web_inc}/${link}")
    file(CREATE_LINK "/usr/include/${link}" "${_wf_web_inc}/${link}" SYMBOLIC)
  endif()
endforeach()
if(NOT EXISTS "${_wf_web_inc}/stb")
  file(CREATE_LINK "/usr/include/stb" "${_wf_web_inc}/stb" SYMBOLIC)
endif()
# The glTF reader is one header (Debian's libtinygltf-dev); the web build compiles its
# implementation itself (src/platform/render/gltf_web_impl.cpp).
if(NOT EXISTS "/usr/include/tiny_gltf.h")
  message(FATAL_ERROR "No /usr/include/tiny_gltf.h: install libtinygltf-dev (scripts/web does)")
endif()
file(MAKE_DIRECTORY "${_wf_web_inc}/tinygltf")
if(NOT EXISTS "${_wf_web_inc}/tinygltf/tiny_gltf.h")
  file(CREATE_LINK "/usr/include/tiny_gltf.h" "${_wf_web_inc}/tinygltf/tiny_gltf.h" SYMBOLIC)
endif()

# Exceptions as WebAssembly exceptions (every current browser has them); the same everywhere,
# since a throw must be able to cross from one library into the next.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# Coroutines resume each other through tail calls (symmetric transfer); libc++ 13 offers them
# as std::experimental, which clang 14 flags as deprecated (platform/time/coro.h picks it).
add_compile_options(-mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-mtail-call)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_wf_web_inc}")

# fmt as headers only: Debian's libfmt is a desktop library.
add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_wf_web_inc}"
  INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)

add_library(PkgConfig::BULLET INTERFACE IMPORTED)
set_target_properties(PkgConfig::BULLET PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${WF_WEB_PREFIX}/include/bullet"
  INTERFACE_LINK_LIBRARIES "${WF_WEB_PREFIX}/lib/libBulletDynamics.a;${WF_WEB_PREFIX}/lib/libBulletCollision.a;${WF_WEB_PREFIX}/lib/libLinearMath.a")

# Our SDL2Config.cmake (web/deps/sdl2); emscripten's own stub would ask for its SDL2 port,
# which needs the internet.
include("${WF_WEB_PREFIX}/lib/cmake/SDL2/SDL2Config.cmake")
set(WF_SDL_LIB SDL2::SDL2-static)

add_library(Freetype::Freetype INTERFACE IMPORTED)
set_target_properties(Freetype::Freetype PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${WF_WEB_PREFIX}/include/freetype2"
  INTERFACE_LINK_LIBRARIES "${WF_WEB_PREFIX}/lib/libfreetype.a")

add_library(PkgConfig::STB INTERFACE IMPORTED)
set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_wf_web_inc}/stb")

# The folder holds tiny_gltf.h alone; the reader finds nlohmann/json.hpp and stb's headers
# through the other targets.
add_library(TinyGLTF::TinyGLTF INTERFACE IMPORTED)
set_target_properties(TinyGLTF::TinyGLTF PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${_wf_web_inc}/tinygltf"
  INTERFACE_COMPILE_DEFINITIONS WF_HAVE_TINYGLTF=1
  INTERFACE_LINK_LIBRARIES "nlohmann_json::nlohmann_json;PkgConfig::STB")

set(WF_RENDER_LIBS ${WF_SDL_LIB} Freetype::Freetype PkgConfig::STB TinyGLTF::TinyGLTF)

set(WF_WEB_FONT_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH "DejaVu fonts packed into the page")

# The game's executable becomes a page: wreckfield.js, .wasm and .data (the content folder and
# the fonts, at the paths the game reads them from) beside our own index.html. Applied once the
# top-level file has defined the target.
function(wf_web_executable target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  # Content is packed at /content; the desktop default points into the source tree.
  foreach(t ${target} wf_app)
    get_target_property(defs ${t} COMPILE_DEFINITIONS)
    list(FILTER defs EXCLUDE REGEX "^WF_DEFAULT_CONTENT_DIR=")
    list(APPEND defs "WF_DEFAULT_CONTENT_DIR=\"/content\"")
    set_target_properties(${t} PROPERTIES COMPILE_DEFINITIONS "${defs}")
  endforeach()

  # A "$" in a link option reaches the linker doubled; a response file keeps it as written.
  # SDL's audio resumes its context on the first gesture through this library function.
  set(rsp "${CMAKE_BINARY_DIR}/web-link.rsp")
  file(WRITE "${rsp}" "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall\n")
  set(content "${PROJECT_SOURCE_DIR}/content")
  target_link_options(${target} PRIVATE
    -sUSE_WEBGL2=1 -sFULL_ES3=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
    -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1
    "-sEXPORTED_RUNTIME_METHODS=FS,IDBFS,callMain"
    -lidbfs.js "@${rsp}" "--pre-js=${PROJECT_SOURCE_DIR}/web/prefs_pre.js"
    "--preload-file=${content}@/content"
    "--preload-file=${WF_WEB_FONT_DIR}/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    "--preload-file=${WF_WEB_FONT_DIR}/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
  # Re-pack when content changes: the link depends on every file under content/.
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS "${content}/*")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${content_files} "${PROJECT_SOURCE_DIR}/web/prefs_pre.js")

  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${PROJECT_SOURCE_DIR}/web/index.html"
            "${PROJECT_SOURCE_DIR}/web/download_progress.js" "$<TARGET_FILE_DIR:${target}>")
endfunction()

# The executable is defined after this file is read: finish it at the end of the top level.
cmake_language(DEFER CALL wf_web_executable wreckfield)
