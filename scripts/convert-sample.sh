#!/bin/sh
# Builds access2csv-cli and converts the sample database (tests/data/accounts.mdb, copied to
# examples/sample.mdb) into examples/brimvale.csv. Needs only what scripts/install-deps.sh installs: the tests are left out
# of this build. BUILD_DIR chooses the build directory (default: build-sample).
set -e
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-sample}
jobs=$(nproc 2>/dev/null || echo 2)

echo "Building access2csv-cli in $build/ ..."
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DACCESS2CSV_TESTS=OFF > /dev/null
cmake --build "$build" --target access2csv-cli -j"$jobs" > /dev/null

cp tests/data/accounts.mdb examples/sample.mdb
echo "Converting examples/sample.mdb:"
"$build/cli/access2csv-cli" "$(pwd)/examples/sample.mdb"
