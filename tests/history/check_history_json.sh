#!/bin/sh
# The JSON lines of a history's rows, with and without their optional fields,
# against the schema: as the "history" line and as any line --json prints.
# Usage: check_history_json.sh WRITER PYTHON VALIDATOR SCHEMA
set -u
writer=$1 python=$2 validator=$3 schema=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
"$writer" write "$dir/history.sqlite" 1-2.3 4 || fail "writing rows"
"$writer" json "$dir/history.sqlite" >"$dir/rows.jsonl" || fail "listing rows"
[ "$(wc -l <"$dir/rows.jsonl")" -eq 4 ] || { cat "$dir/rows.jsonl"; fail "expected 4 lines"; }
"$python" "$validator" "$schema" history "$dir/rows.jsonl" || fail "history rows"
"$python" "$validator" "$schema" "" "$dir/rows.jsonl" || fail "history rows as any line"
echo "history JSON lines valid"
