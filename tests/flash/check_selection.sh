#!/bin/sh
# Which device program takes, with two simulated devices in each mix of modes:
# each option's exit code, its message and which device files it changed.
# Usage: check_selection.sh FLASH CYACD_GEN
set -u
flash=$1 gen=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
"$gen" --demo Lorvo -o "$dir/demo.cyacd" || fail "cyacd-gen"
dev="$dir/dev.json"

# devices MODE0 MODE1: the two device files (sim:0, sim:1) as the program saves them,
# with a version (7.7.0) older than the demo file's, which program therefore takes.
devices() {
  rm -f "$dev" "$dev.1"
  echo "{\"mode\": \"$1\", \"version\": 770, \"flash\": []}" >"$dev"
  echo "{\"mode\": \"$2\", \"version\": 770, \"flash\": []}" >"$dev.1"
  "$flash" list --simulate-device "$dev" --simulate-count 2 >/dev/null || fail "list"
  cp "$dev" "$dir/before.0"
  cp "$dev.1" "$dir/before.1"
}

# modes | options | exit code | what the message holds | the devices whose files changed
while IFS='|' read -r modes options code message changed; do
  [ -n "$modes" ] || continue
  devices $modes
  eval "set -- $options"
  "$flash" program "$dir/demo.cyacd" --simulate-device "$dev" --simulate-count 2 "$@" \
    >"$dir/out" 2>"$dir/err"
  got=$?
  what="$modes, program $options"
  [ "$got" -eq "$code" ] || { cat "$dir/out" "$dir/err"; fail "$what gave $got, not $code"; }
  [ -z "$message" ] || grep -q -- "$message" "$dir/err" ||
    { cat "$dir/err"; fail "$what: no \"$message\""; }
  touched=
  for i in 0 1; do
    file=$dev
    [ "$i" -eq 0 ] || file=$dev.$i
    cmp -s "$file" "$dir/before.$i" || touched="$touched $i"
  done
  [ "$touched" = "$changed" ] || fail "$what changed the devices '$touched', not '$changed'"
done <<'TABLE'
bootloader bootloader||1|2 devices match, and nothing was touched. Choose one with --port PORT, or take them all with --all:|
bootloader bootloader|--port sim:0|0|| 0
bootloader bootloader|--port sim:1|0|| 1
bootloader bootloader|--all|0|| 0 1
bootloader bootloader|--port ''|1|--port needs a value|
bootloader bootloader|--port sim:0 --path sim:1|1|--port sim:0 and --path sim:1 name different devices: the device at that path is at port sim:1|
application application|--restart|1|  sim:1  .*  in application mode|
application application|--restart --port sim:1|0|| 1
application application|--restart --port sim:0|0|| 0
application application|--restart --all|0|| 0 1
application application|--restart --port ''|1|--port needs a value|
application application|--restart --port sim:1 --path /dev/hidraw0|1|no device in bootloader mode is at that path|
application bootloader||1|  sim:1  .*  in bootloader mode|
application bootloader|--restart|1|2 devices match|
application bootloader|--port sim:1|0|| 1
application bootloader|--restart --port sim:0|0|| 0
application bootloader|--restart --all|0|| 0 1
application bootloader|--port ''|1|--port needs a value|
application bootloader|--restart --port sim:0 --path sim:1|1|name different devices|
TABLE
exit 0
