#!/bin/sh
# Checks a Windows zip as a shop owner gets it: one folder holding the two programs, README.txt
# and LICENSE.txt with Windows line ends; programs for the zip's bitness that need no DLL beside
# them, each with the icon and version information; and, where wine can run it, the command line.
# usage: check_zip.sh PACKAGE.zip win64|win32 VERSION LICENSE [WINEPREFIX]
set -eu
zip=$1 bitness=$2 version=$3 licence=$4 prefix=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $(basename "$zip"): $*" >&2; exit 1; }

case $bitness in
  win64) machine=x86-64 objdump=x86_64-w64-mingw32-objdump ;;
  win32) machine=i386 objdump=i686-w64-mingw32-objdump ;;
  *) fail "unknown bitness $bitness" ;;
esac
top=access2csv-$version-$bitness

unzip -Z1 "$zip" | sort > "$scratch/files"
printf '%s\n' "$top/" "$top/LICENSE.txt" "$top/README.txt" "$top/access2csv-cli.exe" \
  "$top/access2csv.exe" | sort > "$scratch/expected"
# Some zip writers list the folder itself, some do not.
grep -vx "$top/" "$scratch/files" > "$scratch/files-only" || true
grep -vx "$top/" "$scratch/expected" > "$scratch/expected-only"
diff -u "$scratch/expected-only" "$scratch/files-only" || fail "the zip's files differ from the list"
unzip -q "$zip" -d "$scratch"
dir=$scratch/$top

# Text files that Notepad shows as lines, and the licence word for word.
for text in README.txt LICENSE.txt; do
  lines=$(wc -l < "$dir/$text")
  crlf=$(grep -c "$(printf '\r')\$" "$dir/$text" || true)
  [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || fail "$text: $crlf of $lines lines end in CR LF"
done
tr -d '\r' < "$dir/LICENSE.txt" | cmp -s - "$licence" || fail "LICENSE.txt is not the licence"
grep -q "version $version" "$dir/README.txt" || fail "README.txt does not name version $version"

for program in access2csv access2csv-cli; do
  exe=$dir/$program.exe
  python3 "$here/pe_resources.py" "$exe" > "$scratch/$program.json" || fail "$program.exe: unreadable"
  python3 - "$scratch/$program.json" "$program" "$machine" "$version" <<'PY' || fail "$program.exe: resources"
import json, sys
report, program, machine, version = json.load(open(sys.argv[1])), *sys.argv[2:]
problems = []
def expect(what, seen, wanted):
    if seen != wanted:
        problems.append(f"{what}: {seen!r}, expected {wanted!r}")
expect("machine", report["machine"], machine)
info = report.get("version", {})
expect("fixed file version", info.get("file_version"), version + ".0")
expect("fixed product version", info.get("product_version"), version + ".0")
strings = info.get("strings", {}).get("040904B0", {})
expect("ProductName", strings.get("ProductName"), "access2csv")
expect("ProductVersion", strings.get("ProductVersion"), version)
expect("FileVersion", strings.get("FileVersion"), version)
expect("OriginalFilename", strings.get("OriginalFilename"), program + ".exe")
if not strings.get("FileDescription", "").startswith("access2csv"):
    problems.append(f"FileDescription: {strings.get('FileDescription')!r}")
groups = report.get("icon_groups", [])
if not groups or not {16, 32, 48, 256} <= set(groups[0]):
    problems.append(f"icon sizes: {groups}")
# Both carry a manifest (run as the invoker; the window's asks for the current common controls
# too), read by main.win32_manifest_tests.
expect("manifest", report["manifest"], True)
for problem in problems:
    print(f"{program}.exe: {problem}", file=sys.stderr)
sys.exit(1 if problems else 0)
PY
  # The same seen by binutils: a version resource (type 16), the subsystem, and no DLL but
  # Windows' own.
  headers=$($objdump -p "$exe")
  echo "$headers" | grep -q 'Entry: ID: 0x000010' || fail "$program.exe: objdump sees no version resource"
  subsystem=$(echo "$headers" | awk '$1 == "Subsystem" { print $3, $4 }')
  wanted='(Windows CUI)'
  [ "$program" = access2csv ] && wanted='(Windows GUI)'
  [ "$subsystem" = "$wanted" ] || fail "$program.exe: subsystem $subsystem, expected $wanted"
  for dll in $(echo "$headers" | awk '/DLL Name:/ { print tolower($3) }'); do
    case $dll in
      kernel32.dll | user32.dll | gdi32.dll | comdlg32.dll | comctl32.dll | ole32.dll | \
        oleaut32.dll | bcrypt.dll | advapi32.dll | shell32.dll | msvcrt.dll | api-ms-win-*.dll) ;;
      *) fail "$program.exe needs $dll, which Windows does not bring" ;;
    esac
  done
done

# The command line from the zip, where wine can start it (64-bit programs only on this kernel).
if [ "$bitness" = win64 ] && command -v wine > /dev/null; then
  if [ -n "$prefix" ]; then WINEPREFIX=$prefix; else WINEPREFIX=$scratch/wineprefix; fi
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
  said=$(wine "$dir/access2csv-cli.exe" --version < /dev/null 2> "$scratch/wine.log" | tr -d '\r') ||
    fail "access2csv-cli.exe --version under wine: $(cat "$scratch/wine.log")"
  [ "$said" = "access2csv-cli $version" ] || fail "access2csv-cli.exe --version said: $said"
fi
echo "ok: $(basename "$zip"): the two programs ($machine, icon, version $version), README.txt, LICENSE.txt"
