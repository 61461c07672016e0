#!/usr/bin/env bash
# The headless runner given what it should refuse: wrong arguments and scripts (exit 64), files
# that are folders, FIFOs, empty or huge (exit 2, at once, with short messages), and files it
# cannot write (exit 1). Every refusal must come within seconds.
set -euo pipefail
headless="$(realpath "$1")"  # the script changes folders
fixture="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cp -r "$fixture" "$work/pack"
pack="$work/pack"
base=(--root "$pack" --train train_fixture.dat --route line_fixture.dat)

run() {  # expected status, name, arguments...; sets out (stdout and stderr)
  local expected="$1" name="$2"
  shift 2
  set +e
  out="$(timeout 20 "$headless" "$@" 2>&1)"
  status=$?
  set -e
  echo "$name: status $status: $(echo "$out" | grep -v QStandardPaths | head -3 | tr '\n' '|')"
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status, expected $expected"
}

# Help on standard output.
set +e
help="$("$headless" --help 2>/dev/null)"
status=$?
set -e
[ "$status" -eq 0 ] || fail "--help: exit status $status"
for word in --frame-ms --seconds --snapshot --check "Trace columns" sapNotch headGradient \
    "Exit status" --controller-kind "controller X Y BUTTONS" "serial TEXT" --chart \
    --line-chart --history; do
  [[ "$help" == *"$word"* ]] || fail "--help does not describe $word"
done

# Numbers of the options and of the script.
for bad in inf nan 1e308 1e-300 0x10 0 -1 864001; do
  run 64 "--seconds $bad" "${base[@]}" --seconds "$bad"
done
for bad in inf 0.5 1001 0x10; do run 64 "--frame-ms $bad" "${base[@]}" --frame-ms "$bad"; done
for time in nan inf 0x10 -5 1e3 +5; do
  printf '100 power+\n%s power+\n' "$time" > "$work/script.txt"
  run 64 "script time $time" "${base[@]}" --script "$work/script.txt"
  [[ "$out" == *"script line 2"* ]] || fail "script time $time: the line is not named"
done
run 2 "start 2147483647" "${base[@]}" --start 2147483647
[[ "$out" == *"start station 2147483647"* ]] || fail "start station message"
run 64 "start too big for a number" "${base[@]}" --start 99999999999
# Game controller events: axes -32768 ... 32767, a mask of 16 buttons, a kind of 1 ... 3.
for bad in 0 4 -1 x; do run 64 "--controller-kind $bad" "${base[@]}" --controller-kind "$bad"; done
for args in "32768 0 0" "0 -32769 0" "0 0 65536" "0 0 -1" "0 0" "a 0 0" "0 0 0x" "0 0 0 0"; do
  printf '100 controller %s\n' "$args" > "$work/script.txt"
  run 64 "controller $args" "${base[@]}" --controller-kind 1 --script "$work/script.txt"
  [[ "$out" == *"script line 1"* ]] || fail "controller $args: the line is not named"
done
# The Display menu's options and the speed hold, as the windows give them.
printf '100 option tunnel\n' > "$work/script.txt"
run 64 "unknown option" "${base[@]}" --script "$work/script.txt"
[[ "$out" == *"script line 1"*"tunnel"* ]] || fail "unknown option: the line and name are not said"
printf '100 option callouts\n100 option advice\n100 option stoplines\n100 option effects\n100 option labels\n200 freeze-speed\n' \
  > "$work/script.txt"
run 0 "display options" "${base[@]}" --script "$work/script.txt" --seconds 1
printf '100 controller -32768 32767 0xFFFF\n200 serial P1001 with blanks\n' > "$work/script.txt"
run 0 "controller and serial events" "${base[@]}" --controller-kind 3 --script "$work/script.txt" \
  --seconds 1

