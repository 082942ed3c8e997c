# Guest script of the many scenario (sourced by /init): two identical devices in
# application mode; tarnwick-flash lists them by port, programs both at once
# (--restart --all) and lists them again, each step framed like a run of the
# updater so the host reads it the same way.
many_step() {
  n=$1
  shift
  echo "TARNWICK-RUN $n BEGIN at $(now) s"
  timeout 150 /opt/tarnwick/tarnwick-flash "$@" </dev/null >/tmp/out 2>/tmp/err
  report_run "$n" $?
}

# Until both devices are in application mode.
wait_for_both() {
  tries=0
  until [ "$(/opt/tarnwick/tarnwick-flash list 2>/dev/null | grep -c '^application')" -ge 2 ]; do
    tries=$((tries + 1))
    [ "$tries" -gt 60 ] && return
    sleep 0.5
  done
}

wait_for_both
many_step 1 list
many_step 2 --json program --restart --all /opt/tarnwick/Lorvo.cyacd
many_step 3 list
