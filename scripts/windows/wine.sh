#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own prefix
# (build/wine-prefix), made on first use: crash dialogs off, so a crash ends
# the program with an error instead of waiting for a click; no Mono/Gecko
# installers; Windows 10; Wine's own window frames, no window manager. The marker file
# names the version of these settings, so an older prefix is set up again.
# Also the CMake cross-compiling emulator of the Windows build.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEARCH=win64
# The wine launcher looks for wine64 on PATH; Debian keeps it in /usr/lib/wine.
export PATH=$PATH:/usr/lib/wine

if [ ! -f "$WINEPREFIX/.tarnwick-ready-3" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.tarnwick-ready-3" ]; then
      wineboot --init >/dev/null 2>&1
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
      # The Windows the programs are for (a new prefix says Windows 7).
      wine winecfg /v win10 >/dev/null 2>&1
      # Wine draws caption, frame and menu bar itself, as Windows does, so a
      # window has its outer size and title without a window manager; and,
      # as there is none, it does not wait for one (2 s per closed window).
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
      wineserver --wait
      touch "$WINEPREFIX/.tarnwick-ready-3"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
