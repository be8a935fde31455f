#!/bin/sh
# A game that dies of a fatal signal mid-level: the player is told where the log is, the log
# holds the signal and a backtrace, and the process ends by that same signal.
#   crash_report_test.sh WRECKFIELD CONTENT_DIR WORK_DIR
set -u
bin=$1 content=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
log="$work/state/wreckfield/wreckfield.log"
XDG_STATE_HOME="$work/state" "$bin" --prefs-dir "$work/prefs" --content "$content" --level test_track \
  --headless --frames 2000000000 2>"$work/stderr" &
pid=$!
for _ in $(seq 1 200); do
  grep -q "is initialized" "$log" 2>/dev/null && break
  sleep 0.05
done
kill -SEGV "$pid"
wait "$pid"
code=$?
fail() { echo "FAIL: $1"; echo "--- stderr"; cat "$work/stderr"; echo "--- log"; cat "$log"; exit 1; }
[ "$code" -eq 139 ] || fail "exit status $code, not 139 (SIGSEGV)"
grep -q "the game crashed.*the log with the details is $log" "$work/stderr" || fail "no word of the log on stderr"
grep -q "stopped on SIGSEGV" "$log" || fail "no signal in the log"
grep -q "RunFrame" "$log" || fail "no backtrace through the frame in the log"
grep -q "Renderer: " "$log" || fail "no renderer line at the start of the log"
echo "PASS"
