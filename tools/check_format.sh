#!/usr/bin/env bash
# Every C++ source and header follows .clang-format. Exit 1, naming each difference, when one
# does not; `make format` mends the tree.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null 2>&1; then
  echo "format: clang-format is not installed (tools/deps.sh installs it)" >&2
  exit 1
fi

# In a git checkout the tracked files and the new ones not ignored; elsewhere (a tarball) every
# source outside the build folders.
files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do
    [ -f "$f" ] && files+=("$f")
  done < <(git ls-files -z --cached --others --exclude-standard '*.cpp' '*.h')
else
  while IFS= read -r -d '' f; do files+=("$f"); done < <(
    find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
[ ${#files[@]} -eq 0 ] && exit 0
clang-format --dry-run -Werror "${files[@]}"
