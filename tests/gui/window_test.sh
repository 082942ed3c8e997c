#!/usr/bin/env bash
# Usage: window_test.sh PROGRAM SCREENSHOT_DIR SCENARIO [CYACD_GEN [FLASH]]
# Runs tarnwick-updater over the simulated device on a private Xvfb display and
# drives it as a user would, with xdotool. The program's --trace records on
# standard output tell the script what the window shows; xwd + convert write a
# PNG of each state into SCREENSHOT_DIR. On its own session and accessibility
# bus, the script also reads the window as a screen reader does (AT-SPI,
# accessible_text.py) and checks the status line's text in each state.
# Scenarios: update (install text, question, OK, up to date, File > Exit),
# update-under-window-manager (the same inside openbox's frames, ended by
# closing the window),
# decline (Cancel postpones the update and says so; File > Check again asks
# again, where Enter answers the default, OK), exit-during-question (File >
# Exit while the question is open), close-during-flash (Ctrl+Q while the flash
# runs asks first: keeping goes on, closing ends the flash and the program),
# progress (a slowed flash: the bar's steps rise to the file's row count),
# failure (a firmware file for another chip, written with CYACD_GEN: the status
# line gives the reason) and refused (a device this user may not open: the
# status line asks for the udev rule), failure-report (the same failure, then
# File > Save support report…; FLASH --replay on the report fails the same way).
# Exit code 77 (skipped) when Xvfb, the X tools or the program are missing.
set -uo pipefail
program=$1 shots=$2 scenario=$3 cyacd_gen=${4:-} flash=${5:-}
# A display around the tests (xvfb-run in a package build) is not ours: its
# session bus would start each test's accessibility bus on that one display.
unset DISPLAY XAUTHORITY WAYLAND_DISPLAY

for tool in Xvfb xdotool xwininfo xprop xwd convert; do  # xvfb xdotool x11-utils x11-apps imagemagick
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x "$program" ] || { echo "SKIP: no window program at '$program'"; exit 77; }
command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session is not installed"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
# A private session bus, on which GTK starts the accessibility bus and registry;
# a runtime folder of its own, where that bus puts its socket, so that tests
# running side by side do not share one.
if [ -z "${TARNWICK_WINDOW_TEST_BUS:-}" ]; then
  runtime=$(mktemp -d)
  TARNWICK_WINDOW_TEST_BUS=1 XDG_RUNTIME_DIR=$runtime dbus-run-session -- bash "$0" "$@" \
    2> >(grep -v '^dbus-daemon' >&2)
  code=$?
  rm -rf "$runtime"
  exit "$code"
fi
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$shots"

work=$(mktemp -d)
xvfb_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  {
    echo "FAIL: $*"
    echo "--- trace"; cat "$work/trace" 2>/dev/null
    echo "--- stderr"; cat "$work/stderr" 2>/dev/null
  } >&2
  exit 1
}

