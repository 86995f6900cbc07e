#!/usr/bin/env bash
# cmake --install into a temporary prefix lays out the program, its manual page, its desktop
# entry and its icons, and the installed program runs.
# Usage: install_test.sh BUILD_DIR. Exit 77 (skip) when all else holds but desktop-file-validate
# is not there to check the desktop entry.
set -uo pipefail
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failed=0

if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
    cat "$prefix.log"; rm -f "$prefix.log"; echo "FAIL: cmake --install"; exit 1
fi
rm -f "$prefix.log"

expect() {  # expect TEST PATH WHAT
    if ! test "$1" "$prefix/$2"; then echo "FAIL: $2 ($3)"; failed=1; fi
}
expect -x bin/tambrix "the program"
expect -f bin/tambrix-window.so "the window module, beside the program"
expect -f share/man/man1/tambrix.1 "the manual page"
expect -f share/applications/tambrix.desktop "the desktop entry"
for size in 16 32 64 128 256; do
    png="share/icons/hicolor/${size}x${size}/apps/tambrix.png"
    expect -f "$png" "an icon"
    # A PNG of that size: the signature, then IHDR's width and height.
    want=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$size" "$size")
    got=$(od -An -tx1 -N24 "$prefix/$png" 2>/dev/null | tr -d ' \n')
    [ "$got" = "$want" ] || { echo "FAIL: $png is not a ${size}x${size} PNG ($got)"; failed=1; }
done
desktop="$prefix/share/applications/tambrix.desktop"
grep -qx 'Exec=tambrix --window' "$desktop" || { echo "FAIL: Exec"; failed=1; }
grep -qx 'Icon=tambrix' "$desktop" || { echo "FAIL: Icon"; failed=1; }
validated=0
if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$desktop" 2>&1) || { echo "FAIL: $out"; failed=1; }
    [ -z "$out" ] || { echo "desktop-file-validate: $out"; failed=1; }
    validated=1
fi
"$prefix/bin/tambrix" --version | grep -q '^tambrix ' || { echo "FAIL: the installed program"; failed=1; }

# The installed program finds its installed module: a window it cannot open is the display's
# fault, not the module's.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$prefix/bin/tambrix" --window </dev/null 2>&1)
case $out in
    *"cannot open a window: no display"*) ;;
    *) echo "FAIL: the installed program's window: $out"; failed=1 ;;
esac
libraries=$(ldd "$prefix/bin/tambrix")
if grep -qi sdl <<<"$libraries"; then echo "FAIL: the installed program links SDL"; failed=1; fi

if [ $failed = 0 ]; then echo "install: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"; fi
if [ $failed = 0 ] && [ $validated = 0 ]; then
    echo "desktop-file-validate not installed (Debian package desktop-file-utils): skipped"
    exit 77
fi
exit $failed
