#!/bin/sh
# tarnwick-flash as a program against the simulated device: each subcommand,
# --json, --all (one process per device), bad input, and SIGINT in the middle
# of a flash.
set -u
flash=$1
gen=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/json_lines.sh"
# expect CODE COMMAND...: runs it with its output in $dir/out; --json's is kept for the schema.
expect() {
  want=$1; shift
  "$@" >"$dir/out" 2>"$dir/err"
  got=$?
  [ "$got" -eq "$want" ] || { cat "$dir/out" "$dir/err"; fail "$* gave $got, expected $want"; }
  case " $* " in *" --json "*) keep_json "$dir/out" ;; esac
}

"$gen" --demo Lorvo -o "$dir/Lorvo.cyacd" || fail "cyacd-gen"
head -c 200 "$dir/Lorvo.cyacd" >"$dir/cut.cyacd"
dev="$dir/device.json"

# The exit codes are listed once, in the top-level help; a bad command line is
# one line that says where to look.
expect 0 "$flash" --help
[ "$(grep -c '^Exit codes' "$dir/out")" -eq 1 ] || fail "--help does not list the exit codes once"
expect 0 "$flash" program --help
grep -q '^Exit codes' "$dir/out" && fail "program --help repeats the exit codes"
expect 1 "$flash" --bogus list
[ "$(wc -l <"$dir/err")" -eq 1 ] && grep -q 'see tarnwick-flash --help' "$dir/err" ||
  { cat "$dir/err"; fail "a bad command line is not one line"; }

expect 0 "$flash" info "$dir/Lorvo.cyacd"
grep -q "^Check: passed$" "$dir/out" || fail "info does not pass the demo image"
expect 2 "$flash" info "$dir/cut.cyacd"
expect 1 "$flash" program
expect 1 "$flash" program "$dir/Lorvo.cyacd" --device 7c2e
expect 1 "$flash" program "$dir/Lorvo.cyacd" --all --record "$dir/rec.jsonl"
expect 2 "$flash" program "$dir/cut.cyacd" --simulate --restart
expect 3 "$flash" program "$dir/Lorvo.cyacd" --simulate

expect 0 "$flash" list --simulate-device "$dev"
grep -qx "application  7c2e:0019  Lorvo  at sim:0  firmware 7.7.0  serial SIM0000" "$dir/out" || fail "list"
# With no device, list says so on stderr, and --json still prints one JSON object.
: >"$dir/empty.jsonl"
expect 3 "$flash" --replay "$dir/empty.jsonl" list
grep -q "^No supported device is present. Plug in" "$dir/err" || { cat "$dir/err"; fail "list none"; }
expect 3 "$flash" --json --replay "$dir/empty.jsonl" list
[ "$(wc -l <"$dir/out")" -eq 1 ] && grep -q '^{"event":"error","exit_code":3,' "$dir/out" ||
  { cat "$dir/out"; fail "list --json with no device"; }
expect 0 "$flash" --json program "$dir/Lorvo.cyacd" --simulate-device "$dev" --restart
[ "$(grep -c '"event":"progress"' "$dir/out")" -eq 256 ] || fail "not 256 progress lines"
tail -n 1 "$dir/out" | grep -q '"event":"result".*"exit_code":0' || fail "no result line"
tail -n 1 "$dir/out" | grep -q '"version":771[,}]' || fail "no version of the firmware started"
tail -n 1 "$dir/out" | grep -q '"firmware":"7.7.1"' || fail "no version text of the firmware started"
grep -vq '^{.*}$' "$dir/out" && fail "a line on stdout that is not a JSON object"
expect 0 "$flash" list --simulate-device "$dev"
grep -q "firmware 7.7.1" "$dir/out" || fail "the device does not run the new version"
# restart and leave change the mode alone; their --json lines go to the schema test.
expect 0 "$flash" --json restart --simulate-device "$dev"
expect 0 "$flash" list --simulate-device "$dev"
grep -q "^bootloader .* at sim:0" "$dir/out" || fail "restart: $(cat "$dir/out")"
expect 3 "$flash" restart --simulate-device "$dev"
expect 0 "$flash" --json leave --simulate-device "$dev"
tail -n 1 "$dir/out" | grep -q '"action":"leave".*"firmware":"7.7.1"' || fail "leave: $(cat "$dir/out")"
expect 3 "$flash" leave --simulate-device "$dev"
# --wait takes SECONDS only as a number after it; a device present needs no wait.
expect 0 "$flash" list --wait 5 --simulate-device "$dev"
expect 0 "$flash" verify --wait "$dir/Lorvo.cyacd" --simulate-device "$dev" --restart
expect 1 "$flash" list --wait=0 --simulate-device "$dev"

