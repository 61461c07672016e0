#!/bin/sh
# Makes the demo pack in OUT with the generator MAKE_DEMO and keeps what it printed in OUT.log
# (the pack's test reads the progress lines from it).
# usage: write-pack.sh MAKE_DEMO OUT
set -e
# A fresh folder: files an older generator wrote must not stay in the pack (it is installed).
rm -rf "$2"
"$1" "$2" > "$2.log.tmp" || { cat "$2.log.tmp"; exit 1; }
mv "$2.log.tmp" "$2.log"
