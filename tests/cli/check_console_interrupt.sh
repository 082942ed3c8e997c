#!/bin/sh
# SIGINT during a slow simulated flash: the console ends the run cleanly with 130,
# and the next run over the same simulated device finishes the update.
set -u
console=$1
out=$(mktemp)
device=$(mktemp -u)
trap 'rm -f "$out" "$device"' EXIT
"$console" --simulate --simulate-device "$device" --simulate-slow --yes >"$out" 2>&1 &
pid=$!
# Waits (at most 60 s) for the flash to begin, then interrupts it.
tries=0
until grep -q "rows" "$out"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 600 ] || ! kill -0 "$pid" 2>/dev/null; then
    cat "$out"; echo "the flash did not begin"; kill "$pid" 2>/dev/null; exit 1
  fi
  sleep 0.1
done
kill -INT "$pid"
wait "$pid"
code=$?
cat "$out"
[ "$code" -eq 130 ] || { echo "exit code $code, expected 130"; exit 1; }
tail -n 1 "$out" | grep -qx "The update was interrupted; the next run finishes it." ||
  { echo "the output does not end with the interrupt message"; exit 1; }
grep -q '"mode": "bootloader"' "$device" || { echo "the device file does not keep the bootloader"; exit 1; }

"$console" --simulate --simulate-device "$device" --yes >"$out" 2>&1
code=$?
cat "$out"
[ "$code" -eq 0 ] || { echo "second run: exit code $code, expected 0"; exit 1; }
tail -n 1 "$out" | grep -qx "Device with version 7.7.1 is up to date!" ||
  { echo "the second run does not end up to date"; exit 1; }
