#!/usr/bin/env bash
# A whole firmware update through a real Linux USB stack, with no hardware:
# the simulated device is plugged into a QEMU guest as a USB device (usbredir),
# and the console updater, running in the guest on Debian's kernel, finds it
# through usbcore and libusb, restarts it, flashes it through usbhid, hidraw and
# hidapi, and sees it come back with its new version.
#
#   update           one run of the updater brings an old device up to date
#   fail-then-retry  the device answers an error status mid-flash: the first
#                    run fails, the second finds the device in its bootloader
#                    and flashes it
#   garble-interrupt-retry  one garbled answer fails the first run, SIGINT ends
#                    the second mid-flash, the third flashes the device
#   flash            tarnwick-flash lists the device, programs it from
#                    application mode (--restart), verifies it and lists it again
#   many             two identical devices: tarnwick-flash program --restart --all
#                    programs both at once, each named by its port
#   idle-cpu         (not by default, ~5 min) a benchmark: CPU of the console
#                    waiting 30 s among a keyboard, a tablet, a hub and a
#                    storage stick, and the time from the device's arrival to
#                    the status line (guest/idle-cpu.sh; bench/qemu_idle.sh)
#
# On the host, the device model's flash is compared with the image at the end.
# Usage: run.sh [SCENARIO...]   (default: all of them)
# Installs what it needs (Debian packages, the kernel package) when missing.
# Environment: TARNWICK_QEMU_BUILD  build folder to use (default build/default)
#              TARNWICK_QEMU_WORK   folder for the kernel, guest and logs (default build/qemu)
#              TARNWICK_QEMU_ACCEL  kvm or tcg (default kvm where it starts a guest)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${TARNWICK_QEMU_BUILD:-$root/build/default}
work=${TARNWICK_QEMU_WORK:-$root/build/qemu}
started=$SECONDS

say() { printf '\n==== %s ====\n' "$*"; }

install_packages() {
  "$root/scripts/deps.sh" core qemu
}

build_programs() {
  # Configured again even when it exists: the usbredir parser may have been
  # installed since, and its target appears only then.
  local type=()
  [ -f "$build/CMakeCache.txt" ] || type=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  cmake -S "$root" -B "$build" "${type[@]}" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target tarnwick-console cyacd-gen tarnwick-usbredir-device \
    tarnwick-flash
}

