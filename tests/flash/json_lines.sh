# Sourced by the program tests. keep_json FILE... adds each file's lines to
# $TARNWICK_JSON_LINES, which tarnwick_flash_json_schema then checks against
# the installed schema; unset, they are kept nowhere.
if [ -n "${TARNWICK_JSON_LINES:-}" ]; then : >"$TARNWICK_JSON_LINES"; fi
keep_json() {
  if [ -n "${TARNWICK_JSON_LINES:-}" ]; then cat "$@" >>"$TARNWICK_JSON_LINES"; fi
}
