#!/bin/sh
# The player's own car as the game meets it at start: the sample car and a broken one in the
# data folder; the broken one is named in one line and left out, the game still runs, and the
# sample car, picked by its folder name, crashes into the wall with a dent in its report.
#   user_car_test.sh WRECKFIELD CONTENT_DIR PYTHON GENERATOR WORK_DIR
set -u
bin=$1 content=$2 python=$3 generator=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
cars="$work/data/wreckfield/cars"
"$python" "$generator" "$cars/sample" || { echo "FAIL: the generator did not run"; exit 1; }
mkdir -p "$cars/broken" && printf '{"asset":{"version":"2.0"},"nodes":[{"name":"wheel.FL"}]}' >"$cars/broken/car.gltf"
run() { XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" "$bin" --prefs-dir "$work/prefs" --content "$content" "$@"; }
fail() { echo "FAIL: $1"; echo "--- stderr"; cat "$work/stderr"; exit 1; }

run --headless --crash-test wall --speed 64 --car sample --report "$work/report.json" >"$work/stdout" 2>"$work/stderr"
code=$?
[ "$code" -eq 0 ] || fail "crash test exit status $code"
[ "$(grep -c "User car left out: $cars/broken/car.gltf" "$work/stderr")" -eq 1 ] || fail "the broken car is not named once"
"$python" - "$work/report.json" <<'PY' || fail "report"
import json, sys
r = json.load(open(sys.argv[1]))
car = r["car"]
assert r["ok"] and car["vehicle"] == "sample", r
assert car["crush_depth_m"] >= 0.10, car
assert car["lamps_broken"], car
print("crush %.2f m, %d lamps broken" % (car["crush_depth_m"], len(car["lamps_broken"])))
PY

run --headless --car nosuch --frames 1 >"$work/stdout" 2>"$work/stderr"
code=$?
[ "$code" -eq 2 ] || fail "--car nosuch exit status $code, not 2"
grep -q "no car named 'nosuch'" "$work/stderr" || fail "no word of the unknown car"
echo "PASS"