# Waits are bounded so that a hung window fails the test instead of blocking it.
wait_until() {  # seconds, command...
  local tries=$(($1 * 10)); shift
  for ((i = 0; i < tries; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}
traced() { grep -qxF -- "$1" "$work/trace"; }
wait_for_trace() { wait_until 30 traced "$1" || fail "the window never showed: $1"; }
exited() { ! kill -0 "$app_pid" 2>/dev/null; }
accessible_text() { timeout 10 /usr/bin/python3 "$here/accessible_text.py" "$(basename "$program")"; }
accessible_has() { accessible_text | grep -F -- "$1" >/dev/null; }
wait_for_accessible() {  # the text that a screen reader must find
  wait_until 10 accessible_has "$1" || {
    echo "--- accessible text"; accessible_text
    fail "a screen reader does not find: $1"
  } >&2
}
find_window() {  # exact title
  local id
  wait_until 10 xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || fail "no window '$1'"
  id=$(xdotool search --onlyvisible --name "^$1\$" | head -n1)
  [ "$(xdotool getwindowname "$id")" = "$1" ] || fail "window title differs from '$1'"
  echo "$id"
}
frame_of() {  # left right top bottom of a window's frame, 0 0 0 0 without one
  local frame
  frame=$(xprop -id "$1" _NET_FRAME_EXTENTS | grep -o '[0-9][0-9, ]*$' || true)
  echo "${frame:-0, 0, 0, 0}" | tr -d ,
}
rect_of() {  # x y width height of a window with its frame
  local x y w h left right top bottom
  read -r left right top bottom < <(frame_of "$1")
  read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
                                              /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}
shoot() {  # name, then the windows the picture must hold: cut from the screen
  local name=$1 x0=100000 y0=100000 x1=0 y1=0 x y w h id
  shift
  for id in "$@"; do
    read -r x y w h < <(rect_of "$id")
    ((x < x0)) && x0=$x; ((y < y0)) && y0=$y
    ((x + w > x1)) && x1=$((x + w)); ((y + h > y1)) && y1=$((y + h))
  done
  xwd -silent -root | convert xwd:- -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "png:$shots/$name.png" \
    || fail "screenshot $name"
}

# Composite off: without a compositing manager, Xvfb would leave redirected
# windows black in a screen grab.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -extension Composite 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_until 10 grep -q '[0-9]' "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb does not start"; }
export DISPLAY=":$(head -n1 "$work/display")"

wm_pid=""
if [ "$scenario" = update-under-window-manager ]; then
  command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 77; }
  openbox >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  wait_until 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox does not start"
fi

options=(--simulate-unplugged --trace)
case "$scenario" in
  progress|close-during-flash) options+=(--simulate-slow) ;;
  refused) options+=(--simulate-refused) ;;
  failure | failure-report)
    # The program reads its firmware from its own folder: run a copy beside a bad file.
    [ -x "$cyacd_gen" ] || { echo "SKIP: no cyacd-gen at '$cyacd_gen'"; exit 77; }
    mkdir "$work/app" && cp "$program" "$work/app/" || fail "cannot copy the program"
    program="$work/app/$(basename "$program")"
    "$cyacd_gen" --silicon-id 0x12345678 -o "$work/app/Lorvo.cyacd" >/dev/null || fail "cyacd-gen"
    ;;
esac
# The report's save dialog opens in the home folder.
export HOME="$work/home"
mkdir -p "$HOME"
"$program" "${options[@]}" >"$work/trace" 2>"$work/stderr" &
app_pid=$!

title="Ostrel Kestrin, Lorvo, Tamble Updater"
wait_for_trace "status: Plug in Kestrin, Lorvo or Tamble."
window=$(find_window "$title") || exit 1

