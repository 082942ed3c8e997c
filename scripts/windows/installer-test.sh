#!/usr/bin/env bash
# The Windows installer under Wine, in a Wine prefix of its own: the silent
# install puts the files, the Start menu entry and the Add/Remove Programs
# entry in place, the installed tarnwick.exe opens its window, and the silent
# uninstall takes everything away again. Needs the Windows build
# (scripts/windows/build.sh) and scripts/deps.sh windows nsis.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
wine=$root/scripts/windows/wine.sh
title="Ostrel Kestrin, Lorvo, Tamble Updater"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick'
for tool in Xvfb xdotool makensis; do
  command -v "$tool" >/dev/null ||
    { echo "missing $tool: run scripts/deps.sh windows nsis" >&2; exit 1; }
done
version=$(sed -n 's/^project(Tarnwick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
setup=$(scripts/windows/installer.sh --simulated-demo-firmware | tail -n 1)

tmp=$(mktemp -d)
export WINEPREFIX=$tmp/prefix
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  PATH=$PATH:/usr/lib/wine wineserver -k 2>/dev/null || true
  rm -rf "$tmp" "$tmp.lock"
}
trap cleanup EXIT
passed=0
failed=0
check() {  # description command...: one result line
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1)); echo "PASS $what"
  else
    failed=$((failed + 1)); echo "FAIL $what"
  fi
}
settle() { PATH=$PATH:/usr/lib/wine wineserver --wait; }
registered() {
  "$wine" reg query "$key" /v DisplayVersion /reg:64 2>/dev/null | grep -q "$version"
}
unregistered() { ! "$wine" reg query "$key" /reg:64 >/dev/null 2>&1; }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$tmp/display")

"$wine" "$setup" /S
settle
dir="$WINEPREFIX/drive_c/Program Files/Tarnwick"
link="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$title.lnk"
files=(tarnwick.exe tarnwick-console.exe tarnwick-flash.exe libcybtldr.dll Lorvo.cyacd Tamble.cyacd
       Kestrin.cyacd uninstall.exe driver/tarnwick-winusb.inf)
all_files() { local f; for f in "${files[@]}"; do [ -f "$dir/$f" ] || return 1; done; }
check "silent install puts ${#files[@]} files into Program Files\\Tarnwick" all_files
check "Start menu entry" test -f "$link"
check "Add/Remove Programs entry with version $version" registered
ca=${TARNWICK_SIGN_CA:-$root/build/windows/test-signing/cert.pem}
signed() { osslsigncode verify -CAfile "$ca" -in "$1" >/dev/null 2>&1; }
check "the installer is signed (osslsigncode verify)" signed "$setup"
check "the uninstaller it writes is signed" signed "$dir/uninstall.exe"

(cd "$dir" && timeout 120 "$wine" "C:\\Program Files\\Tarnwick\\tarnwick.exe" >/dev/null 2>&1) &
runner=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null |
         head -n1 || true)
check "installed tarnwick.exe opens its window" test -n "$window"
if [ -n "$window" ]; then
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --window "$window" alt+f
  sleep 0.5
  xdotool key x
fi
wait "$runner" || true
settle

"$wine" "C:\\Program Files\\Tarnwick\\uninstall.exe" /S
settle
# The uninstaller runs from a copy in the temporary folder: wait for that one too.
for _ in $(seq 50); do [ -e "$dir" ] || break; sleep 0.2; settle; done
check "silent uninstall removes the folder" test ! -e "$dir"
check "silent uninstall removes the Start menu entry" test ! -e "$link"
check "silent uninstall removes the Add/Remove Programs entry" unregistered

echo "installer: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
