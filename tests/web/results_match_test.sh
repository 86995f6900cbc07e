#!/usr/bin/env bash
# The browser's build writes the very bytes the native one does: the same keys on both, for
# series of several lengths, and every file and the closing lines compared byte for byte.
# Usage: results_match_test.sh NATIVE_RESULTS_RUN WEB_BUILD_DIR. Exit 77: no web build or node.
set -euo pipefail
native=$1
wasm=$2/tambrix_web_results_run.js
if [ ! -f "$wasm" ] || ! command -v node >/dev/null; then
  echo "SKIPPED: no web build with node to run it (scripts/web.sh builds it): nothing compared"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
for run in "20 12" "150 60" "500 100"; do
  set -- $run
  mkdir -p "$work/native-$1" "$work/wasm-$1"
  if ! "$native" "$work/native-$1" "$1" "$2" >"$work/native-$1.out" 2>"$work/err"; then
    cat "$work/err"; echo "FAILED: the native run of $1 values"; exit 1
  fi
  if ! node --no-experimental-fetch "$wasm" "$work/wasm-$1" "$1" "$2" >"$work/wasm-$1.out" 2>"$work/err"; then
    cat "$work/err"; echo "FAILED: the wasm run of $1 values"; exit 1
  fi
  for f in tambrix.hst tambrix.sav; do
    if [ ! -s "$work/native-$1/$f" ]; then
      echo "FAILED: the native run of $1 values wrote no $f"; fail=1
    elif ! cmp "$work/native-$1/$f" "$work/wasm-$1/$f"; then
      echo "FAILED: $f of $1 values and $2 permutations differs between native and wasm"
      diff "$work/native-$1/$f" "$work/wasm-$1/$f" | head -10 || true
      fail=1
    fi
  done
  if ! cmp -s "$work/native-$1.out" "$work/wasm-$1.out"; then
    echo "FAILED: the closing lines of $1 values differ"; fail=1
  fi
  iterations=$(grep -c '^Iteration' "$work/wasm-$1/tambrix.sav" || true)
  if [ "$iterations" != "$2" ]; then
    echo "FAILED: $iterations permutations saved for $1 values, not $2"; fail=1
  fi
  [ "$fail" -eq 0 ] && echo "ok: $1 values, $2 permutations: the same bytes ($(wc -c <"$work/wasm-$1/tambrix.sav") in the results file)"
done
exit "$fail"
