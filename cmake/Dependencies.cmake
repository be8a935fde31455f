# Every dependency is a Debian package; see scripts/install-deps.
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED CONFIG)
find_package(fmt REQUIRED CONFIG)
# Bullet's own CMake config is broken on Debian (relative include dir); pkg-config is reliable.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

if(EMSCRIPTEN)
  set(WF_SDL_LIB SDL2::SDL2-static)
else()
  find_package(SDL2 REQUIRED CONFIG)
  set(WF_SDL_LIB SDL2::SDL2)
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
  find_package(Freetype REQUIRED)
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
  set(WF_RENDER_LIBS ${WF_SDL_LIB} PkgConfig::EPOXY Freetype::Freetype PkgConfig::STB)
endif()
