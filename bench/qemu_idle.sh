#!/usr/bin/env bash
# The console in the QEMU guest (tests/qemu/run.sh idle-cpu, about 5 min under
# TCG): CPU used waiting 30 s with no Ostrel device among a keyboard, a tablet,
# a hub and a storage stick, and the time from the device's arrival (the
# kernel's message) to the console's status line. A console built from another
# commit, when given, is measured first in the same guest.
#
# Usage: bench/qemu_idle.sh [BEFORE_CONSOLE]   (environment: as tests/qemu/run.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 0 ] || export TARNWICK_QEMU_BEFORE=$(realpath "$1")
"$root/tests/qemu/run.sh" idle-cpu
