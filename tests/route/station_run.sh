#!/usr/bin/env bash
# A run on the fixture line with "[DoorLock]" 1 and the second station 300 m on (with a wide stop
# window): the train starts at the platform with the doors open, the conductor
# closes them after the departure time, the train takes power, stops in the next station's window
# and the conductor opens the doors there.
set -euo pipefail
headless="$1"
fixture="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cp -r "$fixture" "$work/pack"
sjis() {  # file, sed expression
  iconv -f CP932 -t UTF-8 "$work/pack/$1" | sed "$2" | iconv -f UTF-8 -t CP932 > "$work/tmp"
  mv "$work/tmp" "$work/pack/$1"
}
sjis train_electric.dat '/^\[DoorLock\]/{n;s/^0/1/}'
sjis line_long.dat 's/^\([^,]*\),0,30000,200,/\1,0,900,3000,/'
cat > "$work/script.txt" <<'SCRIPT'
100 neutral
200 power+
300 power+
400 power+
500 power+
15000 neutral
50000 brake+
50100 brake+
50200 brake+
50300 brake+
SCRIPT
mkdir -m 700 "$work/xdg"
XDG_RUNTIME_DIR="$work/xdg" "$headless" --root "$work/pack" --train train_electric.dat \
  --route line_long.dat --script "$work/script.txt" --seconds 62 --trace "$work/trace.csv" \
  >/dev/null 2>&1 || fail "run failed"

# time_ms, speedKmh, positionCm, doorsOpen, doorsNotClosed, currentStation, nextStation, clock
awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) c[$i] = i; next }
  { print $c["time_ms"], $c["speedKmh"], $c["positionCm"], $c["doorsOpen"],
          $c["doorsNotClosed"], $c["currentStation"], $c["nextStation"], $c["clockTicks"] }' \
  "$work/trace.csv" > "$work/rows"
# The doors close only after the departure time (36000 = 20:00:00) and before the train moves.
closed="$(awk '$5 == 0 { print $1, $8; exit }' "$work/rows")"
moved="$(awk '$3 > 100 { print $1; exit }' "$work/rows")"
[ -n "$closed" ] || fail "the doors never closed"
[ -n "$moved" ] || fail "the train never moved"
read -r closedMs closedClock <<< "$closed"
echo "doors closed at ${closedMs} ms (clock ${closedClock}), moving at ${moved} ms"
awk -v c="$closedMs" -v k="$closedClock" -v m="$moved" 'BEGIN { exit !(k > 36000 && c < m) }' ||
  fail "the doors closed too early or the train moved with the doors open"
# Then: standing in the second station's window, where the conductor opens the doors. (The run
# ends there, when the driving window would close.)
arrived="$(awk '$4 == 1 && $6 == 1 { print; exit }' "$work/rows")"
[ -n "$arrived" ] || fail "the doors were not opened at the second station"
echo "doors open at the second station: $arrived"
read -r _ speed pos _ notclosed _ next _ <<< "$arrived"
awk -v s="$speed" -v p="$pos" 'BEGIN { exit !(s == 0 && p >= 27000 && p <= 33000) }' ||
  fail "not standing in the second station's window"
[ "$notclosed" = 1 ] && [ "$next" = 1 ] || fail "door state or next station wrong"
echo "station run passed"
