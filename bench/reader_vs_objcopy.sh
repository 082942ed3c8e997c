#!/usr/bin/env bash
# Our .cyacd reader against GNU objcopy reading Intel HEX, on the same 16 MiB
# payload: megabytes of text per second (files in the page cache), by wall clock
# and by CPU time (user + system: steadier on a busy machine),
# median of 5 alternating runs each, and the ratio. objcopy writes its binary
# to /dev/shm when there is one, so that it does not wait for a disk.
#
# Usage: bench/reader_vs_objcopy.sh   (environment: BUILD_DIR, JOBS, RUNS)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench}
runs=${RUNS:-5}
command -v objcopy >/dev/null || { echo "objcopy (binutils) is missing" >&2; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DTARNWICK_GTK=OFF >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"${JOBS:-2}" --target tarnwick-read-cyacd tarnwick-payload-images >/dev/null

images=$build/images
mkdir -p "$images"
cyacd=$images/payload-16mib.cyacd
hex=$images/payload-16mib.hex
[ -f "$cyacd" ] && [ -f "$hex" ] || "$build/bench/tarnwick-payload-images" "$cyacd" "$hex"
out_dir=$images
[ -d /dev/shm ] && [ -w /dev/shm ] && out_dir=/dev/shm
out=$(mktemp "$out_dir/tarnwick-objcopy.XXXXXX")
trap 'rm -f "$out"' EXIT

reader() { "$build/bench/tarnwick-read-cyacd" "$cyacd" >/dev/null; }
objcopy_hex() { objcopy -I ihex -O binary "$hex" "$out"; }
TIMEFORMAT='%R %U %S'
timed() {  # runs "$@", prints wall seconds and CPU (user + system) seconds
  local t
  t=$( { time "$@" >/dev/null; } 2>&1 )
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"$t"
}
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

reader; objcopy_hex  # warm the page cache
ours_wall=(); ours_cpu=(); theirs_wall=(); theirs_cpu=()
for _ in $(seq "$runs"); do
  read -r w c < <(timed reader); ours_wall+=("$w"); ours_cpu+=("$c")
  read -r w c < <(timed objcopy_hex); theirs_wall+=("$w"); theirs_cpu+=("$c")
done
cyacd_bytes=$(stat -c %s "$cyacd")
hex_bytes=$(stat -c %s "$hex")
awk -v ob="$cyacd_bytes" -v tb="$hex_bytes" -v runs="$runs" \
    -v ow="$(median "${ours_wall[@]}")" -v oc="$(median "${ours_cpu[@]}")" \
    -v tw="$(median "${theirs_wall[@]}")" -v tc="$(median "${theirs_cpu[@]}")" \
    -v objcopy="$(objcopy --version | head -1)" 'BEGIN {
  printf "16 MiB payload; medians of %d alternating runs; MB = 10^6 bytes of text\n", runs
  printf "%-34s %8s %9s %9s %9s %9s\n", "reader", "text MB", "wall s", "MB/s", "CPU s", "MB/s CPU"
  printf "%-34s %8.1f %9.3f %9.1f %9.3f %9.1f\n", "tarnwick-read-cyacd (.cyacd)", ob / 1e6, ow, ob / 1e6 / ow, oc, ob / 1e6 / oc
  printf "%-34s %8.1f %9.3f %9.1f %9.3f %9.1f\n", "objcopy -I ihex -O binary (.hex)", tb / 1e6, tw, tb / 1e6 / tw, tc, tb / 1e6 / tc
  rw = (ob / ow) / (tb / tw); rc = (ob / oc) / (tb / tc)
  printf "ratio: %.2f x objcopy by wall clock, %.2f x by CPU time (%s)\n", rw, rc, objcopy
  printf "target: at least 3 x objcopy: %s\n", (rw >= 3 && rc >= 3) ? "met" : "MISSED"
}'
