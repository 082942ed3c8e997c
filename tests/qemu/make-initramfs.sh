#!/usr/bin/env bash
# Builds the guest's initramfs: busybox, the kernel modules, guest-init.sh as
# /init, the guest scripts of guest/ in /opt/tarnwick/guest, and the console
# updater and the given files in /opt/tarnwick, with the shared libraries that
# the programs among them need.
# Usage: make-initramfs.sh OUT.cpio.gz KERNEL_DIR UPDATER [FILE...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1 kernel=$2 updater=$3
shift 3

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{bin,lib/modules,opt/tarnwick/lib,opt/tarnwick/guest}
cp /bin/busybox "$root/bin/busybox"
cp "$kernel"/modules/*.ko "$root/lib/modules/"
cp "$here/guest-init.sh" "$root/init"
chmod 755 "$root/init"
cp "$here"/guest/*.sh "$root/opt/tarnwick/guest/" 2>/dev/null || true
cp "$updater" "$root/opt/tarnwick/"
for f in "$@"; do cp "$f" "$root/opt/tarnwick/"; done
# Without their debugging sections: the guest unpacks all of it into its
# 256 MiB, and the programs' debug information alone is some 70 MiB.
for f in "$root"/opt/tarnwick/*; do
  [ -f "$f" ] && [ -x "$f" ] && strip --strip-debug "$f" 2>/dev/null || true
done

# Libraries by name into one folder (the guest sets LD_LIBRARY_PATH); the
# dynamic loader at the path the program names.
for program in "$updater" "$@"; do
  [ -x "$program" ] && ldd "$program" 2>/dev/null || true
done | sort -u | while read -r first arrow path _; do
  if [ "$arrow" = "=>" ] && [ -f "$path" ]; then
    cp -L "$path" "$root/opt/tarnwick/lib/$first"
  elif [ "${first#/}" != "$first" ] && [ -f "$first" ]; then
    mkdir -p "$root$(dirname "$first")"
    cp -L "$first" "$root$first"
  fi
done

(cd "$root" && find . | busybox cpio -o -H newc -R 0:0 2>/dev/null) | gzip -1 > "$out"
