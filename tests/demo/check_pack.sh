#!/bin/sh
# Checks the demo pack the build made in OUT: the progress the generator printed while it worked
# (kept in OUT.log), the generator's own check of the pack, and every vehicle with every route of
# the pack loaded by the data checker.
# usage: check_pack.sh MAKE_DEMO RAILVANE_HEADLESS OUT
set -e
make_demo=$1
checker=$2
out=$3
log="$out.log"
if [ ! -f "$out/railvane.dat" ] || [ ! -f "$log" ]; then
  echo "FAIL no demo pack in $out (the build makes it with its log in $log)"
  exit 1
fi
cat "$log"
# The generator reports its progress while it works (a tenth of the route video at a time), not
# only at the end.
if [ "$(grep -c '^\[ *[0-9.]* s\] route video .*%' "$log")" -lt 10 ]; then
  echo "FAIL make-demo printed no progress while making the route video"
  exit 1
fi
"$make_demo" --verify "$out"
status=0
for train in train_E233.dat train_209.dat dc/train_kiha.dat; do
  for route in line_Lumen_up1.dat line_Lumen_up2.dat line_Lumen_up3.dat \
               line_lumen_down1.dat line_lumen_down2.dat; do
    if result=$("$checker" --check --root "$out" --train "$train" --route "$route" 2>&1) &&
       echo "$result" | grep -q '^OK'; then
      echo "ok   $train $route"
    else
      echo "FAIL $train $route"
      echo "$result"
      status=1
    fi
  done
done
exit $status
