#!/usr/bin/env bash
# Builds a Release configuration in build/bench, writes the benchmark images
# there (once), and prints the whole-run figures: exchanges against the
# protocol's minimum, CPU time per row split into host and simulated device,
# the modelled update time ratio at 2 ms per exchange, and the peak memory of
# programming each image in a fresh process, each against its target.
#
# Usage: bench/run.sh [REPETITIONS]   (environment: BUILD_DIR, JOBS)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench}
reps=${1:-5}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DTARNWICK_GTK=OFF >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"${JOBS:-2}" \
  --target cyacd-gen tarnwick-bench-program tarnwick-peak-rss >/dev/null

images=$build/images
mkdir -p "$images"
gen=$build/tools/cyacd-gen
bin=$build/bench
# 128-byte rows of 270 characters: 3884 rows make 1 MiB of text, 77672 rows
# (65536 in array 0, the rest in array 1) 20 MiB.
declare -A layout=([1mib]="--array 0:0:3884" [20mib]="--array 0:0:65536 --array 1:0:12136")
for size in 1mib 20mib; do
  for checksum in sum crc16; do
    image=$images/image-$size-$checksum.cyacd
    [ -f "$image" ] || "$gen" -o "$image" --checksum $checksum ${layout[$size]} \
      --row-size 128 --seed 1 --app-version 0x0303
  done
done

echo "Machine: $(nproc) CPUs, $(lscpu | sed -n 's/^Model name: *//p' | head -1)"
echo "Simulated device, zero latency, maxPacketLength 64, rows of 128 bytes."
echo "CPU times per row: fastest of at least $reps runs (more for small images); host = total - device."
echo "ratio = (exchanges x 2 ms + host CPU) / (minimum x 2 ms)."
echo "targets: exchanges = minimum, ratio <= 1.0005, host <= 1.0 us/row (sum), <= 1.5 us/row (crc16)."
echo
"$bin/tarnwick-bench-program" --header
for checksum in sum crc16; do
  for size in 1mib 20mib; do
    "$bin/tarnwick-bench-program" "$size" "$images/image-$size-$checksum.cyacd" $checksum "$reps"
  done
done

echo
echo "Peak resident memory of programming each image once in a fresh process"
echo "(before: after the simulated device's 16 MiB flash exists; peak: after the run)."
printf '%-8s %-6s %14s %14s %14s\n' image check "rss before" "peak rss" "run's growth"
for checksum in sum crc16; do
  declare -A peak=()
  for size in 1mib 20mib; do
    read -r before after < <("$bin/tarnwick-peak-rss" "$images/image-$size-$checksum.cyacd" $checksum)
    peak[$size]=$after
    printf '%-8s %-6s %10s KiB %10s KiB %10s KiB\n' "$size" $checksum "$before" "$after" \
      $((after - before))
  done
  growth=$((peak[20mib] - peak[1mib]))
  verdict=met; [ "$growth" -le 512 ] || verdict=MISSED
  echo "         $checksum: peak grows by $growth KiB from 1 MiB to 20 MiB (target <= 512 KiB: $verdict)"
done
