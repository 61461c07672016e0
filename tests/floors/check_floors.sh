#!/usr/bin/env bash
# The floors of the source tree, lowest first: a file includes only its own floor and the floors
# below it. Lists every include that points up and fails when there is one.
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
floors=(platform state data dynamics route sound controls view run ui)
rank() {
  local i
  for i in "${!floors[@]}"; do [[ ${floors[$i]} == "$1" ]] && { echo "$i"; return; }; done
  echo -1
}
bad=0
cd "$root" || exit 2
while IFS= read -r f; do
  dir=${f#src/}; dir=${dir%%/*}; r=$(rank "$dir"); (( r < 0 )) && continue
  while IFS= read -r inc; do
    ir=$(rank "${inc%%/*}"); (( ir < 0 )) && continue
    if (( ir > r )); then
      echo "$f includes $inc (${floors[$r]} is below ${floors[$ir]})"
      bad=$((bad + 1))
    fi
  done < <(grep -hoE '^#include "[a-z_]+/[^"]+"' "$f" | sed -E 's/#include "(.*)"/\1/')
done < <(find src -name '*.h' -o -name '*.cpp' | sort)
if (( bad > 0 )); then
  echo "$bad includes point up a floor"
  exit 1
fi
echo "no include points up a floor"
