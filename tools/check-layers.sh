#!/usr/bin/env bash
# Fails when a folder includes a folder above it (or a sibling on its own
# layer): dependencies run one way, down the layers below. Run from
# test.sh before anything is built; prints every upward include it finds.
set -euo pipefail
cd "$(dirname "$0")/.."

# One line per folder, lowest layer first: "folder layer".
layers="
platform 0
core 1
gfx 2
zip 3
store 3
net 4
text 5
board 6
ui 7
assist 8
explode 9
app 10
update 10
"

declare -A rank
while read -r dir n; do
  [[ -n "$dir" ]] && rank[$dir]=$n
done <<<"$layers"

status=0
for dir in "${!rank[@]}"; do
  [[ -d "$dir" ]] || continue
  while IFS=: read -r file line text; do
    target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)\/.*/\1/p' <<<"$text")
    [[ -z "$target" || "$target" == "$dir" ]] && continue
    if [[ -z "${rank[$target]+set}" ]]; then
      echo "$file:$line: includes $target/, a folder with no layer" >&2
      status=1
    elif ((rank[$target] >= rank[$dir])); then
      echo "$file:$line: $dir/ (layer ${rank[$dir]}) includes $target/ (layer ${rank[$target]})" >&2
      status=1
    fi
  done < <(grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$dir"/*.h "$dir"/*.cpp 2>/dev/null || true)
done
if ((status == 0)); then echo "layers: every include goes down"; fi
exit $status
