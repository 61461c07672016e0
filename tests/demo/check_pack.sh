#!/bin/sh
# Generates the demo pack, runs its self-check, and has the data checker load every vehicle with
# every route of the pack.
# usage: check_pack.sh MAKE_DEMO RAILVANE_HEADLESS OUT
set -e
make_demo=$1
checker=$2
out=$3
rm -rf "$out"
log="$out.log"
"$make_demo" "$out" >"$log"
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
