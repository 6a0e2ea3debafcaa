#!/bin/sh
# Builds access2csv for 64-bit and 32-bit Windows with mingw-w64 and runs the 64-bit tests under
# wine. The 32-bit build makes the programs only: this machine's kernel runs 64-bit code only,
# so wine cannot start 32-bit programs here, and the 64-bit run covers the same tests.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

for preset in win64 win32; do
  cmake --preset "$preset" --fresh
  cmake --build --preset "$preset" -j"$jobs"
done

# The same settings as the test wrapper in the toolchain file.
WINEPREFIX="$root/build-win64/wineprefix"
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
mkdir -p "$WINEPREFIX"
log="$root/build-win64/wine-prime.log"

# Every wine start costs seconds unless one wineserver outlives them all; it must be primed
# before ctest starts, or wine's helper processes keep ctest's output pipe open.
wineserver -k >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT INT TERM
wine wineboot </dev/null >"$log" 2>&1
# COM waits 10 s for the RPC service at each start when it is not running; under load its
# first start can time out, so ask until it runs.
for attempt in 1 2 3; do
  if wine sc query RpcSs </dev/null 2>>"$log" | grep -q RUNNING; then break; fi
  wine net start RpcSs </dev/null >>"$log" 2>&1 || true
done

# Under heavy load wine now and then fails to start a test program at all (it ends within
# 0.01 s, before the program's first line of output); such a test gets one more start. A test
# that fails twice fails the run.
ctest --preset win64 -j"$jobs" --repeat until-pass:2
