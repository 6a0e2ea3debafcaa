#!/bin/sh
# access2csv-cli.exe under wine converts a database in a folder whose full name is long, and
# hands the file API the \\?\ form of every name whose full form reaches MAX_PATH (260): the
# database, brimvale.csv, the file written aside and the rename onto brimvale.csv. Wine takes
# plain names of any length, so the names are read from wine's own trace of the file calls.
#   a folder of 250 characters: every name in it is long;
#   a folder of 235 characters: only the name of the file written aside (22 characters longer
#   than brimvale.csv) reaches the limit; the others stay as given.
# usage: cli_win32_long_paths_test.sh CLI_EXE DATABASE EXPECTED_CSV WINEPREFIX
set -eu
cli=$1 database=$2 expected=$3
WINEPREFIX=$4
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDLLOVERRIDES

for tool in wine wineserver; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' HUP INT PIPE TERM
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# How wine's trace spells the scratch folder: drive Z: is the root, each backslash doubled.
traced_scratch=$(printf 'Z:%s' "$scratch" | sed 's|/|\\\\|g')

# convert LENGTH: converts a copy of the database, in a folder whose Windows name has LENGTH
# characters, over an earlier brimvale.csv, with wine tracing its file calls into $trace.
convert() {
  base="Z:$(printf '%s' "$scratch" | tr / '\\')\\"
  folder="Shop $(printf '%*s' "$(($1 - ${#base} - 5))" '' | tr ' ' 'x')"
  mkdir "$scratch/$folder"
  cp "$database" "$scratch/$folder/Brimvale.mdb"
  chmod u+w "$scratch/$folder/Brimvale.mdb"
  printf 'an earlier export\r\n' >"$scratch/$folder/brimvale.csv"
  windows_db="$base$folder\\Brimvale.mdb"
  [ "${#windows_db}" -eq $(($1 + 13)) ] || fail "the database's name has ${#windows_db} characters"
  trace=$scratch/trace-$1.txt
  status=0
  WINEDEBUG=-all,+file wine "$cli" "$windows_db" >"$scratch/out-$1.txt" 2>"$trace" || status=$?
  [ "$status" -eq 0 ] || fail "folder of $1: exit status $status: $(grep -v ':file:' "$trace")"
  cmp "$scratch/$folder/brimvale.csv" "$expected" || fail "folder of $1: brimvale.csv differs"
  [ "$(ls -A "$scratch/$folder" | tr '\n' ' ')" = "Brimvale.mdb brimvale.csv " ] ||
    fail "folder of $1 holds $(ls -A "$scratch/$folder" | tr '\n' ' ')"
  grep -q ':trace:file:CreateFileW ' "$trace" || {
    echo "skipped: this wine does not trace its file calls"
    exit 77
  }
}

# calls PATTERN: the traced calls in the scratch folder that match PATTERN (extended regex).
calls() {
  grep -F "$traced_scratch" "$trace" | grep -E -- "$1" || true
}

# check LENGTH WHAT FORM PATTERN: there is such a call, and each names its file in FORM: long
# (\\?\Z:\...) or plain (Z:\...).
check() {
  found=$(calls "$4")
  [ -n "$found" ] || fail "folder of $1: no trace of $2"
  case $3 in
    long) start='W L"\\\\?\\Z:' ;;
    plain) start='W L"Z:' ;;
  esac
  bad=$(printf '%s\n' "$found" | grep -vF -- "$start" || true)
  [ -z "$bad" ] || fail "folder of $1: $2 not in the $3 form: $bad"
}

# check_rename LENGTH TARGET_FORM: the rename is from the long name of the file written aside
# onto brimvale.csv in TARGET_FORM.
check_rename() {
  found=$(calls 'MoveFileWithProgressW')
  [ -n "$found" ] || fail "folder of $1: no trace of the rename"
  case $2 in
    long) target=',L"\\\\?\\Z:' ;;
    plain) target=',L"Z:' ;;
  esac
  bad=$(printf '%s\n' "$found" | grep -vF -- 'W (L"\\\\?\\Z:' || true)
  [ -z "$bad" ] || fail "folder of $1: the rename is not from the long name: $bad"
  bad=$(printf '%s\n' "$found" | grep -vF -- "$target" || true)
  [ -z "$bad" ] || fail "folder of $1: the rename is not onto the $2 name: $bad"
}

database_open='CreateFileW .* GENERIC_READ FILE_SHARE_READ FILE_SHARE_WRITE FILE_SHARE_DELETE +creation 3 attributes 0x110080$'
target_open='CreateFileW .* GENERIC_READ GENERIC_WRITE FILE_SHARE_READ FILE_SHARE_WRITE +creation 3 '
aside_create='CreateFileW .* GENERIC_READ GENERIC_WRITE FILE_SHARE_READ FILE_SHARE_DELETE +creation 1 '

convert 250
check 250 "the database's open" long "$database_open"
check 250 "brimvale.csv's open" long "$target_open"
check 250 "the creation of the file written aside" long "$aside_create"
check_rename 250 long

convert 235
check 235 "the database's open" plain "$database_open"
check 235 "brimvale.csv's open" plain "$target_open"
check 235 "the creation of the file written aside" long "$aside_create"
check_rename 235 plain

echo "ok: folders of 250 and 235 characters converted; the names in the \\\\?\\ form exactly where they reach MAX_PATH"
