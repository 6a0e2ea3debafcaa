#!/bin/sh
# The first command of the README sets up only what building and converting need: on a machine
# with no package at all (an empty dpkg status, so that apt resolves every dependency), what
# "scripts/install-deps.sh" would install holds no wine, mingw-w64, clang, Xvfb or test library.
# usage: check_first_command.sh   (from anywhere; needs apt's package lists)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: first command: $*" >&2; exit 1; }

touch "$scratch/status"
# shellcheck disable=SC2046  # the options and package names, split on purpose
apt-get install --simulate -o Dir::State::status="$scratch/status" \
  $("$root/scripts/install-deps.sh" --print) > "$scratch/plan" 2>&1 ||
  fail "apt cannot resolve it: $(tail -n 5 "$scratch/plan")"
awk '$1 == "Inst" { print $2 }' "$scratch/plan" | sort > "$scratch/installed"
for wanted in cmake g++ qt6-base-dev libqt6widgets6; do
  grep -qx "$wanted" "$scratch/installed" || fail "it does not install $wanted"
done
unwanted=$(grep -E '^(wine|.*mingw|clang|llvm|libclang|xvfb|xdotool|googletest|libgtest|imagemagick)' \
  "$scratch/installed" || true)
[ -z "$unwanted" ] || fail "it installs $(echo $unwanted)"
echo "ok: the first command installs $(wc -l < "$scratch/installed") packages on an empty machine, none for the tests"
