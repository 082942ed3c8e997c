#!/usr/bin/env bash
# Builds the libFuzzer targets with the fuzz preset and runs each one for a
# bounded time (seconds, default 60). Fails on any crash, leak, hang (a run
# over 5 s) or memory blow-up; the failing input is left in the build folder.
# Usage: fuzz/run.sh [seconds]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARNWICK_FUZZ_BUILD:-$root/build/fuzz}
targets=(reader parsers image_check traffic_log device_file signature_file)

cd "$root"
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

for t in "${targets[@]}"; do
  # New inputs go to a scratch folder; the checked-in seeds stay as they are.
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  echo "== fuzz_$t for ${seconds}s"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -artifact_prefix="$build/fuzz/$t-" -print_final_stats=1 \
    "$scratch" "$root/fuzz/corpus/$t"
  rm -rf "$scratch"
done
echo "== all fuzz targets ran clean"
