#!/usr/bin/env bash
# The desktop program end to end under Xvfb: click through the title window to a run of the demo
# pack, wait for the departure, drive with real key events, take screenshots, end the run with
# the Back button and quit. On the way it moves to the third station from the Move menu, saves
# in slot 1, drives on and restores slot 1 (position and clock come back), opens the value
# display with F3 (a playing sound shows in its grid), works the handles from the simplified
# control window (opened beside the driving window) and types driving keys while that window has
# the keyboard; the run report then opens beside the title window. Checks that the cab view shows
# the video and the panel and the
# window the timetable, that the speed rises after power is applied, and that ending the run
# writes the options file. Then a second run is ended with SIGTERM: the options are written and
# the program ends by the signal. Before all that, --help, --version and a wrong argument, which
# must answer without a display.
# The first run is written as a drive recording (into RAILVANE_DRIVES); the headless runner
# replays it to the same trace, byte for byte, and the desktop replays it too (--replay) at four
# times the pace, writing the same trace again.
# usage: desktop_e2e.sh RAILVANE PACK SHOTS_DIR RAILVANE_HEADLESS
set -euo pipefail
railvane="$1"
pack="$2"
shots="$3"
headless="$4"
if [ ! -f "$pack/railvane.dat" ]; then
  echo "no demo pack in $pack"
  exit 77  # skipped
fi
mkdir -p "$shots"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The command line answers on standard output, without a window.
help="$(env -u DISPLAY QT_QPA_PLATFORM=xcb "$railvane" --help)" || { echo "FAIL: --help"; exit 1; }
grep -q -- "--root DIR" <<< "$help" || { echo "FAIL: --help does not name --root"; exit 1; }
version="$(env -u DISPLAY QT_QPA_PLATFORM=xcb "$railvane" --version)" || { echo "FAIL: --version"; exit 1; }
grep -q "^railvane [0-9]" <<< "$version" || { echo "FAIL: --version printed '$version'"; exit 1; }
rc=0; env -u DISPLAY "$railvane" --no-such-option > /dev/null 2>&1 || rc=$?
[ "$rc" = 64 ] || { echo "FAIL: a wrong argument exits $rc, not 64"; exit 1; }

# No XDG_RUNTIME_DIR: the program makes its private folder (under TMPDIR) without Qt's warning.
unset XDG_RUNTIME_DIR
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" TMPDIR="$work/tmp" QT_QPA_PLATFORM=xcb
mkdir -p "$TMPDIR"
export RAILVANE_TRACE="$work/trace.csv" RAILVANE_AUDIO="$work/run.wav" RAILVANE_DRIVES="$work/drives"

cat > "$work/session.sh" <<'INNER'
set -euo pipefail
fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null || true; exit 1; }
shot() { ffmpeg -loglevel error -y -f x11grab -video_size 1280x1024 -i "$DISPLAY" -frames:v 1 "$1"; }
# Mean and spread of the grey levels of a region of a screenshot: "mean stddev".
region_stats() {
  ffmpeg -loglevel error -i "$1" -vf "crop=$2,format=gray" -f rawvideo - |
    python3 -c 'import sys,statistics as s; d=sys.stdin.buffer.read(); print(round(s.mean(d)), round(s.pstdev(d)))'
}
column() {  # value of a trace column in the last row
  awk -F, -v c="$1" 'NR==1{for(i=1;i<=NF;i++) if($i==c) k=i} END{print $k}' "$RAILVANE_TRACE"
}
max_column() {
  awk -F, -v c="$1" 'NR==1{for(i=1;i<=NF;i++) if($i==c) k=i} NR>1 && $k>m {m=$k} END{print m+0}' "$RAILVANE_TRACE"
}

