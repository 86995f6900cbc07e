#!/usr/bin/env bash
# The manual page: groff finds nothing to warn about, man renders it, and it documents every
# option the program's usage lists.
# Usage: manual_page_test.sh TAMBRIX.1 TAMBRIX. Exit 77 (skip) without groff or man.
set -uo pipefail
for tool in "groff groff-base" "man man-db"; do
    command -v "${tool%% *}" >/dev/null ||
        { echo "${tool%% *} not installed (Debian package ${tool#* }): skipped"; exit 77; }
done
page="$1"
tambrix="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

if ! groff -ww -z -man "$page" 2>"$work/groff.err" || [ -s "$work/groff.err" ]; then
    echo "FAIL: groff -ww -z warns:"; cat "$work/groff.err"; failed=1
fi
if ! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/man.err" ||
    [ -s "$work/man.err" ]; then
    echo "FAIL: man -l:"; cat "$work/man.err"; failed=1
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "SCRIPTED RUN" ENVIRONMENT FILES "SCREEN PRINTS" \
    "EXIT STATUS"; do
    grep -q "^$section" "$work/page.txt" || { echo "FAIL: no section $section"; failed=1; }
done
# Every long option of --help and of run --help, and every variable the options set, is in the
# page.
for word in $({ "$tambrix" --help; "$tambrix" run --help; } | grep -Eo -- '--[a-z][a-z-]+' | sort -u) \
    TAMBRIX_GRAPHICS TAMBRIX_BRIGHT_BACKGROUND TAMBRIX_TRUECOLOR TAMBRIX_ESC_DELAY_MS \
    TAMBRIX_PLOT_HOLD_MS TAMBRIX_PRINTER TAMBRIX_KEYLOG; do
    grep -q -- "$word" "$work/page.txt" || { echo "FAIL: the page lacks $word"; failed=1; }
done
if [ $failed = 0 ]; then echo "manual page: clean, every option documented"; fi
exit $failed
