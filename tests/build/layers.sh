#!/usr/bin/env bash
# Every file of a layer includes headers of that layer and of the layers below it only:
# platform at the bottom, model on platform, scanning and pdf each on model and platform.
# Usage: layers.sh <source folder>
set -euo pipefail
src=$1
declare -A allowed=(
  [platform]="platform"
  [model]="model platform"
  [scanning]="scanning model platform"
  [pdf]="pdf model platform"
)
failed=0
for layer in "${!allowed[@]}"; do
  for file in "$src/$layer"/*; do
    while IFS= read -r included; do
      below=${included%%/*}
      if [[ " ${allowed[$layer]} " != *" $below "* ]]; then
        echo "${file#$src/} includes $included"
        failed=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done
done
exit $failed
