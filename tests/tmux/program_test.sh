#!/bin/bash
# The real program in a real terminal (tmux), as a person sees it: the banner and the question
# window with its shadow, the answers by key in either case, the Ctrl-C prompt and the terminal
# given back after its Esc, and the lack-of-fit plot as cell graphics after the fit.
# Usage: program_test.sh TAMBRIX. Exit 77 (skip) without tmux.
set -u
PROG=${1:?usage: $0 tambrix}
export LC_ALL=C.UTF-8  # characters, not bytes, for the row checks
# The terminal's own 16 colours, whatever the terminal running the tests has.
unset COLORTERM TAMBRIX_TRUECOLOR

. "$(dirname "$0")/harness.sh" run

cat > "$W/run.sh" <<RUN
#!/bin/sh
trap : INT
cd "$W"
"$PROG"; echo "exit=\$?" > "$W/after.\$1.tmp"; stty -a >> "$W/after.\$1.tmp"
mv "$W/after.\$1.tmp" "$W/after.\$1"; sleep 60
RUN
chmod +x "$W/run.sh"

screen() { $T capture-pane -p -t "$1"; }
row() { screen "$1" | sed -n "$(($2 + 1))p"; }  # session row (0-based)
sgr_row() { $T capture-pane -p -e -t "$1" | sed -n "$(($2 + 1))p"; }
wait_for() { for _ in $(seq 100); do screen "$1" | grep -qF -- "$2" && return 0; sleep .05; done; return 1; }
# Block elements (U+2580-259F) on the screen: the graphics screen drawn as cells.
blocks() { screen "$1" | LC_ALL=C grep -o $'\xe2\x96[\x80-\xbf]' | wc -l; }
start() {
    $T new-session -d -s "$1" -x 80 -y 25 "$W/run.sh $1"
    $T set -t "$1" remain-on-exit on
    wait_for "$1" "Press the   G   or   R   key now" || fail "$1: the first question shows"
}
repeat() { local s=""; for _ in $(seq "$2"); do s="$s$1"; done; printf '%s' "$s"; }
ESC=$'\e'

# The banner fills the screen; the question window sits on rows 15-20 with its shadow.
start banner
check "title centred on the top border" \
    '[ "$(row banner 0)" = "┌$(repeat ─ 30) EWMA Simulations $(repeat ─ 30)┐" ]'
check "bottom border" '[ "$(row banner 24)" = "└$(repeat ─ 78)┘" ]'
check "version line" 'row banner 3 | grep -qF "TAMBRIX.EXE (VGA)...Version 9211"'
check "question window frame on row 15" 'row banner 15 | grep -qF "│  ┌────"'
check "question text on row 16" \
    'row banner 16 | grep -qF "│  │        Do you want to G = Generate New EWMA Results ?"'
check "question window bottom on row 20" 'row banner 20 | grep -qF "│  └────"'
check "banner in light grey on blue" 'sgr_row banner 0 | grep -qF "${ESC}[37m${ESC}[44m"'
check "question in blue on light grey" 'sgr_row banner 16 | grep -qF "${ESC}[34m${ESC}[47m"'
check "shadow strip on row 21, columns 5-78" \
    'sgr_row banner 21 | grep -qF "│    ${ESC}[90m${ESC}[40m$(repeat " " 74)${ESC}[37m${ESC}[44m│"'
check "shadow columns 77-78 on rows 16-20" \
    '(for r in 16 17 18 19 20; do sgr_row banner $r | grep -qF "${ESC}[90m${ESC}[40m  ${ESC}[37m${ESC}[44m│" || exit 1; done)'
check "the cursor is hidden" '[ "$($T display -p -t banner "#{cursor_flag}")" = 0 ]'
check "the alternate screen is in use" '[ "$($T display -p -t banner "#{alternate_on}")" = 1 ]'

# A wrong key leaves the retry line on the window's last row; lower-case g answers.
$T send-keys -t banner x
wait_for banner "Press either G  or  R  ...Try Again -->" || fail "retry line"
check "retry line on row 19" 'row banner 19 | grep -qF "Press either G  or  R  ...Try Again -->"'
$T send-keys -t banner g
wait_for banner "Will Data be Input via K = Keyboard ? ...or" || fail "g answers the first question"
# Ctrl-C asks over text row 8; another key puts the row back and the run goes on.
row8=$(row banner 8)
$T send-keys -t banner C-c
wait_for banner "ESC = Quit; Other Key = Continue..." || fail "Ctrl-C shows its prompt"
check "the prompt on row 8 from column 0" \
    '[ "$(row banner 8 | cut -c1-39)" = " ESC = Quit; Other Key = Continue...   " ]'
