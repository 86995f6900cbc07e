#!/usr/bin/env bash
# Builds TAMBRIX and runs it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh -DCMAKE_BUILD_TYPE=Release -DTAMBRIX_TESTS=OFF -DTAMBRIX_BENCH=OFF >&2
exec "${BUILD_DIR:-build}/tambrix" "$@"
