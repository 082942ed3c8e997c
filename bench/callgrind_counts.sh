#!/usr/bin/env bash
# Instruction counts under callgrind, steady on a busy machine where CPU times
# are not: the host's instructions per row of programming the 1 MiB images
# (the run less the simulated device's transport callbacks), split into the
# reader's parse and read, the packet checksum and the rest, and the
# instructions of reading the 16 MiB payload. Run bench/run.sh and
# bench/reader_vs_objcopy.sh once first: they build the tools and the images.
#
# Usage: bench/callgrind_counts.sh   (environment: BUILD_DIR)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench}
images=$build/images
command -v valgrind >/dev/null || { echo "valgrind is missing" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

inclusive() {  # file, pattern: the inclusive count of the first matching function
  callgrind_annotate --inclusive=yes "$1" 2>/dev/null |
    awk -v pattern="$2" '$0 ~ pattern { gsub(",", "", $1); print $1; exit }'
}

printf '%-6s %12s %8s %8s %9s %8s\n' check "host Ir/row" parse read checksum other
for checksum in sum crc16; do
  file=$out/$checksum.out
  valgrind --tool=callgrind --callgrind-out-file="$file" "$build/bench/tarnwick-peak-rss" \
    "$images/image-1mib-$checksum.cyacd" $checksum >/dev/null 2>&1
  rows=$(grep -c '^:' "$images/image-1mib-$checksum.cyacd")
  run=$(inclusive "$file" 'CyBtldr_Program \\[')
  device=$(( $(inclusive "$file" 'sim::\\(anonymous namespace\\)::Write\\(') +
             $(inclusive "$file" 'sim::\\(anonymous namespace\\)::Read\\(') ))
  parse=$(inclusive "$file" 'CyBtldr_ParseRowData \\[')
  read=$(inclusive "$file" 'LineReader::ReadLine\\(')
  sum=$(inclusive "$file" 'bootloader::PacketChecksum\\(')
  awk -v c=$checksum -v n="$rows" -v h=$((run - device)) -v p="$parse" -v r="$read" -v s="$sum" \
    'BEGIN { printf "%-6s %12.0f %8.0f %8.0f %9.0f %8.0f\n", c, h / n, p / n, r / n, s / n, (h - p - r - s) / n }'
done

file=$out/reader.out
valgrind --tool=callgrind --callgrind-out-file="$file" "$build/bench/tarnwick-read-cyacd" \
  "$images/payload-16mib.cyacd" >/dev/null 2>&1
echo "reader over the 16 MiB payload: $(callgrind_annotate "$file" | awk '/PROGRAM TOTALS/ { print $1 }') instructions"
