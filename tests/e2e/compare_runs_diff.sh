#!/usr/bin/env bash
# tools/compare-runs diff lists every file in which two records differ, text or picture, and
# exits 1; identical records exit 0.
# usage: compare_runs_diff.sh COMPARE_RUNS
set -euo pipefail
compare="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir "$work/a" "$work/b"
for d in a b; do
  printf 'time_ms,speedKmh\n100,0\n' > "$work/$d/run.trace.csv"
  printf 'same\n' > "$work/$d/run.stdout"
  printf 'picture %s\n' "$d" > "$work/$d/run.value.png"
  printf 'x\n' > "$work/$d/run.script"
done
status=0
out="$("$compare" diff "$work/a" "$work/a")" || status=$?
[ "$status" = 0 ] || fail "identical records: exit $status"
[[ "$out" == "identical: 3 files" ]] || fail "identical records: $out"
printf 'time_ms,speedKmh\n100,1\n' > "$work/b/run.trace.csv"
printf 'y\n' > "$work/b/run.script"  # scripts are not compared
status=0
out="$("$compare" diff "$work/a" "$work/b")" || status=$?
echo "$out"
[ "$status" = 1 ] || fail "differing records: exit $status"
for f in run.trace.csv run.value.png; do
  grep -qx "differs: $f" <<< "$out" || fail "$f is not listed"
done
! grep -q "run.stdout\|run.script" <<< "$out" || fail "a file that does not differ is listed"
echo "compare-runs diff passed"
