#!/bin/sh
# The in-step check itself: on copies of content/ with a generated file changed by hand, added
# to or missing, it fails and names the file (and the first line that differs).
#   check_generated_test.sh PYTHON CHECKER CONTENT_DIR WORK_DIR
set -u
python=$1 checker=$2 content=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
sport=templates/vehicles/sport.json arena=scenes/arena.json prop=templates/props/cone.json
[ -f "$content/$prop" ] || { echo "FAIL: fixture $prop is not in content/"; exit 1; }

# case | change made to the copy | what the report must say
check() {
  name=$1 change=$2 expected=$3
  copy="$work/$name/content"
  mkdir -p "$work/$name" && cp -R "$content" "$copy"
  (cd "$copy" && sh -c "$change") || { echo "FAIL: $name: the change did not apply"; exit 1; }
  "$python" "$checker" "$copy" >"$work/$name/out" 2>&1
  code=$?
  [ "$code" -eq 1 ] || { echo "FAIL: $name: exit status $code"; cat "$work/$name/out"; exit 1; }
  grep -Eq "$expected" "$work/$name/out" || { echo "FAIL: $name: no line matching '$expected'"; cat "$work/$name/out"; exit 1; }
  echo "$name: $(head -n 1 "$work/$name/out")"
}

line=$(grep -n '"TailShare": 0.2' "$content/$sport" | head -n 1 | cut -d: -f1)
check value_edited "sed -i '${line}s/0.2/0.3/' $sport" "^content/$sport:$line: generator writes '\"TailShare\": 0.2,', committed '\"TailShare\": 0.3,'"
check object_added "sed -i '3a\\  {\"name\": \"Added\"},' $arena" "^content/$arena:4: generator writes '\{', committed '\{\"name\": \"Added\"\},'"
check file_missing "rm $prop" "^content/$prop: written by a generator but not committed"
echo PASS