"$RAILVANE" --root "$PACK" > "$WORK/railvane.log" 2>&1 &
pid=$!
sleep 3
# Opening movie (640 x 360 placed as if it were 1000 x 666 on a 1280 x 1024 screen): a click skips it.
xdotool mousemove 460 359 click 1; sleep 0.7
shot "$SHOTS/01-title.png"
# Title picture (900 x 600, centred): a click opens the route menu.
xdotool mousemove 640 512 click 1; sleep 2
shot "$SHOTS/02-menu.png"
xdotool mousemove 560 422 click 1; sleep 0.5   # the first route
xdotool mousemove 945 747 click 1               # the E233 train
for i in $(seq 1 60); do
  [ -s "$RAILVANE_TRACE" ] && [ "$(wc -l < "$RAILVANE_TRACE")" -gt 20 ] && break
  sleep 0.5
done
[ -s "$RAILVANE_TRACE" ] || fail "the run did not start"
xdotool mousemove 320 150
sleep 1
shot "$SHOTS/03-station.png"
read -r video_mean video_spread < <(region_stats "$SHOTS/03-station.png" "600:220:20:30")
read -r panel_mean panel_spread < <(region_stats "$SHOTS/03-station.png" "600:100:20:270")
echo "video region: mean $video_mean spread $video_spread; panel region: mean $panel_mean spread $panel_spread"
[ "$video_spread" -gt 15 ] || fail "no video picture in the cab view"
[ "$panel_spread" -gt 15 ] || fail "no cab panel"

# The conductor closes the doors after the departure time.
for i in $(seq 1 240); do
  [ "$(column doorsNotClosed)" = "0" ] && break
  sleep 0.5
done
[ "$(column doorsNotClosed)" = "0" ] || fail "the doors never closed"
# Brake from emergency to released, then four power notches (one-handle controller).
for i in $(seq 1 12); do xdotool key z; sleep 0.15; done
moving() { python3 -c "import sys; sys.exit(0 if float('$(max_column speedKmh)') > 5 else 1)"; }
for i in $(seq 1 60); do
  moving && break
  sleep 0.5
done
shot "$SHOTS/04-running.png"
echo "highest speed: $(max_column speedKmh) km/h"
moving || fail "the speed did not rise"
# The mouse wheel over the cab: one notch back and forth.
xdotool mousemove 320 150 click 5; sleep 0.4; xdotool click 4; sleep 0.4

# The Move menu's third station (星川, stop position 255001 cm in the demo).
# A click on the cab view gives the driving window the keyboard (there is no window manager).
focus() { xdotool mousemove 320 150 click 1; sleep 0.5; }
focus
xdotool key alt+m; sleep 0.5; xdotool key Down; sleep 0.3; xdotool key Down; sleep 0.3
xdotool key Return; sleep 1
# Put down on the station's slope, the train may creep a fraction of a millimetre while its
# brake cylinders fill.
at_hoshikawa() { python3 -c "import sys; sys.exit(0 if abs(float('$(column positionCm)') - 255001) < 1 else 1)"; }
at_hoshikawa || fail "the Move menu did not move to 星川 (at $(column positionCm))"
[ "$(column speedKmh)" = "0.000000" ] || fail "the train is not standing after the move"
# Save in slot 1 and close the message.
focus
xdotool key alt+a; sleep 0.5; xdotool key Down; sleep 0.3; xdotool key Right; sleep 0.3
xdotool key Return; sleep 1
shot "$SHOTS/07-saved.png"
xdotool key Return; sleep 0.5
grep -q "Save1=" "$XDG_CONFIG_HOME/Railvane/railvane.ini" || fail "slot 1 was not written"
saved_clock="$(column clockTicks)"
# Drive on: wait for the doors, release the brake and power.
for i in $(seq 1 240); do
  [ "$(column doorsNotClosed)" = "0" ] && [ "$(column doorsOpen)" = "0" ] && break
  sleep 0.5
done
focus
for i in $(seq 1 12); do xdotool key z; sleep 0.15; done
for i in $(seq 1 60); do
  python3 -c "import sys; sys.exit(0 if float('$(column positionCm)') > 256000 else 1)" && break
  sleep 0.5
