#!/bin/sh
# tarnwick-flash's usage errors: each command line below ends with exit 1 and
# exactly the one line on standard error that names what is wrong and where
# the help is, and prints nothing on standard output.
set -u
flash=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
commands="info, list, doctor, program, verify, erase, watch, restart, leave"
# ARGUMENTS|STDERR (ARGUMENTS split on spaces; '' is an empty argument)
while IFS='|' read -r args message; do
  [ -n "$args" ] || continue
  eval "set -- $args"
  "$flash" "$@" >"$dir/out" 2>"$dir/err"
  code=$?
  if [ "$code" -ne 1 ] || [ "$(cat "$dir/err")" != "$message" ] || [ -s "$dir/out" ]; then
    echo "FAIL: tarnwick-flash $args: exit $code"
    echo "  stderr:   $(cat "$dir/err")"
    echo "  expected: $message"
    [ -s "$dir/out" ] && echo "  stdout:   $(cat "$dir/out")"
    failed=1
  fi
done <<CASES
flash Lorvo.cyacd|unknown command 'flash'; the commands are $commands; see tarnwick-flash --help
help nosuch|unknown command 'nosuch'; the commands are $commands; see tarnwick-flash --help
-l|unknown option '-l'; see tarnwick-flash --help
--bogus list|unknown option '--bogus'; see tarnwick-flash --help
program -l Lorvo.cyacd|unknown option '-l' for program; see tarnwick-flash help program
verify Lorvo.cyacd --port|--port needs a value; see tarnwick-flash help verify
program|program needs FILE (the .cyacd firmware file); see tarnwick-flash help program
info|info needs FILE (the .cyacd firmware file); see tarnwick-flash help info
program Lorvo.cyacd --port ''|--port needs a value; see tarnwick-flash help program
program Lorvo.cyacd --port=|--port needs a value; see tarnwick-flash help program
--record '' program Lorvo.cyacd|--record needs a value; see tarnwick-flash --help
--simulate-device= list|--simulate-device needs a value; see tarnwick-flash --help
doctor --root /nonexistent|--root: Directory does not exist: /nonexistent; see tarnwick-flash --help
-q|no command given; the commands are $commands; see tarnwick-flash --help
CASES
exit "$failed"
