#!/usr/bin/env bash
# Formats every C++ source of the project with clang-format (.clang-format at the top);
# --check only lists the files that differ and fails if there are any. Either way it says how
# many files it took, and fails when it finds none: a check of nothing is no check.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v git >/dev/null || ! command -v clang-format >/dev/null; then
  bash scripts/deps.sh git clang-format
fi
# Tracked files and new ones not yet added (but not what .gitignore leaves out). Outside a git
# checkout (an unpacked archive) there is no telling sources from build output: say so.
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "format: $PWD is not a git checkout, so its sources cannot be listed" >&2
  exit 1
fi
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' | sort -u)
# A file deleted but not yet staged is still listed by git: it has nothing to format.
present=()
for f in "${files[@]}"; do [ -e "$f" ] && present+=("$f"); done
files=("${present[@]}")
if [ ${#files[@]} -eq 0 ]; then
  echo "format: no C++ sources found" >&2
  exit 1
fi
if [ "${1:-}" = "--check" ]; then
  bad=()
  for f in "${files[@]}"; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
  done
  if [ ${#bad[@]} -gt 0 ]; then
    printf 'Not formatted (run scripts/format.sh), %d of %d files:\n' "${#bad[@]}" "${#files[@]}"
    printf '  %s\n' "${bad[@]}"
    exit 1
  fi
  echo "format: ${#files[@]} files as .clang-format has them"
else
  clang-format -i "${files[@]}"
  echo "format: ${#files[@]} files formatted"
fi
