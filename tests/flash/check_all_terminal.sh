#!/bin/sh
# --all on a terminal (tmux, 80 and 120 columns) with three devices, one of
# which fails: at the end the failure's whole text is on the screen, in its
# row and below the table, and no line is a piece of another.
# Usage: check_all_terminal.sh FLASH CYACD_GEN TMUX
set -u
flash=$1 gen=$2 tmux=$3
dir=$(mktemp -d)
socket="$dir/socket"
trap '"$tmux" -S "$socket" kill-server 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
"$gen" --demo Lorvo -o "$dir/demo.cyacd" || fail "cyacd-gen"
run="'$flash' program '$dir/demo.cyacd' --simulate-count 3 --simulate-fault read@9:sim:1 --all --restart"
# The failure's text as a pipe gets it, led by its port.
sh -c "$run" >/dev/null 2>"$dir/plain"
failure=$(sed -n 's/^sim:1: //p' "$dir/plain" | tail -n 1)
[ "${#failure}" -gt 120 ] || fail "the failure's text fits a line: $failure"
echo "set -g remain-on-exit on" >"$dir/tmux.conf"
for columns in 80 120; do
  "$tmux" -S "$socket" -f "$dir/tmux.conf" new-session -d -s "c$columns" -x "$columns" -y 50 \
    "$run; echo \"exit \$?\""
  # Until the program and the echo after it have ended.
  tries=0
  until [ "$("$tmux" -S "$socket" display-message -p -t "c$columns" '#{pane_dead}')" = 1 ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 600 ] || fail "$columns columns: the run did not end"
    sleep 0.1
  done
  # The lines as the program wrote them, the terminal's wraps joined, with
  # those above the screen (the dead pane's notice scrolls it by one).
  "$tmux" -S "$socket" capture-pane -p -J -S - -t "c$columns" | grep -v '^Pane is dead' \
    >"$dir/screen"
  "$tmux" -S "$socket" kill-session -t "c$columns"
  grep -qx "exit 5" "$dir/screen" || { cat "$dir/screen"; fail "$columns columns: not exit 5"; }
  [ "$(grep -cxF "sim:1  $failure" "$dir/screen")" -eq 2 ] ||
    { cat "$dir/screen"; fail "$columns columns: the failure is not whole in its row and below"; }
  # One row a device, redrawn in place: none left behind by a line that wrapped.
  for port in sim:0 sim:1 sim:2; do
    rows=$(grep -c "^$port  [A-Za-z]" "$dir/screen")
    want=1
    [ "$port" = sim:1 ] && want=2
    [ "$rows" -eq "$want" ] || { cat "$dir/screen"; fail "$columns columns: $rows rows of $port"; }
  done
  # Rows, the summary, the list of failures and the exit code, and nothing in pieces.
  grep -v -e '^sim:[0-9] ' -e '^PORT ' -e '^Failed:$' -e '^exit 5$' -e '^$' "$dir/screen" >"$dir/other"
  [ ! -s "$dir/other" ] || { cat "$dir/screen"; fail "$columns columns: pieces of lines: $(cat "$dir/other")"; }
done
exit 0
