#!/bin/sh
# A station killed with SIGKILL has one whole report line for each device whose
# result it showed: each line is on the disk before its result is shown.
# Usage: check_station_kill.sh FLASH CYACD_GEN PYTHON
set -u
flash=$1 gen=$2 python=$3
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
"$gen" --demo Lorvo -o "$dir/demo.cyacd" || fail "cyacd-gen"
mkfifo "$dir/events"
"$flash" --json watch "$dir/demo.cyacd" --simulate-arrivals 1000 --report "$dir/report.jsonl" \
  >"$dir/events" 2>"$dir/err" &
pid=$!
# Kept open past the kill, so that the station never writes to a pipe without a reader.
exec 3<"$dir/events"
shown=0
while [ "$shown" -lt 3 ] && IFS= read -r line <&3; do
  case $line in *'"event":"result"'*) shown=$((shown + 1)) ;; esac
done
[ "$shown" -eq 3 ] || { cat "$dir/err"; fail "the station ended before three devices were done"; }
kill -9 "$pid"
wait "$pid" 2>/dev/null
pid=
# What it showed before it died, still in the pipe.
shown=$((shown + $(grep -c '"event":"result"' <&3)))
exec 3<&-
"$python" - "$dir/report.jsonl" "$shown" <<'PY' || fail "the report after the kill"
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
shown = int(sys.argv[2])
assert text.endswith("\n"), "the last line is cut: %r" % text[-80:]
lines = [json.loads(line) for line in text.splitlines()]
# One more line than results shown when it died between the line and its result.
assert shown <= len(lines) <= shown + 1, "%d lines for %d results shown" % (len(lines), shown)
for line in lines:
    assert line["exit_code"] == 0 and line["version_after"] is not None, line
PY
exit 0
