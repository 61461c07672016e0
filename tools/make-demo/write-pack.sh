#!/usr/bin/env bash
# Makes the demo pack in OUT with the generator MAKE_DEMO, showing its progress and keeping it in
# OUT.log (the pack's test reads the progress lines from it). OPTIONS go to the generator.
# usage: write-pack.sh MAKE_DEMO OUT [OPTIONS...]
set -euo pipefail
make_demo="$1"
out="$2"
shift 2
# A fresh folder: files an older generator wrote must not stay in the pack (it is installed).
rm -rf "$out"
"$make_demo" "$@" "$out" | tee "$out.log.tmp"
mv "$out.log.tmp" "$out.log"
