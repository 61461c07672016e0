#!/usr/bin/env bash
# Lineside events end to end on the demo's first route: the gradient under the head follows the
# route's [Slope] rows, the preceding train runs ahead of the player, the guidance names the
# coming limit before it is reached, the advice changes along the way, and a stop a few metres
# beyond the first station is in the run report with a positive error.
# A second run from the third station at full power passes the 60 km/h limit: the guidance
# names it before it, the limit sign shows it inside, the report has the overspeed, and the
# limit's check section (65 km/h) holds the train back.
# usage: lineside_run.sh RAILVANE_HEADLESS DEMO_PACK
set -euo pipefail
runner="$1"
pack="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '12000 notch 4 0\n45000 notch 0 0\n89000 notch 0 4\n' > "$work/drive.txt"
QT_QPA_PLATFORM=offscreen "$runner" --root "$pack" --train train_E233.dat \
  --route line_Lumen_up1.dat --script "$work/drive.txt" --seconds 140 \
  --trace "$work/trace.csv" --report "$work/report.json" > "$work/summary.txt"
grep -q "運転の記録" "$work/summary.txt" || { echo "FAIL: no summary"; exit 1; }
printf '20000 notch 5 0\n' > "$work/fast.txt"
QT_QPA_PLATFORM=offscreen "$runner" --root "$pack" --train train_E233.dat \
  --route line_Lumen_up1.dat --start 2 --script "$work/fast.txt" --seconds 90 \
  --trace "$work/fast.csv" --report "$work/fast.json" > /dev/null
python3 - "$pack/line_Lumen_up1.dat" "$work/trace.csv" "$work/report.json" "$work/fast.csv" \
  "$work/fast.json" <<'PY'
import csv, json, sys
route, trace, report, fast, fastReport = sys.argv[1:6]
lines = open(route, encoding="cp932").read().splitlines()
slopes = []
for i, l in enumerate(lines):
    if l.strip() == "[Slope]":
        for row in lines[i + 1:]:
            if not row or row.startswith("#") or row.startswith("["):
                break
            g, a, b = row.split(",")[:3]
            slopes.append((float(g), int(a), int(b)))
assert slopes, "the route has no [Slope] rows"
rows = list(csv.DictReader(open(trace, encoding="utf-8")))
def fail(why):
    print("FAIL:", why)
    sys.exit(1)
checked = 0
for r in rows:
    vf = int(r["videoFrame"])
    for g, a, b in slopes:
        if a < vf < b:
            if abs(float(r["headGradient"]) - g) > 1e-9:
                fail(f"at frame {vf} the head gradient is {r['headGradient']}, the row says {g}")
            checked += g != 0
if checked == 0:
    fail("the run crossed no sloped row")
if not any(float(r["gradientPermil"]) != 0 for r in rows):
    fail("the averaged gradient never left 0")
pre = [int(r["precedingTrainFrame"]) for r in rows]
vfs = [int(r["videoFrame"]) for r in rows]
if not (max(pre) > pre[0] and all(p == 0 or p > v for p, v in zip(pre, vfs))):
    fail("the preceding train does not run ahead of the player")
fastRows = list(csv.DictReader(open(fast, encoding="utf-8")))
before_limit = [r for r in fastRows if "60km/h 制限まで" in r["guidanceText"]
                and r["limit0RemainCm"] and int(r["limit0RemainCm"]) > 0]
if not before_limit:
    fail("no guidance names the coming limit before it")
if not any(r["limitSignSpeed"] == "60" for r in fastRows):
    fail("the limit sign does not show the limit inside it")
over = json.load(open(fastReport, encoding="utf-8"))["maxOverspeed"]
if over["limitKmh"] != 60 or over["kmh"] <= 0:
    fail(f"the overspeed in the limit is not reported: {over}")
if over["kmh"] >= 10:
    fail(f"the check section did not hold the train back: {over}")
advice = [r["adviceCode"] for r in rows]
changes = sum(1 for a, b in zip(advice, advice[1:]) if a != b)
if not any(advice) or changes < 2:
    fail(f"the advice does not change along the way ({changes} changes)")
rep = json.load(open(report, encoding="utf-8"))
stops = rep["stops"]
if not stops or stops[0]["name"] != "北光台":
    fail(f"no stop at the first station in the report: {stops}")
err = stops[0]["stopErrorCm"]
if not (100 <= err <= 2000) or stops[0]["inWindow"]:
    fail(f"the overshoot is reported as {err} cm")
print(f"OK: {checked} sloped rows checked, preceding train {pre[0]} -> {max(pre)}, "
      f"{changes} advice changes, stop error {err} cm, {over['kmh']} km/h over the 60 limit")
PY
