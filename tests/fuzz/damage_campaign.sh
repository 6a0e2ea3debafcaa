#!/bin/sh
# A long campaign of damaged databases through the command-line program: COUNT copies of each
# fixture (default 2500, so 10,000 in all), as many of each database with a password or
# encryption, and a few hundred of each benchmark database when they are there. Build first
# (scripts/test-all.sh or cmake --build --preset native).
#   tests/fuzz/damage_campaign.sh [-b build-dir] [-n count] [-s seed]
set -e
cd "$(dirname "$0")/../.."
build=build
count=2500
seed=1
while getopts b:n:s: option; do
  case $option in
    b) build=$OPTARG ;;
    n) count=$OPTARG ;;
    s) seed=$OPTARG ;;
    *) exit 2 ;;
  esac
done
tool=$build/tests/fuzz/damage_campaign
cli=$build/cli/access2csv-cli
[ -x "$tool" ] && [ -x "$cli" ] || { echo "build $build first" >&2; exit 2; }
out=$build-damage-campaign
status=0
for database in accounts.mdb accounts.accdb moved_rows.mdb moved_rows.accdb; do
  "$tool" --cli "$cli" --database "tests/data/$database" \
    --expected "tests/data/$database.expected.csv" --out "$out/$database" \
    --count "$count" --seed "$seed" || status=1
done
# Encrypted databases and databases with a password, beside the repository (never part of it).
protected=../shared/fixtures/protected
if [ -r "$protected/passwords.txt" ]; then
  for database in enc_rc4_cryptoapi_40bit.accdb enc_rc4_cryptoapi.accdb enc_agile_aes256.accdb \
      enc_nonstandard_aes256_sha1.accdb enc_jet4_rc4.mdb pw_jet4_v2000.mdb; do
    "$tool" --cli "$cli" --database "$protected/$database" \
      --expected "$protected/$database.expected.csv" --passwords "$protected/passwords.txt" \
      --out "$out/$database" --count "$count" --seed "$seed" || status=1
  done
else
  echo "no databases with a password in $protected: their damaged copies not tried"
fi
bench=../shared/bench
if [ -r "$bench/accounts_200k.mdb" ]; then
  expected=$out/accounts_200k.expected.csv
  mkdir -p "$out/bench"
  ln -sf "$(cd "$bench" && pwd)/accounts_200k.mdb" "$out/bench/"
  "$cli" --quiet -o "$expected" "$out/bench/accounts_200k.mdb"
  for database in accounts_200k.mdb accounts_200k.accdb; do
    "$tool" --cli "$cli" --database "$bench/$database" --expected "$expected" \
      --out "$out/$database" --count 100 --seed "$seed" --kinds copy,swap,zero,cut,flip \
      --timeout 60 || status=1
  done
else
  echo "no benchmark databases in $bench: the 200,000-account files not damaged"
fi
exit $status
