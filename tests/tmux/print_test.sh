#!/bin/bash
# Screen prints in a real terminal (tmux): on the plot, E, G and L print the screen and O saves a
# picture of it, each into a new numbered file of the current directory, without a change to
# what shows; after the end the closing list names them. A command as the printer gets the
# bytes; a printer that cannot be opened fails its print and the driver goes on.
# Usage: print_test.sh PRINT_DRIVER. Exit 77 (skip) without tmux.
set -u
PROG=${1:?usage: $0 print_driver}
export LC_ALL=C.UTF-8

. "$(dirname "$0")/harness.sh" print

screen() { $T capture-pane -p -J -t "$1"; }  # lines the terminal wrapped, joined again
dump() { $T capture-pane -p -e -N -t "$1"; }
blocks() { screen "$1" | LC_ALL=C grep -o $'\xe2\x96[\x80-\xbf]' | wc -l; }
size() { stat -c %s "$1" 2>/dev/null || echo 0; }
key() { local s=$1; shift; $T send-keys -t "$s" "$@"; }

start() {  # session directory [environment]
    mkdir -p "$2"
    $T new-session -d -s "$1" -x 80 -y 25 \
        "cd '$2' && ${3:-} '$PROG'; echo exit=\$? > '$W/exit.$1'; sleep 60"
    $T set -t "$1" remain-on-exit on
    wait_until "[ \"\$(blocks $1)\" -gt 100 ]" && pass || fail "$1: the plot shows"
}

# --- The default printer: numbered files in the current directory.
s=files
D=$W/files
start $s "$D"
echo "mine" > "$D/tambrix-print-002.prn"  # a file of the person's own, never overwritten
plot=$(dump $s)
key $s e
wait_until '[ "$(size "$D/tambrix-print-001.prn")" = 38963 ]' && pass || fail "$s: E prints 38963 bytes for an Epson printer ($(size "$D/tambrix-print-001.prn"))"
key $s G
wait_until '[ "$(size "$D/tambrix-print-003.prn")" = 39128 ]' && pass || fail "$s: G prints 39128 bytes for an IBM printer, passing over 002"
check "$s: the person's file is untouched" '[ "$(cat "$D/tambrix-print-002.prn")" = mine ]'
key $s F10
wait_until '[ "$(size "$D/tambrix-print-004.prn")" -gt 7000 ]' && pass || fail "$s: F10 prints for a PCL printer"
check "$s: the PCL print starts with ESC * t 100 R" '[ "$(head -c 7 "$D/tambrix-print-004.prn" | od -An -c | tr -d " ")" = "033*t100R" ]'
key $s o
wait_until '[ "$(size "$D/tambrix-screen-001.png")" -gt 1000 ]' && pass || fail "$s: O saves a picture"
check "$s: the picture is a PNG" '[ "$(head -c 8 "$D/tambrix-screen-001.png" | od -An -tx1 | tr -d " ")" = 89504e470d0a1a0a ]'
sleep .3
check "$s: the plot shows as before the prints" '[ "$(dump $s)" = "$plot" ]'
key $s q
wait_until '[ -s "$W/exit.$s" ]'
check "$s: the driver ends with 0" '[ "$(cat "$W/exit.$s")" = exit=0 ]'
out=$(screen $s)
check "$s: its own last line comes first" 'grep -q "print driver: the end" <<<"$out"'
for line in "tambrix-print-001.prn: dot-matrix dump (Epson), 38963 bytes" \
            "tambrix-print-003.prn: dot-matrix dump (IBM), 39128 bytes" \
            "tambrix-print-004.prn: page-printer dump (PCL), $(size "$D/tambrix-print-004.prn") bytes" \
            "tambrix-screen-001.png: screen picture (PNG), $(size "$D/tambrix-screen-001.png") bytes"; do
    check "$s: the closing list names $line" 'grep -qF -- "    $line" <<<"$out"'
done
check "$s: the list follows the driver's last line" \
    '[ "$(grep -n "Screen prints of this run:" <<<"$out" | cut -d: -f1)" -gt "$(grep -n "print driver: the end" <<<"$out" | cut -d: -f1)" ]'

# --- A command as the printer, and a printer that cannot be opened.
s=piped
D=$W/piped
start $s "$D" "TAMBRIX_PRINTER='|cat >> piped.prn'"
key $s g
wait_until '[ "$(size "$D/piped.prn")" = 39128 ]' && pass || fail "$s: the command receives the G print"
key $s q
wait_until '[ -s "$W/exit.$s" ]'
check "$s: the list names the command" 'screen $s | grep -qF "    |cat >> piped.prn: dot-matrix dump (IBM), 39128 bytes"'

s=broken
D=$W/broken
start $s "$D" "TAMBRIX_PRINTER=/nonexistent/dir/printer"
key $s g
sleep .3
key $s o  # the driver goes on: the picture is saved
wait_until '[ "$(size "$D/tambrix-screen-001.png")" -gt 1000 ]' && pass || fail "$s: after the failed print the next key works"
key $s q
wait_until '[ -s "$W/exit.$s" ]'
check "$s: the driver ends with 0" '[ "$(cat "$W/exit.$s")" = exit=0 ]'
check "$s: the list says why the print failed" \
    'screen $s | grep -qF "    /nonexistent/dir/printer (appended): dot-matrix dump (IBM), 0 bytes, failed: cannot open /nonexistent/dir/printer: No such file or directory"'

finish
