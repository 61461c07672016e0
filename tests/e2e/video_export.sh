#!/usr/bin/env bash
# The demo's E233 driven by the automatic driver for 30 s and written as a film (320 x 180,
# 15 frames a second): ffprobe finds an H.264 and an AAC stream as long as the run; the sound
# decoded from the film is the sound --audio renders of the same run (within the AAC encoder's
# loss), and a frame of the film is the --snapshot picture of its time. The same run gives the
# same bytes; a run that ends at a station gives a film as long as that run. Wrong --fps and
# --size are refused, an output that cannot be written is reported, and a run that is stopped
# or fails leaves no file under the film's name.
# usage: video_export.sh RAILVANE_HEADLESS PACK
set -euo pipefail
headless="$(realpath "$1")"
pack="$(realpath "$2")"
if [ ! -f "$pack/railvane.dat" ]; then
  echo "no demo pack in $pack"
  exit 77  # skipped
fi
for tool in ffmpeg ffprobe; do
  command -v "$tool" > /dev/null || { echo "no $tool"; exit 77; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -m 700 "$work/xdg"
export XDG_RUNTIME_DIR="$work/xdg"
cd "$work"
base=(--root "$pack" --train train_E233.dat --route line_Lumen_up1.dat --drive obey)

run() {  # expected status, name, arguments...; sets out (stdout and stderr)
  local expected="$1" name="$2"
  shift 2
  set +e
  out="$(timeout 120 "$headless" "$@" 2>&1)"
  status=$?
  set -e
  echo "$name: status $status: $(echo "$out" | grep -v -e QStandardPaths -e '^progress' | head -3 | tr '\n' '|')"
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status, expected $expected"
}
probe() {  # file, stream (v or a), entry
  ffprobe -v error -select_streams "$2:0" -show_entries "stream=$3" -of csv=p=0 "$1"
}

# The film, and the same run with its sound and two pictures: 29.6 s (frame 444, the train
# running at 36 km/h, 0.7 m a frame) and 12 s (frame 180, standing at the platform).
"$headless" "${base[@]}" --seconds 30 --size 320x180 --fps 15 --export-video film.mp4 \
  > film.log 2> film.err || { cat film.log film.err; fail "the export failed"; }
"$headless" "${base[@]}" --seconds 30 --size 320x180 --video --audio run.wav \
  --snapshot 29600 at29600.png --snapshot 12000 at12000.png > run.log 2> run.err \
  || { cat run.log run.err; fail "the run with --audio failed"; }
[ ! -e film.mp4.part ] || fail "the partial file stayed beside the film"

# Progress lines rise to 100 %.
grep '^progress' film.err | sed 's/[^0-9]//g' | python3 -c '
import sys
p = [int(l) for l in sys.stdin]
assert p and p[0] == 0 and p[-1] == 100 and p == sorted(p), p' || fail "progress lines: $(grep -c '^progress' film.err)"

[ "$(probe film.mp4 v codec_name,pix_fmt,width,height)" = "h264,320,180,yuv420p" ] \
  || fail "video stream: $(probe film.mp4 v codec_name,pix_fmt,width,height)"
[ "$(probe film.mp4 a codec_name,sample_rate,channels)" = "aac,44100,2" ] \
  || fail "sound stream: $(probe film.mp4 a codec_name,sample_rate,channels)"
vdur="$(probe film.mp4 v duration)"
adur="$(probe film.mp4 a duration)"
frames="$(probe film.mp4 v nb_frames)"
echo "video $vdur s ($frames frames), sound $adur s"
python3 -c "
import sys
v, a, n = float('$vdur'), float('$adur'), int('$frames')
assert abs(v - 30) <= 1 / 15 + 1e-6, 'video duration %g' % v
assert abs(a - 30) <= 1 / 15 + 1e-6, 'sound duration %g' % a
assert n == 450, 'frames %d' % n" || fail "durations"
# The moov box (the index) stands before the media data, as a player streaming it wants.
python3 - film.mp4 <<'PY' || fail "the index is not at the start of the file"
import struct, sys
data = open(sys.argv[1], 'rb').read()
at, order = 0, []
while at + 8 <= len(data):
    size, kind = struct.unpack('>I4s', data[at:at + 8])
    order.append(kind)
    if size < 8: break
    at += size
assert order.index(b'moov') < order.index(b'mdat'), order
PY

# The sound: the samples of --audio, within one AAC frame of their length and well within the
# signal's level. The film's edit list removes the encoder's priming; an alignment of up to
# 2048 samples either way is searched all the same, and must come out small.
ffmpeg -v error -i film.mp4 -map 0:a -f s16le -acodec pcm_s16le film.raw
python3 - run.wav film.raw <<'PY' || fail "the film's sound is not the run's"
import array, struct, sys, math
wav = open(sys.argv[1], 'rb').read()
at = 12
while wav[at:at + 4] != b'data':
    at += 8 + struct.unpack('<I', wav[at + 4:at + 8])[0]
ref = array.array('h', wav[at + 8:at + 8 + struct.unpack('<I', wav[at + 4:at + 8])[0]])
dec = array.array('h', open(sys.argv[2], 'rb').read())
ref_l, dec_l = ref[0::2], dec[0::2]
print('samples: run %d, film %d' % (len(ref_l), len(dec_l)))
assert abs(len(ref_l) - len(dec_l)) <= 1024, 'lengths differ by more than an AAC frame'
# Correlation over one second of a loud stretch, for lags -2048 ... 2048.
n = 44100
start = max(range(0, len(ref_l) - n - 4096, n // 2), key=lambda s: sum(abs(x) for x in ref_l[s:s + n:64]))
def diff(lag):
    return sum((ref_l[i] - dec_l[i + lag]) ** 2 for i in range(start, start + n, 7))
lags = [l for l in range(-2048, 2049, 16) if 0 <= start + l and start + n + l < len(dec_l)]
best = min(lags, key=diff)
best = min(range(best - 16, best + 17), key=diff)
print('best alignment: %d samples' % best)
assert abs(best) <= 2, 'the film is shifted by %d samples' % best
def rms(x):
    return math.sqrt(sum(v * v for v in x) / max(1, len(x)))
m = min(len(ref), len(dec))
err = rms([ref[i] - dec[i] for i in range(0, m)])
sig = rms(ref[:m])
print('sound level %.0f, difference %.0f (%.1f %%)' % (sig, err, 100 * err / sig))
assert sig > 300, 'the run is silent'
assert err < 0.1 * sig, 'the difference is not well under the signal'
PY

# The pictures: a frame is its time's snapshot (within the coding's loss), and its neighbours,
# a fifteenth of a second away, are not.
frame_rgb() { ffmpeg -v error -i film.mp4 -vf "select=eq(n\\,$1)" -vframes 1 -f rawvideo -pix_fmt rgb24 "f$1.rgb"; }
png_rgb() { ffmpeg -v error -i "$1" -f rawvideo -pix_fmt rgb24 "$2"; }
for n in 180 443 444 445; do frame_rgb $n; done
png_rgb at29600.png s29600.rgb
png_rgb at12000.png s12000.rgb
python3 - <<'PY' || fail "the film's frames are not the snapshots of their times"
def mad(a, b):
    a, b = open(a, 'rb').read(), open(b, 'rb').read()
    assert len(a) == len(b) == 320 * 180 * 3, (len(a), len(b))
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)
same, standing = mad('f444.rgb', 's29600.rgb'), mad('f180.rgb', 's12000.rgb')
before, after = mad('f443.rgb', 's29600.rgb'), mad('f445.rgb', 's29600.rgb')
print('mean absolute difference from the snapshot: frame 444 %.2f (443: %.2f, 445: %.2f), '
      'frame 180 %.2f' % (same, before, after, standing))
assert same < 4 and standing < 4, 'a frame differs from its snapshot'
assert min(before, after) > 1.2 * same, 'the frame of the snapshot\'s time is not the closest'
PY

# The same run gives the same film.
"$headless" "${base[@]}" --seconds 30 --size 320x180 --fps 15 --export-video again.mp4 \
  > /dev/null 2>&1 || fail "the second export failed"
cmp -s film.mp4 again.mp4 || fail "the same run gave another film"

# A run that ends at the next station (--end 1) is as long as its film.
"$headless" "${base[@]}" --seconds 600 --end 1 --size 160x90 --fps 10 --trace end.csv \
  --export-video end.mp4 > /dev/null 2> end.err || { cat end.err; fail "the export to --end 1 failed"; }
last="$(tail -1 end.csv | cut -d, -f1)"
edur="$(probe end.mp4 v duration)"
echo "run to --end 1: last tick at $last ms, film $edur s"
python3 -c "
last, d = float('$last') / 1000, float('$edur')
assert last < 600 and last - 0.1 <= d <= last + 0.2, (last, d)" || fail "the film is not as long as the run"
[ "$(probe end.mp4 v width,height)" = "160,90" ] || fail "size of the --end film"

help="$("$headless" --help)"
for word in "--export-video FILE.mp4" "--fps N" "--progress"; do
  [[ "$help" == *"$word"* ]] || fail "--help does not describe $word"
done
# Wrong numbers are refused before anything runs, naming the option.
for bad in 0 121 -5 +5 2.5 abc 30fps ""; do
  run 64 "--fps '$bad'" "${base[@]}" --seconds 1 --export-video bad.mp4 --fps "$bad"
  [[ "$out" == *"--fps takes a whole number"* ]] || fail "--fps $bad: no clear message"
done
run 64 "--fps without a film" "${base[@]}" --seconds 1 --fps 15
[[ "$out" == *"--export-video"* ]] || fail "--fps alone: no clear message"
for bad in 0x180 320 320x 320x-2 99999x10 axb; do
  run 64 "--size $bad" "${base[@]}" --seconds 1 --export-video bad.mp4 --size "$bad"
  [[ "$out" == *"--size needs WIDTHxHEIGHT"* ]] || fail "--size $bad: no clear message"
done
run 64 "--export-video without a file" "${base[@]}" --seconds 1 --export-video
run 64 "--export-video with --check" --check "${base[@]:0:6}" --export-video bad.mp4
run 64 "a film in the pack" "${base[@]}" --seconds 1 --export-video "$pack/film.mp4"
[ ! -e bad.mp4 ] && [ ! -e bad.mp4.part ] || fail "a refused run left a file"

# Outputs that cannot be written: a missing folder, a file in the folder's place, a folder in
# the file's place. The run stops at once, naming the file, and leaves nothing behind.
touch plain
mkdir folder.mp4
for target in missing/film.mp4 plain/film.mp4 folder.mp4; do
  run 1 "cannot write $target" "${base[@]}" --seconds 20 --export-video "$target"
  [[ "$out" == *"cannot write $work/$target"* ]] || fail "$target: the message does not name it"
  [ ! -e "$target.part" ] || fail "$target: a partial file was left"
done
[ -d folder.mp4 ] || fail "the folder in the film's place was touched"

# A run stopped midway leaves only the partial file, never a film under its name.
"$headless" "${base[@]}" --seconds 600 --export-video stopped.mp4 > /dev/null 2> stopped.err &
runner=$!
for _ in $(seq 100); do
  grep -q '^progress 1%' stopped.err 2> /dev/null && break
  sleep 0.1
done
kill -KILL "$runner"
wait "$runner" 2> /dev/null || true
[ ! -e stopped.mp4 ] || fail "a stopped run left a film"
[ -e stopped.mp4.part ] || fail "the stopped run wrote nowhere"
# A data error stops the run before the film is begun.
run 2 "a missing route" --root "$pack" --train train_E233.dat --route missing.dat \
  --export-video nothing.mp4
[ ! -e nothing.mp4 ] && [ ! -e nothing.mp4.part ] || fail "a failed run left a file"
echo "OK"
