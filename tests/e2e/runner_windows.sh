#!/usr/bin/env bash
# The headless runner paints the auxiliary windows without a widget toolkit: it links Qt's GUI
# library (pictures and fonts) but not Qt Widgets, needs no display, and a "window NAME FILE.png"
# event writes a picture of each window at its window's size.
# usage: runner_windows.sh RAILVANE_HEADLESS FIXTURE_PACK
set -euo pipefail
headless="$1"
fixture="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

libs="$(ldd "$headless")"
if grep -i widgets <<< "$libs"; then
  fail "railvane-headless links Qt Widgets"
fi
grep -q "libQt6Gui" <<< "$libs" || fail "railvane-headless does not link Qt's GUI library"
echo "railvane-headless links no widget library"

cat > "$work/script.txt" <<SCRIPT
100 window value $work/value.png
100 window simple $work/simple.png
100 window settings $work/settings.png
100 window help $work/help.png
100 window overrun $work/overrun.png
SCRIPT
mkdir -m 700 "$work/xdg"
# No display and no platform named: the runner picks the offscreen one itself.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/xdg" "$headless" \
  --root "$fixture" --train train_fixture.dat --route line_fixture.dat --seconds 1 \
  --script "$work/script.txt" --trace "$work/run.csv" > "$work/run.log" 2>&1 || { cat "$work/run.log"; fail "the run failed"; }
size() { file "$1" | sed -n 's/.*PNG image data, \([0-9]*\) x \([0-9]*\).*/\1x\2/p'; }
for expected in value:1089x528 simple:241x376 settings:193x178 help:420x480; do
  name="${expected%%:*}"
  [ "$(size "$work/$name.png")" = "${expected#*:}" ] ||
    fail "the $name window's picture is $(size "$work/$name.png"), not ${expected#*:}"
done
[[ "$(size "$work/overrun.png")" == *x104 ]] || fail "the overrun dialog's picture is $(size "$work/overrun.png")"

# What the pictures show: the value display was filled by the tick after it opened (its speed has
# a value), and the simplified control window's notch column is lit as the handles stood then.
python3 - "$work" <<'PY' || fail "the pictures do not show the run"
import csv, struct, sys, zlib

def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    bpp = 3 if colour == 2 else 4
    raw, stride, rows, prev = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            p = a + b - c
            pred = [0, a, b, (a + b) // 2,
                    a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c][f]
            line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        prev = line
    return lambda x, y: tuple(rows[y][x * bpp:x * bpp + 3])

work = sys.argv[1]
value = read_png(work + "/value.png")
ink = sum(1 for x in range(101, 251) for y in range(11, 25) if sum(value(x, y)) < 3 * 110)
print("ink in the value display's speed:", ink)
assert ink > 20
rows = {r["time_ms"]: r for r in csv.DictReader(open(work + "/run.csv"))}
power, brake = int(rows["200"]["powerHandle"]), int(rows["200"]["brakeHandle"])
simple = read_png(work + "/simple.png")
white, red, lime, yellow = (255, 255, 255), (255, 0, 0), (0, 255, 0), (255, 255, 0)
expected = {(22, 179): lime if power == 0 and brake == 0 else white}
for n in range(1, 8):
    expected[(22, 28 + (8 - n) * 18 + 7)] = red if brake <= -n else white
for n in range(1, 6):
    expected[(22, 204 + (n - 1) * 18 + 7)] = yellow if power >= n else white
print("handles at 200 ms: power", power, "brake", brake)
for at, colour in expected.items():
    assert simple(*at) == colour, (at, simple(*at), colour)
PY
echo "runner windows passed"
