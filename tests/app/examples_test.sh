#!/usr/bin/env bash
# The commands of examples/README.md, run as written from the repository root after its set-up
# commands, with the built program for scripts/run.sh (which would build a release first).
# Usage: examples_test.sh SOURCE_DIR TAMBRIX
set -uo pipefail
top="$1"
tambrix="$2"
cd "$top"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY

# Every ```bash block, in order, as one script.
awk '/^```bash$/ { on = 1; next } /^```/ { on = 0 } on' examples/README.md >"$work/commands"
lines=$(grep -c . "$work/commands")
if [ "$lines" -lt 4 ] || ! grep -q '^scripts/run.sh run ' "$work/commands"; then
    echo "FAIL: examples/README.md has too few commands"; cat "$work/commands"; exit 1
fi
# The same commands with the program in place of the script that builds it; the results go
# to a directory of the test's own.
sed -e "s|^scripts/run.sh |\"\$TAMBRIX\" |" -e "s|^OUT=\$(mktemp -d)$|OUT=\"$work/out\"; mkdir \"\$OUT\"|" \
    "$work/commands" >"$work/script"
if ! grep -q "^OUT=\"$work/out\"" "$work/script"; then
    echo "FAIL: the set-up of examples/README.md does not make OUT"; exit 1
fi
echo "set -e" | cat - "$work/script" >"$work/run"
if ! TAMBRIX="$tambrix" bash "$work/run" >"$work/stdout" 2>"$work/stderr" </dev/null; then
    echo "FAIL: the examples' commands"; cat "$work/run" "$work/stdout" "$work/stderr"; exit 1
fi
failed=0
for f in nile.sav huron.sav huron-1.sav huron/lof.png huron/data.png huron/histogram.png; do
    [ -s "$work/out/$f" ] || { echo "FAIL: no $f"; failed=1; }
done
grep -q '^summary: 100 observations, ' "$work/stdout" || { echo "FAIL: the Nile summary"; failed=1; }
grep -q '^summary: 98 observations, ' "$work/stdout" || { echo "FAIL: the Huron summary"; failed=1; }
grep -Eq '^0\.[0-9]+$|^1(\.0)?$' "$work/stdout" || { echo "FAIL: no p-value line"; failed=1; }
[ -s "$work/stderr" ] && { echo "FAIL: the examples wrote on standard error"; cat "$work/stderr"; failed=1; }
[ $failed = 0 ] && echo "examples: every command ran"
cat "$work/stdout"
exit $failed
