# Guest script of the flash scenario (sourced by /init): tarnwick-flash lists
# the device, programs it from application mode, verifies it and lists it again,
# each step framed like a run of the updater so the host reads it the same way.
flash_step() {
  n=$1
  shift
  echo "TARNWICK-RUN $n BEGIN at $(now) s"
  timeout 120 /opt/tarnwick/tarnwick-flash "$@" </dev/null >/tmp/out 2>/tmp/err
  report_run "$n" $?
}

# Until the device is back in application mode (it restarts after a flash).
wait_for_application() {
  tries=0
  until /opt/tarnwick/tarnwick-flash list 2>/dev/null | grep -q '^application'; do
    tries=$((tries + 1))
    [ "$tries" -gt 60 ] && return
    sleep 0.5
  done
}

image=/opt/tarnwick/Lorvo.cyacd
wait_for_application
flash_step 1 list
flash_step 2 program --restart "$image"
wait_for_application
flash_step 3 --json verify --restart "$image"
wait_for_application
flash_step 4 list
