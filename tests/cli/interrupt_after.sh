# Sourced by the console checks. interrupt_after MESSAGE GREP_ARGS...: waits (at most 60 s) for
# a line of $out that grep GREP_ARGS finds while $pid runs, then sends SIGINT and sets $code to
# its exit code; when the line never comes, prints $out and MESSAGE and fails.
interrupt_after() {
  message=$1
  shift
  tries=0
  until grep -q "$@" "$out"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ] || ! kill -0 "$pid" 2>/dev/null; then
      cat "$out"; echo "$message"; kill "$pid" 2>/dev/null; exit 1
    fi
    sleep 0.1
  done
  kill -INT "$pid"
  wait "$pid"
  code=$?
}
