#!/bin/bash
# The program's start and input in a real terminal (tmux): a pasted column longer than the
# keyboard buffer reaches the entry whole and what it cannot take is not read; the program starts
# where its shell ignored SIGINT and where the key log names a FIFO; a window that cannot open or
# be loaded is said so. Usage: input_test.sh TAMBRIX. Exit 77 (skip) without tmux.
set -u
PROG=$(realpath "${1:?usage: $0 tambrix}")

. "$(dirname "$0")/harness.sh" input

# Each run in a directory of its own, with its own environment and program; the shell becomes the
# program, so its pid is the program's. Its exit code and stderr are kept after it.
cat > "$W/run.sh" <<RUN
#!/bin/bash
cd "$W/\$1"
prog="$PROG"
[ -f "$W/\$1.env" ] && . "$W/\$1.env"
echo \$\$ > "$W/\$1.pid"
"\$prog" "\${@:2}" 2> "$W/\$1.err"
echo \$? > "$W/\$1.status"
RUN
chmod +x "$W/run.sh"

screen() { $T capture-pane -p -t "$1" 2>/dev/null; }
wait_for() {  # session text [seconds]
    local polls=$(( ${3:-5} * 50 ))
    for _ in $(seq "$polls"); do screen "$1" | grep -qF -- "$2" && return 0; sleep .02; done
    return 1
}
start() {  # session [arguments]
    mkdir -p "$W/$1"
    $T new-session -d -s "$1" -x 80 -y 25 "$W/run.sh $*"
    $T set -t "$1" remain-on-exit on
}
first_question() { wait_for "$1" "Press the   G   or   R   key now" "${2:-5}"; }
keys() { local s=$1; shift; for k in "$@"; do $T send-keys -t "$s" "$k"; done; }
ended() { [ -s "$W/$1.status" ]; }
program_pid() { pgrep -P "$(cat "$W/$1.pid")"; }
# Ends a run at its first question: Ctrl-C, then Esc at its prompt.
quit() {
    keys "$1" C-c
    wait_for "$1" "ESC = Quit; Other Key = Continue..." || fail "$1: Ctrl-C's prompt"
    keys "$1" Escape
    wait_end "$1" || fail "$1: Esc ends the run"
}
wait_end() { for _ in $(seq "${2:-250}"); do ended "$1" && return 0; sleep .02; done; return 1; }
ms() { date +%s%3N; }

# A column of 600 values pasted at the first value prompt: the first 500 are the series, in the
# history file as typed; the rest is not read, so the summary waits for a key of its own.
seq 1 600 | awk '{ printf "%d.%d\n", $1, $1 % 7 }' > "$W/column.txt"
start paste
first_question paste || fail "paste: the first question"
keys paste g k Enter Enter Space
wait_for paste "Enter Value No. 1 :" || fail "paste: the first value prompt"
$T load-buffer "$W/column.txt"
$T paste-buffer -t paste
wait_for paste "Sample Size = 500" 20 || fail "paste: 500 values taken"
head -n 500 "$W/column.txt" | awk '{ printf "%f\n", $1 }' > "$W/want.hst"
check "paste: the history file holds the first 500 values, in order" 'cmp -s "$W/paste/tambrix.hst" "$W/want.hst"'
sleep .5
check "paste: the rest of the paste answers nothing" \
    'screen paste | grep -qF "Press Q to QUIT now...Other Key to Continue..."'
keys paste q
wait_end paste || fail "paste: Q ends the run"

# Started with SIGINT ignored, as `trap '' INT` or a background job leaves it: the program starts,
# and SIGINT still brings the Ctrl-C prompt.
echo "trap '' INT" > "$W/nosigint.env"
start nosigint
first_question nosigint || fail "nosigint: the first question (stderr: $(cat "$W/nosigint.err" 2>/dev/null))"
kill -INT "$(program_pid nosigint)"
wait_for nosigint "ESC = Quit; Other Key = Continue..." || fail "nosigint: SIGINT brings the prompt"
keys nosigint Escape
wait_end nosigint || fail "nosigint: Esc ends the run"
check "nosigint: exit code 1" '[ "$(cat "$W/nosigint.status")" = 1 ]'
check "nosigint: nothing on stderr" '[ ! -s "$W/nosigint.err" ]'

# The key log named as a FIFO nobody reads: refused at once, and the program starts.
mkfifo "$W/log.fifo"
echo "export TAMBRIX_KEYLOG='$W/log.fifo'" > "$W/keylog.env"
t0=$(ms)
start keylog
first_question keylog 2 || fail "keylog: the first question"
took=$(( $(ms) - t0 ))
echo "keylog: started in $took ms"
quit keylog
check "keylog: the FIFO is refused by name" \
    'grep -qF "tambrix: TAMBRIX_KEYLOG: cannot write $W/log.fifo: not a regular file" "$W/keylog.err"'
check "keylog: the FIFO is left as it was" '[ -p "$W/log.fifo" ]'

# A copy of the program whose window module is broken: asked for a window in a terminal, it says
# so and runs in the terminal.
mkdir -p "$W/bin"
cp "$PROG" "$W/bin/tambrix"
printf 'not a library\n' > "$W/bin/tambrix-window.so"
echo "prog='$W/bin/tambrix'; export DISPLAY=:7391" > "$W/module.env"
start module --window
first_question module || fail "module: the terminal runs the program"
quit module
check "module: the module is named" \
    'grep -qF "tambrix: the window cannot be loaded from $W/bin/tambrix-window.so" "$W/module.err"'
check "module: the terminal instead" 'grep -qF "tambrix: running in the terminal instead" "$W/module.err"'

# --window where no desktop answers: refused within a second, with the display named, though a
# terminal is there.
echo "export DISPLAY=:7391; unset WAYLAND_DISPLAY SDL_VIDEODRIVER" > "$W/nowindow.env"
t0=$(ms)
start nowindow --window
wait_end nowindow 100 || fail "nowindow: ended within two seconds"
took=$(( $(ms) - t0 ))
echo "nowindow: ended in $took ms: $(cat "$W/nowindow.err")"
check "nowindow: exit code 2" '[ "$(cat "$W/nowindow.status")" = 2 ]'
check "nowindow: one line naming the display" \
    '[ "$(wc -l < "$W/nowindow.err")" = 1 ] && grep -qF "cannot open a window: display \":7391\"" "$W/nowindow.err"'

# A terminal that cannot show the screen (TERM=dumb) and a display that does not answer: neither
# is offered as the other's fallback.
echo "export TERM=dumb DISPLAY=:7391; unset WAYLAND_DISPLAY SDL_VIDEODRIVER" > "$W/dumb.env"
start dumb
wait_end dumb 100 || fail "dumb: ended within two seconds"
check "dumb: exit code 2" '[ "$(cat "$W/dumb.status")" = 2 ]'
check "dumb: the display named, then nothing to show the program in" \
    '[ "$(cat "$W/dumb.err")" = "tambrix: cannot open a window: display \":7391\": no X server at /tmp/.X11-unix/X7391 (No such file or directory)
tambrix: no terminal and no window to show the program in" ]'

finish
