#!/bin/bash
# The terminal front end in a real terminal (tmux): keys as BIOS values, Ctrl-C, the too-small
# notice and the redraw after it, stop and continue, and the terminal restored after every way
# out. Usage: terminal_frontend_test.sh FRONTEND_DRIVER JOB_CONTROL. Exit 77 (skip) without tmux.
set -u
PROG=${1:?usage: $0 frontend_driver job_control}
JOB=${2:?usage: $0 frontend_driver job_control}
# The terminal's own 16 colours, whatever the terminal running the tests has.
unset COLORTERM TAMBRIX_TRUECOLOR

. "$(dirname "$0")/harness.sh" fe

# The pane's shell survives Ctrl-C (trap), runs the driver as a foreground job, and records how
# it ended and the tty modes.
# A second argument redirects the driver's stdout to a file.
cat > "$W/run.sh" <<EOF
#!/bin/sh
trap : INT
[ -n "\${2:-}" ] && exec >"\$2"
"$JOB" "$W/stopped.\$1" "$PROG" "$W/pid.\$1"; echo "exit=\$?" > "$W/after.\$1.tmp"; stty -a >> "$W/after.\$1.tmp"
mv "$W/after.\$1.tmp" "$W/after.\$1"; sleep 60
EOF
chmod +x "$W/run.sh"

screen() { $T capture-pane -p -t "$1"; }
wait_for() {  # session text
    for _ in $(seq 100); do screen "$1" | grep -qF -- "$2" && return 0; sleep .05; done
    return 1
}
key() { local s=$1; shift; $T send-keys -t "$s" "$@"; }
raw() { local s=$1; shift; $T send-keys -t "$s" -H "$@"; }
state() { $T display -p -t "$1" '#{alternate_on} #{cursor_flag}'; }

start() {  # session [stdout file] [environment]: a fresh 80x25 window running the driver
    $T new-session -d -s "$1" -x 80 -y 25 "${3:-} $W/run.sh $1 ${2:-}"
    $T set -t "$1" remain-on-exit on
    wait_for "$1" "last key: none" || fail "$1: the driver's screen shows"
    wait_file "$W/pid.$1" || fail "$1: no pid"
}

expect_key() {  # session keys... value: send, then the screen shows the BIOS value
    local s=$1 want=${*: -1}
    key "$s" "${@:2:$#-2}"
    if wait_for "$s" "last key: $want"; then pass; else fail "$s: ${*:2:$#-2} gave '$(screen "$s" | grep -o 'last key: [0-9A-Fa-z]*')', want $want"; fi
}

# After a way out: exit status, cooked modes, main screen, cursor shown.
expect_restored() {  # session status
    local s=$1 want=$2 after="$W/after.$1"
    if ! wait_file "$after"; then fail "$s: the driver ends"; return; fi
    check "$s: $(head -1 "$after"), want exit=$want" '[ "$(head -1 "$after")" = "exit=$want" ]'
    for mode in icanon echo isig ixon opost; do
        check "$s: stty shows -$mode" 'grep -Eq "(^|[ ;])$mode([ ;]|$)" "$after"'
    done
    check "$s: alternate_on cursor_flag are '$(state "$s")'" '[ "$(state "$s")" = "0 1" ]'
}

kill_driver() { kill "-$2" "$(cat "$W/pid.$1")"; }

# --- Refusals: no terminal, or one that cannot draw.
"$PROG" </dev/null >/dev/null 2>"$W/refused.err"; rc=$?
check "no tty on stdin: exit $rc, want 2" '[ $rc -eq 2 ]'
check "no tty on stdin: a reason on stderr" 'grep -q "not a terminal" "$W/refused.err"'
$T new-session -d -s dumb -x 80 -y 25 "TERM=dumb '$PROG' 2>'$W/dumb.err'; echo \$? > '$W/dumb.rc'; sleep 60"
wait_file "$W/dumb.rc"
check "TERM=dumb: exit $(cat "$W/dumb.rc" 2>/dev/null), want 2" '[ "$(cat "$W/dumb.rc")" = 2 ]'
check "TERM=dumb: a reason on stderr" 'grep -q "dumb" "$W/dumb.err"'

