#!/usr/bin/env bash
# A scripted run of the demo recorded with --record replays with --replay to the same trace,
# protection log, report, sound and standard output, byte for byte, with moves, saves, restores,
# keys, characters, serial messages, display options and the automatic driver. A replay stopped
# early with --seconds writes the same rows as far as it went. A damaged recording, one of a later
# version and a replay that also names a script are refused, naming the line or the option.
# usage: replay_runs.sh RAILVANE_HEADLESS PACK
set -euo pipefail
headless="$1"
pack="$2"
if [ ! -f "$pack/railvane.dat" ]; then
  echo "no demo pack in $pack"
  exit 77  # skipped
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export XDG_RUNTIME_DIR="$work/xdg"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cd "$work"
cat > script.txt <<'SCRIPT'
1000 move 2
1500 save 1
2000 option stoplines
3000 key z
3100 keyup z
3200 char a
20000 serial TSA50
45000 load 1
46000 key F3
90000 option stoplines
SCRIPT
"$headless" --root "$pack" --train train_E233.dat --route line_Lumen_up1.dat --script script.txt \
  --drive obey --seconds 150 --trace run.csv --log run-log.csv --report run.json --audio run.wav \
  --record drive.rvdrive > run.out 2> run.err || { cat run.err; fail "the recorded run failed"; }
head -1 drive.rvdrive | grep -qx "railvane-drive 1" || fail "no version line"
for what in "1000 move 2" "1500 save 1" "autodrive obey" "store-write" "ended"; do
  grep -q "$what" drive.rvdrive || fail "the recording holds no \"$what\""
done
"$headless" --replay drive.rvdrive --trace replay.csv --log replay-log.csv --report replay.json \
  --audio replay.wav > replay.out 2> replay.err || { cat replay.err; fail "the replay failed"; }
cmp run.csv replay.csv || fail "the replay's trace differs"
cmp run-log.csv replay-log.csv || fail "the replay's protection log differs"
cmp run.json replay.json || fail "the replay's report differs"
cmp run.wav replay.wav || fail "the replay's sound differs"
cmp run.out replay.out || fail "the replay's summary differs"
echo "replayed $(($(wc -l < replay.csv) - 1)) ticks to the same trace, log, report and sound"

# Exported as a film: H.264 and AAC, each as long as the drive (within a frame), made from the
# same sound as --audio of the replay.
"$headless" --replay drive.rvdrive --export-video drive.mp4 --size 160x90 --fps 10 \
  --audio film.wav > /dev/null 2> film.err || { cat film.err; fail "the export failed"; }
cmp replay.wav film.wav || fail "the film's replay rendered another sound than --audio"
length="$(awk '$2 == "pass" || $2 == "tick" {t = $3} END {print t / 1000}' drive.rvdrive)"
ffprobe -v error -show_entries stream=codec_name,duration -of csv=p=0 drive.mp4 > streams.txt
grep -q "^h264," streams.txt && grep -q "^aac," streams.txt || fail "the film's streams: $(cat streams.txt)"
while IFS=, read -r codec duration; do
  python3 -c "import sys; sys.exit(0 if abs($duration - $length) <= 0.1 else 1)" ||
    fail "the film's $codec stream lasts $duration s, the drive $length s"
done < streams.txt
echo "exported the replay: $(tr '\n' ' ' < streams.txt)(the drive: $length s)"

# Stopped early: the rows as far as it went.
"$headless" --replay drive.rvdrive --seconds 30 --trace early.csv > /dev/null 2>&1 || fail "the early stop failed"
rows="$(wc -l < early.csv)"
[ "$rows" -ge 300 ] && [ "$rows" -le 302 ] || fail "30 s of replay wrote $rows rows"
head -n "$rows" run.csv | cmp - early.csv || fail "the early stop's rows differ"

# Refusals.
expect_refusal() {  # FILE_CONTENT_CMD MESSAGE [OPTIONS]
  local message="$1"; shift
  rc=0
  "$headless" "$@" > out.txt 2>&1 || rc=$?
  [ "$rc" = 64 ] || fail "\"$*\" exited $rc, not 64: $(cat out.txt)"
  grep -q -- "$message" out.txt || fail "\"$*\" did not say \"$message\": $(cat out.txt)"
}
sed '1s/.*/railvane-drive 9/' drive.rvdrive > later.rvdrive
expect_refusal "later.rvdrive: line 1: a recording of version 9" --replay later.rvdrive
awk 'NR == 40 {$2 = "teleport"} {print}' drive.rvdrive > damaged.rvdrive
expect_refusal "damaged.rvdrive: line 40: unknown event \"teleport\"" --replay damaged.rvdrive
expect_refusal "--replay runs the recording's own scenario" --replay drive.rvdrive --script script.txt
expect_refusal "is the recording the run replays" --replay drive.rvdrive --trace drive.rvdrive
echo "replay refusals named the line and the option"
