#!/usr/bin/env bash
# Installs the build into an empty prefix and checks what a user gets: both programs, the demo
# pack, the desktop entry and metainfo (validated), the icons and the man pages; the installed
# headless runner checks the installed demo; the installed desktop program, started from an
# empty folder without --root, shows the pack chooser with the demo in it.
# With --installed, checks what is already installed under PREFIX (the Debian package's /usr).
# usage: check_install.sh BUILD PREFIX
#        check_install.sh --installed PREFIX
set -euo pipefail
build="$1"
prefix="$2"
fail() { echo "FAIL: $*"; exit 1; }
if [ "$build" != "--installed" ]; then
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix" > /dev/null
fi

for f in bin/railvane bin/railvane-headless share/railvane/demo/railvane.dat \
         share/railvane/demo/mascon.dat share/applications/railvane.desktop \
         share/metainfo/io.github.railvane.railvane.metainfo.xml \
         share/icons/hicolor/scalable/apps/railvane.svg \
         share/man/man6/railvane.6 share/man/man6/railvane-headless.6 \
         share/doc/railvane/copyright; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
for size in 64 128 256 512; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/railvane.png"
  [ -f "$icon" ] || fail "no ${size} px icon"
  file "$icon" | grep -q "$size x $size" || fail "the ${size} px icon is $(file -b "$icon")"
done
desktop-file-validate "$prefix/share/applications/railvane.desktop" || fail "desktop entry"
appstreamcli validate --no-net --pedantic \
  "$prefix/share/metainfo/io.github.railvane.railvane.metainfo.xml" || fail "metainfo"
# The program is free software under the GPL, version 3 or later, and says so everywhere.
grep -q "<project_license>GPL-3.0-or-later</project_license>" \
  "$prefix/share/metainfo/io.github.railvane.railvane.metainfo.xml" || fail "metainfo licence"
grep -q "^License: GPL-3.0-or-later$" "$prefix/share/doc/railvane/copyright" ||
  fail "copyright file licence"
grep -q "^Categories=Game;Simulation;" "$prefix/share/applications/railvane.desktop" ||
  fail "desktop entry categories"
grep -q "^Name\[ja\]=" "$prefix/share/applications/railvane.desktop" || fail "no Japanese name"
man -l "$prefix/share/man/man6/railvane.6" 2>/dev/null | grep -q -- "--root" ||
  fail "the man page of railvane does not describe --root"
man -l "$prefix/share/man/man6/railvane-headless.6" 2>/dev/null | grep -q -- "--check" ||
  fail "the man page of railvane-headless does not describe --check"

"$prefix/bin/railvane-headless" --version | grep -q "^railvane-headless [0-9]" || fail "--version"
"$prefix/bin/railvane" --version | grep -q "^railvane [0-9]" || fail "--version"
demo="$prefix/share/railvane/demo"
QT_QPA_PLATFORM=offscreen "$prefix/bin/railvane-headless" --check --root "$demo" \
  --train train_E233.dat --route line_Lumen_up1.dat > /dev/null ||
  fail "the installed runner does not accept the installed demo"

# Started from an empty folder without --root: the chooser lists the installed demo.
if ! command -v xvfb-run > /dev/null || ! command -v xdotool > /dev/null; then
  echo "no xvfb-run or xdotool: the installed desktop program was not started"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/session.sh" <<'INNER'
set -euo pipefail
cd "$WORK"
"$PREFIX/bin/railvane" > "$WORK/railvane.log" 2>&1 &
pid=$!
for _ in $(seq 1 40); do
  xdotool search --name "シナリオパックを選ぶ" > /dev/null 2>&1 && break
  sleep 0.25
done
xdotool search --name "シナリオパックを選ぶ" > /dev/null || { echo "FAIL: no pack chooser"; kill $pid; exit 1; }
# Enter opens the selected pack, the installed demo: its title window comes up.
wid="$(xdotool search --name "シナリオパックを選ぶ" | head -1)"
xdotool windowfocus --sync "$wid"
xdotool key Return
for _ in $(seq 1 40); do
  xdotool search --name "^鉄道運転シミュレータ$" > /dev/null 2>&1 && break
  sleep 0.25
done
xdotool search --name "^鉄道運転シミュレータ$" > /dev/null || { echo "FAIL: no title window"; kill $pid; exit 1; }
kill -TERM $pid
wait $pid || true
grep -q "share/railvane/demo" "$XDG_CONFIG_HOME/Railvane/railvane.ini" ||
  { echo "FAIL: the choice is not remembered"; exit 1; }
INNER
WORK="$work" PREFIX="$prefix" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  HOME="$work" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy \
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/session.sh" || {
  cat "$work/railvane.log" 2>/dev/null
  exit 1
}
echo "installed tree OK"
