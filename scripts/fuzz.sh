#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, ASan + UBSan) into build-fuzz/ and
# runs each for a while. Usage: scripts/fuzz.sh [SECONDS [TARGET...]]: SECONDS per target
# (default 60), every target unless some are named. JOBS=n runs n workers per target side by side,
# sharing the corpus, for long runs on a machine with cores to spare.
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
  logs="$out/logs/$name"
  rm -rf "$logs"
  mkdir -p "$corpus" "$findings" "$logs"
  options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048
           -print_final_stats=1 -artifact_prefix="$findings/")
  # New inputs go into the first folder (the corpus); the seeds are only read. Workers write
  # their logs as fuzz-<n>.log in the folder they start in.
  if [ "$jobs" -gt 1 ]; then
    options+=(-jobs="$jobs" -workers="$jobs")
    log="$logs/fuzz-*.log"
    (cd "$logs" && "$exe" "${options[@]}" "$corpus" "$seeds" >"$logs/jobs.log" 2>&1) || true
  else
    log="$logs/fuzz-0.log"
    "$exe" "${options[@]}" "$corpus" "$seeds" >"$logs/fuzz-0.log" 2>&1 || true
  fi
  # shellcheck disable=SC2086  # $log may be a pattern, for the workers' logs
  if [ -z "$(ls -A "$findings")" ] && ! grep -qE "ERROR: |fuzz: broken" $log; then
    result=ok
    rmdir "$findings"
  else
    result=FINDING
  fi
  # shellcheck disable=SC2086
  runs=$(cat $log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{n += $1} END {print n + 0}')
  # shellcheck disable=SC2086
  cov=$(cat $log | sed -n 's/.* cov: \([0-9]*\) .*/\1/p' | sort -n | tail -1)
  # shellcheck disable=SC2086
  counters=$(cat $log | sed -n 's/.*Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' | head -1)
  echo "$name: ${runs:-0} executions in ${seconds} s, coverage ${cov:-?} of ${counters:-?} edges, $(ls "$corpus" | wc -l) inputs in the corpus: $result"
  echo "$(date -u +%FT%TZ) $name ${runs:-0} ${cov:-0}" >>"$out/fuzz-totals.txt"
  if [ "$result" != ok ]; then
    status=1
    # shellcheck disable=SC2086
    grep -hE "fuzz: broken|ERROR: |SUMMARY: |Test unit written" $log | head -20 || true
    echo "  whole logs: $logs"
  fi
done <"$manifest"
awk '{runs[$2] += $3} END {for (t in runs) printf "  %s: %d executions so far\n", t, runs[t]}' \
  "$out/fuzz-totals.txt" | sort
exit $status