# The file is read once, so standard input and a pipe work like a file, with
# --all too, where every device's run programs the same bytes.
echo '{"mode": "application", "version": 770, "flash": []}' >"$dir/piped.json"
expect 0 sh -c '"$1" program - --simulate-device "$2" --restart <"$3"' sh "$flash" "$dir/piped.json" "$dir/Lorvo.cyacd"
grep -q "^program: success; the device runs firmware 7.7.1$" "$dir/out" || fail "no version"
cat "$dir/Lorvo.cyacd" | expect 0 "$flash" verify /dev/stdin --simulate-device "$dir/piped.json" --restart
cat "$dir/cut.cyacd" | expect 2 "$flash" program - --simulate-device "$dir/piped.json"
grep -q "^program: - line 2: " "$dir/err" || { cat "$dir/err"; fail "the cut image on stdin"; }
echo '{"mode": "application", "version": 770, "flash": []}' >"$dir/piped.json"
cat "$dir/Lorvo.cyacd" | expect 0 "$flash" program - --simulate-device "$dir/piped.json" --all --restart
grep -q "^sim:0  *7c2e:0019  0 success$" "$dir/out" || { cat "$dir/out"; fail "--all from a pipe"; }

# Bad input is refused at once, naming the form or range wanted. A recording or
# device file that is not a regular file is refused before it is opened: a named
# pipe would block the open for ever (timeout only ends a run that hangs).
expect 1 "$flash" program "$dir/Lorvo.cyacd" --simulate --device " 7c2e:+1a"
grep -q '^--device: not a USB VID:PID (1 to 4 hexadecimal digits each' "$dir/err" || fail "--device"
expect 1 "$flash" program "$dir/Lorvo.cyacd" --simulate --timeout 0x10
grep -q '^--timeout: must be an integer from 1 to 60000' "$dir/err" || fail "--timeout"
expect 1 "$flash" program --all=true "$dir/Lorvo.cyacd" --simulate
grep -q '^--all takes no value' "$dir/err" || fail "--all=true"
mkfifo "$dir/fifo"
expect 1 timeout 60 "$flash" --replay "$dir/fifo" list
grep -q "recording $dir/fifo is a named pipe, not a regular file" "$dir/err" || fail "replay fifo"
expect 1 "$flash" --replay "$dir" list
grep -q "recording $dir is a folder, not a regular file" "$dir/err" || fail "replay folder"
expect 1 timeout 60 "$flash" list --simulate-device "$dir/fifo"
grep -q "file $dir/fifo is a named pipe, not a regular file" "$dir/err" || fail "device fifo"
echo '{"mode": "application", "version": 66307}' >"$dir/wraps.json"
expect 1 "$flash" list --simulate-device "$dir/wraps.json"
grep -q '"version" must be an integer from 0 to 65535, not 66307$' "$dir/err" || fail "version"
expect 1 "$flash" list --simulate-fault read@010x
grep -q 'fault "read@010x": N must be an integer from 1 to 1000000$' "$dir/err" || fail "fault"

# A file name that is not UTF-8 keeps --json's lines JSON: its bad byte is \xHH.
latin1=$(printf 'caf\351.cyacd')
cp "$dir/Lorvo.cyacd" "$dir/$latin1"
expect 0 "$flash" --json info "$dir/$latin1"
grep -q '"file":"[^"]*caf\\\\xe9.cyacd"' "$dir/out" || { cat "$dir/out"; fail "info file name"; }
echo '{"mode": "bootloader", "version": 770, "flash": []}' >"$dir/latin1.json"
expect 0 "$flash" --json program "$dir/$latin1" --simulate-device "$dir/latin1.json"
grep -vq '^{.*}$' "$dir/out" && fail "a line on stdout that is not a JSON object"
grep -q '"event":"start".*caf\\\\xe9' "$dir/out" || { head -n 1 "$dir/out"; fail "start"; }

# --all: every device in bootloader mode at the same time, then the summary.
echo '{"mode": "bootloader", "version": 770, "flash": []}' >"$dir/boot.json"
# The device holds the old image: verify fails, and the summary and exit code say so.
expect 4 "$flash" verify "$dir/Lorvo.cyacd" --simulate-device "$dir/boot.json" --all
grep -q "^sim:0: verify: the device's row 0x0000 of array 0x00 .* differs from the file's" "$dir/err" ||
  { cat "$dir/err"; fail "--all did not run the device"; }
