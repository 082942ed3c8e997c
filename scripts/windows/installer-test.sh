#!/usr/bin/env bash
# The Windows installer under Wine, in a Wine prefix of its own: the silent
# install puts the files, the Start menu entry and the Add/Remove Programs
# entry in place, the installed tarnwick.exe opens its window, and the silent
# uninstall takes everything away again; Windows 8.1 is refused, an upgrade
# over a running updater fails without touching a file, an upgrade reuses the
# folder of the install, and the prefix ends as it began. Needs the Windows build
# (scripts/windows/build.sh) and scripts/deps.sh windows nsis.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
wine=$root/scripts/windows/wine.sh
# The title the build writes from device/models.json.
title=$(sed -n 's/^!define TITLE "\(.*\)"$/\1/p' build/windows/generated/models/tarnwick-models.nsh)
[ -n "$title" ] || { echo "no Windows build: run scripts/windows/build.sh" >&2; exit 1; }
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

# What the prefix holds before: an uninstall leaves exactly this.
prefix_files() {
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -path './users/*/AppData/Local/Temp' \
     -prune -o -path './users/*/Temp' -prune -o -print | sort)
}
"$wine" wineboot >/dev/null 2>&1 || true
settle
prefix_files >"$tmp/before"

"$wine" winecfg /v win81 >/dev/null 2>&1
rc=0
"$wine" "$setup" /S || rc=$?
settle
check "on Windows 8.1 the silent install refuses (exit code $rc) and installs nothing" \
  test "$rc" != 0 -a ! -e "$WINEPREFIX/drive_c/Program Files/Tarnwick"
"$wine" winecfg /v win10 >/dev/null 2>&1

"$wine" "$setup" /S
settle
dir="$WINEPREFIX/drive_c/Program Files/Tarnwick"
link="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$title.lnk"
files=(tarnwick.exe tarnwick-console.exe tarnwick-flash.exe libcybtldr.dll lib/libcybtldr.dll.a
       include/tarnwick/cybtldr.h include/tarnwick/cybtldr.hpp uninstall.exe
       driver/tarnwick-winusb.inf $(cat build/windows/generated/models/firmware-files.txt))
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

echo "== an upgrade while tarnwick.exe runs"
(cd "$dir" && timeout 120 "$wine" "C:\\Program Files\\Tarnwick\\tarnwick.exe" >/dev/null 2>&1) &
runner=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null |
         head -n1 || true)
before_upgrade=$(stat -c %Y "$dir/libcybtldr.dll")
rc=0
"$wine" "$setup" /S || rc=$?  # no settle: wineserver would wait for the updater too
check "a silent upgrade over a running tarnwick.exe fails (exit code $rc)" test "$rc" != 0
check "... and replaces no file" test "$(stat -c %Y "$dir/libcybtldr.dll")" = "$before_upgrade"
check "... and leaves the updater running" kill -0 "$runner"
if [ -n "$window" ]; then
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --window "$window" alt+f 2>/dev/null || true
  sleep 0.5
  xdotool key x 2>/dev/null || true
fi
wait "$runner" || true
settle
rc=0
"$wine" "$setup" /S || rc=$?
settle
check "once it has ended, the upgrade succeeds" test "$rc" = 0

"$wine" "C:\\Program Files\\Tarnwick\\uninstall.exe" /S
settle
# The uninstaller runs from a copy in the temporary folder: wait for that one too.
for _ in $(seq 50); do [ -e "$dir" ] || break; sleep 0.2; settle; done
check "silent uninstall removes the folder" test ! -e "$dir"
check "silent uninstall removes the Start menu entry" test ! -e "$link"
check "silent uninstall removes the Add/Remove Programs entry" unregistered

echo "== an install in a folder of its own, then an upgrade"
custom="$WINEPREFIX/drive_c/Tools/Tarnwick"
"$wine" "$setup" /S '/D=C:\Tools\Tarnwick'
settle
rc=0
"$wine" "$setup" /S || rc=$?
settle
check "the upgrade without /D succeeds" test "$rc" = 0
custom_files() { local f; for f in "${files[@]}"; do [ -f "$custom/$f" ] || return 1; done; }
check "the upgrade goes into the folder of the install (C:\\Tools\\Tarnwick)" custom_files
check "... and puts nothing into Program Files" test ! -e "$dir"
"$wine" 'C:\Tools\Tarnwick\uninstall.exe' /S
settle
for _ in $(seq 50); do [ -e "$custom" ] || break; sleep 0.2; settle; done
# C:\Tools is the parent the test chose, as a user would make one: it stays.
rmdir "$WINEPREFIX/drive_c/Tools" 2>/dev/null || true
prefix_files >"$tmp/after"
check "uninstall leaves the prefix's files as they were before the install" \
  diff "$tmp/before" "$tmp/after"

echo "installer: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
