# Compiler warnings shared by every target.
add_library(wf_warnings INTERFACE)
target_compile_options(wf_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang notes that 8-wide vectors passed between the dent kernel's internal functions would
  # change the ABI without AVX; they never cross a library boundary.
  target_compile_options(wf_warnings INTERFACE -Wno-psabi)
endif()
if(WF_WERROR)
  target_compile_options(wf_warnings INTERFACE -Werror)
  # GCC 12's optimiser reports overlapping copies inside the standard library's own string
  # code when a literal is joined to a string (a known false report): a warning, not an error.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(wf_warnings INTERFACE -Wno-error=restrict)
  endif()
endif()
if(WF_SANITIZE)
  # Undefined behaviour stops the run like an address error does, so a test cannot pass over it.
  target_compile_options(wf_warnings INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
  target_link_options(wf_warnings INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(WF_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "WF_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++-14 "
                        "-DCMAKE_C_COMPILER=clang-14")
  endif()
  # Coverage for the fuzzer in every library; only the harnesses link the fuzzer's main.
  target_compile_options(wf_warnings INTERFACE -fsanitize=fuzzer-no-link)
  # clang 14 cannot assemble coroutines that carry both coverage counters and the indirect-call
  # type check ("Cannot represent a difference across sections"); the other checks stay.
  if(WF_SANITIZE)
    target_compile_options(wf_warnings INTERFACE -fno-sanitize=function)
  endif()
endif()

# wf_module(NAME dir... [DEPS public...] [PRIVATE_DEPS private...])
# A static library of every .cpp under the given folders; headers are included as
# "platform/physics/rigid_body.h" or "vehicle/wheel.h" from src/.
function(wf_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_UNPARSED_ARGUMENTS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE wf_warnings ${ARG_PRIVATE_DEPS})
endfunction()
