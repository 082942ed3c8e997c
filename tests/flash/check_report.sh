#!/bin/sh
# A failing simulated update of tarnwick-console saves a support report that
# the installed schema accepts, that holds no home folder path, and whose
# recording makes tarnwick-flash --replay fail at the same row with the same
# result, in lines that the schema accepts.
# Usage: check_report.sh CMAKE BUILD_DIR PYTHON VALIDATOR CONSOLE FLASH
set -u
cmake=$1 build=$2 python=$3 validator=$4 console=$5 flash=$6
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
"$cmake" --install "$build" --prefix "$dir/prefix" >"$dir/install.log" 2>&1 ||
  { cat "$dir/install.log"; fail "cmake --install"; }
schema="$dir/prefix/share/tarnwick/tarnwick-flash.schema.json"
firmware="$(dirname "$console")/Lorvo.cyacd"
export HOME="$dir/home-of-the-user"
mkdir -p "$HOME"

# fault, and the exit code of the console's run and of its replay: the same table
for run in "status=0x0A@20 4" "write@20 5" "garble@30 4"; do
  fault=${run% *} code=${run#* }
  rep="$dir/report.jsonl"
  rm -f "$dir/device.json" "$rep"
  "$console" --simulate --yes --simulate-device "$dir/device.json" --simulate-fault "$fault" \
    --save-report "$rep" >"$dir/out" 2>"$dir/err"
  got=$?
  [ "$got" -eq "$code" ] || { cat "$dir/out" "$dir/err"; fail "$fault: the console gave $got, not $code"; }
  grep -q "^Support report saved in $rep.\$" "$dir/out" || fail "$fault: no line that the report was saved"
  "$python" "$validator" "$schema" report_line "$rep" || fail "$fault: the schema does not accept the report"
  head -n 1 "$rep" | grep -q '"event":"report"' || fail "$fault: the report does not start with its index"
  for part in doctor status detail traffic; do
    head -n 1 "$rep" | grep -q "\"part\":\"$part\"" || fail "$fault: the index does not name $part"
  done
  grep -q '"event":"status","line":"Firmware update failed' "$rep" || fail "$fault: no failed status line"
  grep -qF "$HOME" "$rep" && fail "$fault: the report holds the home folder"
  # "Firmware update failed: array 0 row R: TEXT", the library's account of where and what.
  detail=$(sed -n 's/.*"text":"Firmware update failed: array 0 row \([0-9]*\): \([^"]*\)".*/\1|\2/p' "$rep")
  row=${detail%%|*} text=${detail#*|}
  [ -n "$row" ] || fail "$fault: no failure detail in the report"

  "$flash" --json --replay "$rep" program "$firmware" >"$dir/replay" 2>"$dir/replay.err"
  got=$?
  cat "$dir/replay" >>"$dir/replays"
  [ "$got" -eq "$code" ] || { cat "$dir/replay" "$dir/replay.err"; fail "$fault: the replay gave $got, not $code"; }
  grep -q 'differs from the recording\|not in the recording' "$dir/replay" &&
    fail "$fault: the replay's packets differ from the report's"
  tail -n 1 "$dir/replay" | grep -qF "\"result_text\":\"$text\"" ||
    fail "$fault: the replay did not end with '$text': $(tail -n 1 "$dir/replay")"
  [ "$(grep -c '"event":"progress"' "$dir/replay")" -eq "$row" ] ||
    fail "$fault: the replay did not fail at row $row"
done
"$python" "$validator" "$schema" "" "$dir/replays" || fail "a replay line that the schema does not accept"

# A run that cannot start saves its report too; one that cannot be written says so.
# Its reason names a folder in the home folder, which the report shows as ~.
"$console" --simulate --yes --simulate-device "$HOME" --save-report "$dir/start.jsonl" >"$dir/out" 2>&1
[ -s "$dir/start.jsonl" ] || fail "no report of a run that could not start"
grep -q '"event":"detail".*~' "$dir/start.jsonl" || fail "the start failure's reason is not in the report"
grep -qF "$HOME" "$dir/start.jsonl" && fail "the start failure's report holds the home folder"
"$python" "$validator" "$schema" report_line "$dir/start.jsonl" || fail "the start failure's report"
rm -f "$dir/device.json"
"$console" --simulate --yes --simulate-device "$dir/device.json" \
  --save-report "$dir/no/such/folder/r.jsonl" >"$dir/out" 2>"$dir/err"
# Known before the run: the run does not start (tests/flash/check_output_targets.sh has every kind).
[ $? -eq 1 ] || fail "a report that cannot be saved is not refused before the run"
grep -q "The support report cannot be saved: the folder .* does not exist" "$dir/err" ||
  fail "no line that the report cannot be saved"
[ -e "$dir/device.json" ] && fail "the run started with a report that cannot be saved"
exit 0