$T send-keys -t banner x
wait_until '[ "$(row banner 8)" = "$row8" ]' || fail "another key puts row 8 back"
check "the run still asks its question" 'screen banner | grep -qF "Will Data be Input via K = Keyboard"'
$T send-keys -t banner C-c
wait_for banner "ESC = Quit; Other Key = Continue..." || fail "Ctrl-C asks again"
$T send-keys -t banner Escape
wait_file "$W/after.banner" || fail "Esc at the prompt ends the run"
check "Esc at the Ctrl-C prompt ends with exit code 1" '[ "$(head -1 "$W/after.banner")" = "exit=1" ]'
for mode in icanon echo isig ixon opost; do
    check "mode $mode restored" 'grep -qw -- "$mode" "$W/after.banner" && ! grep -qw -- "-$mode" "$W/after.banner"'
done
check "main screen back" '[ "$($T display -p -t banner "#{alternate_on}")" = 0 ]'
check "cursor shown again" '[ "$($T display -p -t banner "#{cursor_flag}")" = 1 ]'

# Upper-case G answers too.
start upper
$T send-keys -t upper G
wait_for upper "Will Data be Input via K = Keyboard ? ...or" || fail "G answers the first question"
$T send-keys -t upper C-c
wait_for upper "ESC = Quit; Other Key = Continue..." || fail "Ctrl-C asks in the second run"
$T send-keys -t upper Escape
wait_file "$W/after.upper" || fail "Esc ends the second run"

# A series typed at the keyboard: Enter alternates 1 and 0 after the last value; the history
# file holds what was taken, and the fit is shown and saved.
start typed
for k in g k Enter Enter Space; do $T send-keys -t typed "$k"; sleep .05; done
wait_for typed "Enter Value No. 1 :" || fail "typed: the first value prompt"
for k in 1 2 . 5 Enter Enter Enter 3 Enter q Enter; do $T send-keys -t typed "$k"; done
wait_for typed "Sample Size = 4" || fail "typed: the summary shows"
$T send-keys -t typed Space
wait_for typed "Enter Number of Start-Up Observations [default=0] :" || fail "typed: start-up question"
$T send-keys -t typed Enter
# Enter to the first offer shows the lack-of-fit plot as cells; a key brings the window back.
wait_for typed "Do you wish to view a Lack-of-Fit vs. Weight Plot ? [Y|n] : " || fail "typed: the plot offer"
$T send-keys -t typed Enter
wait_until '[ "$(blocks typed)" -gt 100 ]' || fail "typed: the plot shows as cell graphics ($(blocks typed))"
check "typed: nothing of the window over the plot" '! screen typed | grep -q "Least Squares Modeling"'
check "typed: the plot's title reads as text" \
    'screen typed | grep -qF "Residual Sum-of-Squares Lack-of-Fit Plot..."'
$T send-keys -t typed Space
wait_for typed "Do you wish to view the Original Data and EWMA Plot ? [Y|n] : " || fail "typed: the second offer"
check "typed: the modelling window is back" \
    '[ "$(row typed 0)" = "┌$(repeat ─ 23) TAMBRIX Least Squares Modeling $(repeat ─ 23)┐" ]'
check "typed: its text is back" 'screen typed | grep -qF "The \"best\" EWMA Weight value is"'
check "typed: its bottom border is back" '[ "$(row typed 24)" = "└$(repeat ─ 78)┘" ]'
check "typed: no cell graphics left" '[ "$(blocks typed)" = 0 ]'
$T send-keys -t typed n
wait_for typed "Permutations in the Sequential Order of Observations ? [Y|n] :" || fail "typed: the simulation question"
$T send-keys -t typed n
wait_file "$W/after.typed" || fail "typed: the run ends"
check "typed: exit code 0" '[ "$(head -1 "$W/after.typed")" = "exit=0" ]'
check "typed: history file" '[ "$(od -c "$W/tambrix.hst")" = "$(printf "12.500000\n0.000000\n1.000000\n3.000000\nq\n" | od -c)" ]'
check "typed: results file begins with its header" \
    '[ "$(head -1 "$W/tambrix.sav")" = "TAMBRIX Detailed Results...input from tambrix.hst" ]'
check "typed: results file holds the four pairs" '[ "$(grep -c "^ *[0-9.]* *[0-9.]*$" "$W/tambrix.sav")" = 4 ]'

