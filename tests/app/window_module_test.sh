#!/usr/bin/env bash
# The window as a module: the program itself loads no SDL; a window that cannot open, or a module
# that is missing or broken, ends in a message and exit code 2 within a second where there is no
# terminal to fall back on; and (with Xvfb and xdotool) a column of values typed in fast keeps
# every key the entry takes, and a window whose display goes away ends the run at once.
# Usage: window_module_test.sh TAMBRIX
set -uo pipefail
prog=$(realpath "$1")
dir=$(dirname "$prog")
here="$(cd "$(dirname "$0")" && pwd)"
# Under LeakSanitizer: what SDL's system libraries keep is not ours to report.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/../support/lsan_suppressions.txt:print_suppressions=0"
work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
ms() { date +%s%3N; }

# (The lists are taken whole first: grep -q leaving early would fail the pipe.)
program_libraries=$(ldd "$prog")
module_libraries=$(ldd "$dir/tambrix-window.so")
if grep -qi sdl <<<"$program_libraries"; then fail "the program links SDL: $program_libraries"; fi
[ -f "$dir/tambrix-window.so" ] || fail "no module beside the program"
grep -qi sdl <<<"$module_libraries" || fail "the module does not bring SDL"

# expect_refusal NAME STATUS MESSAGE PROGRAM [ENV...]: no terminal on stdin, so nothing to fall
# back on; the message on stderr, the status, within a second.
expect_refusal() {
    local name=$1 want=$2 message=$3 program=$4
    shift 4
    local t0 status took
    t0=$(ms)
    (cd "$work" && env "$@" timeout 10 "$program" --window </dev/null >"$work/out" 2>"$work/err")
    status=$?
    took=$(( $(ms) - t0 ))
    [ "$status" = "$want" ] || fail "$name: exit $status, not $want ($(cat "$work/err"))"
    [ "$took" -lt 1000 ] || fail "$name: took $took ms"
    grep -qF -- "$message" "$work/err" || fail "$name: no \"$message\" in: $(cat "$work/err")"
    echo "$name: exit $status in $took ms: $(head -c 300 "$work/err" | tr '\n' '|')"
}
nodisplay=(-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)
expect_refusal "no display" 2 "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)" "$prog" "${nodisplay[@]}"
# A display whose server is gone, as after an old ssh session.
expect_refusal "stale display" 2 'cannot open a window: display ":7391": ' "$prog" \
    -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:7391

# A copy of the program without its module, then with a module that is not one.
mkdir -p "$work/bin"
cp "$prog" "$work/bin/tambrix"
expect_refusal "missing module" 2 "the window cannot be loaded from $work/bin/tambrix-window.so" \
    "$work/bin/tambrix" DISPLAY=:7391
grep -qF "no terminal and no window to show the program in" "$work/err" || fail "missing module: the last line"
printf 'not a library\n' >"$work/bin/tambrix-window.so"
expect_refusal "broken module" 2 "the window cannot be loaded from" "$work/bin/tambrix" DISPLAY=:7391
# A library that is not ours.
cp "$(ldconfig -p | awk '/libz\.so\.1 /{print $NF; exit}')" "$work/bin/tambrix-window.so"
expect_refusal "foreign library" 2 "it is not a TAMBRIX window module" "$work/bin/tambrix" DISPLAY=:7391

# With a display: the window opens, and the run ends as a hang-up (exit 1) within a second of
# the window being killed or the server ending.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep .05; done
    display=":$(cat "$work/display")"
    # lose HOW: the window opens, then the display goes away; the program ends within a second.
    lose() {
        local how=$1 pid status t0 took
        (cd "$work" && DISPLAY=$display SDL_AUDIODRIVER=dummy exec "$prog" --window </dev/null \
            >"$work/out" 2>"$work/err") &
        pid=$!
        # A sanitized build on a loaded machine may take seconds to open its window.
        for _ in $(seq 600); do
            DISPLAY=$display xdotool search --name '^TAMBRIX$' >/dev/null 2>&1 && break
            sleep .05
        done
        DISPLAY=$display xdotool search --name '^TAMBRIX$' >/dev/null 2>&1 || fail "$how: no window"
        t0=$(ms)
        case $how in
            windowkill) DISPLAY=$display xdotool search --name '^TAMBRIX$' windowkill ;;
            server) kill "$xvfb"; xvfb="" ;;
        esac
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep .02; done
        took=$(( $(ms) - t0 ))
        if kill -0 "$pid" 2>/dev/null; then
            fail "$how: still running after ${took} ms"
            kill -9 "$pid"
        fi
        wait "$pid"
        status=$?
        [ "$status" = 1 ] || fail "$how: exit $status, not 1"
        [ "$took" -lt 1000 ] || fail "$how: took $took ms"
        echo "display lost ($how): exit $status in $took ms"
    }
    # A column of 600 values typed in by a tool at full speed: the first 500 are the series, and
    # the rest answers nothing (the summary still waits for its key).
    paste() {
        local pid
        mkdir -p "$work/paste"
        (cd "$work/paste" && DISPLAY=$display SDL_AUDIODRIVER=dummy exec "$prog" --window \
            </dev/null >"$work/out" 2>"$work/err") &
        pid=$!
        # A sanitized build on a loaded machine may take seconds to open its window.
        for _ in $(seq 600); do
            DISPLAY=$display xdotool search --name '^TAMBRIX$' >/dev/null 2>&1 && break
            sleep .05
        done
        DISPLAY=$display xdotool search --name '^TAMBRIX$' windowfocus --sync
        DISPLAY=$display xdotool key g
        sleep .3
        DISPLAY=$display xdotool key k Return Return space
        sleep .5
        seq 1 600 | awk '{ printf "%d.%d\n", $1, $1 % 7 }' >"$work/column.txt"
        # xdotool types a newline as Linefeed, which no PC key is: Return by name.
        # shellcheck disable=SC2046
        DISPLAY=$display xdotool key --delay 0 $(sed 's/\./ period /; s/\([0-9]\)/ \1 /g; s/$/ Return/' \
            "$work/column.txt")
        for _ in $(seq 200); do
            [ "$(wc -l <"$work/paste/tambrix.hst" 2>/dev/null)" = 500 ] && break
            sleep .05
        done
        sleep .3
        head -n 500 "$work/column.txt" | awk '{ printf "%f\n", $1 }' >"$work/want.hst"
        cmp -s "$work/paste/tambrix.hst" "$work/want.hst" ||
            fail "paste: the history file is not the first 500 values ($(wc -l <"$work/paste/tambrix.hst") lines)"
        kill -0 "$pid" 2>/dev/null || fail "paste: the rest of the paste ended the run"
        DISPLAY=$display xdotool key q
        for _ in $(seq 250); do kill -0 "$pid" 2>/dev/null || break; sleep .02; done
        if kill -0 "$pid" 2>/dev/null; then
            fail "paste: Q did not end the run"
            kill "$pid"
        fi
        wait "$pid" || fail "paste: exit code $?"
        echo "paste: 600 values typed into the window, $(wc -l <"$work/paste/tambrix.hst") kept"
    }
    paste
    lose windowkill
    lose server
else
    echo "Xvfb or xdotool not installed: the window with a display not tried"
fi

exit $failed
