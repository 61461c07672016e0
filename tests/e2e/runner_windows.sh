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
  --script "$work/script.txt" > "$work/run.log" 2>&1 || { cat "$work/run.log"; fail "the run failed"; }
size() { file "$1" | sed -n 's/.*PNG image data, \([0-9]*\) x \([0-9]*\).*/\1x\2/p'; }
for expected in value:1089x528 simple:241x376 settings:193x178 help:420x480; do
  name="${expected%%:*}"
  [ "$(size "$work/$name.png")" = "${expected#*:}" ] ||
    fail "the $name window's picture is $(size "$work/$name.png"), not ${expected#*:}"
done
[[ "$(size "$work/overrun.png")" == *x104 ]] || fail "the overrun dialog's picture is $(size "$work/overrun.png")"
echo "runner windows passed"