done
driven="$(column positionCm)"
python3 -c "import sys; sys.exit(0 if float('$driven') > 256000 else 1)" || fail "the train did not drive on from 星川"
# Restore slot 1: the position and the clock are back, the train stands.
focus
xdotool key alt+a; sleep 0.5; xdotool key Right; sleep 0.3; xdotool key Return; sleep 1
at_hoshikawa || fail "restoring slot 1 did not bring the train back (at $(column positionCm))"
python3 -c "import sys; c=int('$(column clockTicks)'); s=int('$saved_clock'); sys.exit(0 if s - 30 <= c <= s + 60 else 1)" ||
  fail "the clock was not restored ($(column clockTicks), saved about $saved_clock)"
echo "moved, saved at clock $saved_clock, drove on to $driven cm, restored"
# The restored run departs 星川 again: wait for the doors, so that the train can move off below.
for i in $(seq 1 240); do
  [ "$(column doorsNotClosed)" = "0" ] && [ "$(column doorsOpen)" = "0" ] && break
  sleep 0.5
done
# F3 opens the value display; a sound playing at the station shows as an aqua cell.
focus
xdotool key F3; sleep 1.5
shot "$SHOTS/08-value-display.png"
aqua="$(ffmpeg -loglevel error -i "$SHOTS/08-value-display.png" -f rawvideo -pix_fmt rgb24 - |
  python3 -c 'import sys; d=sys.stdin.buffer.read(); print(sum(1 for i in range(0, len(d), 3) if d[i] < 20 and d[i+1] > 235 and d[i+2] > 235))')"
echo "aqua pixels in the value display: $aqua"
[ "$aqua" -gt 100 ] || fail "the value display shows no playing sound"
xdotool key F3; sleep 0.5
# The simplified control window (menu ウィンドウ, item かんたん運転台): it opens beside the
# driving window, not over it; its buttons move the handles; the keys typed while it has the
# keyboard drive (a button clicked before does not take them: Space and Return do not notch again).
focus
drive="$(xdotool getwindowfocus)"
eval "$(xdotool getwindowgeometry --shell "$drive" | sed 's/^/D_/')"
xdotool key alt+w; sleep 0.5; xdotool key e; sleep 1
cab="$(xdotool search --name "かんたん運転台" | head -1)"
[ -n "$cab" ] || fail "the simplified control window did not open"
eval "$(xdotool getwindowgeometry --shell "$cab")"
echo "driving window ${D_WIDTH}x${D_HEIGHT}+${D_X}+${D_Y}, simplified control window ${WIDTH}x${HEIGHT}+${X}+${Y}"
if [ "$X" -lt $((D_X + D_WIDTH)) ] && [ $((X + WIDTH)) -gt "$D_X" ] &&
   [ "$Y" -lt $((D_Y + D_HEIGHT)) ] && [ $((Y + HEIGHT)) -gt "$D_Y" ]; then
  fail "the simplified control window opened over the driving window"
fi
shot "$SHOTS/09-simple-cab.png"
xdotool mousemove $((X + 180)) $((Y + 110)) click 1; sleep 0.5   # ニュートラル
xdotool mousemove $((X + 180)) $((Y + 42)) click 1; sleep 0.3    # 加速
xdotool mousemove $((X + 180)) $((Y + 42)) click 1; sleep 1      # 加速
[ "$(column powerHandle)" = "2" ] || fail "the simplified control window's 加速 did not notch up (power $(column powerHandle))"
xdotool key space; sleep 0.3; xdotool key Return; sleep 1
[ "$(column powerHandle)" = "2" ] || fail "Space or Return clicked the 加速 button again (power $(column powerHandle))"
xdotool key z; sleep 1
[ "$(column powerHandle)" = "3" ] || fail "z typed in the simplified control window did not notch up (power $(column powerHandle))"
xdotool key a; sleep 0.5
xdotool mousemove $((X + 180)) $((Y + 76)) click 1; sleep 0.3    # 減速
xdotool mousemove $((X + 180)) $((Y + 76)) click 1; sleep 0.3    # 減速
xdotool mousemove $((X + 180)) $((Y + 76)) click 1; sleep 1      # 減速
[ "$(column brakeHandle)" = "-1" ] || fail "the simplified control window's 減速 did not brake (brake $(column brakeHandle))"
echo "the simplified control window moved the handles and passed the keys on"
# q typed there: the emergency brake; the train comes to rest near 星川 (a stop for the report).
xdotool key q; sleep 0.5
[ "$(column brakeHandle)" = "-8" ] || fail "q typed in the simplified control window did not apply the emergency brake (brake $(column brakeHandle))"
for i in $(seq 1 40); do
  [ "$(column speedKmh)" = "0.000000" ] && break
  sleep 0.25
