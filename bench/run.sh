#!/bin/bash
# Benchmark on the 200,000-account databases: access2csv-cli against libmdb's bare row walk
# (bench/libmdb_walk.c: every row fetched, no value read) and against mdb-export, the three run
# in turn RUNS times per database. Prints the median CPU time (user + system) and wall time of
# each, the ratios, and peak resident memory beside that of a run on an empty table, all from
# bench/run_timed.c (to the microsecond: /usr/bin/time prints hundredths of a second, too coarse
# for a conversion of a fifth of a second). Checks every output of ours against the known size and SHA-256.
#
#   bench/run.sh            BENCH_DIR (default ../shared/bench), BUILD_DIR (default build-bench), RUNS (11)
# The input and output alone (bench/io_floor.c) are timed too: the least that any conversion
# spends before it does anything with the bytes.
# Needs mdbtools, mdbtools-dev and pkg-config (for the walk):
# scripts/install-deps.sh --bench installs them. A new build directory is made without the tests
# (as scripts/convert-sample.sh does), so nothing that only the tests use is needed; an existing
# one, such as the native preset's build, is built as it is configured.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bench_dir=${BENCH_DIR:-$root/../shared/bench}
build=${BUILD_DIR:-build-bench}
runs=${RUNS:-11}
expected_size=55303856
expected_sha=a53c39ed7136402e8a77b5c42703c2c86a32aec4c70b94fecc861df28d28ee70

missing() { echo "bench: $1 is missing (scripts/install-deps.sh --bench installs it)" >&2; exit 1; }
for tool in mdb-export pkg-config cc sha256sum; do
  command -v "$tool" > /dev/null || missing "$tool"
done
pkg-config --exists libmdb || missing "libmdb (mdbtools-dev)"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DACCESS2CSV_TESTS=OFF > /dev/null
fi
cmake --build "$build" --target access2csv-cli -j2 > /dev/null
case $build in /*) ;; *) build=$root/$build ;; esac
cli=$build/cli/access2csv-cli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
cc -O2 -o "$work/libmdb_walk" bench/libmdb_walk.c $(pkg-config --cflags --libs libmdb)
cc -O2 -o "$work/io_floor" bench/io_floor.c
cc -O2 -o "$work/run_timed" bench/run_timed.c

# Runs a command; sets $wall and $cpu (user + system, seconds) and $rss (peak, KB).
measure() {
  "$work/run_timed" "$work/time.txt" "$work/stdout.txt" "$@"
  read -r wall cpu rss < "$work/time.txt"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { printf '%s\n' "$@" | sort -g | tail -n 1; }

# An empty Accounts table: what the program needs before the first record.
mkdir "$work/empty"
cp "$root/tests/data/empty.mdb" "$work/empty/"
measure "$cli" "$work/empty/empty.mdb"
empty_rss=$rss
echo "access2csv-cli on an empty table: peak RSS ${empty_rss} KB"
echo

status=0
for database in accounts_200k.mdb accounts_200k.accdb; do
  source="$bench_dir/$database"
  [ -r "$source" ] || { echo "bench: $source is missing" >&2; exit 1; }
  # Our output goes beside the database: a link to it in a directory of our own.
  dir="$work/${database//./_}"
  mkdir "$dir"
  ln -s "$source" "$dir/$database"
  ours_t=(); ours_c=(); ours_m=(); walk_c=(); walk_t=(); export_c=(); export_t=(); check="ok"
  read_c=(); write_c=()
  for ((i = 1; i <= runs; i++)); do
    rm -f "$dir/brimvale.csv"
    measure "$cli" --quiet "$dir/$database"
    ours_t+=("$wall"); ours_c+=("$cpu"); ours_m+=("$rss")
    size=$(stat -c %s "$dir/brimvale.csv")
    sha=$(sha256sum "$dir/brimvale.csv" | cut -d' ' -f1)
    if [ "$size" != "$expected_size" ] || [ "$sha" != "$expected_sha" ]; then
      echo "bench: $database run $i wrote $size bytes with SHA-256 $sha, not the expected output" >&2
      check="WRONG"
      status=1
    fi
    measure "$work/libmdb_walk" "$dir/$database" Accounts
    walk_t+=("$wall"); walk_c+=("$cpu")
    measure mdb-export "$dir/$database" Accounts
    export_t+=("$wall"); export_c+=("$cpu")
    measure "$work/io_floor" read "$dir/$database"
    read_c+=("$cpu")
    measure "$work/io_floor" write "$expected_size" "$dir/floor.csv"
    write_c+=("$cpu")
  done
  ours=$(median "${ours_c[@]}")
  walk=$(median "${walk_c[@]}")
  export=$(median "${export_c[@]}")
  ours_rss=$(largest "${ours_m[@]}")
  echo "$database ($runs runs each, in turn; our output against $expected_size bytes and its SHA-256: $check)"
  echo "  access2csv-cli  CPU median ${ours} s   wall median $(median "${ours_t[@]}") s   peak RSS ${ours_rss} KB"
  echo "  libmdb walk     CPU median ${walk} s   wall median $(median "${walk_t[@]}") s"
  echo "  mdb-export      CPU median ${export} s   wall median $(median "${export_t[@]}") s"
  echo "  input and output alone: reading the file CPU median $(median "${read_c[@]}") s, writing the output CPU median $(median "${write_c[@]}") s"
  awk -v o="$ours" -v w="$walk" -v x="$export" -v r="$ours_rss" -v e="$empty_rss" \
      -v i="$(median "${read_c[@]}")" -v u="$(median "${write_c[@]}")" 'BEGIN {
    printf "  reading and writing alone take %.2fx of the walk'"'"'s CPU\n", (i + u) / w
    printf "  CPU against the walk %.2fx (target <= 1.0): %s\n", o / w, o / w <= 1.0 ? "met" : "MISSED"
    printf "  CPU against mdb-export %.3fx (target <= 0.10): %s\n", o / x, o / x <= 0.10 ? "met" : "MISSED"
    printf "  peak RSS %.1f MB (target <= 8 MB): %s\n", r / 1024, r <= 8192 ? "met" : "MISSED"
    printf "  over the empty table %+d KB (target <= 1024 KB): %s\n", r - e, r - e <= 1024 ? "met" : "MISSED"
  }'
  echo
done
exit $status
