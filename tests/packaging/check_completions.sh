#!/usr/bin/env bash
# The bash completions offer the commands and options that the programs take,
# and the ports of the devices present; every long option of a program's help
# is in each of its completion files (bash, zsh, fish).
# tarnwick-flash's files are the build's (they offer the models' USB IDs).
# Usage: check_completions.sh CONSOLE_FOLDER FLASH_FOLDER TARNWICK_FLASH TARNWICK_CONSOLE
set -u
console_dir=$1 flash_dir=$2 flash=$3 console=$4
fail() { echo "FAIL: $*"; exit 1; }
# complete WORDS...: what the completion offers for the last word.
offers() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function"
  printf '%s\n' "${COMPREPLY[@]}"
}
source "$flash_dir/tarnwick-flash.bash"
function=_tarnwick_flash
[ "$(offers tarnwick-flash pro)" = program ] || fail "tarnwick-flash pro"
offers tarnwick-flash program --re | grep -qx -- --restart || fail "program --re"
offers tarnwick-flash help v | grep -qx verify || fail "help v"
offers tarnwick-flash doctor --ro | grep -qx -- --root || fail "doctor --ro"
offers tarnwick-flash program --device "" | grep -qx '[0-9a-f]\{4\}:[0-9a-f]\{4\}' ||
  fail "program --device offers no USB IDs"
offers tarnwick-flash leave --no | grep -qx -- --no-wait || fail "leave --no"
# The ports come from the program itself, as the first word names it.
[ "$(offers "$flash" --simulate-count 2 program --port '')" = "sim:0
sim:1" ] || fail "program --port: $(offers "$flash" --simulate-count 2 program --port '')"
source "$console_dir/tarnwick-console.bash"
function=_tarnwick_console
offers tarnwick-console --simulate-r | grep -qx -- --simulate-refused || fail "console --simulate-r"
for program in "$flash" "$console"; do
  name=$(basename "$program")
  dir=$console_dir
  [ "$name" = tarnwick-flash ] && dir=$flash_dir
  helps=$("$program" --help)
  if [ "$name" = tarnwick-flash ]; then
    for command in info list doctor program verify erase watch restart leave; do
      helps="$helps
$("$program" help "$command")"
    done
  fi
  for option in $(printf '%s\n' "$helps" | sed -n 's/^ *\(-[a-zA-Z],\)\{0,1\}\(--[a-z][a-z0-9-]*\).*/\2/p' | sort -u); do
    [ "$option" = --help ] || [ "$option" = --version ] && continue
    for file in "$dir/$name.bash" "$dir/_$name" "$dir/$name.fish"; do
      case $file in
        *.fish) grep -q -- "-l ${option#--}\( \|$\)" "$file" ;;
        *) grep -q -- "$option\([^a-z-]\|$\)" "$file" ;;
      esac || fail "$(basename "$file") does not complete $option"
    done
  done
done
# The zsh and fish files parse (where those shells are installed: scripts/deps.sh all).
for shell in zsh fish; do
  command -v "$shell" >/dev/null || continue
  for file in "$console_dir/_tarnwick-console" "$console_dir/tarnwick-console.fish" \
      "$flash_dir/_tarnwick-flash" "$flash_dir/tarnwick-flash.fish"; do
    case $shell:$file in zsh:*/_*|fish:*.fish) "$shell" -n "$file" || fail "$file does not parse" ;; esac
  done
done
echo ok
