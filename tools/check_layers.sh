#!/usr/bin/env bash
# Each folder may include only from itself and from folders of a lower layer. Exit 1, naming
# every offending line, when a folder includes one of its own layer or above.
set -euo pipefail
cd "$(dirname "$0")/.."

# The layers from the ground up; folders of one layer do not include each other.
layers=(
  "core"
  "net"
  "harvest"
  "engines report"
  "run"
  "web"
  "platform"
  "ui cli"
  "app"
)

declare -A rank
for i in "${!layers[@]}"; do
  for dir in ${layers[$i]}; do rank[$dir]=$i; done
done

status=0
for dir in "${!rank[@]}"; do
  [ -d "$dir" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$rest")
    [ "$target" = "$dir" ] && continue
    [ -n "${rank[$target]+x}" ] || continue
    if [ "${rank[$target]}" -ge "${rank[$dir]}" ]; then
      echo "layers: $file:$line: $dir/ includes $target/, which is not below it" >&2
      status=1
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' -r "$dir" \
             --include='*.h' --include='*.cpp' | cut -d: -f1,2,3- || true)
done
exit $status
