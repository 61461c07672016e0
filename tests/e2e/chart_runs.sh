#!/usr/bin/env bash
# The charts and the drive history on the demo pack: a drive to the end of the line charted as
# PNG and SVG, the route alone charted without a run, the history of drives kept across runs
# and a damaged history kept aside.
set -uo pipefail
headless="$1"
pack="$2"
if [ ! -f "$pack/railvane.dat" ]; then
  echo "no demo pack in $pack"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/xdg"
export XDG_RUNTIME_DIR="$work/xdg"
status=0
fail() {
  echo "FAIL $*"
  status=1
}
route=line_Lumen_up1.dat
names=(ルーメン中央 北光台 星川 月見野 ルーメン港)

# "WIDTH HEIGHT" of a PNG file.
png_size() {
  python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read(24)
print(*struct.unpack(">II", d[16:24]) if d[:8] == b"\x89PNG\r\n\x1a\n" else ("not", "png"))' "$1"
}
# Parses an SVG file; prints its texts, one a line. A text drawn in runs of one script each
# (katakana, kanji, latin) is one line: its runs follow each other on the same baseline.
svg_texts() {
  python3 -c 'import sys, xml.etree.ElementTree as ET
lines, y = [], None
for e in ET.parse(sys.argv[1]).iter():
    if e.tag.endswith("}text") or e.tag == "text":
        t = "".join(e.itertext())
        if lines and e.get("y") == y:
            lines[-1] += t
        else:
            lines.append(t)
        y = e.get("y")
    elif not (e.tag.endswith("}g") or e.tag == "g"):
        y = None
print("\n".join(l.strip() for l in lines))' "$1"
}
drive() {
  "$headless" --root "$pack" --train train_E233.dat --route "$route" --drive obey "$@"
}

# The drive to the end of the line, charted twice.
if ! drive --seconds 1200 --chart "$work/drive.png" --history "$work/history.txt" \
    >"$work/out1" 2>"$work/err"; then
  fail "the charted drive failed: $(cat "$work/err")"
fi
size="$(png_size "$work/drive.png" 2>&1)"
[ "$size" = "1400 720" ] || fail "drive.png is $size, not 1400 x 720"
grep -q "^運転の履歴" "$work/out1" || fail "no history after the first drive: $(cat "$work/out1")"
grep -q "^日時: .* / — / —$" "$work/out1" || fail "the first drive has a last or best one"
if ! drive --seconds 1200 --chart "$work/drive.svg" --history "$work/history.txt" \
    >"$work/out2" 2>"$work/err"; then
  fail "the second drive failed: $(cat "$work/err")"
fi
if svg_texts "$work/drive.svg" >"$work/texts" 2>"$work/err"; then
  for n in "${names[@]}"; do
    grep -qx "$n" "$work/texts" || fail "drive.svg does not name $n"
  done
  # A stop error written at each of the three stops of the route where it stops.
  errors="$(grep -cE '^[+-][0-9]+\.[0-9]{2} m$' "$work/texts")"
  [ "$errors" -ge 3 ] || fail "drive.svg holds $errors stop errors, not 3 or more"
  grep -qx "G" "$work/texts" || fail "drive.svg marks no signal passed at clear"
else
  fail "drive.svg does not parse: $(cat "$work/err")"
fi
first="$(sed -n 's/^日時: \([^/]*\) \/.*/\1/p' "$work/out1")"
grep -q "^日時: .* / $first / $first$" "$work/out2" ||
  fail "the second drive is not set against the first: $(grep ^日時 "$work/out2")"
[ "$(grep -c . "$work/history.txt")" = 3 ] || fail "the history holds not the version line and two drives"
head -1 "$work/history.txt" | grep -qx "railvane-history 1" || fail "no version line"

# A damaged history is kept aside and a new one begins.
printf 'railvane-history 1\nnot a drive\n' >"$work/damaged.txt"
if ! drive --end 1 --seconds 600 --history "$work/damaged.txt" >"$work/out3" 2>"$work/err"; then
  fail "the drive with a damaged history failed: $(cat "$work/err")"
fi
grep -q "damaged.txt.damaged" "$work/err" || fail "the damaged history was not reported: $(cat "$work/err")"
[ "$(cat "$work/damaged.txt.damaged")" = "$(printf 'railvane-history 1\nnot a drive')" ] ||
  fail "the damaged history was not kept as it was"
[ "$(grep -c . "$work/damaged.txt")" = 2 ] || fail "the new history holds not one drive"

# The route alone, without a train.
for ext in png svg; do
  if ! "$headless" --root "$pack" --route "$route" --line-chart "$work/line.$ext" \
      >"$work/out" 2>"$work/err"; then
    fail "--line-chart $ext failed: $(cat "$work/out" "$work/err")"
  fi
done
size="$(png_size "$work/line.png" 2>&1)"
[ "$size" = "1400 720" ] || fail "line.png is $size, not 1400 x 720"
if svg_texts "$work/line.svg" >"$work/texts" 2>"$work/err"; then
  for n in "${names[@]}" "勾配 ‰"; do
    grep -qx "$n" "$work/texts" || fail "line.svg does not hold $n"
  done
else
  fail "line.svg does not parse: $(cat "$work/err")"
fi

# Wrong arguments: no such ending, a file inside the pack.
for bad in "$work/line.jpg" "$pack/line.png"; do
  "$headless" --root "$pack" --route "$route" --line-chart "$bad" >/dev/null 2>&1
  rc=$?
  [ "$rc" = 64 ] || fail "--line-chart $bad exits $rc, not 64"
done
[ ! -e "$pack/line.png" ] || fail "a chart was written into the pack"

[ "$status" = 0 ] && echo "ok   charts and history on the demo"
exit $status
