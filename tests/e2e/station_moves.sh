#!/usr/bin/env bash
# The demo's E233 train moved to the third station of the Move menu, saved in slot 1, driven on
# and restored from slot 1: position, speed and clock are back. An empty slot is refused, and the
# value display, the simplified control window and the train settings dialog are drawn. The value
# display's SU再読込 reads the speed profile again: the train moving is refused; standing, the
# unchanged profile leaves the train where it stands.
# usage: station_moves.sh RAILVANE_HEADLESS PACK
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

cat > "$work/script.txt" <<SCRIPT
1000 move 2
1500 save 1
30000 notch 0 0
30100 notch 3 0
50000 notch 0 0
50000 reload-speed-profile
55000 load 2
60000 load 1
60050 reload-speed-profile
60100 window value $work/value.png
60100 window simple $work/simple.png
60100 window settings $work/settings.png
SCRIPT
XDG_RUNTIME_DIR="$work/xdg" "$headless" --root "$pack" --train train_E233.dat \
  --route line_Lumen_up1.dat --script "$work/script.txt" --seconds 61 --trace "$work/run.csv" \
  > "$work/run.log" 2> "$work/run.err" || { cat "$work/run.log" "$work/run.err"; fail "the run failed"; }
cat "$work/run.err"
row() {  # the trace row at time T: time_ms clockTicks speedKmh positionCm brakeHandle
  awk -F, -v t="$1" 'NR == 1 { for (i = 1; i <= NF; ++i) c[$i] = i; next }
    $c["time_ms"] == t { print $c["time_ms"], $c["clockTicks"], $c["speedKmh"],
                         $c["positionCm"], $c["brakeHandle"] }' "$work/run.csv"
}
read -r _ clock0 _ pos0 _ <<< "$(row 900)"
read -r _ clock1 speed1 pos1 brake1 <<< "$(row 1000)"
read -r _ clock_drive speed_drive pos_drive _ <<< "$(row 55000)"
read -r _ clock2 speed2 pos2 brake2 <<< "$(row 60000)"
echo "before the move: clock $clock0, at $pos0 cm; moved: clock $clock1, at $pos1 cm, brake $brake1"
echo "driven on: clock $clock_drive, $speed_drive km/h at $pos_drive cm"
echo "restored: clock $clock2, $speed2 km/h at $pos2 cm, brake $brake2"
# 星川, the third station of the route, stands at frame 5039 (255001 cm in the demo).
[ "${pos1%.*}" = 255001 ] || fail "the move did not put the train at 星川's stop position"
[ "$brake1" = -7 ] || fail "after the move the brake is not at the last service position"
python3 - "$clock1" "$clock_drive" "$pos_drive" "$speed_drive" "$clock2" "$pos2" "$speed2" <<'PY' || fail "the restore did not bring the run back"
import sys
c1, cd, pd, sd, c2, p2, s2 = map(float, sys.argv[1:])
assert pd > 255001 + 5000 and sd > 20, "the train did not drive on"
assert abs(p2 - 255001) < 1, "position not restored"
assert s2 == 0, "speed not restored"
assert c1 <= c2 <= c1 + 30 and c2 < cd, "clock not restored"
PY
grep -q "運転状態が保存されていません" "$work/run.err" || fail "an empty slot was not refused"
grep -q "速度プロファイルは停車中に再読込してください" "$work/run.err" ||
  fail "re-reading the speed profile while moving was not refused"
grep -q "速度プロファイルを再読込しました" "$work/run.err" || fail "the speed profile was not read again"
read -r _ _ speed3 pos3 _ <<< "$(row 60100)"
python3 -c "import sys; sys.exit(0 if abs($pos3 - 255001) < 1 and $speed3 == 0 else 1)" ||
  fail "the unchanged speed profile moved the train (to $pos3 cm)"
size() { file "$1" | sed -n 's/.*PNG image data, \([0-9]*\) x \([0-9]*\).*/\1x\2/p'; }
for expected in value:1089x528 simple:241x376 settings:193x178; do
  w="${expected%%:*}"
  [ -s "$work/$w.png" ] || fail "no picture of the $w window"
  [ "$(size "$work/$w.png")" = "${expected#*:}" ] || fail "the $w window's picture is $(size "$work/$w.png")"
done

# --end 1: the automatic driver stops at 北光台, the second station, and the run ends there as
# the driving window closes: no later stop, and no time beyond.
XDG_RUNTIME_DIR="$work/xdg" "$headless" --root "$pack" --train train_E233.dat \
  --route line_Lumen_up1.dat --end 1 --drive obey --seconds 1200 --trace "$work/end.csv" \
  --report "$work/end.json" > "$work/end.log" 2>&1 || { cat "$work/end.log"; fail "the run to --end 1 failed"; }
python3 - "$work/end.json" "$work/end.csv" <<'PY' || fail "the run did not end at its end station"
import csv, json, sys
stops = [s["station"] for s in json.load(open(sys.argv[1]))["stops"]]
rows = list(csv.DictReader(open(sys.argv[2])))
last = rows[-1]
print("stops", stops, "; the run ended at", last["time_ms"], "ms at station", last["currentStation"])
assert stops == [1], stops
assert float(last["speedKmh"]) == 0 and last["currentStation"] == "1"
assert int(last["time_ms"]) < 300000
PY
echo "station moves passed"
