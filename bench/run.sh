#!/bin/bash
# Benchmark: access2csv-cli against mdb-export on the 200,000-account databases, alternating the
# two RUNS times per database. Prints the median wall time of each, their ratio, and peak
# resident memory (from /usr/bin/time -v), with the memory of a run on an empty table beside it.
# Checks every output of ours against the known size and SHA-256.
#
#   bench/run.sh            BENCH_DIR (default ../shared/bench), BUILD_DIR (default build), RUNS (5)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bench_dir=${BENCH_DIR:-$root/../shared/bench}
build=${BUILD_DIR:-build}
runs=${RUNS:-5}
expected_size=55303856
expected_sha=a53c39ed7136402e8a77b5c42703c2c86a32aec4c70b94fecc861df28d28ee70

for tool in mdb-export /usr/bin/time sha256sum; do
  command -v "$tool" > /dev/null || { echo "bench: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" --target access2csv-cli -j2 > /dev/null
cli=$root/$build/cli/access2csv-cli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a command under /usr/bin/time -v; sets $wall and $cpu (user + system, seconds) and $rss (KB).
measure() {
  /usr/bin/time -v -o "$work/time.txt" "$@" > "$work/stdout.txt"
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
      n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/time.txt")
  cpu=$(awk -F': ' '/(User|System) time \(seconds\)/ { s += $2 } END { print s }' "$work/time.txt")
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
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
  ours_t=(); ours_c=(); ours_m=(); theirs_t=(); theirs_c=(); theirs_m=(); check="ok"
  for ((i = 1; i <= runs; i++)); do
    rm -f "$dir/brimvale.csv"
    measure "$cli" "$dir/$database"
    ours_t+=("$wall"); ours_c+=("$cpu"); ours_m+=("$rss")
    size=$(stat -c %s "$dir/brimvale.csv")
    sha=$(sha256sum "$dir/brimvale.csv" | cut -d' ' -f1)
    if [ "$size" != "$expected_size" ] || [ "$sha" != "$expected_sha" ]; then
      echo "bench: $database run $i wrote $size bytes with SHA-256 $sha, not the expected output" >&2
      check="WRONG"
      status=1
    fi
    rm -f "$dir/brimvale.csv"
    measure mdb-export "$dir/$database" Accounts
    theirs_t+=("$wall"); theirs_c+=("$cpu"); theirs_m+=("$rss")
  done
  ours=$(median "${ours_t[@]}")
  theirs=$(median "${theirs_t[@]}")
  ours_cpu=$(median "${ours_c[@]}")
  theirs_cpu=$(median "${theirs_c[@]}")
  ours_rss=$(largest "${ours_m[@]}")
  theirs_rss=$(largest "${theirs_m[@]}")
  echo "$database ($runs runs each, alternating; our output against $expected_size bytes and its SHA-256: $check)"
  echo "  access2csv-cli  median ${ours} s (CPU ${ours_cpu} s)   peak RSS ${ours_rss} KB   (times: ${ours_t[*]})"
  echo "  mdb-export      median ${theirs} s (CPU ${theirs_cpu} s)   peak RSS ${theirs_rss} KB   (times: ${theirs_t[*]})"
  awk -v o="$ours" -v t="$theirs" -v oc="$ours_cpu" -v tc="$theirs_cpu" -v r="$ours_rss" -v e="$empty_rss" 'BEGIN {
    ratio = o / t
    printf "  ratio %.3f (target <= 0.3): %s;  CPU-time ratio %.3f\n", ratio, ratio <= 0.3 ? "met" : "MISSED", oc / tc
    printf "  peak RSS %.1f MB (target <= 16 MB): %s\n", r / 1024, r <= 16384 ? "met" : "MISSED"
    printf "  over the empty table %+d KB (target <= 2048 KB): %s\n", r - e, r - e <= 2048 ? "met" : "MISSED"
  }'
  echo
done
exit $status
