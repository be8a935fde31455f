#!/usr/bin/env bash
# Builds the web build's libraries (SDL2, Bullet, FreeType) for WebAssembly from Debian's
# source packages, once, into a cache outside the clone: $WF_WEB_CACHE (default
# ~/.cache/wreckfield-web). Reused when present; delete the cache folder to rebuild.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${WF_WEB_CACHE:-$HOME/.cache/wreckfield-web}
prefix=$cache/prefix
stamp=$prefix/.complete-1
[ -f "$stamp" ] && exit 0

export NODE_PATH=/usr/share/nodejs
jobs=${WF_WEB_JOBS:-$(nproc)}
mkdir -p "$cache/src"
cd "$cache/src"
# The same archive as the machine's own packages; apt-get source needs no root.
ls -d libsdl2-*/ >/dev/null 2>&1 || apt-get source -qq libsdl2
ls -d bullet-*/ >/dev/null 2>&1 || apt-get source -qq bullet
ls -d freetype-*/ >/dev/null 2>&1 || apt-get source -qq freetype
sdl_src=$(ls -d "$cache"/src/libsdl2-*/ | head -1)
bullet_src=$(ls -d "$cache"/src/bullet-*/ | head -1)
ft_src=$(ls -d "$cache"/src/freetype-*/ | head -1)

echo "web deps: SDL2"
emcmake cmake -S "$root/web/deps/sdl2" -B "$cache/build-sdl" -DSDL_SOURCE_DIR="$sdl_src" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release >"$cache/sdl.log" 2>&1
cmake --build "$cache/build-sdl" -j"$jobs" >>"$cache/sdl.log" 2>&1
cmake --install "$cache/build-sdl" >>"$cache/sdl.log" 2>&1

echo "web deps: Bullet"
emcmake cmake -S "$bullet_src" -B "$cache/build-bullet" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
  -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
  -DBUILD_UNIT_TESTS=OFF -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF -DUSE_DOUBLE_PRECISION=OFF \
  -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF >"$cache/bullet.log" 2>&1
cmake --build "$cache/build-bullet" -j"$jobs" --target LinearMath BulletCollision BulletDynamics >>"$cache/bullet.log" 2>&1
mkdir -p "$prefix/include/bullet" "$prefix/lib/pkgconfig"
(cd "$bullet_src/src" && find . -name '*.h' -exec install -D -m 644 {} "$prefix/include/bullet/{}" \;)
cp "$cache"/build-bullet/src/{LinearMath,BulletCollision,BulletDynamics}/lib*.a "$prefix/lib/"
cat >"$prefix/lib/pkgconfig/bullet.pc" <<PC
prefix=$prefix
Name: bullet
Description: Bullet physics built for WebAssembly
Version: 3.24
Cflags: -I\${prefix}/include/bullet
Libs: -L\${prefix}/lib -lBulletDynamics -lBulletCollision -lLinearMath
PC

echo "web deps: FreeType"
emcmake cmake -S "$ft_src" -B "$cache/build-ft" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BROTLI=ON -DCMAKE_INSTALL_PREFIX="$prefix" >"$cache/freetype.log" 2>&1
cmake --build "$cache/build-ft" -j"$jobs" >>"$cache/freetype.log" 2>&1
cmake --install "$cache/build-ft" >>"$cache/freetype.log" 2>&1

touch "$stamp"
