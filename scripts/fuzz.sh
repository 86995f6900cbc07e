#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, ASan + UBSan) into build-fuzz/ and
# runs each for a while. Usage: scripts/fuzz.sh [SECONDS [TARGET...]]: SECONDS per target
# (default 60), every target unless some are named. JOBS=n runs n workers per target (libFuzzer's
# fork mode), for long runs on a machine with cores to spare.
#
# A target's corpus grows in build-fuzz/corpus/<target>, starting from its seeds in fuzz/seeds/
# (cases of the tests), and is kept for the next run. Any finding (a crash, a sanitizer report, a
# broken property, a hang of 10 s, a leak) is saved in build-fuzz/findings/<target>/<time>/ and
# makes the script fail; rerun one with: build-fuzz/fuzz/<target> <that file>.
# Each run's executions are added to build-fuzz/fuzz-totals.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
seconds="${1:-60}"
shift || true
jobs="${JOBS:-1}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
out="$PWD/build-fuzz"  # absolute: the whole-run targets work in a directory of their own
manifest="$out/fuzz/targets.txt"
status=0
while read -r name exe seeds max_len; do
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then continue; fi
  corpus="$out/corpus/$name"
  findings="$out/findings/$name/$(date -u +%Y%m%dT%H%M%SZ)"
  log="$out/logs/$name.log"
  mkdir -p "$corpus" "$findings" "$out/logs"
  options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048
           -print_final_stats=1 -artifact_prefix="$findings/")
  [ "$jobs" -gt 1 ] && options+=(-fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
  # New inputs go into the first folder (the corpus); the seeds are only read.
  if "$exe" "${options[@]}" "$corpus" "$seeds" >"$log" 2>&1; then result=ok; else result=FINDING; fi
  if [ -n "$(ls -A "$findings")" ]; then result=FINDING; else rmdir "$findings"; fi
  # Executions: the final stats of one process, or the last status line of fork mode.
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\):* .*cov:.*/\1/p' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\) .*/\1/p' "$log" | tail -1)
  counters=$(sed -n 's/.*Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -1)
  echo "$name: ${runs:-0} executions in ${seconds} s, coverage ${cov:-?} of ${counters:-?} edges, $(ls "$corpus" | wc -l) inputs in the corpus: $result"
  echo "$(date -u +%FT%TZ) $name ${runs:-0} ${cov:-0}" >>"$out/fuzz-totals.txt"
  if [ "$result" != ok ]; then
    status=1
    grep -E "fuzz: broken|ERROR: |SUMMARY: |Test unit written" "$log" | head -20 || true
    echo "  whole log: $log"
  fi
done <"$manifest"
awk '{runs[$2] += $3} END {for (t in runs) printf "  %s: %d executions so far\n", t, runs[t]}' \
  "$out/fuzz-totals.txt" | sort
exit $status
