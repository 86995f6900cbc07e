#!/usr/bin/env bash
# Builds everything and runs every test; extra arguments go to CMake (e.g. -DTAMBRIX_SANITIZE=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh -DTAMBRIX_TESTS=ON "$@"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