# Files that are no files.
mkfifo "$work/fifo"
run 64 "script is a FIFO" "${base[@]}" --script "$work/fifo"
run 64 "script is a folder" "${base[@]}" --script "$work"
for file in train_fixture.dat line_fixture.dat railvane.dat; do
  mv "$pack/$file" "$pack/$file.good"
  mkfifo "$pack/$file"
  run 2 "$file is a FIFO" "${base[@]}" --seconds 1
  rm "$pack/$file"
  mkdir "$pack/$file"
  run 2 "$file is a folder" "${base[@]}" --seconds 1
  [[ "$out" == *"$file"* ]] || fail "$file: not named"
  rmdir "$pack/$file"
  mv "$pack/$file.good" "$pack/$file"
done
cp "$pack/railvane.dat" "$work/railvane.good"
: > "$pack/railvane.dat"
run 2 "empty settings" "${base[@]}" --seconds 1
[[ "$out" == *"the file is empty"* ]] || fail "empty settings: reason"
cp "$work/railvane.good" "$pack/railvane.dat"

# A 50 MB line at fault is shown by its start and its length.
cp "$pack/line_fixture.dat" "$work/line.good"
{ printf '[StartPos]\r\n'; head -c 50000000 /dev/zero | tr '\0' 'x'; printf '\r\n'; } \
  > "$pack/line_fixture.dat"
run 2 "50 MB line" "${base[@]}" --seconds 1
[ "${#out}" -lt 20000 ] || fail "50 MB line: ${#out} bytes of messages"
[[ "$out" == *"(50000000 bytes)"* ]] || fail "50 MB line: length not given"
cp "$work/line.good" "$pack/line_fixture.dat"

# Files the runner writes.
run 1 "trace to /dev/full" "${base[@]}" --seconds 1 --trace /dev/full
[[ "$out" == *"cannot write /dev/full"* ]] || fail "trace: no message"
run 1 "trace into a missing folder" "${base[@]}" --seconds 1 --trace "$work/no/such/trace.csv"
run 1 "snapshot to /dev/full" "${base[@]}" --seconds 1 --snapshot 100 /dev/full
for option in --audio --sound-log; do
  run 1 "$option to /dev/full" "${base[@]}" --seconds 1 "$option" /dev/full
  [[ "$out" == *"cannot write /dev/full"* ]] || fail "$option: no message"
  run 1 "$option into a missing folder" "${base[@]}" --seconds 1 "$option" "$work/no/such/file"
done
# Several snapshots in one run, in any order on the command line, and a presentation size: the
# 640 x 360 view scaled to fit 1000 x 1000 is 1000 x 563.
png_size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"; }
run 0 "three snapshots" "${base[@]}" --seconds 1 --snapshot 500 "$work/s2.png" \
  --snapshot 100 "$work/s1.png" --snapshot 900 "$work/s3.png"
for f in s1 s2 s3; do [ "$(png_size "$work/$f.png")" = 640x360 ] || fail "snapshot $f missing"; done
run 0 "snapshot at a size" "${base[@]}" --seconds 1 --snapshot 100 "$work/big.png" --size 1000x1000
[ "$(png_size "$work/big.png")" = 1000x563 ] || fail "--size: $(png_size "$work/big.png")"
run 1 "a snapshot after the end" "${base[@]}" --seconds 1 --snapshot 100 "$work/a.png" \
  --snapshot 5000 "$work/b.png"
[[ "$out" == *"the run ended before 5000 ms"* ]] || fail "late snapshot: no message"
[ -s "$work/a.png" ] || fail "the earlier snapshot was not written"
for bad in 12x 0x100 100x-1 100x100x 99999x10 x; do
  run 64 "--size $bad" "${base[@]}" --seconds 1 --snapshot 100 "$work/c.png" --size "$bad"
done

# Files the runner writes are the caller's: a relative name is resolved against the current
# folder, and nothing is written into the pack (nor over the script).
pack_sums() { (cd "$pack" && find . -type f -print0 | sort -z | xargs -0 md5sum); }
before="$(pack_sums)"
mkdir "$work/caller"
printf '100 window value train_fixture.dat\n' > "$work/window.txt"
cd "$work/caller"
run 0 "relative outputs" "${base[@]}" --seconds 1 --script "$work/window.txt" \
  --snapshot 100 view.png
