#!/bin/bash
# The run's files in a real terminal (tmux), with the real program: a name that stands for a FIFO
# is refused at once (the message and the fallback within a second), and a run ended by a signal
# leaves every line it had written. Usage: files_test.sh TAMBRIX. Exit 77 (skip) without tmux.
set -u
PROG=$(realpath "${1:?usage: $0 tambrix}")

. "$(dirname "$0")/harness.sh" files

# Each run in a directory of its own; the shell becomes the program, so its pid is the program's.
cat > "$W/run.sh" <<RUN
#!/bin/sh
cd "$W/\$1"
[ -f "$W/\$1.env" ] && . "$W/\$1.env"
echo \$\$ > "$W/\$1.pid"
exec "$PROG"
RUN
chmod +x "$W/run.sh"

screen() { $T capture-pane -p -t "$1" 2>/dev/null; }
# Waits up to $3 seconds (default 5) for the text; true when it showed.
wait_for() {
    local polls=$(( ${3:-5} * 50 ))
    for _ in $(seq "$polls"); do screen "$1" | grep -qF -- "$2" && return 0; sleep .02; done
    return 1
}
start() {
    mkdir -p "$W/$1"
    $T new-session -d -s "$1" -x 80 -y 25 "$W/run.sh $1"
    $T set -t "$1" remain-on-exit on
    wait_for "$1" "Press the   G   or   R   key now" || fail "$1: the first question shows"
}
keys() { local s=$1; shift; for k in "$@"; do $T send-keys -t "$s" "$k"; done; }
# Gone, or a zombie that tmux has not reaped yet: either way it has exited.
ended() { case "$(ps -o stat= -p "$(cat "$W/$1.pid")" 2>/dev/null)" in "" | Z*) return 0 ;; esac; return 1; }
wait_end() { for _ in $(seq 250); do ended "$1" && return 0; sleep .02; done; return 1; }
ms() { date +%s%3N; }

# FIFOs named as both files: each open gives its message and falls back within a second.
mkdir -p "$W/fifo"
mkfifo "$W/fifo/busy.hst" "$W/fifo/busy.sav"
start fifo
keys fifo g k
wait_for fifo "Specify filename to save Keyboard Input [tambrix] :" || fail "fifo: history prompt"
keys fifo b u s y
t0=$(ms)
keys fifo Enter
wait_for fifo "...using default Keyboard file name : tambrix.hst." 1 || fail "fifo: history fallback in time"
took=$(( $(ms) - t0 ))
echo "fifo: the history FIFO refused in ${took} ms"
check "fifo: history FIFO refused within a second" '[ "$took" -lt 1000 ]'
check "fifo: the history message" 'screen fifo | grep -qF "Cannot write to Keyboard save file : busy.hst"'
wait_for fifo "Specify filename to Save Simulation Results [busy] :" || fail "fifo: results prompt"
t0=$(ms)
keys fifo Enter
wait_for fifo "...using default Outfile name : tambrix.out" 1 || fail "fifo: results fallback in time"
took=$(( $(ms) - t0 ))
echo "fifo: the results FIFO refused in ${took} ms"
check "fifo: results FIFO refused within a second" '[ "$took" -lt 1000 ]'
check "fifo: the results message" 'screen fifo | grep -qF "Cannot write to Save filename : busy.sav"'
wait_for fifo "Press Q to QUIT now...Other Key to Continue..." || fail "fifo: the run goes on"
keys fifo q
wait_end fifo || fail "fifo: Q ends the run"
check "fifo: the FIFOs are left as they were" '[ -p "$W/fifo/busy.hst" ] && [ -p "$W/fifo/busy.sav" ]'
# Q before anything was written: the fallback files, empty, are not left behind.
check "fifo: the empty fallback files are not left" '[ ! -e "$W/fifo/tambrix.hst" ] && [ ! -e "$W/fifo/tambrix.out" ]'

