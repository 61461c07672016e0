#!/usr/bin/env bash
# Both electric trains of the demo driven through every demo route by the headless runner's
# automatic driver: one that obeys the signals, the limits and the bell reaches the last
# station without a protection brake; one that ignores them (full power, never a brake) is
# stopped by the protection.
set -uo pipefail
headless="$1"
pack="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/xdg"
status=0
for train in train_E233.dat train_209.dat; do
  for route in line_Lumen_up1.dat line_Lumen_up2.dat line_Lumen_up3.dat \
               line_lumen_down1.dat line_lumen_down2.dat; do
    for mode in obey ignore; do
      trace="$work/$mode.csv"
      if ! XDG_RUNTIME_DIR="$work/xdg" "$headless" --root "$pack" --train "$train" \
           --route "$route" --drive "$mode" --seconds 1200 --trace "$trace" \
           --log "$work/$mode.log" >/dev/null 2>"$work/err"; then
        echo "FAIL $train $route $mode: the run failed"
        cat "$work/err"
        status=1
        continue
      fi
      # Protection brakes ever demanded; at the end: speed, station, the last stop of the route
      # (the highest next station), the distance to the stop mark, position.
      result="$(awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) c[$i] = i; next }
        { if ($c["atsEmergency"] == 1 || $c["atsServiceMax"] == 1 || $c["ebDeviceEmergency"] == 1)
            braked = 1
          if ($c["nextStation"] > last) last = $c["nextStation"]
          seen[$c["signalAspect"]] = 1
          speed = $c["speedKmh"]; station = $c["currentStation"]; left = $c["remainingCm"]
          pos = $c["positionCm"] }
        END { printf "%d %.1f %d %d %.0f %.0f %d\n", braked, speed, station, last, left, pos,
                     (0 in seen) && (2 in seen) }' \
        "$trace")"
      read -r braked speed station last left pos stopAndRestricting <<< "$result"
      if [ "$mode" = obey ]; then
        if [ "$braked" = 0 ] && [ "$station" = "$last" ] && [ "$speed" = 0.0 ] &&
           awk -v d="$left" 'BEGIN { exit !(d > -300 && d < 300) }'; then
          echo "ok   $train $route obeys: stands at the last stop ($station, $left cm from the mark), no protection brake"
        else
          echo "FAIL $train $route obeys: braked=$braked speed=$speed station=$station/$last left=$left"
          tail -5 "$work/$mode.log"
          status=1
        fi
        # Where the route runs into ルーメン港, the preceding train's signals showed restricting
        # and stop; the 209 heard the bell and confirmed it.
        if [ "$route" != line_lumen_down2.dat ] && [ "$stopAndRestricting" != 1 ]; then
          echo "FAIL $train $route obeys: no restricting and stop aspects in view"
          status=1
        fi
        if [ "$train" = train_209.dat ] && ! grep -q ATS確認 "$work/$mode.log"; then
          echo "FAIL $train $route obeys: the bell was never confirmed"
          status=1
        fi
      else
        if [ "$braked" = 1 ] && awk -v s="$speed" 'BEGIN { exit !(s == 0) }'; then
          echo "ok   $train $route ignores: stopped by the protection at $pos cm ($(grep -m1 -e ブレーキ -e ベル "$work/$mode.log"))"
        else
          echo "FAIL $train $route ignores: braked=$braked speed=$speed"
          status=1
        fi
      fi
    done
  done
done
exit $status
