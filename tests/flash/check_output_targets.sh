#!/bin/sh
# Every option that writes a file, given each kind of target: a new or regular
# file is written (a report and a recording replaced, a station's report
# appended to); anything else is refused before the run starts, with exit code
# 1 and a message that names what it is, and the node stays as it was.
# Usage: check_output_targets.sh CONSOLE FLASH
set -u
console=$1 flash=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
firmware="$(dirname "$flash")/Lorvo.cyacd"

# What a node is, links not followed, and a regular file's bytes.
node() { stat -c '%F %i' "$1" 2>/dev/null; [ -f "$1" ] && [ ! -L "$1" ] && cat "$1"; }

# target name, how it is made, what is said of a refused one ("" for written)
make_target() {
  rm -rf "$dir/t"; mkdir "$dir/t"
  case $1 in
    new) target="$dir/t/out.jsonl" ;;
    regular) target="$dir/t/out.jsonl"; echo old >"$target" ;;
    fifo) target="$dir/t/pipe"; mkfifo "$target" ;;
    device) target=/dev/null ;;
    full) target=/dev/full ;;
    link-to-file) echo aim >"$dir/t/aim"; target="$dir/t/link"; ln -s "$dir/t/aim" "$target" ;;
    link-to-device) target="$dir/t/link"; ln -s /dev/null "$target" ;;
    folder) target="$dir/t/sub"; mkdir "$target" ;;
    missing-folder) target="$dir/t/no/such/out.jsonl" ;;
    stdout) target=- ;;
  esac
}

run() {  # option target: the run, its output in $dir/out and $dir/err, its code in $got
  rm -f "$dir/dev.json"
  case $1 in
    save-report) timeout 20 "$console" --simulate --yes --simulate-device "$dir/dev.json" \
                   --save-report "$2" >"$dir/out" 2>"$dir/err" ;;
    record) timeout 20 "$flash" program --restart "$firmware" --simulate-device "$dir/dev.json" \
              --record "$2" >"$dir/out" 2>"$dir/err" ;;
    report) timeout 20 "$flash" watch --count 1 --simulate --report "$2" "$firmware" \
              >"$dir/out" 2>"$dir/err" ;;
  esac
  got=$?
}

for option in save-report record report; do
  # kind, and what a refusal says; "" where the option writes it
  for row in "new|" "regular|" "fifo|is a named pipe, not a regular file" \
             "device|is a device, not a regular file" "full|is a device, not a regular file" \
             "link-to-file|is a symbolic link, not a regular file" \
             "link-to-device|is a symbolic link, not a regular file" \
             "folder|is a folder, not a regular file" "missing-folder|no/such does not exist" \
             "stdout|(standard output) cannot be written to here"; do
    kind=${row%%|*} refusal=${row#*|}
    # A recording to standard output is the one "-" that is taken.
    [ "$option $kind" = "record stdout" ] && refusal=
    make_target "$kind"
    before=$(node "$target")
    aim=$(cat "$dir/t/aim" 2>/dev/null)
    run "$option" "$target"
    what="--$option to $kind"
    if [ -n "$refusal" ]; then
      [ "$got" -eq 1 ] || { cat "$dir/out" "$dir/err"; fail "$what: exit code $got, not 1"; }
      grep -qF -- "$refusal" "$dir/err" || { cat "$dir/err"; fail "$what: the message does not say '$refusal'"; }
      [ "$(node "$target")" = "$before" ] || fail "$what: the target changed"
      [ "$(cat "$dir/t/aim" 2>/dev/null)" = "$aim" ] || fail "$what: the link's file changed"
      [ -e "$dir/t/no" ] && fail "$what: the missing folder was made"
      [ -e "$dir/dev.json" ] && fail "$what: the run started"
      grep -q "saved in" "$dir/out" && fail "$what: says it was saved"
    else
      [ "$got" -eq 0 ] || { cat "$dir/out" "$dir/err"; fail "$what: exit code $got, not 0"; }
      [ "$target" = - ] && written="$dir/out" || written=$target
      grep -q '"schema":1' "$written" || fail "$what: no JSON lines written"
      if [ "$kind" = regular ]; then
        first=$(head -n 1 "$target")
        if [ "$option" = report ]; then
          [ "$first" = old ] || fail "$what: the report was not appended to"
        else
          [ "$first" = old ] && fail "$what: the file was not replaced"
        fi
      fi
      [ "$option" = save-report ] && { grep -qxF "Support report saved in $target." "$dir/out" ||
        fail "$what: does not say where the report was saved"; }
      # Nothing but the target is left in its folder.
      [ "$target" = - ] || [ "$(ls -A "$dir/t")" = out.jsonl ] || fail "$what: left $(ls -A "$dir/t")"
    fi
  done
done
exit 0
