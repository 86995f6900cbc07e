#!/usr/bin/env bash
# The web edition in headless Chromium, driven by Playwright (browser_test.mjs), against the
# native build's files. Usage: browser_test.sh WEB_BUILD_DIR NATIVE_RESULTS_RUN.
# Exit 77 when Chromium, node, Playwright or the site is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
web=$1
native=$2
skip() { echo "SKIPPED: $1: the page is not tested"; exit 77; }
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || skip "Chromium is not installed (apt-get install chromium)"
command -v node >/dev/null || skip "node is not installed"
[ -f "$web/site/index.html" ] && [ -f "$web/site/tambrix.wasm" ] || skip "no site in $web/site (scripts/web.sh builds it)"
pw="$web/playwright"
if [ ! -f "$pw/node_modules/playwright-core/package.json" ]; then
  command -v npm >/dev/null || skip "Playwright is not installed and npm is missing"
  mkdir -p "$pw"
  [ -f "$pw/package.json" ] || echo '{"private": true}' >"$pw/package.json"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix "$pw" --no-audit --no-fund --silent playwright-core \
    || skip "Playwright (npm playwright-core) could not be installed"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node "$here/browser_test.mjs" "$web/site" "$pw" "$native" "$chromium" "$work"
