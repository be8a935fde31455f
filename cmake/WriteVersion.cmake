# Run at every build (cmake -P): writes OUT with the version and the checkout's commit, and
# leaves the file untouched when nothing changed, so that nothing relinks for nothing.
set(commit "")
if(EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND git -C "${SOURCE_DIR}" describe --always --dirty --abbrev=10
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(text "${VERSION}")
if(commit)
  set(text "${VERSION} (${commit})")
endif()
set(body "// Written by the build (cmake/WriteVersion.cmake).\n#include \"app/version.h\"\n\nnamespace wf {\nconst char* VersionString() { return \"${text}\"; }\n}  // namespace wf\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL body)
  file(WRITE "${OUT}" "${body}")
endif()
