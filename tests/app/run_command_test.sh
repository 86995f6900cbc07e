#!/usr/bin/env bash
# tambrix run from the outside: the built program with no terminal on standard input and no
# display, its files, its lines, its refusals, and what a signal in the middle leaves behind.
# Usage: run_command_test.sh TAMBRIX
set -uo pipefail
tambrix="$1"
here="$(cd "$(dirname "$0")" && pwd)"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/../support/lsan_suppressions.txt:print_suppressions=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir tmp pictures
export TMPDIR="$work/tmp"  # the run must leave nothing in the temporary directory
unset DISPLAY WAYLAND_DISPLAY
failed=0

fail() { echo "FAIL: $*"; failed=1; }
ok() { echo "ok: $*"; }

# A series of 500 values that drifts, and one too short to fit.
awk 'BEGIN { x = 50; for (i = 1; i <= 500; i++) { x = 0.8 * x + 10 + (i * 7919 % 200) / 50 - 2;
     printf "%.3f\n", x }; print "q" }' >walk.hst
printf '5\nq\n' >one.hst

run() {  # run ARGS...: exit code in $code, streams in out and err
    timeout --preserve-status -s TERM 60 "$tambrix" "$@" </dev/null >out 2>err
    code=$?
}

run run --history=walk.hst --startup=3 --seed=7 --permutations=500 --results=walk.sav \
    --pictures=pictures
if [ $code = 0 ] && [ ! -s err ] && [ "$(wc -l <out)" = 3 ] &&
    grep -Eq '^summary: 500 observations, smallest [0-9.]+, largest [0-9.]+, mean [0-9.]+, standard deviation [0-9.]+, 3 start-up observations$' out &&
    grep -Eq '^observed weight: [01]\.[0-9][0-9]$' out &&
    grep -Eq '^p-value: [01]\.[0-9]{6} \([0-9]+ of 501 tallied series have a best weight of [01]\.[0-9][0-9] or more; seed -7\)$' out; then
    ok "a run with pictures prints its three lines"
else
    fail "a run with pictures: exit $code"; cat out err
fi
if head -1 walk.sav | grep -qx 'TAMBRIX Detailed Results...input from walk.hst' &&
    grep -qx 'Start-Up Seed = -7.' walk.sav && grep -q '^Iteration 500; ' walk.sav &&
    ! grep -q '^Iteration 501; ' walk.sav; then
    ok "the results file holds the run"
else
    fail "the results file"; head -3 walk.sav
fi
for p in lof data histogram; do
    if [ "$(head -c 8 "pictures/$p.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; then
        ok "pictures/$p.png is a PNG"
    else
        fail "pictures/$p.png"
    fi
done
[ -z "$(ls -A tmp)" ] && ok "no private directory is left" || { fail "left in TMPDIR:"; ls -A tmp; }

# The same answers again give the same file; --quiet prints nothing.
cp walk.sav first.sav
run run --history=walk.hst --startup=3 --seed=7 --permutations=500 --results=walk.sav --force \
    --quiet
if [ $code = 0 ] && [ ! -s out ] && [ ! -s err ] && cmp -s walk.sav first.sav; then
    ok "--force --quiet writes the same file again, silently"
else
    fail "--force --quiet: exit $code"; cat out err
fi

# Refusals: exit 1, one line on standard error, nothing written.
check_refusal() {  # check_refusal MESSAGE ARGS...
    local want="$1"
    shift
    local before
    before=$(ls -A . pictures tmp | md5sum)
    run "$@"
    if [ $code = 1 ] && [ ! -s out ] && [ "$(cat err)" = "tambrix run: $want" ] &&
        [ "$(ls -A . pictures tmp | md5sum)" = "$before" ]; then
        ok "refused: $want"
    else
        fail "tambrix $*: exit $code"; cat out err
    fi
}
check_refusal "'walk.sav' exists: give --force to replace it" \
    run --history=walk.hst --startup=3 --seed=7 --permutations=5 --results=walk.sav
check_refusal "'one.hst' holds too few observations: 1 read, at least 2 are needed" \
    run --history=one.hst --startup=0 --seed=1 --permutations=5 --results=one.sav
check_refusal "--permutations: '40000' is not a number of permutations from 1 to 32766" \
    run --history=walk.hst --startup=0 --seed=1 --permutations=40000 --results=new.sav
check_refusal "--history=SERIES.hst is missing" run
cmp -s walk.sav first.sav || fail "a refused run changed walk.sav"

# Global options come before the command: -C is where the files are.
mkdir sub
cp walk.hst sub/
run -C sub run --history=walk.hst --startup=0 --seed=2 --permutations=3 --results=s.sav --quiet
[ $code = 0 ] && [ -s sub/s.sav ] && ok "-C DIR run works in DIR" || { fail "-C sub run: $code"; cat err; }

run run --help
[ $code = 0 ] && head -1 out | grep -q '^Usage: tambrix run ' && ok "run --help" ||
    { fail "run --help: $code"; cat out err; }

# --json is read as JSON by a JSON reader, with exactly the listed keys.
if command -v python3 >/dev/null; then
    run run --history=walk.hst --startup=3 --seed=7 --permutations=50 --results=j.sav --json
    if [ $code = 0 ] && python3 -c '
import json, sys
o = json.load(open("out"))
keys = ["n", "startup", "mean", "std_dev", "smallest", "largest",
        "observed_weight", "lack_of_fit", "seed", "permutations", "table", "p_value", "files"]
assert list(o) == keys, list(o)
assert o["n"] == 500 and o["permutations"] == 50 and o["files"] == ["j.sav"]
assert sum(r["frequency"] for r in o["table"]) == 51
assert abs(o["table"][-1]["cumulative_percent"] - 100) < 1e-9
'; then
        ok "--json reads as JSON"
    else
        fail "--json: exit $code"; cat out err
    fi
    rm -f j.sav
else
    echo "python3 is not installed: --json not read by a JSON reader (skipped)"
fi

# A signal in the middle of a run: the process ends by it, and neither the results file nor
# its temporary beside it is left.
awk 'BEGIN { x = 50; for (i = 1; i <= 200000; i++) { x = 0.8 * x + 10 + (i * 7919 % 200) / 50 - 2;
     printf "%.3f\n", x } }' >long.hst
TMPDIR=tmp "$tambrix" run --history=long.hst --startup=0 --seed=5 --permutations=32766 \
    --threads=1 --results=big.sav </dev/null >out 2>err &
pid=$!
seen_temporary=no
for _ in $(seq 1 500); do
    [ -n "$(ls -A . | grep '^big\.sav\.')" ] && { seen_temporary=yes; break; }
    sleep 0.01
done
# Without its temporary in sight the signal would prove nothing of its removal.
[ $seen_temporary = yes ] || fail "signal: the results file's temporary never appeared"
sleep 0.1
kill -TERM $pid
wait $pid
code=$?
if [ $code = 143 ] && [ ! -e big.sav ] && [ -z "$(ls -A tmp)" ] &&
    [ -z "$(ls -A . | grep -v -x -e walk.hst -e one.hst -e long.hst -e walk.sav -e first.sav -e pictures -e tmp -e sub -e out -e err)" ]; then
    ok "SIGTERM in the middle leaves nothing"
else
    fail "SIGTERM: exit $code"; ls -A . tmp
fi

if [ $failed = 0 ]; then echo "run command: all cases passed"; fi
exit $failed
