#!/usr/bin/env bash
# Installs the Debian packages that Tarnwick's build and tests need, only those
# missing. Usage: scripts/deps.sh [core|all|windows|qemu|deb|nsis]...
#   core     library, updater, console program and their tests
#   all      core plus the window, fuzzing, the GUI tests and the benchmarks
#   windows  the mingw-w64 cross build and Wine
#   qemu     the whole-stack test in a QEMU guest
#   deb      building, checking and trying the Debian packages
#   nsis     the Windows installer (on top of windows)
set -euo pipefail
core=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libhidapi-dev
      libusb-1.0-0-dev libusbredirparser-dev libcli11-dev nlohmann-json3-dev python3-jsonschema
      libsodium-dev minisign libsqlite3-dev)
all=("${core[@]}" clang libclang-rt-14-dev llvm libgtk-3-dev librsvg2-common xvfb xdotool tmux
     x11-apps x11-utils imagemagick openbox binutils at-spi2-core dbus python3-pyatspi zsh fish)
windows=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
         wine wine64 dpkg-dev xvfb xdotool imagemagick x11-utils locales
         nlohmann-json3-dev osslsigncode openssl python3-jsonschema autoconf automake libtool tcl)
qemu=(qemu-system-x86 busybox-static libusbredirparser-dev cpio kmod binutils)
deb=(debhelper dpkg-dev lintian appstream git cmake g++ pkg-config libcli11-dev libgtk-3-dev
     libhidapi-dev libusb-1.0-0-dev nlohmann-json3-dev libusbredirparser-dev libgtest-dev
     libgmock-dev at-spi2-core dbus imagemagick librsvg2-common openbox python3-pyatspi x11-apps
     x11-utils xauth xdotool xvfb python3-jsonschema libsodium-dev minisign libsqlite3-dev)
nsis=(nsis)
want=()
for group in "${@:-core}"; do
  case $group in
    core) want+=("${core[@]}") ;;
    all) want+=("${all[@]}") ;;
    windows) want+=("${windows[@]}") ;;
    qemu) want+=("${qemu[@]}") ;;
    deb) want+=("${deb[@]}") ;;
    nsis) want+=("${nsis[@]}") ;;
    *) echo "unknown group: $group" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends $(printf '%s\n' "${missing[@]}" | sort -u)
