#!/usr/bin/env bash
# Runs the Windows build (scripts/windows/build.sh) under Wine in Xvfb: every
# test program, then the updater itself (window, status line, File > Exit),
# then the checks of the programs in program-checks.sh (DLL search, folder
# names, one instance, the console and flash programs), then the DLL's exports,
# that the programs export nothing, their signatures and manifests, and that
# the binaries import only Windows' own DLLs (and ours). The resource tests of
# windows_platform_tests.exe check each file's manifest and VERSIONINFO.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
bin=$root/build/windows/bin
wine=$root/scripts/windows/wine.sh
# The title the build writes from device/models.json.
title=$(sed -n 's/^!define TITLE "\(.*\)"$/\1/p' build/windows/generated/models/tarnwick-models.nsh)
[ -n "$title" ] || { echo "no Windows build: run scripts/windows/build.sh" >&2; exit 1; }
objdump=x86_64-w64-mingw32-objdump
for tool in Xvfb xdotool import convert wine "$objdump"; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/deps.sh windows" >&2; exit 1; }
done
[ -x "$bin/tarnwick.exe" ] || { echo "no Windows build: run scripts/windows/build.sh" >&2; exit 1; }
export WINEPREFIX=$root/build/wine-prefix
# Wine maps Windows file names to Linux ones in the locale's character set:
# UTF-8, so that names outside ASCII survive (the ANSI code page stays 1252).
export LC_ALL=C.UTF-8

tmp=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  PATH=$PATH:/usr/lib/wine wineserver -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "PASS $*"; }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$tmp/display")

shots=$root/build/windows/screenshots
mkdir -p "$shots"
# The window tests leave screenshots here (as BMP, which needs no library).
export TARNWICK_SCREENSHOTS="Z:$shots"
rm -f "$shots"/*.bmp

echo "== test programs under Wine"
shopt -s nullglob
for test in "$bin"/*_test.exe "$bin"/*_tests.exe; do
  name=$(basename "$test")
  if (cd "$bin" && timeout 300 "$wine" "$name" --gtest_brief=1 >"$tmp/$name.log" 2>&1); then
    pass "$name ($(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$tmp/$name.log" || true))"
  else
    tail -n 40 "$tmp/$name.log"
    fail "$name"
  fi
done
for shot in "$shots"/*.bmp; do
  convert "$shot" "${shot%.bmp}.png" && rm -f "$shot"
done

echo "== the updater in Xvfb"
(cd "$bin" && timeout 120 "$wine" tarnwick.exe >"$tmp/updater.log" 2>&1; echo $? >"$tmp/updater.rc") &
runner=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null | head -n1 || true)
if [ -n "$window" ]; then
  pass "window \"$title\" appears"
else
  fail "window \"$title\" appears"
fi

shoot() {  # name: the window as the user sees it
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shots/$1.png" 2>/dev/null
}
# The status line lies in the client area, below the caption and the menu bar
# that Wine draws itself (42 pixels) and inside the 4-pixel frame. As no device
# is attached under Wine, it is the install line, one line of text and the
# longest of the lines: in the message font its dark pixels span more than 350
# of the 504 client pixels (the other lines span under 300).
top=42 frame=4
line_box() {  # width height of the dark pixels in the client area
  convert "$shots/updater.png" -crop "$((WIDTH - 2 * frame))x$((HEIGHT - top - frame))+$frame+$top" +repage \
    -colorspace Gray -threshold 50% -format '%@' info: 2>/dev/null | sed -n 's/^\([0-9]*\)x\([0-9]*\)+.*/\1 \2/p'
}
shown=no
if [ -n "$window" ]; then
  for _ in $(seq 50); do
    shoot updater
    read -r width height < <(line_box) || true
    if [ "${width:-0}" -gt 350 ] && [ "${height:-99}" -le 20 ]; then shown=yes; break; fi
    sleep 0.2
  done
fi
if [ "$shown" = yes ]; then
  pass "install line drawn (build/windows/screenshots/updater.png)"
else
  fail "install line drawn: dark box ${width:-none}x${height:-none} (build/windows/screenshots/updater.png)"
fi

if [ -n "$window" ]; then
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --window "$window" alt+f
  sleep 0.5
  import -window root -crop "${WIDTH}x$((HEIGHT + 60))+${X}+${Y}" +repage "$shots/file-menu.png" 2>/dev/null || true
  xdotool key x
