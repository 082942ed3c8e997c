#!/usr/bin/env bash
# Puts Debian's current amd64 kernel and the USB and HID modules the guest
# needs into OUT_DIR/<package>/ (vmlinuz, modules/*.ko), once per kernel
# version, and prints that folder. Usage: fetch-kernel.sh OUT_DIR
set -euo pipefail
out=$1
modules=(usb-common usbcore xhci-hcd xhci-pci ehci-hcd ehci-pci hid hid-generic usbhid)

current_package() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    awk '$1 == "Depends:" && $2 ~ /^linux-image-.*-amd64$/ { print $2; exit }'
}

package=$(current_package)
if [ -z "$package" ]; then
  apt-get update -qq >&2
  package=$(current_package)
fi
[ -n "$package" ] || { echo "fetch-kernel: no linux-image-*-amd64 package found" >&2; exit 1; }

dir=$out/$package
if [ ! -f "$dir/vmlinuz" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && apt-get download -q -o APT::Sandbox::User=root "$package" >&2)
  mkdir -p "$tmp/x"
  dpkg-deb -x "$tmp"/*.deb "$tmp/x"
  mkdir -p "$dir/modules"
  for m in "${modules[@]}"; do
    ko=$(find "$tmp/x/lib/modules" "$tmp/x/usr/lib/modules" -name "$m.ko*" 2>/dev/null | head -n 1 || true)
    [ -n "$ko" ] || { echo "fetch-kernel: module $m not in $package" >&2; exit 1; }
    case "$ko" in
      *.xz) xz -dc "$ko" > "$dir/modules/$m.ko" ;;
      *.zst) zstd -dqc "$ko" > "$dir/modules/$m.ko" ;;
      *) cp "$ko" "$dir/modules/$m.ko" ;;
    esac
  done
  # Last, so that an interrupted fetch is done again.
  cp "$(ls "$tmp"/x/boot/vmlinuz-* | head -n 1)" "$dir/vmlinuz"
fi
echo "$dir"
