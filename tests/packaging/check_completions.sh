#!/usr/bin/env bash
# The bash completions offer the commands and options that the programs take.
# Usage: check_completions.sh CONSOLE_COMPLETIONS_FOLDER FLASH_COMPLETIONS_FOLDER
set -u
console_dir=$1 flash_dir=$2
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
offers tarnwick-flash program --device "" | grep -qx '[0-9a-f]\{4\}:[0-9a-f]\{4\}' ||
  fail "program --device offers no USB IDs"
source "$console_dir/tarnwick-console.bash"
function=_tarnwick_console
offers tarnwick-console --simulate-r | grep -qx -- --simulate-refused || fail "console --simulate-r"
echo ok