fi
wait "$runner" || true
rc=$(cat "$tmp/updater.rc" 2>/dev/null || echo none)
if [ "$rc" = 0 ]; then
  pass "File > Exit ends the updater with exit code 0"
else
  cat "$tmp/updater.log"
  fail "File > Exit ends the updater with exit code 0 (got $rc)"
fi

. scripts/windows/program-checks.sh

echo "== exports and imports"
# Export names exactly as declared: C linkage, nothing mangled, nothing else.
exports=$("$objdump" -p "$bin/libcybtldr.dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
          sed -n 's/^\s*\[ *[0-9]*\] //p' | sort -u)
# A function's name is followed by its parameter list, on whatever line it starts.
declared=$(grep -o 'CyBtldr_[A-Za-z]*(' bootloader/include/tarnwick/cybtldr.h | tr -d '(' | sort -u)
missing=$(comm -23 <(echo "$declared") <(echo "$exports") | tr '\n' ' ')
extra=$(comm -13 <(echo "$declared") <(echo "$exports") | tr '\n' ' ')
if [ -n "$declared" ] && [ -z "$missing$extra" ]; then
  pass "libcybtldr.dll exports exactly the $(echo "$declared" | wc -l) CyBtldr_ functions"
else
  fail "libcybtldr.dll exports: missing ${missing:-none}, extra ${extra:-none}"
fi

# hidapi is linked into the programs: its functions are theirs, not exports.
for file in tarnwick.exe tarnwick-console.exe tarnwick-flash.exe; do
  exported=$("$objdump" -p "$bin/$file" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
             sed -n 's/^\s*\[ *[0-9]*\] //p' | tr '\n' ' ')
  if [ -z "$exported" ]; then
    pass "$file exports no function (no hid_*)"
  else
    fail "$file exports $exported"
  fi
done

# The test certificate of the build; a release build's own is checked the same
# way against its issuer.
ca=${TARNWICK_SIGN_CA:-$root/build/windows/test-signing/cert.pem}
for file in tarnwick.exe tarnwick-console.exe tarnwick-flash.exe libcybtldr.dll; do
  if osslsigncode verify -CAfile "$ca" -in "$bin/$file" >"$tmp/verify.log" 2>&1; then
    pass "$file carries a valid Authenticode signature (osslsigncode verify)"
  else
    tail -n 5 "$tmp/verify.log"
    fail "$file: osslsigncode verify"
  fi
done
# The manifest in the file itself (the resource tests above read it through Windows).
for file in tarnwick.exe tarnwick-console.exe tarnwick-flash.exe; do
  if grep -aq '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8' \
       "$bin/$file"; then
    pass "$file carries the UTF-8 code page manifest"
  else
    fail "$file carries no UTF-8 code page manifest"
  fi
done

# Windows' own DLLs that these programs may import, lower case; not winusb.dll,
# which the updater loads from System32 at run time.
windows_dlls="kernel32.dll user32.dll gdi32.dll msvcrt.dll setupapi.dll advapi32.dll
  cfgmgr32.dll hid.dll ole32.dll shell32.dll comctl32.dll comdlg32.dll ws2_32.dll"
for file in tarnwick.exe tarnwick-console.exe tarnwick-flash.exe libcybtldr.dll; do
  # One space between the names: the list's line break is no separator to the match below.
  allowed=" $(echo $windows_dlls) "
  foreign=""
  for dll in $("$objdump" -p "$bin/$file" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z'); do
    case "$allowed" in *" $dll "*) ;; *) case "$dll" in api-ms-win-*) ;; *) foreign="$foreign $dll" ;; esac ;; esac
  done
  if [ -z "$foreign" ]; then
    pass "$file imports only Windows' own DLLs"
  else
    fail "$file imports$foreign"
  fi
done

# The programs carry the library inside: Windows searches no libcybtldr.dll
# for them, so one planted beside them is never loaded.
for file in tarnwick.exe tarnwick-console.exe tarnwick-flash.exe; do
  if "$objdump" -p "$bin/$file" | grep -qi 'DLL Name: libcybtldr'; then
    fail "$file imports libcybtldr.dll"
  else
    pass "$file does not import libcybtldr.dll"
  fi
done

echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
