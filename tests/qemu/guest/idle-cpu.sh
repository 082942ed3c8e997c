# Sourced by guest-init.sh. Idle CPU of the console waiting 30 s with no Ostrel
# device among a keyboard, a tablet, a hub and a storage stick: the console
# built before waiting was made cheap (tarnwick-console-before, when the image
# holds it) and the current one. Then the current one waits on until the
# device plugs itself in: the time from the kernel's arrival message to the
# console's status line.
seconds=30

# utime + stime of a process, all its threads (fields 14 and 15 of its stat).
ticks() {
  set -- $(sed 's/^.*) //' "/proc/$1/stat")
  echo $(($12 + $13))
}

# Starts a console (pid) whose printed lines carry the guest's uptime.
start_console() {
  mkfifo "/tmp/fifo-$2"
  # The shell's own read of the uptime: no process to start between the line and its time.
  while IFS= read -r line; do
    read -r up _ </proc/uptime
    echo "$up $line"
  done <"/tmp/fifo-$2" >"/tmp/lines-$2" &
  "$1" </dev/null >"/tmp/fifo-$2" 2>&1 &
  pid=$!
  # The start-up is not waiting: it is left out.
  sleep 2
}

# CPU time in ns (schedstat) and wake-ups of its threads so far; a thread that
# ends meanwhile (libusb's, in older consoles) counts 0.
fine() {
  ns=0
  wakeups=0
  for task in /proc/"$1"/task/*; do
    set -- $(cat "$task/schedstat" 2>/dev/null) 0
    ns=$((ns + $1))
    set -- $(sed -n 's/^voluntary_ctxt_switches:[^0-9]*//p' "$task/status" 2>/dev/null) 0
    wakeups=$((wakeups + $1))
  done
  echo "$ns $wakeups"
}

arrived() { dmesg | grep -q 'New USB device found, idVendor=7c2e'; }

measure() {
  start_console "$1" "$2"
  start=$(ticks "$pid")
  set -- "$1" "$2" $(fine "$pid")
  sleep "$seconds"
  used=$(($(ticks "$pid") - start))
  set -- "$1" "$2" "$3" "$4" $(fine "$pid")
  note=
  arrived && note=" (INVALID: the device arrived during the measurement)"
  echo "TARNWICK-IDLE $2 $seconds s $used ticks, CPU $((($5 - $3) / 1000)) us," \
    "$((($6 - $4) / seconds)) wake-ups/s$note"
}

if [ -x /opt/tarnwick/tarnwick-console-before ]; then
  measure /opt/tarnwick/tarnwick-console-before before
  kill "$pid"
fi
measure /opt/tarnwick/tarnwick-console after

i=0
while ! grep -q 'Device update available' /tmp/lines-after && [ "$i" -lt 1800 ]; do
  sleep 0.1
  i=$((i + 1))
done
kill "$pid" 2>/dev/null
arrival=$(dmesg | grep -m1 'New USB device found, idVendor=7c2e' | sed 's/^\[ *\([0-9.]*\)\].*/\1/')
shown=$(grep -m1 'Device update available' /tmp/lines-after | cut -d' ' -f1)
echo "TARNWICK-LATENCY arrival ${arrival:-none} s, status line ${shown:-none} s"
sed 's/^/[after] /' /tmp/lines-after
