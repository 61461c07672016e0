#!/usr/bin/env bash
# Train protection end to end, on a 10 km fixture line with block signals at 3, 5 and 7 km and
# a preceding train standing at 6 km: the signal at 5 km shows stop, the one at 3 km restricting.
# A train driven at line speed towards the signal at stop
#  - with the pattern system is braked to a stand before the signal and goes on only after Reset;
#  - with the bell system hears the bell at the alarm point; confirming silences it, ignoring it
#    brings the emergency brake after [ATS_Time] (5 s); running through the signal at stop
#    brings the emergency brake at once.
set -euo pipefail
headless="$1"
fixture="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cp -r "$fixture" "$work/pack"
protection() {  # file, ATS type
  cp "$work/pack/train_electric.dat" "$work/pack/$1"
  printf '[ATS_Type]\r\n%s\r\n[ATS_Alert]\r\n0\r\n[ATS_Time]\r\n5\r\n' "$2" >> "$work/pack/$1"
}
protection train_atsp.dat 1
protection train_bell.dat 0
mkdir -m 700 "$work/xdg"
run() {  # name, train, seconds, script lines...
  local name="$1" train="$2" seconds="$3"
  shift 3
  printf '%s\n' "$@" > "$work/$name.txt"
  XDG_RUNTIME_DIR="$work/xdg" "$headless" --root "$work/pack" --train "$train" \
    --route line_signals.dat --script "$work/$name.txt" --seconds "$seconds" \
    --trace "$work/$name.csv" --log "$work/$name.log" >/dev/null 2>&1 || fail "$name: run failed"
  # time_ms speed position signalSpeed atsAlarm atsEmergency atsServiceMax patternState
  # patternP signalAspect
  awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) c[$i] = i; next }
    { print $c["time_ms"], $c["speedKmh"], $c["positionCm"], $c["signalSpeed"], $c["atsAlarm"],
            $c["atsEmergency"], $c["atsServiceMax"], $c["patternState"], $c["patternP"],
            $c["signalAspect"] }' "$work/$name.csv" > "$work/$name.rows"
}
stopSignalCm=500000  # frame 15000
passCm=499300        # frame 14980, where the train passes the signal

# 1. Pattern system: full power all the way.
run pattern train_atsp.dat 260 "100 neutral" "200 notch 4 0" "205000 key r" "210000 notch 0 2" \
  "211000 key r" "212000 notch 1 0"
braked="$(awk '$7 == 1 && $8 == 3 { print $1, $2; exit }' "$work/pattern.rows")"
[ -n "$braked" ] || fail "the pattern never braked"
echo "pattern brake at: $braked (ms, km/h)"
grep -q "停止信号" "$work/pattern.log" || fail "no stop-signal pattern in the log"
grep -q "km/h照査によって停止ブレーキ" "$work/pattern.log" || fail "no brake line in the log"
# Standing before the signal, still braked, while the driver keeps power and tries Reset with
# the brake released (205 s); the signal in view shows stop.
awk '$1 >= 203000 && $1 < 210000 { if ($2 != 0 || $7 != 1 || $3 >= s) bad = 1 }
     END { exit bad }' s="$stopSignalCm" "$work/pattern.rows" ||
  fail "the train was not held before the signal until Reset"
awk '$1 == 204000 { exit !($10 == 0) }' "$work/pattern.rows" || fail "the signal in view is not at stop"
# After Reset with the brake applied (211 s) and power 1 the train moves on.
awk '$1 >= 211100 && $1 < 212000 { if ($7 != 0) bad = 1 } END { exit bad }' \
  "$work/pattern.rows" || fail "Reset did not release the brake"
awk '$1 == 230000 { exit !($2 > 0) }' "$work/pattern.rows" || fail "the train did not go on after Reset"
echo "pattern system: braked before the signal at stop, released by Reset"

# 2. Bell system, confirmed: the bell at the alarm point (about 173 s), the brake and the
# confirmation; then the driver runs through the signal at stop.
run bell train_bell.dat 220 "100 neutral" "200 notch 4 0" "174000 notch 0 4" "174500 key space" \
  "176000 notch 4 0"
rang="$(awk '$5 == 1 { print $1; exit }' "$work/bell.rows")"
[ -n "$rang" ] || fail "the bell never rang"
echo "bell at $rang ms"
awk '$1 == 175000 { exit !($5 == 0 && $6 == 0) }' "$work/bell.rows" || fail "confirming did not silence the bell"
awk '$1 > 174500 && $3 < s && $6 == 1 { bad = 1 } END { exit bad }' s="$passCm" \
  "$work/bell.rows" || fail "emergency brake before the signal although confirmed"
passed="$(awk '$3 >= s && $6 == 1 { print $1, $4; exit }' s="$passCm" "$work/bell.rows")"
[ -n "$passed" ] || fail "running through the signal at stop did not brake"
echo "through the signal at stop: emergency brake at $passed (ms, signalSpeed)"
awk 'END { exit !($2 == 0) }' "$work/bell.rows" || fail "the train did not stop"

# 3. Bell system, ignored: the emergency brake 5 s after the bell.
run ignored train_bell.dat 200 "100 neutral" "200 notch 4 0"
read -r rang <<< "$(awk '$5 == 1 { print $1; exit }' "$work/ignored.rows")"
read -r braked <<< "$(awk '$6 == 1 { print $1; exit }' "$work/ignored.rows")"
[ -n "$rang" ] && [ -n "$braked" ] || fail "bell or emergency brake missing"
echo "ignored bell at $rang ms, emergency brake at $braked ms"
awk -v r="$rang" -v b="$braked" 'BEGIN { exit !(b - r >= 4800 && b - r <= 5200) }' ||
  fail "the emergency brake did not follow the bell after 5 s"
grep -q "ATS確認なし" "$work/ignored.log" || fail "no line for the emergency brake in the log"
echo "protection run passed"
