#!/usr/bin/env bash
# The data checker on the fixture scenario: OK on the good pack; on damaged copies, the message
# the program would show, the file and line at fault, and exit status 2.
set -euo pipefail
headless="$1"
fixture="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The fixture has no video of its own: the good pack gets one of 60 frames.
cp -r "$fixture" "$work/good"
mkdir -p "$work/good/movie"
ffmpeg -v error -y -f lavfi -i testsrc=size=320x180:rate=30 -frames:v 60 -c:v mjpeg \
  "$work/good/movie/fixture.avi"
fixture="$work/good"

check() {  # runs the check on a pack; sets out and status
  set +e
  out="$("$headless" --check --root "$1" --train train_fixture.dat --route line_fixture.dat 2>/dev/null)"
  status=$?
  set -e
}

check "$fixture"
echo "$out"
[ "$status" -eq 0 ] || fail "good pack: exit status $status"
[[ "$out" == OK:*"2 stations, 1 signals, speed profile 300 m"*"320x180"* ]] || fail "good pack not OK"
[[ "$out" == *"checked 24 pictures, 1 sounds and a video of 60 frames"* ]] || fail "counts"

# A video that the run cannot show: the check names the file and exits 1.
expect_video_fault() {  # name, how to make the video, expected text
  local name="$1" make="$2" expected="$3"
  rm -rf "$work/pack" && cp -r "$fixture" "$work/pack"
  rm -rf "$work/pack/movie/fixture.avi"
  eval "$make"
  check "$work/pack"
  echo "$name: $out"
  [ "$status" -eq 1 ] || fail "$name: exit status $status"
  [[ "$out" == *"$expected"*"pack/movie"*"fixture.avi"* ]] || fail "$name: message"
  [[ "$out" == *"FAULTS:"* ]] || fail "$name: not reported as a fault"
}
expect_video_fault missing-video ":" "映像オープンエラー"
expect_video_fault folder-video "mkdir '$work/pack/movie/fixture.avi'" "映像オープンエラー"
expect_video_fault audio-only \
  "ffmpeg -v error -f lavfi -i sine=duration=1 -f avi '$work/pack/movie/fixture.avi'" \
  "GetStreamエラー"
expect_video_fault no-frames \
  "ffmpeg -v error -f lavfi -i testsrc=size=320x180 -frames:v 0 -c:v mjpeg '$work/pack/movie/fixture.avi'" \
  "映像ファイルを開けません"

expect_error() {  # name, file to damage, sed expression, expected message, expected file:line
  local name="$1" file="$2" expr="$3" message="$4" where="$5"
  rm -rf "$work/pack" && cp -r "$fixture" "$work/pack"
  iconv -f CP932 -t UTF-8 "$work/pack/$file" | sed "$expr" | iconv -f UTF-8 -t CP932 > "$work/tmp"
  mv "$work/tmp" "$work/pack/$file"
  set +e
  out="$("$headless" --check --root "$work/pack" --train train_fixture.dat --route line_fixture.dat 2>/dev/null)"
  status=$?
  set -e
  echo "$name: $out"
  [ "$status" -eq 2 ] || fail "$name: exit status $status"
  [[ "$out" == *"$message"* ]] || fail "$name: message missing"
  [[ "$out" == *"$where"* ]] || fail "$name: location missing"
}

expect_error vehicle-number train_fixture.dat '/^\[Cars\]/{n;s/10/ten/}' \
  "車両ファイルに誤りがあります- 列車の基本設定" "train_fixture.dat:"
expect_error route-number line_fixture.dat '/^\[StartPos\]/{n;s/0/zero/}' \
  "路線ファイルに誤りがあります。その他:zero" "line_fixture.dat:7: zero"
expect_error signal-count line_fixture.dat '/^\[Signal2\]/{n;s/.*/1234512345\r\n1111111111/}' \
  "信号機数不一致:1:2" "line_fixture.dat"
expect_error sign-image line_fixture.dat 's/image\\sign.png,32/image\\gone.png,32/' \
  "停目の生成エラー" "line_fixture.dat:"
expect_error not-a-vehicle train_fixture.dat '/^\[Brake\]/,+1d;/^\[Tons\]/,+2d;/^\[Cars\]/,+1d' \
  "車両ファイルに誤りがあります- 列車の基本設定" "train_fixture.dat"
expect_error too-many-cars train_fixture.dat '/^\[Cars\]/{n;s/10/31/}' \
  "車両ファイルに誤りがあります- 列車の基本設定" "train_fixture.dat:"
expect_error film-speed line_fixture.dat '/^\[SpeedUnit\]/{n;s/^\([0-9]*,[0-9]*\),[^,]*/\1,1e300/}' \
  "路線ファイルに誤りがあります。[SpeedUnit]" "line_fixture.dat:"

# A sound that is there but is not a WAV file stops the start, naming it.
rm -rf "$work/pack" && cp -r "$fixture" "$work/pack"
echo "not a sound" > "$work/pack/sound/a.wav"
check "$work/pack"
echo "bad-sound: $out"
[ "$status" -eq 2 ] || fail "bad sound: exit status $status"
[[ "$out" == *"sound\a.wavを読み込めません"* ]] || fail "bad sound: message"

# A sound whose header states another byte rate than it plays (4000 bytes at 22 050 Hz, 16-bit
# mono, stating 1 byte a second) loads, and the check warns, giving the length it plays.
rm -rf "$work/pack" && cp -r "$fixture" "$work/pack"
python3 - "$work/pack/sound/a.wav" <<'PY'
import struct, sys
data = bytes(4000)
fmt = struct.pack("<HHIIHH", 1, 1, 22050, 1, 2, 16)
body = b"WAVEfmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data
open(sys.argv[1], "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY
check "$work/pack"
echo "byte-rate: $out"
[ "$status" -eq 0 ] || fail "byte rate: exit status $status"
[[ "$out" == *"warning: sound "*"a.wav: the header states a byte rate of 1 a second, but it plays 44100 bytes"*"0.09 s"* ]] ||
  fail "byte rate: no warning"
[[ "$out" == *"OK:"* ]] || fail "byte rate: not OK"

# A view beyond an 8K screen is a settings error naming its line.
expect_error huge-view railvane.dat '/^\[Disp\]/{n;n;n;s/.*/100000/}' \
  "5 行目に誤りがあります: 映像の幅 100000 は 7680 ピクセルまでです" "railvane.dat:5: 100000"
expect_error tall-view railvane.dat '/^\[Disp\]/{n;n;n;n;s/.*/1000000/}' \
  "6 行目に誤りがあります: 映像の高さ 1000000 は 4320 ピクセルまでです" "railvane.dat:6: 1000000"

rm -f "$work/none"
set +e
"$headless" --check --root "$work/none" --train t.dat --route l.dat >/dev/null 2>&1
status=$?
set -e
[ "$status" -eq 2 ] || fail "missing pack: exit status $status"
echo "all checks passed"
