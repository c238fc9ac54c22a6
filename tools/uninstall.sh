#!/usr/bin/env bash
# Removes the files that `make install` put in place, as it listed them (with DESTDIR, if one
# was given), and then the folders that this leaves empty below the installation's share/
# (bin/ and share/ themselves stay).
#   tools/uninstall.sh build/installed_files.txt
set -euo pipefail
list=$1
if [ ! -f "$list" ]; then
  echo "uninstall: $list is missing: nothing was installed from this build" >&2
  exit 1
fi
# The installation's root: the folder that holds bin/wendrel-cli.
root=$(sed -n 's|/bin/wendrel-cli$||p' "$list" | head -n 1)
# The list's last line may have no line end.
while IFS= read -r f || [ -n "$f" ]; do
  [ -n "$f" ] || continue
  rm -f -- "$f" && echo "-- Removed: $f"
done <"$list"
if [ -n "$root" ]; then
  while IFS= read -r f || [ -n "$f" ]; do
    [ -n "$f" ] || continue
    d=$(dirname -- "$f")
    while [[ "$d" == "$root"/share/?* ]] && rmdir -- "$d" 2>/dev/null; do d=$(dirname -- "$d"); done
  done <"$list"
fi
rm -f -- "$list"
