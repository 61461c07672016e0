#!/usr/bin/env bash
# The demo's E233 train from Lumen-Chuo to Hokkodai twice, driven only by a master controller:
# once by an in-memory game controller of kind 1 ("controller" events), once by serial messages
# of the demo's key map ("serial" events). Both runs must stop in Hokkodai's platform, where the
# conductor opens the doors.
# usage: controller_runs.sh RAILVANE_HEADLESS PACK
set -euo pipefail
headless="$1"
pack="$2"
if [ ! -f "$pack/railvane.dat" ]; then
  echo "no demo pack in $pack"
  exit 77  # skipped
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -m 700 "$work/xdg"

run() {  # name, script file, extra options...
  local name="$1" script="$2"
  shift 2
  XDG_RUNTIME_DIR="$work/xdg" "$headless" --root "$pack" --train train_E233.dat \
    --route line_Lumen_up1.dat --script "$script" --seconds 120 --trace "$work/$name.csv" "$@" \
    > "$work/$name.log" 2>&1 || { cat "$work/$name.log"; fail "$name: the run failed"; }
  if grep -q "ignored" "$work/$name.log"; then
    cat "$work/$name.log"
    fail "$name: an event was not delivered"
  fi
  # time_ms speedKmh positionCm powerHandle brakeHandle reverser doorsOpen currentStation
  # remainingCm
  awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) c[$i] = i; next }
    { print $c["time_ms"], $c["speedKmh"], $c["positionCm"], $c["powerHandle"],
            $c["brakeHandle"], $c["reverser"], $c["doorsOpen"], $c["currentStation"],
            $c["remainingCm"] }' "$work/$name.csv" > "$work/$name.rows"
  local top arrived
  top="$(awk '$2 > m { m = $2 } END { print m + 0 }' "$work/$name.rows")"
  arrived="$(awk '$7 == 1 && $8 == 1 { print; exit }' "$work/$name.rows")"
  [ -n "$arrived" ] || fail "$name: the train did not stop at Hokkodai with the doors open"
  read -r when speed _ _ _ _ _ _ remaining <<< "$arrived"
  echo "$name: top speed $top km/h; at Hokkodai at $when ms, $remaining cm before the mark"
  awk -v s="$speed" -v r="$remaining" -v t="$top" \
    'BEGIN { exit !(s == 0 && r > -500 && r < 500 && t > 60) }' ||
    fail "$name: not standing at the stop mark, or never ran at line speed"
}

# Kind 1: the lever's stick Y gives power (negative: forward), stick X the brake. The run starts
# at emergency; the lever at power 4 releases it. Button 2 (the horn) is pressed on the way.
cat > "$work/controller.txt" <<'SCRIPT'
16000 controller 0 -25000 0
30000 controller 0 -25000 4
31000 controller 0 -25000 0
50000 controller 0 0 0
90400 controller 8288 0 0
SCRIPT
run controller "$work/controller.txt" --controller-kind 1
# Handle positions seen in the trace: power 4, coasting, brake 4.
for want in "4 0" "0 0" "0 -4"; do
  awk -v w="$want" '$4 " " $5 == w { found = 1 } END { exit !found }' "$work/controller.rows" ||
    fail "controller: the handles never stood at $want"
done

# The demo's key map: TP1B0 ... TP6B0 power, TN0B0 neutral, TP0B1 ... TP0B9 brake, TRVFW /
# TRVNT / TRVBK the reverser. The reverser goes to neutral and back while standing.
cat > "$work/serial.txt" <<'SCRIPT'
5000 serial TRVNT
6000 serial TRVFW
16000 serial TP4B0
30000 serial TKEY3
50000 serial TN0B0
90400 serial TP0B4
SCRIPT
run serial "$work/serial.txt"
awk '$1 > 5000 && $1 < 6000 && $6 == 0 { found = 1 } END { exit !found }' "$work/serial.rows" ||
  fail "serial: the reverser did not go to neutral"
echo "controller runs passed"
