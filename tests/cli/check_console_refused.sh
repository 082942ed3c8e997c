#!/bin/sh
# A device present but refused to this user: the console shows the udev rule line and keeps
# waiting for a device it may open, until SIGINT ends the run with 130.
set -u
. "$(dirname "$0")/interrupt_after.sh"
console=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
line="The device is plugged in, but this user may not open it. Install the udev rule (from the package or cmake --install), then plug the device in again."
"$console" --simulate-refused --yes >"$out" 2>&1 &
pid=$!
interrupt_after "the udev rule line did not appear" -xF "$line"
cat "$out"
[ "$code" -eq 130 ] || { echo "exit code $code, expected 130"; exit 1; }
! grep -q "Device update available" "$out" || { echo "a refused device was offered an update"; exit 1; }
