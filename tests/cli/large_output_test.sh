#!/bin/sh
# access2csv-cli converts each 200,000-account database of ../shared/bench (.mdb and .accdb, the
# same accounts) into the one known output: its size and SHA-256, byte for byte, so that a
# faster way through the reader or the writer changes no byte of a large, varied export.
# usage: large_output_test.sh CLI BENCH_DIR SIZE SHA256
set -eu
cli=$1
bench=$2
size=$3
sha=$4

for database in accounts_200k.mdb accounts_200k.accdb; do
  if [ ! -r "$bench/$database" ]; then
    echo "skipped: $bench/$database is not there (the benchmark databases live beside the repository)"
    exit 77
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for database in accounts_200k.mdb accounts_200k.accdb; do
  "$cli" --quiet -o "$scratch/out.csv" "$bench/$database"
  got_size=$(wc -c < "$scratch/out.csv" | tr -d ' ')
  got_sha=$(sha256sum "$scratch/out.csv" | cut -d' ' -f1)
  if [ "$got_size" != "$size" ] || [ "$got_sha" != "$sha" ]; then
    echo "FAIL: $database gave $got_size bytes with SHA-256 $got_sha, not $size bytes with $sha"
    status=1
  else
    echo "ok: $database"
  fi
  rm -f "$scratch/out.csv"
done
exit $status
