#!/bin/bash
# The graphics screen in a real terminal (tmux): the driver's plot shows as cell graphics in the
# largest 4:3 block of cells, the too-small notice replaces it and gives it back, and after the
# key the text screen is back cell for cell, colours included.
# Usage: terminal_graphics_test.sh FRONTEND_DRIVER. Exit 77 (skip) without tmux.
set -u
PROG=${1:?usage: $0 frontend_driver}
# The terminal's own 16 colours, whatever the terminal running the tests has.
unset COLORTERM TAMBRIX_TRUECOLOR
export LC_ALL=C.UTF-8  # characters, not bytes, for the column checks

. "$(dirname "$0")/harness.sh" gr

screen() { $T capture-pane -p -t "$1"; }
dump() { $T capture-pane -p -e -N -t "$1"; }  # every cell with its colours, trailing blanks kept
wait_for() {  # session text
    for _ in $(seq 100); do screen "$1" | grep -qF -- "$2" && return 0; sleep .05; done
    return 1
}
key() { local s=$1; shift; $T send-keys -t "$s" "$@"; }

# Block elements (U+2580-259F) and braille (U+2800-28FF) on the screen, by their UTF-8 bytes.
blocks() { screen "$1" | LC_ALL=C grep -o $'\xe2\x96[\x80-\xbf]' | wc -l; }
brailles() { screen "$1" | LC_ALL=C grep -oE $'\xe2(\xa0|\xa1|\xa2|\xa3)[\x80-\xbf]' | wc -l; }
columns() {  # session first count: those columns of every row
    screen "$1" | while IFS= read -r line; do echo "${line:$2-1:$3}"; done
}

start() {  # session [environment]
    $T new-session -d -s "$1" -x 80 -y 25 "${2:-} '$PROG'; echo exit=\$? > '$W/exit.$1'; sleep 60"
    $T set -t "$1" remain-on-exit on
    wait_for "$1" "last key: none" || fail "$1: the driver's text screen shows"
}

# --- Quadrant cells, the default inside tmux.
s=quad
start $s
before=$(dump $s)
key $s G
wait_until '[ "$(blocks $s)" -gt 100 ]' && pass || fail "$s: the plot shows as block cells ($(blocks $s))"
check "$s: no text of the text screen is left" '! screen $s | grep -q "last key"'
check "$s: the cursor is hidden over the picture" '[ "$($T display -p -t $s "#{cursor_flag}")" = 0 ]'
# 4:3 in 80x25 cells of 1:2: 67 columns, at the top left where the text screen is: 13 blank on
# the right.
check "$s: columns 68-80 are blank" '[ -z "$(columns $s 68 13 | tr -d " \n")" ]'
check "$s: column 1 is drawn (the frame's left edge)" '[ "$(columns $s 1 1 | grep -c "[^ ]")" -gt 20 ]'
check "$s: column 67 is drawn (the frame's right edge)" '[ "$(columns $s 67 1 | grep -c "[^ ]")" -gt 20 ]'
title="Data and Fitted Exponentially-Weighted-Moving-Average..."
check "$s: the title reads as text at the top, from where it began" 'screen $s | head -1 | grep -q "^   $title"'
check "$s: the labels read as text" 'screen $s | sed -n 3p | grep -q "Observed" && screen $s | sed -n 4p | grep -q "Fitted"'
check "$s: the title is light grey" 'dump $s | head -1 | grep -qF $'"'"'\e[37m'"'"'"Data"'
check "$s: the blanks before the title are black" 'dump $s | head -1 | grep -q "^.\[40m   .\[37mData"'
screen $s | head -4 > "$W/quad.top"
plot=$(dump $s)
for colour in "36m" "91m" "32m" "93m" "37m"; do  # the curves, the dashed lines and the frame
    check "$s: the plot has SGR $colour" 'grep -q $'"'"'\e\['"'"'"$colour" <<<"$plot" || grep -q ";$colour" <<<"$plot"'
done
check "$s: the data band is cyan paper (SGR 46)" 'grep -q "46m" <<<"$plot"'

# Too small: the notice replaces the picture; a key typed then does not end the plot.
$T resize-window -t $s -x 70 -y 20
wait_for $s "The terminal is 70x20; this program needs 80x25. Enlarge it to 80x25." && pass || fail "$s: the too-small notice"
check "$s: the notice is the only text on the screen" '[ "$(screen $s | grep -c .)" = 1 ]'
key $s z
sleep .2
$T resize-window -t $s -x 80 -y 25
wait_until '[ "$(dump $s)" = "$plot" ]' && pass || fail "$s: after the resize back the picture is as before"

key $s x  # ends the plot
wait_for $s "last key: none" && pass || fail "$s: the text screen is back"
after=$(dump $s)
check "$s: the text screen is back cell for cell" '[ "$before" = "$after" ]'
if [ "$before" != "$after" ]; then diff <(echo "$before" | cat -v) <(echo "$after" | cat -v) | head -10; fi
check "$s: the cursor shows again" '[ "$($T display -p -t $s "#{cursor_flag}")" = 1 ]'

# Twice in a row: the second plot is drawn whole, not as a diff against the first.
key $s G
wait_until '[ "$(dump $s)" = "$plot" ]' && pass || fail "$s: the second plot is the same picture"
key $s x
wait_until '[ "$(dump $s)" = "$before" ]' && pass || fail "$s: and the text comes back again"
key $s Q
wait_until '[ -s "$W/exit.$s" ]'
check "$s: the driver ends with 0" '[ "$(cat "$W/exit.$s")" = exit=0 ]'

# --- Forced methods: half blocks (as on the Linux console), braille.
s=half
start $s "TAMBRIX_GRAPHICS=half"
key $s G
wait_until '[ "$(blocks $s)" -gt 100 ]' && pass || fail "$s: the plot shows as half blocks"
check "$s: the title reads as text" 'screen $s | head -1 | grep -qF "$title"'
check "$s: only the upper and lower half blocks" '[ -z "$(screen $s | LC_ALL=C grep -o $'"'"'\xe2\x96[\x80-\xbf]'"'"' | grep -v "▀" | grep -v "▄")" ]'
key $s Q  # ends the plot: the driver's Q comes next
key $s Q
wait_until '[ -s "$W/exit.$s" ]'
check "$s: the driver ends with 0" '[ "$(cat "$W/exit.$s")" = exit=0 ]'

s=braille
start $s "TAMBRIX_GRAPHICS=braille"
key $s G
wait_until '[ "$(brailles $s)" -gt 100 ]' && pass || fail "$s: the plot shows as braille ($(brailles $s))"
check "$s: the title reads as text" 'screen $s | head -1 | grep -qF "$title"'

key $s x
wait_for $s "last key: none" && pass || fail "$s: the text screen is back"

echo "the plot's top rows in quadrant cells, as the pane shows them:"
cat "$W/quad.top"
finish
