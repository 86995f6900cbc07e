#!/usr/bin/env bash
# The built program's command line from the outside: argument lists to exit code, standard output
# and standard error, with no terminal on standard input and no display unless a case gives one.
# Usage: program_command_line_test.sh TAMBRIX
set -uo pipefail
tambrix="$1"
here="$(cd "$(dirname "$0")" && pwd)"
# Under LeakSanitizer: what SDL's system libraries keep is not ours to report.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/../support/lsan_suppressions.txt:print_suppressions=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
hint="Try 'tambrix --help' for more information."

# check CODE STDOUT STDERR [VAR=VALUE...] -- ARGS...: each stream as given, '' for empty, or
# ~REGEX for a line matching grep -E.
matches() {  # matches WANT FILE
    case "$1" in
        "") [ ! -s "$2" ] ;;
        "~"*) grep -Eq -- "${1#\~}" "$2" ;;
        *) [ "$(cat "$2"; echo .)" = "$1." ] ;;
    esac
}

check() {
    local want_code="$1" want_out="$2" want_err="$3"
    shift 3
    local vars=()
    while [ "$1" != "--" ]; do vars+=("$1"); shift; done
    shift
    # --foreground: the TERM goes to the program alone. Otherwise timeout sends it twice (to
    # the program and to its own process group), and the second ends a window at once.
    env -u DISPLAY -u WAYLAND_DISPLAY "${vars[@]}" timeout --foreground --preserve-status -s TERM 5 \
        "$tambrix" "$@" </dev/null >out 2>err
    local code=$?
    local ok=1
    [ "$code" = "$want_code" ] || ok=0
    matches "$want_out" out || ok=0
    matches "$want_err" err || ok=0
    if [ $ok = 0 ]; then
        echo "FAIL: ${vars[*]} tambrix $*: exit $code (want $want_code)"
        echo "--- stdout:"; cat out; echo "--- stderr:"; cat err
        failed=1
    else
        echo "ok: ${vars[*]} tambrix $* -> $code"
    fi
}

check 0 '~^Usage: tambrix \[OPTION\]\.\.\.$' '' -- --help
check 0 '~^Usage: tambrix' '' -- -h
check 0 '~^tambrix [0-9]+\.[0-9]+\.[0-9]+$' '' -- --version
check 2 '' "tambrix: unknown option '--bogus'"$'\n'"$hint"$'\n' -- --bogus
check 2 '' "tambrix: --esc-delay: 'soon' is not a number of milliseconds from 0 to 2000"$'\n'"$hint"$'\n' \
    -- --esc-delay=soon
check 2 '' "tambrix: --graphics: 'gif' is not a method: kitty, sixel, quad, half, sextant, braille"$'\n'"$hint"$'\n' \
    -- --window --graphics gif
check 2 '' "tambrix: cannot work in 'no-such-dir': No such file or directory"$'\n'"$hint"$'\n' \
    -- -C no-such-dir
check 2 '' "tambrix: unknown command 'walk'"$'\n'"$hint"$'\n' -- walk
check 1 '' "tambrix run: --history=SERIES.hst is missing"$'\n' -- run
check 0 '~^  or:  tambrix \[OPTION\]\.\.\. run --history=SERIES\.hst' '' -- --help
# Nothing started: no terminal and no display is refused by the terminal, which says why.
check 2 '' '~^tambrix: standard input is not a terminal' --
check 2 '' '~^tambrix: standard input is not a terminal' DISPLAY=:0 -- --terminal
check 2 '' '~^tambrix: cannot open a window: ' SDL_VIDEODRIVER=x11 -- --window
# Without a terminal but with a display the window opens: here SDL's offscreen one, waiting at
# the first question until SIGTERM ends the run as closing the window does (exit code 1).
mkdir -p sub
check 1 '' '' DISPLAY=:0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy -- -C sub
check 1 '' '' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy -- --window --esc-delay=0

if [ $failed = 0 ]; then echo "program command line: all cases passed"; fi
exit $failed
