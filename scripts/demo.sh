#!/usr/bin/env bash
# A whole firmware update against the built-in simulated device, on the
# console: installs what is missing, builds tarnwick-console and
# tarnwick-flash (with demo firmware files beside each), runs the updater,
# then shows what tarnwick-flash says of the demo Lorvo file. Ends with the
# updater's exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh core
# The build's log goes to a file, shown only when the build fails.
mkdir -p build/demo
log=build/demo/build.log
echo "Building tarnwick-console and tarnwick-flash (log: $log)..."
if ! { cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF \
         -DTARNWICK_GTK=OFF &&
       cmake --build build/demo -j"$(nproc)" --target tarnwick-console tarnwick-flash; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "The build failed; its log is in $log." >&2
  exit 1
fi
code=0
build/demo/cli/tarnwick-console --simulate --yes "$@" || code=$?
echo
echo "$ build/demo/flash/tarnwick-flash info build/demo/flash/Lorvo.cyacd"
build/demo/flash/tarnwick-flash info build/demo/flash/Lorvo.cyacd
exit "$code"
