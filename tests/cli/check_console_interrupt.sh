#!/bin/sh
# SIGINT during a slow simulated flash: the console ends the run cleanly with 130,
# and the next run over the same simulated device finishes the update.
set -u
. "$(dirname "$0")/interrupt_after.sh"
console=$1
out=$(mktemp)
device=$(mktemp -u)
trap 'rm -f "$out" "$device"' EXIT
"$console" --simulate --simulate-device "$device" --simulate-slow --yes >"$out" 2>&1 &
pid=$!
# A row written, not the bar's first "0/N rows": only then is the device surely in its bootloader.
interrupt_after "the flash did not begin" "[1-9][0-9]*/[0-9]* rows"
cat "$out"
[ "$code" -eq 130 ] || { echo "exit code $code, expected 130"; exit 1; }
tail -n 1 "$out" | grep -qx "The update was interrupted after [0-9]* of 256 rows\. The device waits in its bootloader with part of the firmware\. Run tarnwick-console --simulate-device $device again: it finishes the update\." ||
  { echo "the output does not end with the interrupt message"; exit 1; }
grep -q '"mode": "bootloader"' "$device" || { echo "the device file does not keep the bootloader"; exit 1; }

"$console" --simulate --simulate-device "$device" --yes >"$out" 2>&1
code=$?
cat "$out"
[ "$code" -eq 0 ] || { echo "second run: exit code $code, expected 0"; exit 1; }
tail -n 1 "$out" | grep -qx "Device with version 7.7.1 is up to date!" ||
  { echo "the second run does not end up to date"; exit 1; }
