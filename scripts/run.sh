#!/usr/bin/env bash
# Builds TAMBRIX and runs it in this terminal, in the directory it was called from (where the
# history and results files are read and written).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-build-release}"
case "$build_dir" in /*) ;; *) build_dir="$top/$build_dir" ;; esac
# A build with nothing to do says nothing: the program's own output comes alone.
BUILD_DIR="$build_dir" bash "$top/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release -DTAMBRIX_TESTS=OFF \
  -DTAMBRIX_BENCH=OFF | { grep -v -x 'ninja: no work to do\.' || true; } >&2
exec "$build_dir/tambrix" "$@"
