#!/usr/bin/env bash
# After a web build: the files that make the page installable and playable offline, beside the
# game in the build folder: the manifest, the icons (drawn by tools/make_icon.cpp, compiled for
# this machine), pwa.js, and sw.js naming this build (a hash of its files) and what to cache.
#   web/offline-files.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
mkdir -p "$build/icons"
if [ ! -x "$build/make_icon" ] || [ "$root/tools/make_icon.cpp" -nt "$build/make_icon" ]; then
  c++ -std=c++20 -O2 -o "$build/make_icon" "$root/tools/make_icon.cpp" $(pkg-config --cflags --libs stb)
fi
"$build/make_icon" "$build/icons" 192 512
cp "$root/web/manifest.webmanifest" "$root/web/pwa.js" "$build/"
files=(./ index.html download_progress.js wreckfield.js wreckfield.wasm wreckfield.data manifest.webmanifest pwa.js
       icons/wreckfield-192.png icons/wreckfield-512.png)
hash=$(cd "$build" && cat "${files[@]:1}" | sha256sum | cut -c1-16)
list=$(printf '"%s",' "${files[@]}")
sed -e "s|@BUILD@|$hash|" -e "s|@FILES@|[${list%,}]|" "$root/web/sw.js" > "$build/sw.js"
echo "offline copy: build $hash, ${#files[@]} files"