grep -q "^sim:0  *7c2e:001a  4 device error$" "$dir/out" || { cat "$dir/out"; fail "summary"; }
echo '{"mode": "bootloader", "version": 770, "flash": []}' >"$dir/boot.json"
expect 0 "$flash" program "$dir/Lorvo.cyacd" --simulate-device "$dir/boot.json" --all
grep -q "^sim:0  *7c2e:001a  0 success$" "$dir/out" || { cat "$dir/out"; fail "summary"; }

# --no-wait: success right after Exit Bootloader, even when the device drops it
# and stays in its bootloader (the wait for it is in the unit tests, in virtual time).
echo '{"mode": "bootloader", "version": 770, "flash": []}' >"$dir/stuck.json"
expect 0 "$flash" program "$dir/Lorvo.cyacd" --simulate-device "$dir/stuck.json" --simulate-fault exit --no-wait
grep -q "^program: success$" "$dir/out" || { cat "$dir/out"; fail "--no-wait"; }
expect 0 "$flash" list --simulate-device "$dir/stuck.json"
grep -q "^bootloader " "$dir/out" || { cat "$dir/out"; fail "the exit fault let the device go"; }
expect 1 "$flash" verify "$dir/Lorvo.cyacd" --simulate --no-wait

# SIGINT during a slow flash ends the run cleanly with 130. The line waited for
# must come from this run: an earlier run's, read before the shell empties the
# file, would send the signal before the program watches for it.
. "$(dirname "$0")/../cli/interrupt_after.sh"
out=$dir/err
: >"$out"
"$flash" program "$dir/Lorvo.cyacd" --simulate-slow --restart >"$dir/out" 2>"$out" &
pid=$!
interrupt_after "the flash did not begin" "rows) on"
[ "$code" -eq 130 ] || { cat "$dir/out" "$dir/err"; fail "interrupted run gave $code"; }
grep -q "^program: interrupted after [0-9]* of 256 rows\. The simulated device ends with this run; --simulate-device FILE keeps one from run to run$" "$dir/err" ||
  { cat "$dir/err"; fail "the run was not aborted through the runner"; }

# Several simulated devices: list names each by its port; a fault aimed at one
# port fails that device alone.
expect 0 "$flash" list --simulate-count 3
[ "$(grep -c '^application  7c2e:0019  Lorvo  at sim:[012]  firmware 7.7.0' "$dir/out")" -eq 3 ] ||
  { cat "$dir/out"; fail "list of three"; }
expect 1 "$flash" list --simulate-count 2 --simulate-fault read@3:sim:2
grep -q 'no simulated device at "sim:2"' "$dir/err" || { cat "$dir/err"; fail "fault port"; }
expect 5 "$flash" program "$dir/Lorvo.cyacd" --simulate-count 3 --simulate-fault read@9:sim:1 --all --restart
grep -q "^sim:1  *7c2e:0019  5 communication failure$" "$dir/out" || { cat "$dir/out"; fail "one fails"; }
[ "$(grep -c '  0 success$' "$dir/out")" -eq 2 ] || { cat "$dir/out"; fail "the others succeed"; }

# SIGINT during a parallel run aborts every device's run: a result for each,
# whole JSON lines, the summary, 130, and every device saved.
many=$dir/many.json
: >"$dir/err"
"$flash" --json program "$dir/Lorvo.cyacd" --simulate-slow --simulate-count 3 \
  --simulate-device "$many" --all --restart >"$dir/err" 2>"$dir/stderr" &
pid=$!
out=$dir/err
interrupt_after "the flashes did not begin" '"event":"progress".*"port":"sim:2"'
[ "$code" -eq 130 ] || { cat "$dir/err" "$dir/stderr"; fail "interrupted parallel run gave $code"; }
grep -vq '^{.*}$' "$dir/err" && fail "a line that is not a JSON object"
[ "$(grep -c '"event":"result"' "$dir/err")" -eq 3 ] || fail "not a result for each device"
tail -n 1 "$dir/err" | grep -q '"event":"summary".*"exit_code":130' || fail "no summary"
keep_json "$dir/err"
for f in "$many" "$many.1" "$many.2"; do [ -s "$f" ] || fail "device $f not saved"; done
# Each device's message gives the command that goes on with that same simulated device.
for i in 0 1 2; do
  grep -q "\"message\":\"interrupted after [^\"]*; tarnwick-flash program [^\"]*--port sim:$i $dir/Lorvo.cyacd --simulate-device $many --simulate-count 3 [^\"]*\".*\"port\":\"sim:$i\"" "$dir/err" ||
    { grep '"event":"result"' "$dir/err"; fail "sim:$i's message does not repeat its port and device"; }
done
echo "ok"
