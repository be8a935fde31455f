#!/bin/sh
# The program as a player runs it: --record a scripted drive (frame lengths from the wall
# clock, so they vary), --replay it headless with telemetry, and compare the bytes; then a
# damaged copy must be refused with one line and status 2. The player's own car is recorded by
# its folder name: the replay drives it wherever it now sits in the cars folder, and is
# refused with one line once it is gone.
set -u
game="$1"
work="$2"
python="$3"
tools="$4"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
cat > drive.json <<'JSON'
[ { "t": 0.4, "press": "<Keyboard>/w" }, { "t": 1.0, "press": "<Keyboard>/a" },
  { "t": 1.4, "release": "<Keyboard>/a" }, { "t": 1.8, "release": "<Keyboard>/w" } ]
JSON
"$game" --prefs-dir prefs --headless --level test_track --car 0 --seed 9 --seconds 2 \
  --input-script drive.json --record s.wfs --telemetry recorded.jsonl || { echo "record failed"; exit 1; }
"$game" --prefs-dir prefs --headless --replay s.wfs --telemetry replayed.jsonl || { echo "replay failed"; exit 1; }
test -s recorded.jsonl || { echo "no telemetry recorded"; exit 1; }
cmp recorded.jsonl replayed.jsonl || { echo "replayed telemetry differs"; exit 1; }
cp s.wfs damaged.wfs
printf 'X' | dd of=damaged.wfs bs=1 seek=30 conv=notrunc 2>/dev/null
"$game" --prefs-dir prefs --headless --replay damaged.wfs > refused.txt 2>&1
code=$?
test $code -eq 2 || { echo "damaged file: exit $code"; cat refused.txt; exit 1; }
test "$(wc -l < refused.txt)" -eq 1 || { echo "damaged file: not one line"; cat refused.txt; exit 1; }
grep -q "damaged" refused.txt || { cat refused.txt; exit 1; }

cars="$work/data/wreckfield/cars"
mkdir -p "$cars"
"$python" "$tools/content/vehicles/user_car.py" "$cars/sample" || { echo "no sample car"; exit 1; }
XDG_DATA_HOME="$work/data" "$game" --prefs-dir prefs --headless --level test_track --car sample --seed 9 \
  --seconds 2 --input-script drive.json --record user.wfs --telemetry user-recorded.jsonl \
  || { echo "record with a user car failed"; exit 1; }
# A heavier car sorted before it takes its place in the list.
"$python" "$tools/content/vehicles/user_car.py" "$cars/a_heavy" || exit 1
sed -i 's/"mass": 1400/"mass": 2600/' "$cars/a_heavy/car.json"
XDG_DATA_HOME="$work/data" "$game" --prefs-dir prefs --headless --replay user.wfs --telemetry user-replayed.jsonl \
  || { echo "replay with a user car failed"; exit 1; }
cmp user-recorded.jsonl user-replayed.jsonl || { echo "the replay drove another car"; exit 1; }
rm -rf "$cars/sample"
XDG_DATA_HOME="$work/data" "$game" --prefs-dir prefs --headless --replay user.wfs > gone.txt 2>&1
code=$?
test $code -eq 2 || { echo "missing user car: exit $code"; cat gone.txt; exit 1; }
test "$(wc -l < gone.txt)" -eq 1 || { echo "missing user car: not one line"; cat gone.txt; exit 1; }
grep -q "car 'sample' is not in $cars" gone.txt || { cat gone.txt; exit 1; }
echo "record and replay agree ($(wc -l < recorded.jsonl) telemetry lines, user car by name)"
