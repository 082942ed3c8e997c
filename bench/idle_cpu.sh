#!/usr/bin/env bash
# CPU used while waiting for a device that never comes: the console and the GTK
# window (under Xvfb) each run SECONDS seconds with no Ostrel device attached;
# prints clock ticks (utime + stime of all threads, /proc/PID/stat), the
# share of one core, and the CPU time and wake-ups of its threads from
# /proc/PID/task/*/schedstat and status. Target: <= 0.1 % of a core.
#
# Usage: bench/idle_cpu.sh [SECONDS] [console|window|both]   (environment: BUILD_DIR)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build/default}" && pwd)
seconds=${1:-30}
which=${2:-both}
hz=$(getconf CLK_TCK)

# Ticks the process with this ID has used so far, all its threads together.
ticks() {
  # Fields after the command name's closing parenthesis; utime and stime are 14 and 15.
  local stat
  stat=$(cat "/proc/$1/stat")
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

# CPU time in ns (schedstat, finer than ticks) and wake-ups (voluntary context
# switches) of all its threads so far; threads that ended are not counted.
cpu_and_wakeups() {
  local ns=0 wakeups=0 task
  for task in /proc/"$1"/task/*; do
    ns=$((ns + $(cut -d' ' -f1 "$task/schedstat" 2>/dev/null || echo 0)))
    wakeups=$((wakeups + $(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status" 2>/dev/null || echo 0)))
  done
  echo "$ns $wakeups"
}

# Runs a command that starts the program, measures the program for the given
# time and prints its figures.
measure() {
  local label=$1 program=$2
  shift 2
  "$@" >/dev/null 2>&1 </dev/null &
  local pid=$!
  # The start-up (libraries, first window paint) is not waiting: it is left out.
  sleep 2
  local target
  target=$(pgrep -n -f "^$program" || true)
  [ -n "$target" ] || { echo "$label: $program did not start" >&2; kill "$pid"; return 1; }
  local start fine_start
  start=$(ticks "$target")
  fine_start=$(cpu_and_wakeups "$target")
  sleep "$seconds"
  local end fine_end
  end=$(ticks "$target")
  fine_end=$(cpu_and_wakeups "$target")
  kill "$target" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local used=$((end - start))
  awk -v l="$label" -v t="$used" -v s="$seconds" -v hz="$hz" -v a="$fine_start" -v b="$fine_end" '
    BEGIN {
      split(a, x, " "); split(b, y, " ")
      printf "%-8s %3d s  %5d ticks  %6.3f %% of a core  (CPU %.3f ms, %.1f wake-ups/s)\n",
        l, s, t, 100 * t / (s * hz), (y[1] - x[1]) / 1e6, (y[2] - x[2]) / s }'
}

echo "Idle CPU with no Ostrel device, $seconds s each, $hz ticks per second."
if [ "$which" != window ]; then
  # Input stays open, so that the console waits as a person at a terminal would.
  console=$build/cli/tarnwick-console
  measure console "$console" bash -c "sleep $((seconds + 5)) | exec '$console'"
fi
if [ "$which" != console ]; then
  window=$build/window/tarnwick-updater
  measure window "$window" xvfb-run -a "$window"
fi
