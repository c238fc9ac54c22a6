#!/usr/bin/env bash
# The pictures kept under resources/ are what the picture generator draws: it draws them all
# again into a scratch folder, and every file must match, both ways (none changed by hand, none
# left without its drawing). Usage: check_pictures.sh MAKE_PICTURES
set -euo pipefail
generator=$(realpath "$1")
cd "$(dirname "$0")/../resources"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
QT_QPA_PLATFORM=offscreen "$generator" "$scratch" 2>"$scratch.log" || {
  cat "$scratch.log" >&2
  rm -f "$scratch.log"
  exit 1
}
rm -f "$scratch.log"
status=0
kept=$(find wd.ico bitmaps icons report -type f | sort)
drawn=$(cd "$scratch" && find . -type f | sed 's|^\./||' | sort)
if [ "$kept" != "$drawn" ]; then
  echo "pictures: kept and drawn differ in their files:" >&2
  diff <(echo "$kept") <(echo "$drawn") >&2 || true
  status=1
fi
for f in $drawn; do
  if [ -f "$f" ] && ! cmp -s "$f" "$scratch/$f"; then
    echo "pictures: resources/$f is not what the generator draws (make pictures)" >&2
    status=1
  fi
done
exit $status
