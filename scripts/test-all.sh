#!/usr/bin/env bash
# Every test of the project, from a fresh Debian machine: installs what is
# missing, builds each configuration and runs its tests.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/deps.sh all

stage() { printf '\n==== %s ====\n' "$*"; }

stage "default build and tests"
cmake --preset default >/dev/null
cmake --build build/default -j"$jobs"
ctest --test-dir build/default --output-on-failure -j"$jobs"

stage "address and undefined-behaviour sanitizers"
cmake --preset asan >/dev/null
cmake --build build/asan -j"$jobs"
ctest --test-dir build/asan --output-on-failure -j"$jobs"
