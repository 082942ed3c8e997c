#!/bin/sh
# Every JSON object tarnwick-flash --json prints, in success and in each way a
# run can fail, and each line of a recording, against the schema as it is
# installed; and nothing but JSON objects on standard output. Each COLLECTED
# file holds the --json lines another test printed (json_lines.sh).
# Usage: check_json.sh CMAKE BUILD_DIR PYTHON VALIDATOR FLASH CYACD_GEN [COLLECTED...]
set -u
cmake=$1 build=$2 python=$3 validator=$4 flash=$5 gen=$6
shift 6
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
"$cmake" --install "$build" --prefix "$dir/prefix" >"$dir/install.log" 2>&1 ||
  { cat "$dir/install.log"; fail "cmake --install"; }
schema="$dir/prefix/share/tarnwick/tarnwick-flash.schema.json"
[ -f "$schema" ] || fail "the schema is not installed"

n=0
# json CODE ARGS...: tarnwick-flash --json ARGS gives CODE and at least one line on stdout.
json() {
  want=$1; shift
  n=$((n + 1))
  "$flash" --json "$@" >"$dir/out.$n" 2>"$dir/err.$n"
  got=$?
  [ "$got" -eq "$want" ] || { cat "$dir/out.$n" "$dir/err.$n"; fail "$* gave $got, expected $want"; }
  [ -s "$dir/out.$n" ] || fail "$* printed nothing on stdout"
}
device() { echo "{\"mode\": \"$1\", \"version\": 770, \"flash\": []}" >"$dir/$2"; }

"$gen" --demo Lorvo -o "$dir/Lorvo.cyacd" || fail "cyacd-gen"
head -c 200 "$dir/Lorvo.cyacd" >"$dir/cut.cyacd"

json 0 info "$dir/Lorvo.cyacd"
json 2 info "$dir/cut.cyacd"
json 2 info "$dir/missing.cyacd"
device application app.json
json 0 list --simulate-device "$dir/app.json"
device bootloader boot.json
json 0 list --simulate-device "$dir/boot.json"
json 0 program "$dir/Lorvo.cyacd" --simulate-device "$dir/app.json" --restart --record "$dir/rec.jsonl"
json 0 verify "$dir/Lorvo.cyacd" --simulate-device "$dir/app.json" --restart
json 0 erase "$dir/Lorvo.cyacd" --simulate-device "$dir/boot.json"
json 2 program "$dir/cut.cyacd" --simulate --restart
json 3 program "$dir/Lorvo.cyacd" --simulate
for fault in write@40 read@3 silent@7; do
  device bootloader fault.json
  json 5 program "$dir/Lorvo.cyacd" --simulate-device "$dir/fault.json" --simulate-fault "$fault" \
    --timeout 50
done
device bootloader fault.json
json 4 program "$dir/Lorvo.cyacd" --simulate-device "$dir/fault.json" --simulate-fault status=0x0A@20
device bootloader fault.json
json 4 program "$dir/Lorvo.cyacd" --simulate-device "$dir/fault.json" --simulate-fault garble@5
json 5 program "$dir/Lorvo.cyacd" --replay "$dir/rec.jsonl" --app 1
device bootloader all.json
json 0 program "$dir/Lorvo.cyacd" --simulate-device "$dir/all.json" --all
json 5 program "$dir/Lorvo.cyacd" --simulate-count 3 --simulate-fault read@9:sim:1 --all --restart
json 0 list --simulate-count 2
json 0 watch "$dir/Lorvo.cyacd" --simulate-count 2 --count 2 --report "$dir/station.jsonl"
# Runs that cannot start.
json 1 program
json 1 program "$dir/Lorvo.cyacd" --frobnicate
json 1 program "$dir/Lorvo.cyacd" --all --record "$dir/x.jsonl"
json 1 program "$dir/Lorvo.cyacd" --simulate --record "$dir/no/such/folder/x.jsonl"
json 1 program "$dir/Lorvo.cyacd" --replay "$dir/missing.jsonl"
# The doctor: a system with a ready device, one with none, and this one.
sys="$dir/system"
mkdir -p "$sys/sys/bus/usb/devices/1-2/1-2:1.0/0003:7C2E:001A.0001/hidraw/hidraw3" "$sys/dev" \
  "$sys/run/systemd/sessions" "$sys/usr/lib/udev/rules.d"
for kv in idVendor=7c2e idProduct=001a busnum=1 devnum=5 bConfigurationValue=1; do
  echo "${kv#*=}" >"$sys/sys/bus/usb/devices/1-2/${kv%%=*}"
done
: >"$sys/dev/hidraw3"
chmod 666 "$sys/dev/hidraw3"
cp "$dir/prefix/lib/udev/rules.d/70-tarnwick.rules" "$sys/usr/lib/udev/rules.d/"
printf 'UID=%s\nSEAT=seat0\nACTIVE=1\n' "$(id -u)" >"$sys/run/systemd/sessions/2"
json 0 doctor --root "$sys"
grep -q '"ready":true' "$dir/out.$n" || fail "the doctor does not find the device ready"
echo 0 >"$sys/sys/bus/usb/devices/1-2/authorized"
json 3 doctor --root "$sys"
mkdir "$dir/nothing"
json 3 doctor --root "$dir/nothing"
json 1 doctor --root "$dir/missing"
# The simulated devices, as the doctor finds them.
json 0 doctor --simulate-count 2
grep -q '"port":"sim:1"' "$dir/out.$n" || fail "doctor does not find the second simulated device"
json 3 doctor --simulate-refused
grep -q '"may_open":false' "$dir/out.$n" || fail "doctor finds a refused simulated device usable"
"$flash" --json doctor >"$dir/out.this" 2>"$dir/err.this"

for collected in "$@"; do
  [ -s "$collected" ] || fail "$collected: no lines collected; did its test run?"
done
"$python" "$validator" "$schema" "" "$dir"/out.* "$@" || fail "output that the schema does not accept"
"$python" "$validator" "$schema" traffic "$dir/rec.jsonl" || fail "a recording line that the schema does not accept"
"$python" "$validator" "$schema" station_report "$dir/station.jsonl" || fail "a station report line that the schema does not accept"
grep -q '"event":"error"' "$dir"/out.* || fail "no error object"
exit 0
