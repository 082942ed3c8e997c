#!/bin/sh
# tarnwick-console's exit codes against the simulated device, one row per way a
# run ends: the code, and a failure said once, on standard error, in one line.
set -u
console=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/../flash/json_lines.sh"
# A folder of its own without firmware files: the program's folder is where they are looked up.
mkdir "$dir/empty"
cp "$console" "$dir/empty/"
bare=$dir/empty/$(basename "$console")

# row CODE STDERR_LINES COMMAND...: runs it with no input; stderr must have that many lines.
row() {
  want=$1 lines=$2; shift 2
  "$@" </dev/null >"$dir/out" 2>"$dir/err"
  got=$?
  [ "$got" -eq "$want" ] || { cat "$dir/out" "$dir/err"; fail "$* gave $got, expected $want"; }
  [ "$(wc -l <"$dir/err")" -eq "$lines" ] || { cat "$dir/err"; fail "$*: not $lines line(s) on stderr"; }
  grep -q "Firmware update failed" "$dir/out" && { cat "$dir/out"; fail "$*: a failure on stdout"; }
  grep -q "$(printf '\r')" "$dir/out" && fail "$*: a redrawn bar into a file"
  return 0
}

row 0 0 "$console" --simulate --yes
tail -n 1 "$dir/out" | grep -qx "Device with version 7.7.1 is up to date!" || fail "up to date"
# Into a file, one line at each tenth of the rows, whatever the paints saw.
rows=$(grep -E '^[0-9]+/256 rows$' "$dir/out" | tr '\n' ' ')
[ "$rows" = "26/256 rows 52/256 rows 77/256 rows 103/256 rows 128/256 rows 154/256 rows 180/256 rows 205/256 rows 231/256 rows 256/256 rows " ] ||
  fail "not one rows line at each tenth: $rows"
tail -n 2 "$dir/out" | head -n 1 | grep -qx "256/256 rows" || fail "the last rows line is not 256/256"
# -q with --yes: the question is answered, so nothing is printed at all.
row 0 0 "$console" --simulate --yes -q --simulate-device "$dir/quiet.json"
[ -s "$dir/out" ] && { cat "$dir/out"; fail "-q --yes prints"; }
# -q alone still asks.
row 7 0 "$console" --simulate -q --simulate-device "$dir/quiet-asked.json"
grep -q "\[y/N\]" "$dir/out" || fail "-q without --yes does not ask"
row 1 1 "$console" --bogus
grep -qx "unknown option '--bogus'; see tarnwick-console --help" "$dir/err" ||
  fail "usage line"
row 1 1 "$console" --simulate-device "$dir/no/such/folder/device.json"
row 2 1 "$bare" --simulate --yes
grep -q "which is in none of $dir/empty/, /etc/tarnwick/firmware/, .*Put the vendor's Lorvo.cyacd into " "$dir/err" ||
  { cat "$dir/err"; fail "a missing file does not name the folders searched and where it goes"; }
row 4 1 "$console" --simulate-fault status=0x0A@1 --yes
row 5 1 "$console" --simulate-fault write@5 --yes
# With its file, the simulated device waits in its bootloader, and the line names the run that finishes.
row 5 1 "$console" --simulate-fault write@40 --yes --simulate-device "$dir/kept.json"
grep -q "The device waits in its bootloader with part of the firmware\. Run tarnwick-console --simulate-device $dir/kept\.json again: it finishes the update\.$" "$dir/err" ||
  { cat "$dir/err"; fail "the failure line does not name the run that finishes the update"; }
row 0 0 "$console" --yes --simulate-device "$dir/kept.json"
tail -n 1 "$dir/out" | grep -qx "Device with version 7.7.1 is up to date!" || fail "the named run does not finish"
# 6 (the new firmware does not start) waits 30 s for it: the unit tests cover it in virtual time.
row 7 0 "$console" --simulate
# --check: each answer, the simulated device left as it was; --json's lines go to the schema test.
for case in application:771:0 application:770:7 bootloader:770:7; do
  mode=${case%%:*} rest=${case#*:}
  version=${rest%%:*} code=${rest#*:}
  echo "{\"mode\": \"$mode\", \"version\": $version, \"flash\": []}" >"$dir/check.json"
  cp "$dir/check.json" "$dir/before.json"
  row "$code" 0 "$console" --check --simulate-device "$dir/check.json"
  row "$code" 0 "$console" --check --json --simulate-device "$dir/check.json"
  keep_json "$dir/out"
  [ "$(wc -l <"$dir/out")" -eq 1 ] || fail "--check --json: not one line"
  cmp -s "$dir/check.json" "$dir/before.json" || fail "--check changed the device ($case)"
done
# Its descriptor is read without opening the device, as the list reads it.
row 7 0 "$console" --check --simulate-refused
# This machine's devices, whatever they are (none, mostly: exit 3): the line fits the schema.
"$console" --check --json >"$dir/out" 2>"$dir/err"
[ "$(wc -l <"$dir/out")" -eq 1 ] || fail "--check --json on this system: not one line"
keep_json "$dir/out"
row 1 1 "$console" --json
echo ok
