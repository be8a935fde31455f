#!/usr/bin/env bash
# Builds the game for the browser into build-web/ (or $WF_WEB_BUILD_DIR) and then
#   serve   serves it on 127.0.0.1 (port $WF_WEB_PORT, default 8080) and prints the address
#   check   runs the browser tests (tests/web/browser_test.py, pwa_test.py) in headless chromium
#   build   only builds
# Needs the libraries of web/build-deps.sh in $WF_WEB_CACHE (default ~/.cache/wreckfield-web).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-build}
cache=${WF_WEB_CACHE:-$HOME/.cache/wreckfield-web}
build=${WF_WEB_BUILD_DIR:-$root/build-web}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

start=$(date +%s)
if [ ! -f "$build/CMakeCache.txt" ]; then
  emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DWF_BUILD_TESTS=OFF -DWF_BUILD_BENCH=OFF -DWF_WEB_PREFIX="$cache/prefix" ${WF_CMAKE_ARGS:-}
fi
cmake --build "$build" --target wreckfield -- -j"${WF_WEB_JOBS:-$(nproc)}"
"$root/web/offline-files.sh" "$build"
echo "web build: $(( $(date +%s) - start )) s"
for f in wreckfield.wasm wreckfield.data wreckfield.js; do
  [ -f "$build/$f" ] && printf '  %-16s %9d bytes, gzip -9 %9d bytes\n' "$f" \
    "$(stat -c %s "$build/$f")" "$(gzip -9c "$build/$f" | wc -c)"
done

case "$mode" in
  build) ;;
  serve)
    port=${WF_WEB_PORT:-8080}
    echo "Serving the game at http://127.0.0.1:$port/ (Ctrl-C stops)"
    echo "  the test level: http://127.0.0.1:$port/?level=test_track   phone rig: add &mobile"
    exec python3 "$root/web/serve.py" --dir "$build" --port "$port"
    ;;
  check)
    /usr/bin/python3 "$root/tests/web/browser_test.py" --dir "$build" --out "$build/test-output"
    exec /usr/bin/python3 "$root/tests/web/pwa_test.py" --dir "$build"
    ;;
  *) echo "build-game.sh: unknown mode $mode (build, serve or check)" >&2; exit 2 ;;
esac