done

# The driving window grew to hold the timetable picture beside the 640-pixel view.
read -r staff_mean staff_spread < <(region_stats "$SHOTS/03-station.png" "200:300:660:40")
echo "timetable region: mean $staff_mean spread $staff_spread"
[ "$staff_spread" -gt 15 ] || fail "no timetable picture beside the cab view"

# Back ends the run: the window fades out and closes, writing the options.
xdotool mousemove 845 449 click 1
for i in $(seq 1 40); do
  # (the file is there since slot 1 was saved: wait for the options themselves)
  grep -qs "Moji" "$XDG_CONFIG_HOME/Railvane/railvane.ini" && break
  sleep 0.25
done
[ -f "$XDG_CONFIG_HOME/Railvane/railvane.ini" ] || fail "no options file after the run"
grep -q "Moji" "$XDG_CONFIG_HOME/Railvane/railvane.ini" || fail "options file without the options"
# The run's sound was recorded (when there is an output to record): a WAV file of several
# seconds that is not silent.
if grep -q "no sound output" "$WORK/railvane.log"; then
  echo "no sound output: the recording is not checked"
else
  python3 - "$RAILVANE_AUDIO" <<'PY' || fail "the run's sound was not recorded"
import sys, wave, struct
w = wave.open(sys.argv[1])
n = w.getnframes()
data = w.readframes(n)
peak = max(abs(v) for v in struct.unpack("<%dh" % (len(data) // 2), data)) if data else 0
print("recorded %.1f s at %d Hz, peak %d" % (n / w.getframerate(), w.getframerate(), peak))
sys.exit(0 if w.getnchannels() == 2 and w.getsampwidth() == 2 and n > 5 * w.getframerate()
         and peak > 300 else 1)
PY
fi
sleep 1
shot "$SHOTS/05-after-run.png"
# The run report: a window of its own, beside the title window and not over it.
report="$(xdotool search --onlyvisible --name "運転の記録" | head -1)"
[ -n "$report" ] || fail "no run report after the run"
title="$(xdotool search --onlyvisible --name "^鉄道運転シミュレータ$" | head -1)"
[ -n "$title" ] || fail "the title window is not back"
eval "$(xdotool getwindowgeometry --shell "$report" | sed 's/^/R_/')"
eval "$(xdotool getwindowgeometry --shell "$title" | sed 's/^/T_/')"
echo "title window ${T_WIDTH}x${T_HEIGHT}+${T_X}+${T_Y}, run report ${R_WIDTH}x${R_HEIGHT}+${R_X}+${R_Y}"
if [ "$R_X" -lt $((T_X + T_WIDTH)) ] && [ $((R_X + R_WIDTH)) -gt "$T_X" ] &&
   [ "$R_Y" -lt $((T_Y + T_HEIGHT)) ] && [ $((R_Y + R_HEIGHT)) -gt "$T_Y" ]; then
  fail "the run report covers the title window"
fi
# The drive joined the history of drives in the per-user data folder.
history="$XDG_DATA_HOME/Railvane/history.txt"
[ "$(head -1 "$history" 2>/dev/null)" = "railvane-history 1" ] || fail "no history of drives in $history"
[ "$(grep -c "	line_Lumen_up1.dat	" "$history" 2>/dev/null)" = 1 ] || fail "the drive is not in $history once"
# Back to the title picture, Quit, and confirm.
xdotool mousemove 285 793 click 1; sleep 0.5
xdotool mousemove 226 793 click 1; sleep 1
shot "$SHOTS/06-quit.png"
xdotool key Return
for i in $(seq 1 20); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
if kill -0 "$pid" 2>/dev/null; then fail "the program did not quit"; fi
if grep -q "XDG_RUNTIME_DIR" "$WORK/railvane.log"; then fail "Qt warned about XDG_RUNTIME_DIR"; fi

# The drive was recorded; replayed headless it writes the same trace, byte for byte.
drive="$(ls "$RAILVANE_DRIVES"/*.rvdrive | head -1)"
[ -s "$drive" ] || fail "no drive recording in $RAILVANE_DRIVES"
cp "$RAILVANE_TRACE" "$WORK/desktop-trace.csv"
cp "$drive" "$SHOTS/desktop-drive.rvdrive"
for what in keydown keyup wheel move save load; do
  grep -q " $what " "$drive" || fail "the recording holds no $what event"
done
"$HEADLESS" --replay "$drive" --trace "$WORK/replay-trace.csv" > "$WORK/replay.log" 2>&1 ||
  { cat "$WORK/replay.log"; fail "the headless replay failed"; }
cmp "$WORK/desktop-trace.csv" "$WORK/replay-trace.csv" ||
  fail "the headless replay's trace differs from the desktop's ($(wc -l < "$WORK/desktop-trace.csv") and $(wc -l < "$WORK/replay-trace.csv") rows)"
echo "the headless replay wrote the desktop's trace ($(wc -l < "$WORK/replay-trace.csv") rows)"
# The desktop replays it too, at four times the pace ("4"), writing the same trace.
RAILVANE_TRACE="$WORK/desktop-replay.csv" RAILVANE_DRIVES="$WORK/replay-drives" \
  "$RAILVANE" --replay "$drive" > "$WORK/railvane-replay.log" 2>&1 &
pid=$!
for i in $(seq 1 60); do
  [ -s "$WORK/desktop-replay.csv" ] && break
  sleep 0.5
done
[ -s "$WORK/desktop-replay.csv" ] || fail "the desktop replay did not start"
xdotool mousemove 320 150 click 1; sleep 0.3; xdotool key 4
sleep 3
shot "$SHOTS/10-replay.png"
rows="$(wc -l < "$WORK/desktop-trace.csv")"
for i in $(seq 1 240); do
  [ "$(wc -l < "$WORK/desktop-replay.csv")" -ge "$rows" ] && break
  sleep 0.5
done
kill -TERM "$pid"; wait "$pid" || true
cmp "$WORK/desktop-trace.csv" "$WORK/desktop-replay.csv" ||
  fail "the desktop replay's trace differs ($(wc -l < "$WORK/desktop-replay.csv") of $rows rows)"
[ ! -e "$WORK/replay-drives" ] || [ -z "$(ls "$WORK/replay-drives")" ] || fail "a replay wrote a recording of its own"
echo "the desktop replay wrote the same trace"

# A second run, ended by kill: it closes as a run closes (the options are written) and the
# program ends by the signal.
rm -f "$XDG_CONFIG_HOME/Railvane/railvane.ini" "$RAILVANE_TRACE"
"$RAILVANE" --root "$PACK" > "$WORK/railvane2.log" 2>&1 &
pid=$!
sleep 3
xdotool mousemove 460 359 click 1; sleep 0.7
xdotool mousemove 640 512 click 1; sleep 2
xdotool mousemove 560 422 click 1; sleep 0.5
xdotool mousemove 945 747 click 1
for i in $(seq 1 60); do
  [ -s "$RAILVANE_TRACE" ] && [ "$(wc -l < "$RAILVANE_TRACE")" -gt 5 ] && break
  sleep 0.5
done
[ -s "$RAILVANE_TRACE" ] || fail "the second run did not start"
kill -TERM "$pid"
for i in $(seq 1 40); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
if kill -0 "$pid" 2>/dev/null; then fail "the program ignored SIGTERM"; fi
rc=0
wait "$pid" || rc=$?
[ "$rc" = 143 ] || fail "after SIGTERM the program exited $rc, not by the signal (143)"
grep -q "Moji" "$XDG_CONFIG_HOME/Railvane/railvane.ini" || fail "SIGTERM did not write the options"
echo "desktop end-to-end test passed"
INNER
RAILVANE="$railvane" PACK="$pack" SHOTS="$shots" WORK="$work" HEADLESS="$headless" \
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/session.sh"