# Outer size: the X window plus whatever frame a window manager reports (none
# on a bare Xvfb, where the X window is the whole window, menu bar included).
outer_size() {
  local width height left right top bottom
  read -r width height < <(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
  read -r left right top bottom < <(frame_of "$window")
  echo "$((width + left + right)) x $((height + top + bottom)) (frame: $left $right $top $bottom)"
}
outer_size_right() { outer_size | grep '^520 x 100 ' >/dev/null; }
# A window manager frames the window after it appears; the program then refits.
wait_until 10 outer_size_right || fail "outer size is $(outer_size), not 520 x 100"
echo "outer size $(outer_size)"
# Our own icon, at the sizes the program renders from its SVG. (Not grep -q:
# under pipefail, a pipe that grep closes early fails its writer.)
xprop -id "$window" _NET_WM_ICON | grep -F 'Icon (48 x 48)' >/dev/null || fail "the window has no icon of ours"
shoot 1-install-text "$window"
wait_for_accessible "label: Plug in Kestrin, Lorvo or Tamble."

kill -USR1 "$app_pid"  # plug the simulated device in
wait_for_question() {
  wait_for_trace "question: Update Available"
  wait_for_trace 'text: Device update available\nClick OK to start updating'
  # The model and both versions; a file without its version (failure) says so instead.
  if [ "$scenario" = failure ] || [ "$scenario" = failure-report ]; then
    wait_for_trace "device: Lorvo: firmware 7.7.0 → the version of its firmware file"
  else
    wait_for_trace "device: Lorvo: firmware 7.7.0 → 7.7.1"
  fi
  wait_for_trace "status: "
  dialog=$(find_window "Update Available") || exit 1
  shoot 2-question "$window" "$dialog"
  wait_for_accessible 'Device update available\nClick OK to start updating'
  wait_for_accessible "Lorvo: firmware 7.7.0 → "
  wait_for_accessible "push button: OK"
  wait_for_accessible "push button: Cancel"
}
# A refused device is never asked about.
[ "$scenario" = refused ] || wait_for_question

wait_for_exit_code_0() {
  wait_until 30 exited || fail "the process does not end after $1"
  wait "$app_pid"
  local code=$?
  app_pid=""
  [ "$code" -eq 0 ] || fail "exit code $code after $1, not 0"
}
exit_from_menu() {
  xdotool windowfocus --sync "$window" || fail "cannot focus the main window"
  xdotool key alt+f
  wait_until 10 xdotool search --onlyvisible --name '^tarnwick-updater$' >/dev/null 2>&1 \
    || fail "the File menu does not open"
  xdotool key x
  wait_for_exit_code_0 "File > Exit"
}
close_by_window_manager() {  # openbox closes the active window on Alt+F4
  xdotool windowactivate --sync "$window" || fail "cannot activate the main window"
  xdotool key alt+F4
  wait_for_exit_code_0 "closing the window"
}
answer_ok_and_wait_until_up_to_date() {
  xdotool windowfocus --sync "$dialog" || fail "cannot focus the question"
  xdotool key alt+o
  wait_for_trace "answer: OK"
  wait_for_trace "status: Device with version 7.7.1 is up to date!"
  shoot 3-up-to-date "$window"
  wait_for_accessible "label: Device with version 7.7.1 is up to date!"
}

save_report_and_replay_it() {
  local report="$HOME/tarnwick-support-report.jsonl" chooser detail
  [ -x "$flash" ] || { echo "SKIP: no tarnwick-flash at '$flash'"; exit 77; }
  xdotool windowfocus --sync "$window" || fail "cannot focus the main window"
  xdotool key alt+f
  wait_until 10 xdotool search --onlyvisible --name '^tarnwick-updater$' >/dev/null 2>&1 \
    || fail "the File menu does not open"
  xdotool key s
  wait_until 10 xdotool search --onlyvisible --name '^Save support report$' >/dev/null 2>&1 \
    || fail "File > Save support report does not open its dialog"
  chooser=$(xdotool search --onlyvisible --name '^Save support report$' | head -n1)
  shoot 4-save-report "$chooser"
  # The dialog offers the home folder and a name; Return saves there.
  xdotool windowfocus --sync "$chooser" || fail "cannot focus the save dialog"
  xdotool key Return
  wait_until 10 test -s "$report" || fail "no report at $report"
  wait_until 10 sh -c "! xdotool search --onlyvisible --name '^Save support report\$' >/dev/null 2>&1" \
    || fail "the save dialog stays open"
  /usr/bin/python3 "$here/../flash/validate_json.py" "$here/../../packaging/schema/tarnwick-flash.schema.json" \
    report_line "$report" || fail "the schema does not accept the report"
  grep -qF '"line":"Firmware update failed: the firmware file is not for this device' "$report" \
    || fail "the report lacks the failed status line"
  grep -qF "$HOME" "$report" && fail "the report holds the home folder"
  # "Firmware update failed: ...: TEXT", the library's account.
  detail=$(sed -n 's/.*"text":"Firmware update failed: [^"]*: \([^":]*\)".*/\1/p' "$report" | head -n1)
  [ -n "$detail" ] || fail "the report holds no failure detail"
  "$flash" --json --replay "$report" program "$work/app/Lorvo.cyacd" >"$work/replay" 2>"$work/replay.err"
  [ $? -eq 4 ] || { cat "$work/replay" "$work/replay.err"; fail "the replay does not fail as the device reported"; }
  /usr/bin/python3 "$here/../flash/validate_json.py" "$here/../../packaging/schema/tarnwick-flash.schema.json" \
    "" "$work/replay" || fail "the schema does not accept the replay's lines"
  grep -q 'differs from the recording\|not in the recording' "$work/replay" \
    && fail "the replay's packets differ from the report's"
  tail -n 1 "$work/replay" | grep -qF "\"result_text\":\"$detail\"" \
    || fail "the replay did not end with '$detail': $(tail -n 1 "$work/replay")"
}

case "$scenario" in
  update)
    answer_ok_and_wait_until_up_to_date
    exit_from_menu
    ;;
  update-under-window-manager)
    answer_ok_and_wait_until_up_to_date
    close_by_window_manager
    ;;
  decline)
    xdotool windowfocus --sync "$dialog" || fail "cannot focus the question"
    xdotool key alt+c
    wait_for_trace "answer: Cancel"
    postponed="The update was postponed. Choose File > Check again to be asked again."
    wait_for_trace "status: $postponed"
    wait_for_accessible "label: $postponed"
    shoot 3-postponed "$window"
    ! traced "status: Updating device..." || fail "the update started although declined"
    [ "$(grep -c '^question: ' "$work/trace")" -eq 1 ] || fail "a declined update was offered again by itself"
    xdotool windowfocus --sync "$window" || fail "cannot focus the main window"
    xdotool key alt+f
    wait_until 10 xdotool search --onlyvisible --name '^tarnwick-updater$' >/dev/null 2>&1 \
      || fail "the File menu does not open"
    xdotool key c
    wait_until 30 sh -c "[ \$(grep -c '^question: ' '$work/trace') -eq 2 ]" || fail "Check again did not ask again"
    dialog=$(find_window "Update Available") || exit 1
    # Enter answers the default button, OK.
    xdotool windowfocus --sync "$dialog" || fail "cannot focus the question"
    xdotool key Return
    wait_for_trace "answer: OK"
    wait_for_trace "status: Device with version 7.7.1 is up to date!"
    exit_from_menu
    ;;
  close-during-flash)
    xdotool windowfocus --sync "$dialog" || fail "cannot focus the question"
    xdotool key alt+o
    wait_until 30 grep -qE '^progress: [1-9][0-9]*/256$' "$work/trace" || fail "the flash did not begin"
    close_question="close-question: The update is still running; closing now leaves the device in its bootloader until the updater runs again."
    xdotool windowfocus --sync "$window" || fail "cannot focus the main window"
    xdotool key ctrl+q
    wait_for_trace "$close_question"
    running=$(find_window "Update Running") || exit 1
    shoot 3-close-question "$window" "$running"
    wait_for_accessible "The update is still running; closing now leaves the device in its bootloader"
    # Enter keeps the update going.
    xdotool windowfocus --sync "$running" || fail "cannot focus the close question"
    xdotool key Return
    wait_for_trace "close-answer: keep"
    exited && fail "the program ended although the update was kept"
    xdotool windowfocus --sync "$window" || fail "cannot focus the main window"
    xdotool key ctrl+q
    wait_until 30 sh -c "[ \$(grep -c '^close-question: ' '$work/trace') -eq 2 ]" || fail "the second close was not asked"
    running=$(find_window "Update Running") || exit 1
    xdotool windowfocus --sync "$running" || fail "cannot focus the close question"
    xdotool key alt+c
    wait_for_trace "close-answer: close"
    wait_for_exit_code_0 "closing during the flash"
    ! traced "status: Device with version 7.7.1 is up to date!" || fail "the flash was not ended"
    ;;
  exit-during-question)
    exit_from_menu
    traced "answer: dismissed" || fail "the open question was not answered Cancel"
    ;;
  progress)
    xdotool windowfocus --sync "$dialog" || fail "cannot focus the question"
    xdotool key alt+o
    wait_for_trace "status: Updating device..."
    wait_until 30 grep -qE '^progress: ([4-9][0-9]|1[0-9][0-9])/256$' "$work/trace" \
      || fail "no progress steps during the flash"
    shoot 3-progress "$window"
    wait_for_accessible "label: Updating device..."
    # The bar's value, as a fraction of the rows, part of the way.
    wait_until 10 sh -c "$(declare -f accessible_text); here='$here' program='$program';
      accessible_text | grep -E '^progress bar: 0\.[0-9]+' >/dev/null" \
      || fail "a screen reader does not find the progress bar's value"
    wait_for_trace "progress: 256/256"
    # Each step is a new value, and the values only rise.
    sed -n 's|^progress: \([0-9]*\)/256$|\1|p' "$work/trace" | sort -nc \
      || fail "the progress steps do not rise"
    wait_for_trace "status: Device with version 7.7.1 is up to date!"
    exit_from_menu
    ;;
  failure | failure-report)
    xdotool windowfocus --sync "$dialog" || fail "cannot focus the question"
    xdotool key alt+o
    wait_until 30 grep -q '^status: Firmware update failed: the firmware file is not for this device' \
      "$work/trace" || fail "the status line does not give the failure's reason"
    traced "status: Firmware update failed: the firmware file is not for this device (device mismatch). Nothing was written, and the device is back in its application. Reinstall the updater to restore its firmware files." \
      || fail "the failure line lacks what to do next"
    shoot 3-failure "$window"
    wait_for_accessible "label: Firmware update failed: the firmware file is not for this device"
    [ "$scenario" = failure-report ] && save_report_and_replay_it
    exit_from_menu
    ;;
  refused)
    no_permission="The device is plugged in, but this user may not open it. Install the udev rule (from the package or cmake --install), then plug the device in again."
    wait_for_trace "status: $no_permission"
    shoot 2-refused "$window"
    wait_for_accessible "label: $no_permission"
    ! traced "question: Update Available" || fail "a refused device was offered an update"
    exit_from_menu
    ;;
  *) fail "unknown scenario $scenario" ;;
esac
echo "PASS: $scenario; screenshots in $shots"
