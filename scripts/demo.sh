#!/usr/bin/env bash
# A whole firmware update against the built-in simulated device, on the
# console: installs what is missing, builds, and runs the updater.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh core
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF -DTARNWICK_GTK=OFF >/dev/null
cmake --build build/demo -j"$(nproc)" --target tarnwick-console
exec build/demo/cli/tarnwick-console --simulate --yes "$@"
