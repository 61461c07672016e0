#!/usr/bin/env bash
# The data checker on the fixture scenario: OK on the good pack; on damaged copies, the message
# the program would show, the file and line at fault, and exit status 2.
set -euo pipefail
headless="$1"
fixture="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out="$("$headless" --check --root "$fixture" --train train_fixture.dat --route line_fixture.dat 2>/dev/null)"
echo "$out"
[[ "$out" == OK:*"2 stations, 1 signals, speed profile 300 m"* ]] || fail "good pack not OK"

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
rm -f "$work/none"
set +e
"$headless" --check --root "$work/none" --train t.dat --route l.dat >/dev/null 2>&1
status=$?
set -e
[ "$status" -eq 2 ] || fail "missing pack: exit status $status"
echo "all checks passed"
