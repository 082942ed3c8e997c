#!/usr/bin/env bash
# Installs the Debian packages that Tarnwick's build and tests need, only those
# missing. Usage: scripts/deps.sh [core|all]
set -euo pipefail
core=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libhidapi-dev
      libusb-1.0-0-dev libcli11-dev)
all=("${core[@]}" clang libclang-rt-14-dev libgtk-3-dev xvfb xdotool x11-apps imagemagick)
want=("${core[@]}")
[ "${1:-core}" = all ] && want=("${all[@]}")
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
