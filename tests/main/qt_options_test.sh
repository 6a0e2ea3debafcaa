#!/bin/sh
# The window's own options answer on the terminal and end the program before any window: run
# with no display at all (and Qt told to use X), a program that started Qt would fail instead.
# usage: qt_options_test.sh PROGRAM VERSION
set -u
program=$1 version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# arguments | exit status | the first line of standard output | the first line of standard error
while IFS='|' read -r arguments status out err; do
  # shellcheck disable=SC2086  # the arguments, split on purpose
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" $arguments \
    > "$scratch/out" 2> "$scratch/err" < /dev/null
  got=$?
  [ "$got" -eq "$status" ] || fail "$arguments: exit status $got, expected $status ($(cat "$scratch/err"))"
  [ "$(head -n 1 "$scratch/out")" = "$out" ] ||
    fail "$arguments: standard output starts \"$(head -n 1 "$scratch/out")\", expected \"$out\""
  [ "$(head -n 1 "$scratch/err")" = "$err" ] ||
    fail "$arguments: standard error starts \"$(head -n 1 "$scratch/err")\", expected \"$err\""
done <<CASES
--help|0|Usage: access2csv [DATABASE]|
-h|0|Usage: access2csv [DATABASE]|
--version|0|access2csv $version|
--verbose|2||access2csv: unknown option: --verbose
-x|2||access2csv: unknown option: -x
shop.mdb --version|0|access2csv $version|
--help --bogus|0|Usage: access2csv [DATABASE]|
shop.mdb -q|2||access2csv: unknown option: -q
CASES

# The help names every option it takes, and the version is the whole of its line.
env -u DISPLAY "$program" --help > "$scratch/help"
for option in -h, --help --version --; do
  grep -q -- " $option" "$scratch/help" || fail "--help does not show $option"
done
[ "$(env -u DISPLAY "$program" --version | wc -l)" -eq 1 ] || fail "--version prints more than one line"

[ "$failures" -eq 0 ] || exit 1
echo "ok: --help, -h and --version answer without a display; other options are refused with status 2"
