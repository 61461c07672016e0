#!/usr/bin/env bash
# Every protection brake shows on the demo's cab panel: the trace's protectionLamps names the
# lamps lit in each tick.
#  - E233 (pattern system) at full power towards its first stop: the stop pattern brakes it,
#    ATS-P lamps and ATS動 (Ats2) lit; a minute later the vigilance device brakes, EB lit.
#  - 209 (warning bell) at full power: the bell at the stop pattern's alarm is ignored, the
#    emergency brake follows with ATS動 lit.
#  - E233 from 星川 at full power into the 60 km/h limit: its check section holds the train at
#    65 km/h with the service brake, ATS動 lit in every tick of the brake.
#  - E233 standing on +5 per mille at 北光台 with the brake released: it rolls back, the
#    roll-back protection brakes, ATS動 lit.
set -euo pipefail
headless="$1"
pack="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -m 700 "$work/xdg"

run() {  # name, train, route, seconds, extra options..., then script lines after "--"
  local name="$1" train="$2" route="$3" seconds="$4"
  shift 4
  local opts=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do opts+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  printf '%s\n' "$@" > "$work/$name.txt"
  XDG_RUNTIME_DIR="$work/xdg" "$headless" --root "$pack" --train "$train" --route "$route" \
    --script "$work/$name.txt" --seconds "$seconds" "${opts[@]}" \
    --trace "$work/$name.csv" >/dev/null 2>&1 || fail "$name: run failed"
}
# Rows "time atsEmergency atsServiceMax patternState ebDeviceEmergency lamps" (lamps joined by +).
rows() {
  python3 - "$work/$1.csv" <<'PY'
import csv, sys
for r in csv.DictReader(open(sys.argv[1], encoding="utf-8")):
    print(r["time_ms"], r["atsEmergency"], r["atsServiceMax"], r["patternState"],
          r["ebDeviceEmergency"], "+".join(r["protectionLamps"].split()) or "-")
PY
}
# Every row matching the awk condition must show the lamp; at least one row must match.
lit_while() {  # name, awk condition, lamp, what
  local n
  n="$(rows "$1" | awk "$2" | wc -l)"
  [ "$n" -gt 0 ] || fail "$4: never happened"
  local dark
  dark="$(rows "$1" | awk "$2" | awk -v lamp="$3" 'index("+" $6 "+", "+" lamp "+") == 0' | head -3)"
  [ -z "$dark" ] || fail "$4: $3 dark while it acts: $dark"
  echo "$4: $3 lit in all $n ticks"
}

run pattern train_E233.dat line_Lumen_up1.dat 100 --drive ignore --
lit_while pattern '$4 >= 2' ATSP2 "pattern brake (E233)"
lit_while pattern '$4 >= 2' Ats2 "pattern brake (E233)"
lit_while pattern '$5 == 1' EB "vigilance brake (E233)"

run bell train_209.dat line_Lumen_up1.dat 100 --drive ignore --
lit_while bell '$2 == 1' Ats2 "bell timeout (209)"

run section train_E233.dat line_Lumen_up2.dat 80 -- "1000 move 2" "25000 notch 4 0"
lit_while section '$3 == 1 && $4 < 2' Ats2 "check section (E233)"

run rollback train_E233.dat line_Lumen_up1.dat 100 -- "1000 move 1" "25000 neutral"
lit_while rollback '$2 == 1' Ats2 "roll-back protection (E233)"
