#!/bin/sh
# Builds the libFuzzer targets with clang (the "fuzz" preset) from a clean state and gives each a
# short smoke run of a fixed number of inputs from its seeds. Longer campaigns: tests/fuzz/run.sh.
set -e
cd "$(dirname "$0")/.."

# std::expected of libstdc++ 12 needs clang 16 or later; the preset names clang++-16.
if ! command -v clang++-16 > /dev/null; then
  echo "test-fuzz: clang++-16 is missing (Debian: clang-16 libclang-rt-16-dev)" >&2
  echo "fuzz: 0 passed, 1 failed"
  exit 1
fi

rm -rf build-fuzz
mkdir build-fuzz
if ! cmake --preset fuzz > build-fuzz/configure.log 2>&1; then
  cat build-fuzz/configure.log >&2
  echo "fuzz: 0 passed, 1 failed"
  exit 1
fi
if ! cmake --build --preset fuzz -j2 > build-fuzz/build.log 2>&1; then
  tail -n 40 build-fuzz/build.log >&2
  echo "fuzz: 0 passed, 1 failed"
  exit 1
fi

status=0
ctest --preset fuzz -j2 > build-fuzz/smoke.log 2>&1 || status=$?
grep -E '^ *[0-9]+/[0-9]+ Test' build-fuzz/smoke.log
passed=$(grep -cE '^ *[0-9]+/[0-9]+ Test .* Passed' build-fuzz/smoke.log || true)
total=$(grep -cE '^ *[0-9]+/[0-9]+ Test' build-fuzz/smoke.log || true)
failed=$((total - passed))
if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ]; then
  grep -E 'property failed|ERROR: (AddressSanitizer|libFuzzer)|runtime error|SUMMARY' \
    build-fuzz/smoke.log >&2 || true
  echo "failing inputs: build-fuzz/tests/fuzz/artifacts/; full log: build-fuzz/smoke.log" >&2
  [ "$failed" -eq 0 ] && failed=1
fi
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
