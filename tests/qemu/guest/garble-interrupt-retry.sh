# Sourced by the guest's /init (tarnwick_guest=garble-interrupt-retry): three
# runs of the updater, reported like the updater loop's runs. The device
# garbles one answer during the first; the second is interrupted by SIGINT once
# its progress bar has passed a few rows; the third finishes the update.

# run_updater N [INTERRUPT]: with INTERRUPT set, SIGINT mid-flash.
run_updater() {
  echo "TARNWICK-RUN $1 BEGIN at $(now) s"
  # Emptied here: the updater's own redirection may come after the first look below.
  : >/tmp/out
  # busybox timeout execs the updater in its own process: $! is the updater.
  timeout 120 /opt/tarnwick/tarnwick-console --yes </dev/null >/tmp/out 2>/tmp/err &
  pid=$!
  if [ -n "${2:-}" ]; then
    # Row 4 of 64 or later; a few milliseconds pass between looks.
    until grep -qE '(^|[^0-9])([4-9]|[1-6][0-9])/64 rows' /tmp/out; do
      kill -0 "$pid" 2>/dev/null || break
    done
    kill -INT "$pid" 2>/dev/null
    echo "TARNWICK-GUEST SIGINT sent at $(now) s"
  fi
  wait "$pid"
  report_run "$1" $?
}

run_updater 1
run_updater 2 interrupt
run_updater 3
