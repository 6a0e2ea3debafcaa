#!/bin/sh
# A longer fuzz campaign over the targets of a fuzz build (scripts/test-fuzz.sh makes one):
#   tests/fuzz/run.sh [-b build-dir] [-t seconds] [target...]
# Each target runs in libFuzzer's fork mode, which goes on after a crash, a timeout or running
# out of memory and keeps every such input. The corpus grows in <build>-campaign/<target>/ from
# one campaign to the next (outside the build, which scripts/test-fuzz.sh starts afresh);
# failing inputs land in <build>-campaign/<target>-artifacts/.
set -e
cd "$(dirname "$0")/../.."
build=build-fuzz
seconds=600
while getopts b:t: option; do
  case $option in
    b) build=$OPTARG ;;
    t) seconds=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
list=$build/fuzz-targets.txt
if [ ! -f "$list" ]; then
  echo "no fuzz build in $build: run scripts/test-fuzz.sh first" >&2
  exit 2
fi
symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"

# "|" separates the fields: a whitespace separator would let an empty list of flags vanish.
while IFS="|" read -r name binary flags seeds; do
  if [ $# -gt 0 ]; then
    case " $* " in *" $name "*) ;; *) continue ;; esac
  fi
  corpus=$build-campaign/$name
  artifacts=$build-campaign/$name-artifacts
  mkdir -p "$corpus" "$artifacts"
  for seed in $seeds; do
    if [ -d "$seed" ]; then find "$seed" -maxdepth 1 -type f -exec cp -n {} "$corpus"/ \; ; fi
    if [ -f "$seed" ]; then cp -n "$seed" "$corpus"/; fi
  done
  log=$build-campaign/$name.log
  echo "== $name: $seconds s, log $log"
  # shellcheck disable=SC2086
  "$binary" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -artifact_prefix="$artifacts/" $flags "$corpus" > "$log" 2>&1 || true
  runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  found=$(find "$artifacts" -type f | wc -l)
  echo "$name: ${runs:-0} executions, $found failing inputs in $artifacts"
done < "$list"