# kvm where it runs a guest, else tcg. Some hosts open /dev/kvm but never start
# the guest's CPU: a kernel that prints nothing within 30 s means tcg.
choose_accel() {
  if [ -n "${TARNWICK_QEMU_ACCEL:-}" ]; then accel=$TARNWICK_QEMU_ACCEL; return; fi
  accel=tcg
  [ -w /dev/kvm ] || return 0
  local log=$work/kvm-probe.log pid
  rm -f "$log"
  qemu-system-x86_64 -accel kvm -m 256 -nodefaults -display none -no-reboot \
    -serial "file:$log" -monitor none -kernel "$kernel/vmlinuz" \
    -append "console=ttyS0 panic=-1 tarnwick_runs=0" </dev/null >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 300); do
    grep -q 'Linux version' "$log" 2>/dev/null && { accel=kvm; break; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Boots the guest once against a fresh simulated device.
# run_guest NAME RUNS [device option...]: leaves $work/NAME/{serial,device,outcome}.log
# With guest_script=SCRIPT set, the guest runs guest/SCRIPT.sh in place of RUNS
# runs of the updater.
# qemu_options=(...) adds QEMU options; qemu_timeout sets its time limit in s.
run_guest() {
  local name=$1 runs=$2
  shift 2
  local dir=$work/$name
  rm -rf "$dir"
  mkdir -p "$dir"
  local socket=$dir/usbredir.sock
  "$build/sim/usbredir/tarnwick-usbredir-device" --socket "$socket" --image "$work/Lorvo.cyacd" \
    --outcome "$dir/outcome.log" --traffic "$dir/traffic.log" --initial-version 0x0302 --timeout 200 "$@" \
    >"$dir/device-stdout.log" 2>"$dir/device.log" &
  local device_pid=$!
  for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
  # second_device=1: an identical device on the next port, its logs under second/.
  local second_pid=
  local second=()
  if [ -n "${second_device:-}" ]; then
    mkdir -p "$dir/second"
    "$build/sim/usbredir/tarnwick-usbredir-device" --socket "$dir/second.sock" \
      --image "$work/Lorvo.cyacd" --outcome "$dir/second/outcome.log" \
      --traffic "$dir/second/traffic.log" --initial-version 0x0302 --timeout 200 "$@" \
      >"$dir/second/device-stdout.log" 2>"$dir/second/device.log" &
    second_pid=$!
    for _ in $(seq 50); do [ -S "$dir/second.sock" ] && break; sleep 0.1; done
    second=(-chardev "socket,id=ur2,path=$dir/second.sock" -device usb-redir,chardev=ur2,bus=xhci.0)
  fi

  local rc=0
  timeout "${qemu_timeout:-180}" \
    qemu-system-x86_64 -accel "$accel" -m 256 -nodefaults -display none -no-reboot \
    -serial "file:$dir/serial.log" -monitor none \
    -kernel "$kernel/vmlinuz" -initrd "$work/initramfs.cpio.gz" \
    -append "console=ttyS0 quiet panic=-1 tarnwick_runs=$runs${guest_script:+ tarnwick_guest=$guest_script}" \
    -device qemu-xhci,id=xhci -chardev "socket,id=ur,path=$socket" \
    ${qemu_options[@]+"${qemu_options[@]}"} \
    -device usb-redir,chardev=ur,bus=xhci.0 ${second[@]+"${second[@]}"} </dev/null || rc=$?
  [ "$rc" -eq 0 ] || echo "qemu ended with status $rc"
  # The device ends when QEMU closes the socket; one that never saw QEMU does not.
  for pid in $device_pid $second_pid; do
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" || true
  done

  echo "-- guest console --"
  # A progress bar redraws itself with carriage returns: show its last state.
  grep -a -E '^(TARNWICK-|\[(stdout|stderr|kernel)\] )' "$dir/serial.log" |
    sed -E 's/\r$//; s/^(\[std(out|err)\] ).*\r/\1/' || true
  echo "-- device --"
  cat "$dir/device.log" "$dir/device-stdout.log"
}

passed=0
failed=0
# expect NAME FILE REGEX: one check on a log of the last guest run.
expect() {
  if grep -a -q -E -- "$3" "$2" 2>/dev/null; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED [$1]: no line matching '$3' in ${2#"$work/"}"
  fi
}
# The lines a run of the updater printed in the guest.
run_lines() {
  sed -n "/^TARNWICK-RUN $2 BEGIN/,/^TARNWICK-RUN $2 EXIT/p" "$work/$1/serial.log" | tr -d '\r' \
    >"$work/$1/run$2.log"
  echo "$work/$1/run$2.log"
}
expect_flashed() {
  local o=$work/$1/outcome.log
  expect "$1" "$o" '^mode=application$'
  expect "$1" "$o" '^version=0303$'
  expect "$1" "$o" '^flash=matches-image$'
}

scenario_update() {
  say "update: old device found, restarted, flashed, back with the new version"
  run_guest update 1
  log=$(run_lines update 1)
  expect update "$log" '^TARNWICK-RUN 1 EXIT 0$'
  expect update "$log" '^\[kernel\] .*idVendor=7c2e, idProduct=0019, bcdDevice= 3\.02'
  expect update "$log" '^\[stdout\] Device update available'
  expect update "$log" '^\[stdout\] .*Updating device\.\.\.'
  expect update "$log" '^\[kernel\] .*idVendor=7c2e, idProduct=001a'
  expect update "$log" '^\[kernel\] .*hidraw[0-9]+: USB HID v[0-9.]+ Device \[Ostrel Ostrel bootloader\]'
  expect update "$log" '^\[kernel\] .*idVendor=7c2e, idProduct=0019, bcdDevice= 3\.03'
  expect update "$log" '^\[stdout\] .*is up to date!'
  expect update "$work/update/device.log" 'plugged in: 7c2e:001a .*bootloader mode'
  # hidraw's writes travel as interrupt OUT transfers, its reads as interrupt IN.
  expect update "$work/update/device.log" 'reports: [1-9][0-9]* out on ep 01, 0 by SET_REPORT, [1-9][0-9]* in on ep 81'
  expect update "$work/update/device.log" 'plugged in: 7c2e:0019 bcdDevice 0303, application mode'
  expect_flashed update
}

scenario_fail_then_retry() {
  say "fail-then-retry: an error status mid-flash, then a second run flashes the device"
  # Packet 130 falls on row 32 of 64 (four packets a row).
  run_guest fail-then-retry 2 --fail-packet 130 --fail-status 0x0A
  log=$(run_lines fail-then-retry 1)
  expect fail-then-retry "$log" '^TARNWICK-RUN 1 EXIT 4$'
  expect fail-then-retry "$log" '^\[stderr\] .*Firmware update failed'
  expect fail-then-retry "$log" '^\[stderr\] .*with status 0x0a .*waits in its bootloader'
  log=$(run_lines fail-then-retry 2)
  expect fail-then-retry "$log" '^TARNWICK-RUN 2 EXIT 0$'
  expect fail-then-retry "$log" '^\[stdout\] .*is up to date!'
  expect_flashed fail-then-retry
}

scenario_flash() {
  say "flash: tarnwick-flash lists, programs and verifies the device through the kernel"
  guest_script=flash run_guest flash 0
  log=$(run_lines flash 1)
  expect flash "$log" '^TARNWICK-RUN 1 EXIT 0$'
  expect flash "$log" '^\[stdout\] application  7c2e:0019  Lorvo  at [0-9.-]+  firmware 7\.7\.0$'
  log=$(run_lines flash 2)
  expect flash "$log" '^TARNWICK-RUN 2 EXIT 0$'
  expect flash "$log" '^\[stderr\] program: /opt/tarnwick/Lorvo\.cyacd \(64 rows\) on /dev/hidraw[0-9]+'
  expect flash "$log" '^\[stdout\] program: success'
  expect flash "$log" '^\[kernel\] .*idVendor=7c2e, idProduct=001a'
  log=$(run_lines flash 3)
  expect flash "$log" '^TARNWICK-RUN 3 EXIT 0$'
  expect flash "$log" '^\[stdout\] \{"done":64,"event":"progress","schema":1,"total":64\}'
  expect flash "$log" '^\[stdout\] \{"action":"verify","event":"result","exit_code":0,.*"result":0'
  log=$(run_lines flash 4)
  expect flash "$log" '^TARNWICK-RUN 4 EXIT 0$'
  expect flash "$log" '^\[stdout\] application  7c2e:0019  Lorvo  at [0-9.-]+  firmware 7\.7\.1$'
  expect_flashed flash
}

scenario_many() {
  say "many: two identical devices, programmed at once, each by its port"
  second_device=1 guest_script=many run_guest many 0
  log=$(run_lines many 1)
  expect many "$log" '^TARNWICK-RUN 1 EXIT 0$'
  expect many "$log" '^\[stdout\] application  7c2e:0019  Lorvo  at [0-9]+-[0-9.]+  firmware 7\.7\.0'
  log=$(run_lines many 2)
  expect many "$log" '^TARNWICK-RUN 2 EXIT 0$'
  expect many "$log" '^\[stdout\] \{"action":"program","device":"/dev/hidraw[0-9]+","event":"start",.*"port":"[0-9]+-[0-9.]+"'
  expect many "$log" '^\[stdout\] \{"devices":\[.*\],"event":"summary","exit_code":0'
  # Both at once: two devices started, on two ports, before either run ended.
  local order
  order=$(grep -o '"event":"start"\|"event":"result"' "$log" | tr -d '"' | head -n 3 | tr '\n' ' ')
  local ports
  ports=$(grep '"event":"result","exit_code":0' "$log" | grep -o '"port":"[^"]*"' | sort -u | wc -l)
  if [ "$order" = "event:start event:start event:result " ] && [ "$ports" -eq 2 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED [many]: not two devices programmed at once (order: $order; ports that succeeded: $ports)"
  fi
  log=$(run_lines many 3)
  expect many "$log" '^TARNWICK-RUN 3 EXIT 0$'
  [ "$(grep -c 'firmware 7\.7\.1$' "$log")" -eq 2 ] && passed=$((passed + 1)) ||
    { failed=$((failed + 1)); echo "FAILED [many]: not both back with the new firmware"; }
  expect_flashed many
  local o=$work/many/second/outcome.log
  expect many "$o" '^mode=application$'
  expect many "$o" '^flash=matches-image$'
}

scenario_garble_interrupt_retry() {
  say "garble-interrupt-retry: a garbled answer, then SIGINT mid-flash, then a run that repairs"
  local name=garble-interrupt-retry
  guest_script=$name run_guest $name 3 --garble-packet 130
  log=$(run_lines $name 1)
  expect $name "$log" '^TARNWICK-RUN 1 EXIT 4$'
  expect $name "$log" '^\[stderr\] Firmware update failed: '
  log=$(run_lines $name 2)
  expect $name "$log" '^TARNWICK-RUN 2 EXIT 130$'
  expect $name "$log" '^\[stderr\] The update was interrupted after [0-9]+ of [0-9]+ rows\. .*it finishes the update\.$'
  log=$(run_lines $name 3)
  expect $name "$log" '^TARNWICK-RUN 3 EXIT 0$'
  expect $name "$log" '^\[stdout\] .*is up to date!'
  expect_flashed $name
}

scenario_idle_cpu() {
  say "idle-cpu: the console waits among other USB devices, then the device arrives late"
  truncate -s 8M "$work/stick.img"
  local qemu_options=(-device usb-kbd,bus=xhci.0,port=1 -device usb-tablet,bus=xhci.0,port=2
    -device usb-hub,bus=xhci.0,port=3
    -drive "if=none,id=stick,format=raw,file=$work/stick.img"
    -device usb-storage,bus=xhci.0,port=3.1,drive=stick)
  # Plugged in well after both 30 s measurements, whatever the boot takes.
  guest_script=idle-cpu qemu_timeout=260 run_guest idle-cpu 0 --plug-after 170
  local log=$work/idle-cpu/serial.log
  expect idle-cpu "$log" '^TARNWICK-IDLE after 30 s [0-9]+ ticks'
  grep -a -E '^TARNWICK-(IDLE|LATENCY)' "$log" | tr -d '\r'
  expect idle-cpu "$log" '^TARNWICK-LATENCY arrival [0-9.]+ s, status line [0-9.]+ s'
}

for scenario in "$@"; do
  declare -F "scenario_${scenario//-/_}" >/dev/null || { echo "unknown scenario: $scenario" >&2; exit 2; }
done

say "preparing"
install_packages
build_programs
kernel=$("$here/fetch-kernel.sh" "$work/kernel")
echo "kernel: $(basename "$kernel")"
choose_accel
echo "accelerator: $accel"
# 64 rows of 128 bytes; the first row carries the new version, 0x0303 (current).
"$build/tools/cyacd-gen" -o "$work/Lorvo.cyacd" --array 0:0:64 --row-size 128 --app-version 0x0303 --seed 7
# TARNWICK_QEMU_BEFORE: a console built earlier, measured beside the current one by idle-cpu.
before=()
if [ -n "${TARNWICK_QEMU_BEFORE:-}" ]; then
  cp "$TARNWICK_QEMU_BEFORE" "$work/tarnwick-console-before"
  before=("$work/tarnwick-console-before")
fi
"$here/make-initramfs.sh" "$work/initramfs.cpio.gz" "$kernel" "$build/cli/tarnwick-console" \
  "$work/Lorvo.cyacd" "$build/flash/tarnwick-flash" ${before[@]+"${before[@]}"}

scenarios=("$@")
[ ${#scenarios[@]} -gt 0 ] || scenarios=(update fail-then-retry garble-interrupt-retry flash many)
for scenario in "${scenarios[@]}"; do
  "scenario_${scenario//-/_}"
done

say "qemu USB test: $((SECONDS - started)) s"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
