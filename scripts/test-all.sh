#!/bin/sh
# Builds and runs every test: the Linux build (core, reader, command line, window), the Windows
# builds, the packages made from those builds, and the fuzzing smoke runs.
set -e
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset native
cmake --build --preset native -j"$jobs"
ctest --preset native -j"$jobs"

for extra in scripts/test-windows.sh scripts/test-packages.sh scripts/test-fuzz.sh; do
  if [ -x "$extra" ]; then "$extra"; fi
done
