#!/usr/bin/env bash
# Builds the guest's initramfs: busybox, the kernel modules, guest-init.sh as
# /init, and the console updater with the shared libraries it needs and the
# given files beside it in /opt/tarnwick.
# Usage: make-initramfs.sh OUT.cpio.gz KERNEL_DIR UPDATER [FILE...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1 kernel=$2 updater=$3
shift 3

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{bin,lib/modules,opt/tarnwick/lib}
cp /bin/busybox "$root/bin/busybox"
cp "$kernel"/modules/*.ko "$root/lib/modules/"
cp "$here/guest-init.sh" "$root/init"
chmod 755 "$root/init"
cp "$updater" "$root/opt/tarnwick/"
for f in "$@"; do cp "$f" "$root/opt/tarnwick/"; done

# Libraries by name into one folder (the guest sets LD_LIBRARY_PATH); the
# dynamic loader at the path the program names.
ldd "$updater" | while read -r first arrow path _; do
  if [ "$arrow" = "=>" ] && [ -f "$path" ]; then
    cp -L "$path" "$root/opt/tarnwick/lib/$first"
  elif [ "${first#/}" != "$first" ] && [ -f "$first" ]; then
    mkdir -p "$root$(dirname "$first")"
    cp -L "$first" "$root$first"
  fi
done

(cd "$root" && find . | busybox cpio -o -H newc -R 0:0 2>/dev/null) | gzip -1 > "$out"