# Ten values through 20 permutations: the first in pause mode, 18 without pausing with their
# plots shown, the twentieth in pause mode again; the table, the histogram, the reminders on the
# normal screen after the exit.
wait_long() { for _ in $(seq 400); do screen "$1" | grep -qF -- "$2" && return 0; sleep .05; done; return 1; }
rm -f "$W/tambrix.hst" "$W/tambrix.sav"
start sim
for k in g k Enter Enter Space; do $T send-keys -t sim "$k"; sleep .05; done
wait_for sim "Enter Value No. 1 :" || fail "sim: the first value prompt"
for v in 3 1 4 1 5 9 2 6 5 3; do $T send-keys -t sim "$v" Enter; done
$T send-keys -t sim q Enter
wait_for sim "Sample Size = 10" || fail "sim: the summary"
$T send-keys -t sim Space
wait_for sim "Enter Number of Start-Up Observations [default=0] :" || fail "sim: start-up question"
$T send-keys -t sim Enter
wait_for sim "Do you wish to view a Lack-of-Fit vs. Weight Plot ? [Y|n] : " || fail "sim: first offer"
$T send-keys -t sim n
wait_for sim "Do you wish to view the Original Data and EWMA Plot ? [Y|n] : " || fail "sim: second offer"
$T send-keys -t sim n
wait_for sim "Permutations in the Sequential Order of Observations ? [Y|n] :" || fail "sim: the question"
$T send-keys -t sim Enter
wait_for sim "Input Simulation Start-up Seed ( 0 means use your Clock ):" || fail "sim: the seed"
# Six digits end the answer by themselves; the Enter typed after them is theirs, not a yes to
# the first plot offer.
$T send-keys -t sim 0 0 0 0 0 7 Enter
wait_for sim "Equivalent Start-Up Seed = -7." || fail "sim: the seed shown"
wait_for sim "View Revised Lack-of-Fit vs. Weight Plot ? [Y|n] :" || fail "sim: permutation 1"
sleep .3
check "sim: the Enter after the seed answered nothing" \
    '[ "$(blocks sim)" = 0 ] && screen sim | grep -qF "View Revised Lack-of-Fit vs. Weight Plot ? [Y|n] :"'
$T send-keys -t sim n
wait_for sim "View Permuted Data and Revised EWMA Plot ? [Y|n] :" || fail "sim: its data plot offer"
$T send-keys -t sim n
wait_for sim "Enter Number of No-Pause Iterations (0 to 500) [100] :" || fail "sim: the no-pause prompt"
$T send-keys -t sim 1 8 Enter
wait_for sim "Show all Graphics Screens ? (Yes=1;No=0) [1] :" || fail "sim: show all?"
$T send-keys -t sim 1
wait_until '[ "$(blocks sim)" -gt 100 ]' || fail "sim: the plots without pausing show as cells"
wait_long sim "Random Data Permutation Number = 20..." || fail "sim: permutation 20 in pause mode"
check "sim: the window is back, not a plot" '[ "$(blocks sim)" = 0 ]'
wait_for sim "View Revised Lack-of-Fit vs. Weight Plot ? [Y|n] :" || fail "sim: permutation 20's questions"
$T send-keys -t sim n
sleep .1
$T send-keys -t sim n
wait_for sim "Enter Number of No-Pause Iterations (0 to 500) [0] :" || fail "sim: 0 offered now"
$T send-keys -t sim Enter
wait_for sim "Stop Simulating Permutations ? [Y|n] :" || fail "sim: the stop question"
$T send-keys -t sim Enter
wait_for sim "Press any key to view the Simulated EWMA Weights Histogram..." || fail "sim: the table"
check "sim: the table's last row" 'screen sim | grep -q "  100.0"'
$T send-keys -t sim Space
wait_until '[ "$(blocks sim)" -gt 50 ]' || fail "sim: the histogram shows"
check "sim: the histogram's title reads as text" \
    'screen sim | grep -qF "Permutation Distribution of EWMA Short-Term-Memory-Weights..."'
$T send-keys -t sim Space
wait_file "$W/after.sim" || fail "sim: the run ends"
check "sim: exit code 0" '[ "$(head -1 "$W/after.sim")" = "exit=0" ]'
check "sim: the reminders on the normal screen" 'screen sim | grep -qF "REMINDER(S) :"'
check "sim: the history file reminded" \
    'screen sim | grep -qF "TAMBRIX created a History Input file... tambrix.hst"'
check "sim: the results file reminded" \
    'screen sim | grep -qF "TAMBRIX created a Save File named... tambrix.sav"'
check "sim: the permutation p-value closes the lines" \
    'screen sim | grep -q "^p-value: [01]\.[0-9]\{6\} ([0-9]* of 21 tallied series have a best weight of"'
check "sim: twenty iteration lines" '[ "$(grep -c "^Iteration " "$W/tambrix.sav")" = 20 ]'
check "sim: the observed weight's line" 'grep -q "was the Best EWMA Weight for the observed series." "$W/tambrix.sav"'

finish