# --- Keys, Ctrl-C, resizing; then return from main.
s=keys
start $s "" "TAMBRIX_KEYLOG=$W/keylog"
check "$s: alternate screen on while running" '[ "$($T display -p -t $s "#{alternate_on}")" = 1 ]'
expect_key $s F10 4400
expect_key $s S-F10 5D00
expect_key $s M-l 2600
expect_key $s l 266C
expect_key $s L 264C
expect_key $s F7 4100
expect_key $s F1 3B00
expect_key $s Home 4700
expect_key $s End 4F00
expect_key $s NPage 5100
expect_key $s PPage 4900
expect_key $s Up 4800
expect_key $s BTab 0F00
expect_key $s C-Left 7300
expect_key $s C-F10 6700
expect_key $s M-F10 7100
expect_key $s C-a 1E01
expect_key $s 'C-\' 2B1C
expect_key $s C-z 2C1A
expect_key $s Enter 1C0D
expect_key $s BSpace 0E08
expect_key $s é 0082
expect_key $s C-l 260C
check "$s: the key log has the bytes of a read and the key" \
    'grep -q "read 3: 1b 5b 41" "$W/keylog" && grep -q "key 4800" "$W/keylog"'
key $s B
wait_until '[ "$($T display -p -t $s "#{window_bell_flag}")" = 1 ]' && pass || fail "$s: a tone rings the bell"
raw $s 1b 5b 33 34 7e; wait_for $s "last key: 5D00" && pass || fail "$s: rxvt Shift-F10"
raw $s 1b 5b 5b 41; wait_for $s "last key: 3B00" && pass || fail "$s: linux F1"
expect_key $s Escape 011B
sleep .1  # further apart than the ESC delay: a key of its own, not Alt
expect_key $s x 2D78
raw $s 1b 5b 3f 36 34 3b 31 3b 32 63 78  # a DA1 reply, then x: the reply must vanish
sleep .2
check "$s: a terminal reply is swallowed, the key after it kept" '! screen $s | grep -q "keys:.*3F" && screen $s | grep -q "keys:.*2D78 2D78"'

# Polling (read_keys without waiting) gets the same keys, a lone Esc and Ctrl-C included.
key $s P
wait_for $s "mode: polling" && pass || fail "$s: polling mode"
expect_key $s Escape 011B
sleep .1
expect_key $s M-l 2600
expect_key $s S-F10 5D00
key $s C-c
wait_for $s "interrupts: 1" && pass || fail "$s: Ctrl-C reaches take_interrupt while polling"
key $s P
wait_for $s "mode: waiting" && pass || fail "$s: back to waiting"
expect_key $s x 2D78
key $s C-c
wait_for $s "interrupts: 2" && pass || fail "$s: Ctrl-C reaches take_interrupt"
before=$(screen $s | grep -v "interrupts:")

$T resize-window -t $s -x 70 -y 20
wait_for $s "The terminal is 70x20; this program needs 80x25. Enlarge it to 80x25." && pass || fail "$s: the too-small notice"
check "$s: the notice is the only text on the screen" '[ "$(screen $s | grep -c .)" = 1 ]'
key $s z
key $s C-c
sleep .2
$T resize-window -t $s -x 80 -y 25
wait_for $s "interrupts: 3" && pass || fail "$s: Ctrl-C while too small interrupts"
after=$(screen $s | grep -v "interrupts:")
check "$s: after the resize back the whole screen is as before" '[ "$before" = "$after" ]'
check "$s: a key typed while too small is not delivered" '! screen $s | grep -q 2C7A'

