#!/bin/sh
# Builds the libFuzzer targets with clang from a clean state and gives each a short smoke run
# of a fixed number of inputs from its seeds. Longer campaigns: tests/fuzz/run.sh.
set -e
cd "$(dirname "$0")/.."

# std::expected of libstdc++ 12 needs clang 16 or later.
cxx=${FUZZ_CXX:-}
if [ -z "$cxx" ]; then
  for candidate in clang++-16 clang++-17 clang++-18 clang++-19 clang++; do
    if command -v "$candidate" > /dev/null &&
       [ "$("$candidate" -dumpversion | cut -d. -f1)" -ge 16 ]; then
      cxx=$candidate
      break
    fi
  done
fi
if [ -z "$cxx" ]; then
  echo "test-fuzz: no clang++ 16 or later (Debian: clang-16 libclang-rt-16-dev)" >&2
  echo "fuzz: 0 passed, 1 failed"
  exit 1
fi

rm -rf build-fuzz
mkdir build-fuzz
if ! cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DACCESS2CSV_FUZZ=ON -DACCESS2CSV_GUI=OFF > build-fuzz/configure.log 2>&1; then
  cat build-fuzz/configure.log >&2
  echo "fuzz: 0 passed, 1 failed"
  exit 1
fi
if ! cmake --build build-fuzz -j2 --target fuzz_targets > build-fuzz/build.log 2>&1; then
  tail -n 40 build-fuzz/build.log >&2
  echo "fuzz: 0 passed, 1 failed"
  exit 1
fi

status=0
ctest --test-dir build-fuzz -L fuzz -j2 --output-on-failure > build-fuzz/smoke.log 2>&1 || status=$?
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