cd - > /dev/null
for f in train_fixture.dat view.png; do
  file "$work/caller/$f" | grep -q "PNG image" || fail "$f was not written in the caller's folder"
done
cd "$pack"
run 64 "a window picture over the vehicle file" "${base[@]}" --seconds 1 --script "$work/window.txt"
[[ "$out" == *"does not write into a pack"* ]] || fail "window into the pack: no reason"
run 64 "a snapshot over the vehicle file" "${base[@]}" --seconds 1 --snapshot 100 train_fixture.dat
run 64 "a trace into the pack" "${base[@]}" --seconds 1 --trace run.csv
cd - > /dev/null
for option in --trace --log --audio --sound-log --report; do
  run 64 "$option into the pack's picture folder" "${base[@]}" --seconds 1 "$option" \
    "$pack/image/out.dat"
done
run 64 "a log over the script" "${base[@]}" --seconds 1 --script "$work/window.txt" \
  --log "$work/window.txt"
[ "$(pack_sums)" = "$before" ] || fail "the pack was written to"

# Script numbers are decimal where they are delivered as decimal.
for line in "save 0x2" "load 0x1" "move 0x1" "notch 0x5 0" "notch 0 0x3" "notch 5x 0" \
    "notch 1e3 0"; do
  printf '100 %s\n' "$line" > "$work/script.txt"
  run 64 "script $line" "${base[@]}" --script "$work/script.txt"
  [[ "$out" == *"script line 1"* ]] || fail "script $line: the line is not named"
done

# --end names a station after the start at which the train stops, and the run ends there: the
# automatic driver stops at the fixture's second station and the run closes, long before the
# time asked for.
for end in 2 -1 0 999999; do
  run 2 "--end $end" "${base[@]}" --seconds 1 --end "$end"
  [[ "$out" == *"end station $end"* ]] || fail "--end $end: the station is not named"
done
run 0 "a run to its end station" "${base[@]}" --end 1 --drive obey --seconds 900 \
  --trace "$work/end.csv" --report "$work/end.json"
last_ms="$(tail -1 "$work/end.csv" | cut -d, -f1)"
echo "the run to station 1 ended at $last_ms ms"
[ "$last_ms" -lt 300000 ] || fail "the run went on after its end station ($last_ms ms)"
grep -q '"station": 1' "$work/end.json" || fail "no stop at the end station in the report"

# Without a temporary folder (TMPDIR names a missing one) the run's store cannot be written, and
# saving says so; nothing is made in a folder that later runs share, nor at the root.
printf '500 save 1\n1000 load 1\n' > "$work/script.txt"
shared=(/nonexistent "/runtime-$(id -un)")
for f in "${shared[@]}"; do [ -e "$f" ] && echo "note: $f is there before the run"; done
existing=()
for f in "${shared[@]}"; do [ -e "$f" ] && existing+=("$f"); done
set +e
out="$(env -u XDG_RUNTIME_DIR TMPDIR="$work/missing" timeout 20 "$headless" "${base[@]}" \
  --seconds 2 --script "$work/script.txt" 2>&1)"
status=$?
set -e
echo "missing TMPDIR: status $status: $(echo "$out" | grep 保存 | tr '\n' '|')"
[ "$status" -eq 0 ] || fail "missing TMPDIR: exit status $status"
[[ "$out" == *"運転状態を保存できませんでした"*"TMPDIR"* ]] || fail "missing TMPDIR: saving did not say it failed"
[[ "$out" != *"運転状態を保存しました"* ]] || fail "missing TMPDIR: a save was reported"
for f in "${shared[@]}"; do
  [[ " ${existing[*]-} " == *" $f "* ]] || [ ! -e "$f" ] || fail "missing TMPDIR: $f was made"
done
[ ! -e "$work/missing" ] || fail "missing TMPDIR: the missing folder was made"

run 0 "a good run" "${base[@]}" --seconds 1 --trace "$work/trace.csv"
[ "$(wc -l < "$work/trace.csv")" -eq 11 ] || fail "trace rows"
echo "all runner input checks passed"
