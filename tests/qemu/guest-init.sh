#!/bin/busybox sh
# /init of the test guest: brings up the USB and HID stack from the kernel's
# own modules, runs the console updater as often as the kernel command line
# asks (tarnwick_runs=N), or the guest script it names (tarnwick_guest=NAME
# runs /opt/tarnwick/guest/NAME.sh), and powers off. The host reads the serial
# console.
/bin/busybox --install -s /bin
mkdir -p /proc /sys /dev /tmp /run
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run

# No modules.dep in the image: load them in dependency order.
for m in usb-common usbcore xhci-hcd xhci-pci ehci-hcd ehci-pci hid hid-generic usbhid; do
  insmod "/lib/modules/$m.ko" || echo "TARNWICK-GUEST insmod $m failed"
done

now() { cut -d' ' -f1 /proc/uptime; }
echo "TARNWICK-GUEST modules loaded at $(now) s"

runs=1
guest=
for word in $(cat /proc/cmdline); do
  case "$word" in
    tarnwick_runs=*) runs=${word#tarnwick_runs=} ;;
    tarnwick_guest=*) guest=${word#tarnwick_guest=} ;;
  esac
done

# report_run N RC: what run N printed (/tmp/out, /tmp/err), stdout and stderr
# apart so the host can tell where each line went, then what the kernel saw of
# the device since the last run: plugs, unplugs, the hidraw node of the
# bootloader (the kernel runs quiet; dmesg keeps them).
report_run() {
  sed 's/^/[stdout] /' /tmp/out
  sed 's/^/[stderr] /' /tmp/err
  dmesg -c | grep -E 'New USB device found, idVendor=7c2e|USB disconnect|hidraw[0-9]' |
    sed 's/^/[kernel] /'
  echo "TARNWICK-RUN $1 EXIT $2"
}

export LD_LIBRARY_PATH=/opt/tarnwick/lib
if [ -n "$guest" ]; then
  . "/opt/tarnwick/guest/$guest.sh"
  echo "TARNWICK-GUEST DONE"
  poweroff -f
fi
i=1
while [ "$i" -le "$runs" ]; do
  echo "TARNWICK-RUN $i BEGIN at $(now) s"
  timeout 120 /opt/tarnwick/tarnwick-console --yes </dev/null >/tmp/out 2>/tmp/err
  report_run "$i" $?
  echo "TARNWICK-GUEST run $i ended at $(now) s"
  i=$((i + 1))
done
echo "TARNWICK-GUEST DONE"
poweroff -f
