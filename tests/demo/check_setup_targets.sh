#!/bin/sh
# The targets tools/setup-and-run builds exist in the build: a renamed program or generator would
# otherwise only show when a new user runs the script.
# usage: check_setup_targets.sh SETUP_AND_RUN BUILD
set -e
script=$1
build=$2
targets=$(sed -n 's/^cmake --build "$build" -j2 --target \(.*\)$/\1/p' "$script")
if [ -z "$targets" ]; then
  echo "FAIL no 'cmake --build ... --target' line in $script"
  exit 1
fi
known=$(cmake --build "$build" --target help)
status=0
for t in $targets; do
  if echo "$known" | grep -q "^$t:"; then
    echo "ok   $t"
  else
    echo "FAIL $t is not a target of $build"
    status=1
  fi
done
exit $status
