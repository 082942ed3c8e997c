#!/usr/bin/env bash
# Every test of the project, from a fresh Debian machine: installs what is
# missing, builds each configuration and runs its tests.
#   scripts/test-all.sh              every stage
#   scripts/test-all.sh linux asan   only the stages named
# Stages: linux asan tsan fuzz windows installer qemu deb
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(linux asan tsan fuzz windows installer qemu deb)
fuzz_seconds=${TARNWICK_FUZZ_SECONDS:-45}

stage() { printf '\n==== %s (%s) ====\n' "$*" "$(date +%T)"; }

linux() {
  stage "default build and tests"
  cmake --preset default >/dev/null
  cmake --build build/default -j"$jobs"
  ctest --test-dir build/default --output-on-failure -j"$jobs"
  stage "the README's run command"
  scripts/demo.sh
}

asan() {
  stage "address and undefined-behaviour sanitizers"
  cmake --preset asan >/dev/null
  cmake --build build/asan -j"$jobs"
  ctest --test-dir build/asan --output-on-failure -j"$jobs"
}

tsan() {
  # The tests that run the real worker threads, and the console and flash programs
  # (and the doctor's cases, whose JSON lines the schema test checks).
  stage "thread sanitizer, threaded tests"
  cmake --preset tsan >/dev/null
  cmake --build build/tsan -j"$jobs" --target tarnwick_controller_test tarnwick_console_run_test \
    tarnwick_bus_sleeper_test tarnwick_context_test tarnwick_flash_test tarnwick_support_test \
    tarnwick-console tarnwick-flash cyacd-gen tarnwick_doctor_windows_test tarnwick_history_test \
    history_writer
  TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan -L threaded --output-on-failure -j"$jobs"
}

fuzz() {
  stage "fuzz targets, ${fuzz_seconds} s each"
  fuzz/run.sh "$fuzz_seconds"
}

windows() {
  stage "Windows cross build, tests under Wine"
  scripts/windows/ci.sh
}

installer() {
  # Needs the Windows build of the stage before it.
  stage "Windows installer (NSIS): silent install and uninstall under Wine"
  scripts/deps.sh windows nsis
  [ -x build/windows/bin/tarnwick.exe ] || scripts/windows/build.sh
  scripts/windows/installer-test.sh
}

deb() {
  stage "Debian packages: build, lintian, install, use, purge"
  scripts/deps.sh deb
  scripts/packaging/deb-test.sh
}

qemu() {
  stage "whole update through a Linux USB stack in a QEMU guest"
  scripts/deps.sh qemu
  tests/qemu/run.sh
}

scripts/deps.sh all
started=$SECONDS
for s in "${stages[@]}"; do
  case $s in
    linux|asan|tsan|fuzz|windows|installer|qemu|deb) "$s" ;;
    *) echo "unknown stage: $s" >&2; exit 2 ;;
  esac
done
stage "all stages passed in $(( (SECONDS - started) / 60 )) min $(( (SECONDS - started) % 60 )) s"
