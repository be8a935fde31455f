# Every dependency is a Debian package; see scripts/install-deps.
if(EMSCRIPTEN)
  # The browser build: Debian's sources compiled for WebAssembly by web/build-deps.sh, and the
  # header-only packages of the machine (see cmake/Web.cmake).
  include(${CMAKE_CURRENT_LIST_DIR}/Web.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED CONFIG)
find_package(fmt REQUIRED CONFIG)
# Bullet's own CMake config is broken on Debian (relative include dir); pkg-config is reliable.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

find_package(SDL2 REQUIRED CONFIG)
set(WF_SDL_LIB SDL2::SDL2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
find_package(Freetype REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
# glTF models (the browser build compiles the same header itself, see cmake/Web.cmake).
find_package(TinyGLTF REQUIRED CONFIG)
set_property(TARGET TinyGLTF::TinyGLTF APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS WF_HAVE_TINYGLTF=1)
set(WF_RENDER_LIBS ${WF_SDL_LIB} PkgConfig::EPOXY Freetype::Freetype PkgConfig::STB TinyGLTF::TinyGLTF)
