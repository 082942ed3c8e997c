#!/usr/bin/env bash
# The Windows stage of CI in one command: installs what is missing, fetches
# the Debian sources, cross-compiles with mingw-w64, then runs every Windows
# test program and the updater's smoke test under Wine in Xvfb.
# Usage: scripts/windows/ci.sh [--clean]   (--clean: from empty build folders)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ "${1:-}" = --clean ]; then
  rm -rf build/windows build/windows-src build/windows-deps build/wine-prefix build/wine-prefix.lock
fi
started=$SECONDS
scripts/deps.sh windows
scripts/windows/build.sh
scripts/windows/test.sh
echo "windows stage: $((SECONDS - started)) s"