# The same series typed in three runs: one finished, one ended by SIGTERM in the middle of a
# simulation without pauses, one ended by SIGHUP (the terminal closed) during entry.
type_series() {
    keys "$1" g k Enter Enter Space
    wait_for "$1" "Enter Value No. 1 :" || fail "$1: the first value prompt"
    keys "$1" 1 2 . 5 Enter 3 Enter
    wait_for "$1" "Enter Value No. 3 :" || fail "$1: the third value prompt"
    [ "$1" = hup ] && return
    keys "$1" 4 Enter 1 . 0 0 0 0 1 Enter q Enter
    wait_for "$1" "Sample Std. Deviation =" || fail "$1: the summary shows"
}
# From the summary through the simulation's first permutation to 500 without pausing, each with
# both plots shown.
to_the_run_without_pauses() {
    keys "$1" Space
    wait_for "$1" "Enter Number of Start-Up Observations [default=0] :" || fail "$1: start-up question"
    keys "$1" Enter
    wait_for "$1" "Do you wish to view a Lack-of-Fit vs. Weight Plot ? [Y|n] :" || fail "$1: first offer"
    keys "$1" n
    wait_for "$1" "Do you wish to view the Original Data and EWMA Plot ? [Y|n] :" || fail "$1: second offer"
    keys "$1" n
    wait_for "$1" "Permutations in the Sequential Order of Observations ? [Y|n] :" || fail "$1: simulate?"
    keys "$1" Enter
    wait_for "$1" "Input Simulation Start-up Seed" || fail "$1: the seed"
    keys "$1" 7 Enter
    wait_for "$1" "View Revised Lack-of-Fit vs. Weight Plot ? [Y|n] :" || fail "$1: permutation 1"
    keys "$1" n
    wait_for "$1" "View Permuted Data and Revised EWMA Plot ? [Y|n] :" || fail "$1: its data plot"
    keys "$1" n
    wait_for "$1" "Enter Number of No-Pause Iterations (0 to 500) [100] :" || fail "$1: no-pause prompt"
    keys "$1" 5 0 0 Enter
    wait_for "$1" "Show all Graphics Screens ? (Yes=1;No=0) [1] :" || fail "$1: show all?"
    keys "$1" 1
}

# The finished run holds no plot in sight (which changes nothing in its files), so its 500
# permutations go fast; then the stop, the table and the histogram.
echo "TAMBRIX_PLOT_HOLD_MS=0; export TAMBRIX_PLOT_HOLD_MS" > "$W/finished.env"
start finished
type_series finished
to_the_run_without_pauses finished
wait_for finished "Random Data Permutation Number = 502..." 60 || fail "finished: back to pausing"
keys finished n
wait_for finished "View Permuted Data and Revised EWMA Plot ? [Y|n] :" || fail "finished: its data plot"
keys finished n
wait_for finished "Enter Number of No-Pause Iterations (0 to 500) [0] :" || fail "finished: 0 offered"
keys finished Enter
wait_for finished "Stop Simulating Permutations ? [Y|n] :" || fail "finished: the stop question"
keys finished Enter
wait_for finished "Press any key to view the Simulated EWMA Weights Histogram..." || fail "finished: table"
keys finished Space
sleep .5
keys finished Space
wait_end finished || fail "finished: the run ends"

# The killed run holds each plot 100 ms, so SIGTERM two seconds in finds it in the middle.
start killed
type_series killed
to_the_run_without_pauses killed
sleep 2
kill -TERM "$(cat "$W/killed.pid")"
wait_end killed || fail "killed: SIGTERM ends the run"
full="$W/finished/tambrix.sav"
part="$W/killed/tambrix.sav"
size=$(stat -c %s "$part")
iterations=$(grep -c "^Iteration " "$part")
echo "killed: $iterations permutations in the results file, $size bytes"
check "killed: stopped in the middle of the run without pauses ($iterations)" \
    '[ "$iterations" -gt 1 ] && [ "$iterations" -lt 500 ]'
check "killed: the results file is the finished run's beginning" 'cmp -s -n "$size" "$part" "$full"'
check "killed: ... cut where a line ends" '[ "$(tail -c +$((size + 1)) "$full" | head -c 1 | od -An -c | tr -d " ")" = "\n" ]'
check "killed: the history file is whole" 'cmp -s "$W/killed/tambrix.hst" "$W/finished/tambrix.hst"'
check "killed: the terminal given back" '! screen killed | grep -q "▄"'

start hup
type_series hup
kill -HUP "$(cat "$W/hup.pid")"
wait_end hup || fail "hup: SIGHUP ends the run"
check "hup: the values typed are in the history file" \
    '[ "$(od -c "$W/hup/tambrix.hst")" = "$(printf "12.500000\n3.000000\n" | od -c)" ]'

finish
