#!/usr/bin/env bash
# Builds (or brings up to date) the web edition for the tests that use it, warnings as errors.
# Usage: web_build_test.sh SOURCE_DIR WEB_BUILD_DIR. Exit 77: emscripten or its packages missing.
set -euo pipefail
if ! command -v emcc >/dev/null; then
  echo "SKIPPED: emscripten is not installed (scripts/web.sh installs it): the web edition is not built"
  exit 77
fi
status=0
WEB_NO_INSTALL=1 WEB_BUILD_DIR="$2" bash "$1/scripts/web.sh" -DTAMBRIX_WERROR=ON || status=$?
[ "$status" -eq 77 ] && echo "SKIPPED: the web edition lacks packages to build (scripts/web.sh installs them)"
exit "$status"
