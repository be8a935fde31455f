#!/bin/sh
# The installed game, moved as a whole to another folder, still finds its content beside itself
# and plays a level; `--version` answers; the desktop entry and the icons are in place.
#   install_test.sh BUILD_DIR WORK_DIR
set -u
build=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
cmake --install "$build" --prefix "$work/first" >/dev/null || { echo "FAIL: install"; exit 1; }
mv "$work/first" "$work/moved"
bin="$work/moved/bin/wreckfield"
"$bin" --version | grep -Eq '^wreckfield [0-9]+\.[0-9]+\.[0-9]+' || { echo "FAIL: --version"; exit 1; }
XDG_STATE_HOME="$work/state" "$bin" --prefs-dir "$work/prefs" --level test_track --headless --frames 30 \
  || { echo "FAIL: the installed game did not play a level"; exit 1; }
grep -q "Content: $work/moved/share/wreckfield/content" "$work/state/wreckfield/wreckfield.log" \
  || { echo "FAIL: not the installed content"; cat "$work/state/wreckfield/wreckfield.log"; exit 1; }
for f in share/applications/wreckfield.desktop share/icons/hicolor/256x256/apps/wreckfield.png; do
  [ -s "$work/moved/$f" ] || { echo "FAIL: $f missing"; exit 1; }
done
echo "PASS"
