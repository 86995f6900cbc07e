#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the scripts need, only those that are
# missing; with package names, only those (for a script that needs a tool of its own).
# Without recommended packages: this list is the whole of what a minimal Debian needs.
set -euo pipefail
# The build: compilers, CMake, the libraries and the console fonts the 8x16 font is made from.
packages=(cmake ninja-build g++ clang libclang-rt-14-dev pkgconf gzip libgtest-dev libgmock-dev
          libbenchmark-dev libvterm-dev console-setup-linux zlib1g-dev libsdl2-dev libpng-dev)
# The tests and the scripts: tmux and ps for the real-terminal tests, sixel2png, groff and man
# for the manual page, desktop-file-validate, git and clang-format for scripts/format.sh, Xvfb
# and xdotool for the window module's tests.
packages+=(tmux procps libsixel-bin groff-base man-db desktop-file-utils git clang-format xvfb
           xdotool)
[ $# -eq 0 ] || packages=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  command -v apt-get >/dev/null || { echo "deps: no apt-get here: install ${missing[*]} (Debian names)" >&2; exit 1; }
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "deps: not root and no sudo to install ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
  fi
  # Another apt on the machine holds the lock for a while: wait for it rather than fail.
  apt=(apt-get -o DPkg::Lock::Timeout=600 -o Dpkg::Use-Pty=0 -y -qq --no-install-recommends)
  $sudo "${apt[@]}" update
  $sudo env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "${missing[@]}"
fi
