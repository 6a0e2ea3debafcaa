#!/bin/sh
# Builds and runs every test: the Linux build (core, reader, command line, window), then the
# Windows builds where their scripts exist.
set -e
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

for extra in scripts/test-windows.sh scripts/test-fuzz.sh; do
  if [ -x "$extra" ]; then "$extra"; fi
done
