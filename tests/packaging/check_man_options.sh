#!/bin/sh
# Every option that a program's --help lists (and, for tarnwick-flash, each
# command's help) is in its man page, and each page's SEE ALSO names the other
# programs. Usage: check_man_options.sh MAN PROGRAM...
#   each PROGRAM with its built man page: man/tarnwick-flash.1 path/to/tarnwick-flash ...
set -u
status=0
options_of() {  # the long options of a help text
  grep -oE -- '(^|[ ,])--[a-z][a-z0-9-]*' | sed 's/^[ ,]*//' | sort -u
}
while [ $# -ge 2 ]; do
  man=$1 program=$2
  shift 2
  name=$(basename "$program")
  helps=$("$program" --help 2>/dev/null)
  if [ "$name" = tarnwick-flash ]; then
    for command in info list doctor program verify erase watch restart leave; do
      helps="$helps
$("$program" help "$command" 2>/dev/null)"
    done
  fi
  for option in $(printf '%s\n' "$helps" | options_of); do
    case $option in --help-all|--help-gtk|--display) continue ;; esac  # GTK's own
    roff=$(printf '%s' "$option" | sed 's/-/\\\\-/g')
    grep -q -- "$roff" "$man" || { echo "FAIL: $name: $option is not in $(basename "$man")"; status=1; }
  done
  for other in tarnwick-console tarnwick-flash tarnwick-updater; do
    [ "$other" = "$name" ] && continue
    sed -n '/^\.SH SEE ALSO/,/^\.SH/p' "$man" | grep -qx "\.BR $other (1),\{0,1\}" ||
      { echo "FAIL: $name: SEE ALSO does not name $other(1)"; status=1; }
  done
done
[ "$status" -eq 0 ] && echo ok
exit "$status"