$T resize-window -t $s -x 100 -y 30
framed='[ "$(screen $s | head -25 | grep -cvE "(║|╗|╝)$")" = 0 ] && [ -z "$(screen $s | sed -n "26,30p" | tr -d " ")" ]'
wait_until "$framed"
check "$s: on 100x30 the area around 80x25 is blank" "$framed"
$T resize-window -t $s -x 80 -y 25

# Stop (SIGTSTP) gives the shell its terminal back; fg (the job control's SIGCONT) takes it again.
tty=$($T display -p -t $s '#{pane_tty}')
cooked='stty -F "$tty" -a | grep -Eq "(^| )icanon( |$)"'
kill_driver $s TSTP
wait_file "$W/stopped.$s" && pass || fail "$s: SIGTSTP stops the driver"
check "$s: stopped, the terminal is restored ($(state $s))" '[ "$(state $s)" = "0 1" ] && eval "$cooked"'
kill -USR1 "$(ps -o ppid= -p "$(cat "$W/pid.$s")" | tr -d " ")"
wait_until '[ "$($T display -p -t $s "#{alternate_on}")" = 1 ]' && pass || fail "$s: alternate screen again after fg"
wait_for $s "last key: 2D78" && pass || fail "$s: redrawn after SIGCONT"
check "$s: raw mode again after fg" '! eval "$cooked"'
expect_key $s F10 4400

key $s Q
expect_restored $s 0
check "$s: held stdout is written to the main screen" 'screen $s | grep -q "held: written to stdout"'
check "$s: held stderr is written to the main screen" 'screen $s | grep -q "held: written to stderr"'

# --- stdout redirected to a file is left alone; stderr, still the terminal, is held.
start redirect "$W/redirect.out"
key redirect Q
expect_restored redirect 0
check "redirect: stdout text is in the file" 'grep -q "held: written to stdout" "$W/redirect.out"'
check "redirect: stdout text is not on the screen" '! screen redirect | grep -q "held: written to stdout"'
check "redirect: held stderr is written to the main screen" 'screen redirect | grep -q "held: written to stderr"'

# --- One row short, as most terminals open: inside tmux the window is never asked to grow, and
# the notice says which size to set. Started late, so the first bytes are caught.
$T new-session -d -s short -x 80 -y 24 "sleep 0.3; exec '$PROG'"
$T pipe-pane -o -t short "cat >> '$W/short.bytes'"
wait_for short "The terminal is 80x24; this program needs 80x25. Enlarge it to 80x25." && pass || fail "short: the notice names the size"
check "short: no window-size request inside tmux" '! grep -qF $'"'"'\e[8;'"'"' "$W/short.bytes"'
check "short: the pane is still 80x24" '[ "$($T display -p -t short "#{pane_width}x#{pane_height}")" = 80x24 ]'
$T kill-session -t short

# --- Input EOF with SIGHUP ignored still ends the driver as a hangup, terminal restored.
$T new-session -d -s eof -x 80 -y 25 "trap '' HUP; '$JOB' '$W/stopped.eof' '$PROG' '$W/pid.eof'; echo exit=\$? > '$W/after.eof'; sleep 60"
wait_for eof "last key: none"
$T kill-pane -t eof
wait_file "$W/after.eof"
check "eof: $(cat "$W/after.eof" 2>/dev/null), want exit=129" '[ "$(cat "$W/after.eof")" = exit=129 ]'

# --- The other ways out.
for way in "exit X 3" "abort A 134" "terminate T 134" "segv S 139" "overflow O 139"; do
    set -- $way
    start "$1"
    key "$1" "$2"
    expect_restored "$1" "$3"
done
check "terminate: the exception's message reached the main screen" 'screen terminate | grep -q "driver: T"'
for sig in "TERM 143" "HUP 129" "QUIT 131"; do
    set -- $sig
    start "sig$1"
    kill_driver "sig$1" "$1"
    expect_restored "sig$1" "$2"
done

finish
