#!/bin/sh
# Runs the README's walk-through of tarnwick-flash line by line, as written,
# in a folder laid out as scripts/demo.sh leaves build/demo/flash, and checks
# each command's exit code against the "# exit N" after it.
# Usage: check_readme_walkthrough.sh README TARNWICK_FLASH CYACD_GEN
set -u
readme=$1 flash=$2 gen=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -p "$dir/repo/build/demo/flash"
ln -s "$flash" "$dir/repo/build/demo/flash/tarnwick-flash"
"$gen" --demo Lorvo -o "$dir/repo/build/demo/flash/Lorvo.cyacd" || fail "cyacd-gen"
# The lines of the fenced block after the marker.
sed -n '/^<!-- walk-through -->$/,/^```$/p' "$readme" | sed '1,2d;$d' >"$dir/lines"
[ -s "$dir/lines" ] || fail "no walk-through in $readme"
cd "$dir/repo" || exit 1
ran=0
while IFS= read -r line; do
  command=${line%%#*}
  case $line in
    *"# exit "*) want=$(printf '%s' "${line##*# exit }" | sed 's/[^0-9].*//') ;;
    *) want="" ;;
  esac
  case $command in cd\ *) eval "$command" || fail "$command"; continue ;; esac
  [ -n "$want" ] || fail "no '# exit N' after: $line"
  eval "$command" </dev/null >"$dir/out" 2>&1
  got=$?
  cat "$dir/out"
  [ "$got" -eq "$want" ] || fail "'$command' gave $got, not $want"
  ran=$((ran + 1))
done <"$dir/lines"
[ "$ran" -ge 5 ] || fail "only $ran commands ran"
echo "ok: $ran commands"
