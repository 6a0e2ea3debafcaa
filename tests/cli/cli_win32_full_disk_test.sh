#!/bin/sh
# access2csv-cli.exe under wine converts a database on a disk that fills up during the run: the
# run fails with Windows' own text, the earlier brimvale.csv stays byte for byte, and nothing else
# is left in the folder. The disk is a small tmpfs in a mount namespace of this test alone; the
# wineserver opens the files, so it is started inside the namespace too.
# usage: cli_win32_full_disk_test.sh CLI_EXE DATABASE WINEPREFIX
set -eu

if [ "${FULL_DISK_NAMESPACE:-}" != yes ]; then
  for tool in unshare wine wineserver; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
  if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
    echo "skipped: mounting a small tmpfs needs root, as in CI"
    exit 77
  fi
  FULL_DISK_NAMESPACE=yes exec unshare -m --propagation private sh "$0" "$@"
fi

cli=$1
database=$2
WINEPREFIX=$3
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

scratch=$(mktemp -d)
disk="$scratch/Läden Küche"
mkdir "$disk"
cleanup() {
  status=$?
  wineserver -k 2>/dev/null || true
  umount "$disk" 2>/dev/null || true
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' HUP INT PIPE TERM

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mount -t tmpfs -o size=256k tmpfs "$disk"
cp "$database" "$disk/accounts.mdb"
printf 'Username,Email\r\nearlier,export@example.com\r\n' >"$disk/brimvale.csv"
cp "$disk/brimvale.csv" "$scratch/earlier.csv"
# Full, then one page free: the header fits, the records (8.8 KB) do not.
dd if=/dev/zero of="$disk/filler" bs=4096 2>/dev/null || true
truncate -s -4096 "$disk/filler"
ls -A "$disk" | sort >"$scratch/before.txt"

mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null || true  # one started outside this namespace cannot see the disk
wineserver -p
if [ ! -f "$WINEPREFIX/system.reg" ]; then wineboot -i >/dev/null 2>&1; fi

status=0
(cd "$disk" && wine "$cli" --reader=file accounts.mdb) >"$scratch/out.txt" 2>"$scratch/err.txt" ||
  status=$?
tr -d '\r' <"$scratch/err.txt" >"$scratch/err.lf"

[ "$status" = 1 ] || fail "exit status $status, expected 1; stderr: $(cat "$scratch/err.lf")"
expected="access2csv-cli: accounts.mdb: failed to write CSV data: write brimvale.csv: Disk full."
[ "$(cat "$scratch/err.lf")" = "$expected" ] ||
  fail "stderr: $(cat "$scratch/err.lf"); expected: $expected"
cmp "$scratch/earlier.csv" "$disk/brimvale.csv" || fail "the earlier export changed"
ls -A "$disk" | sort >"$scratch/after.txt"
cmp -s "$scratch/before.txt" "$scratch/after.txt" ||
  fail "the folder holds $(tr '\n' ' ' <"$scratch/after.txt"), before: $(tr '\n' ' ' <"$scratch/before.txt")"
echo "PASS: disk full, earlier export kept, nothing left behind"
