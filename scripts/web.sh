#!/usr/bin/env bash
# Builds the web edition into build-web/site/ (a static site: index.html, tambrix.js,
# tambrix.wasm) and, with --serve [PORT], serves it on http://127.0.0.1:PORT/ (8080 by default).
# Installs what a fresh Debian machine lacks: emscripten, node, and the source packages of zlib
# and libpng, which are built with emcc into the build folder (emscripten's own ports would be
# downloaded, and Debian's emscripten cannot add to its cache). -D arguments go to CMake;
# WEB_BUILD_DIR names another build folder; WEB_NO_INSTALL=1 installs nothing and exits with 77
# when something is missing (the tests use it). --with-browser also installs what the browser
# test needs: Debian's chromium, and Playwright (npm playwright-core) into the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${WEB_BUILD_DIR:-build-web}
serve=0
port=8080
cmake_args=()
with_browser=0
while [ $# -gt 0 ]; do
  case "$1" in
    --serve)
      serve=1
      if [ $# -gt 1 ] && [[ "$2" =~ ^[0-9]+$ ]]; then port=$2; shift; fi
      ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    --with-browser) with_browser=1 ;;
    -D*) cmake_args+=("$1") ;;
    *) echo "web.sh: unknown argument $1 (try --serve [PORT])" >&2; exit 2 ;;
  esac
  shift
done

case "$build" in /*) ;; *) build="$root/$build" ;; esac
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
packages=(emscripten cmake ninja-build gzip console-setup-linux dpkg-dev python3)
command -v node >/dev/null || packages+=(nodejs)
[ "$with_browser" -eq 0 ] || packages+=(chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] && [ "${WEB_NO_INSTALL:-0}" = 1 ]; then
  echo "web.sh: not installed: ${missing[*]} (scripts/web.sh installs them)" >&2
  exit 77
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# Debian's emscripten finds its JavaScript parser (node-acorn) where Debian's node looks.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# zlib and libpng, from Debian's source packages, built once with emcc.
deps="$build/deps"
prefix="$deps/prefix"
if [ ! -f "$prefix/lib/libpng.a" ] || [ ! -f "$prefix/lib/libz.a" ]; then
  mkdir -p "$deps/src"
  cd "$deps/src"
  if ! apt-get source --download-only -qq zlib libpng1.6 >/dev/null 2>&1; then
    if [ "${WEB_NO_INSTALL:-0}" = 1 ]; then
      echo "web.sh: apt has no Debian source packages (scripts/web.sh adds them)" >&2
      exit 77
    fi
    # No source lines yet: add them for the release this machine runs.
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    echo "Adding the Debian source packages of $codename to apt"
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$codename" "$codename" | $sudo tee /etc/apt/sources.list.d/tambrix-src.sources >/dev/null
    $sudo apt-get update -qq
    apt-get source --download-only -qq zlib libpng1.6 >/dev/null
  fi
  rm -rf zlib libpng
  dpkg-source -q -x --no-check zlib_*.dsc zlib >/dev/null
  dpkg-source -q -x --no-check libpng1.6_*.dsc libpng >/dev/null
  echo "Building zlib and libpng with emcc"
  (cd zlib && CFLAGS="-O2" emconfigure ./configure --static --prefix="$prefix" >/dev/null &&
    emmake make -j"${JOBS:-6}" libz.a >/dev/null && emmake make install >/dev/null)
  emcmake cmake -S libpng -B libpng/build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DCMAKE_C_FLAGS=-O2 >/dev/null
  cmake --build libpng/build -j"${JOBS:-6}" >/dev/null
  cmake --install libpng/build >/dev/null
  cd "$root"
fi

# node 20 fetches the wasm of a program it runs unless told not to, which this emscripten's
# loader does not expect: the font converter runs under node at build time.
node_cmd="$(command -v node)"
if node --no-experimental-fetch -e '' 2>/dev/null; then node_cmd="$node_cmd;--no-experimental-fetch"; fi
emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMBRIX_TESTS=OFF \
  -DTAMBRIX_BENCH=OFF -DPNG_LIBRARY="$prefix/lib/libpng.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$node_cmd" "${cmake_args[@]}" >/dev/null
cmake --build "$build" -j"${JOBS:-6}"
echo "The web edition is in $build/site/"
if [ "$with_browser" -eq 1 ] && [ ! -f "$build/playwright/node_modules/playwright-core/package.json" ]; then
  command -v npm >/dev/null || { echo "web.sh: npm is missing: Playwright cannot be installed" >&2; exit 1; }
  mkdir -p "$build/playwright"
  [ -f "$build/playwright/package.json" ] || echo '{"private": true}' >"$build/playwright/package.json"
  echo "Installing Playwright (playwright-core, without its browsers) into $build/playwright"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix "$build/playwright" --no-audit --no-fund --silent playwright-core
fi

if [ "$serve" -eq 1 ]; then
  echo "Serving it on http://127.0.0.1:$port/ (Ctrl-C stops)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$build/site"
fi
