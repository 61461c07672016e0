#!/bin/sh
# make-demo refuses route-video options it cannot honour before it writes anything: a size that
# is not 16:9 or has odd sides, a key-frame interval or B-frame count out of range, a missing
# value, an unknown option.
# usage: make_demo_options.sh MAKE_DEMO
make_demo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/xdg"
export XDG_RUNTIME_DIR="$work/xdg"
status=0
for args in "--video-size 1920x1081" "--video-size 1919x1080" "--video-size 1920x1200" \
            "--video-size 64x36x" "--video-size big" "--keyint 0" "--keyint 1001" \
            "--keyint x" "--bframes 17" "--bframes -1" "--video-size" "--keyint" \
            "--colour red"; do
  # shellcheck disable=SC2086
  "$make_demo" $args "$work/pack" > "$work/out" 2>&1
  code=$?
  # The message names what is wrong (the option and what it takes) or shows the usage.
  if [ "$code" = 2 ] && [ ! -e "$work/pack" ] &&
     grep -q -e "--video-size takes" -e "--keyint takes" -e "--bframes takes" -e "usage:" "$work/out"; then
    echo "ok   $args: $(tail -1 "$work/out")"
  else
    echo "FAIL $args: exit $code, $(ls "$work" | tr '\n' ' ')"
    status=1
  fi
done
exit $status
