#!/usr/bin/env bash
# Builds the Windows installer with NSIS from the Windows build
# (scripts/windows/build.sh) into build/windows/installer/.
# Usage:
#   scripts/windows/installer.sh FIRMWARE_DIR [CATALOG]
#       tarnwick-VERSION-setup.exe with each model's firmware file (named in
#       device/models.json) from FIRMWARE_DIR; CATALOG is the signed catalogue
#       of the driver package, without which the installer skips the driver step.
#   scripts/windows/installer.sh --simulated-demo-firmware
#       tarnwick-VERSION-setup-SIMULATED-DEMO-FIRMWARE.exe, for tests only:
#       with the images that the build writes for the simulated device.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
bin=$root/build/windows/bin
out=$root/build/windows/installer
models=$root/build/windows/generated/models
usage() { sed -n '4,11s/^# \{0,1\}//p' "$0" >&2; exit 2; }
[ $# -ge 1 ] || usage
command -v makensis >/dev/null || { echo "missing makensis: run scripts/deps.sh nsis" >&2; exit 1; }
[ -x "$bin/tarnwick.exe" ] || { echo "no Windows build: run scripts/windows/build.sh" >&2; exit 1; }
version=$(sed -n 's/^project(Tarnwick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

defines=()
if [ "$1" = --simulated-demo-firmware ]; then
  firmware=$bin
  name=tarnwick-$version-setup-SIMULATED-DEMO-FIRMWARE.exe
else
  firmware=$(cd "$1" && pwd)
  # The build's own folder holds the simulated images: never a product's firmware.
  [ "$firmware" != "$bin" ] || { echo "$1 holds the simulated demo images" >&2; exit 1; }
  name=tarnwick-$version-setup.exe
  if [ -n "${2:-}" ]; then
    defines+=("-DCATALOG=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")")
  fi
fi
while read -r file; do
  [ -f "$firmware/$file" ] || { echo "no $file in $firmware" >&2; exit 1; }
done <"$models/firmware-files.txt"

mkdir -p "$out"
makensis -V2 -NOCD "-DVERSION=$version" "-DBIN_DIR=$bin" "-DFIRMWARE_DIR=$firmware" \
  "-DLIB_DIR=$root/build/windows/bootloader" "-DINCLUDE_DIR=$root/bootloader/include/tarnwick" \
  "-DINF=$models/tarnwick-winusb.inf" "-DMODELS=$models/tarnwick-models.nsh" "-DOUT_FILE=$out/$name" \
  "-DSIGN=$root/scripts/windows/sign.sh" "${defines[@]}" \
  packaging/windows/tarnwick.nsi
echo "$out/$name"
