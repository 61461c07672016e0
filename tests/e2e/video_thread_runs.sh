#!/usr/bin/env bash
# The decoder thread changes nothing of a run: the demo's E233 driven, moved to a station, saved
# and restored, with the route video decoded on the pass's own thread (--video-direct), on the
# decoder thread that every pass waits for (--video) and on one that leaves seeks in flight
# (--video-async, as the desktop): the three traces are the same bytes, and the first two runs'
# pictures are the same pixels. The same again on the high-definition demo pack when it was made
# (1920 x 1080, a key frame every 300 frames: long seeks). The check names the decoder, and a
# wrong --decoder is refused.
# usage: video_thread_runs.sh RAILVANE_HEADLESS PACK [HD_PACK]
set -euo pipefail
headless="$1"
pack="$2"
hdpack="${3:-}"
if [ ! -f "$pack/railvane.dat" ]; then
  echo "no demo pack in $pack"
  exit 77  # skipped
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -m 700 "$work/xdg"

cat > "$work/script.txt" <<SCRIPT
500 notch 4 0
15000 notch 0 0
20000 move 3
20500 save 1
21000 notch 3 0
35000 notch 0 0
36000 load 1
37000 notch 5 0
SCRIPT
run() {  # PACK MODE: one run with that video option, its trace and pictures in $work/MODE*
  XDG_RUNTIME_DIR="$work/xdg" "$headless" --root "$1" --train train_E233.dat \
    --route line_Lumen_up1.dat --script "$work/script.txt" --seconds 50 \
    --trace "$work/$2.csv" "--$2" --decoder software \
    --snapshot 10000 "$work/$2-driving.png" --snapshot 20017 "$work/$2-moved.png" \
    --snapshot 36017 "$work/$2-restored.png" --snapshot 49000 "$work/$2-end.png" \
    > "$work/$2.log" 2> "$work/$2.err" || { cat "$work/$2.log" "$work/$2.err"; fail "the $2 run on $1 failed"; }
}
compare() {  # PACK: the three runs on it
  for mode in video-direct video video-async; do run "$1" "$mode"; done
  lines=$(wc -l < "$work/video.csv")
  [ "$lines" -gt 400 ] || fail "the trace has only $lines lines"
  for mode in video video-async; do
    cmp -s "$work/video-direct.csv" "$work/$mode.csv" ||
      fail "on $1 the trace with --$mode differs from the one without a decoder thread"
  done
  python3 - "$work" <<'PY' || fail "on $1 the pictures with the decoder thread differ"
import sys, subprocess
w = sys.argv[1]
for shot in ("driving", "moved", "restored", "end"):
    def pixels(mode):
        return subprocess.run(["ffmpeg", "-v", "error", "-i", f"{w}/{mode}-{shot}.png", "-f", "rawvideo",
                               "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    a, b = pixels("video-direct"), pixels("video")
    assert a and a == b, shot
    print(f"{shot}: the same {len(a) // 3} pixels")
PY
  echo "$1: the traces of the three runs are the same $lines lines"
}
compare "$pack"
if [ -n "$hdpack" ] && [ -f "$hdpack/railvane.dat" ]; then
  compare "$hdpack"
else
  echo "no high-definition pack${hdpack:+ in $hdpack}: only the demo pack was driven"
fi

XDG_RUNTIME_DIR="$work/xdg" "$headless" --check --root "$pack" --train train_E233.dat \
  --route line_Lumen_up1.dat --decoder software > "$work/check.log" 2>&1 || fail "the check failed"
grep -q "decoder software (h264, 1 thread)" "$work/check.log" ||
  { cat "$work/check.log"; fail "the check does not name the decoder"; }
set +e
"$headless" --root "$pack" --train train_E233.dat --route line_Lumen_up1.dat --video \
  --decoder hardware > "$work/wrong.log" 2>&1
status=$?
set -e
[ "$status" = 64 ] || fail "--decoder hardware exited with $status, not 64"
grep -q "auto or software" "$work/wrong.log" || fail "the refusal does not say what --decoder takes"
echo "OK"
