#!/usr/bin/env bash
# Makes the demo pack in OUT with the generator MAKE_DEMO, showing its progress and keeping it in
# OUT.log (the pack's test reads the progress lines from it).
# usage: write-pack.sh MAKE_DEMO OUT
set -euo pipefail
# A fresh folder: files an older generator wrote must not stay in the pack (it is installed).
rm -rf "$2"
"$1" "$2" | tee "$2.log.tmp"
mv "$2.log.tmp" "$2.log"
