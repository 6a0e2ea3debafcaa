#!/bin/sh
# Checks the .deb as a Debian 12 user gets it: its control data and files, that its Depends name
# every library the programs link and that apt can satisfy them, and that dpkg installs it into a
# scratch root whose access2csv-cli converts the sample it carries and whose window runs.
# usage: check_deb.sh PACKAGE.deb VERSION EXPECTED_SAMPLE_CSV
set -eu
deb=$1 version=$2 expected=$3
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = access2csv ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), expected $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture $(field Architecture)"

# Exactly these files, nothing from the build or the tests.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort > "$scratch/files"
cat > "$scratch/expected-files" <<LIST
usr/bin/access2csv
usr/bin/access2csv-cli
usr/share/applications/access2csv.desktop
usr/share/doc/access2csv/copyright
usr/share/doc/access2csv/examples/sample.mdb
usr/share/icons/hicolor/256x256/apps/access2csv.png
usr/share/icons/hicolor/48x48/apps/access2csv.png
usr/share/icons/hicolor/scalable/apps/access2csv.svg
usr/share/man/man1/access2csv-cli.1.gz
usr/share/man/man1/access2csv.1.gz
LIST
diff -u "$scratch/expected-files" "$scratch/files" || fail "the package's files differ from the list"

# dpkg itself installs it, into a root of its own; the libraries come from this machine.
target="$scratch/root"
mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates"
touch "$target/var/lib/dpkg/status"
dpkg --root="$target" --force-depends --force-script-chrootless -i "$deb" > "$scratch/dpkg.log" 2>&1 ||
  fail "dpkg could not install it: $(cat "$scratch/dpkg.log")"
dpkg --root="$target" --status access2csv | grep -q '^Status: install ok installed' ||
  fail "dpkg does not list it as installed"
usr="$target/usr"

# Depends: every library that a program links itself (not those its libraries link) comes from
# a package named there, and apt finds a way to install them all.
depends=$(field Depends)
for program in "$usr/bin/access2csv" "$usr/bin/access2csv-cli"; do
  if ldd "$program" | grep -q 'not found'; then fail "$program: $(ldd "$program" | grep 'not found')"; fi
  for soname in $(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }'); do
    library=$(ldd "$program" | awk -v name="$soname" '$1 == name { print $3 }')
    [ -n "$library" ] || fail "$program: ldd does not show where $soname is"
    owner=$(dpkg -S "$library" 2>/dev/null || dpkg -S "$(readlink -f "$library")" 2>/dev/null) ||
      fail "no package owns $library"
    package=${owner%%:*}
    echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$package" ||
      fail "$program needs $soname from $package, which Depends does not name: $depends"
  done
done
echo "$depends" | grep -q 'qt6-qpa-plugins' || fail "Depends lacks qt6-qpa-plugins: $depends"
# On a machine with nothing installed (an empty dpkg status), so that every dependency must be
# found in Debian's archive.
touch "$scratch/empty-status"
apt-get install --simulate --no-install-recommends -o Dir::State::status="$scratch/empty-status" \
  "$(readlink -f "$deb")" > "$scratch/apt.log" 2>&1 ||
  fail "apt cannot satisfy Depends: $(tail -n 5 "$scratch/apt.log")"
grep -q '^Inst access2csv ' "$scratch/apt.log" || fail "apt would not install it: $(tail -n 5 "$scratch/apt.log")"

# The installed command line on the sample that the package carries, in a folder of its own.
[ "$("$usr/bin/access2csv-cli" --version)" = "access2csv-cli $version" ] || fail "--version"
mkdir "$scratch/shop"
cp "$usr/share/doc/access2csv/examples/sample.mdb" "$scratch/shop/"
out=$("$usr/bin/access2csv-cli" "$scratch/shop/sample.mdb" 2> "$scratch/err") ||
  fail "the conversion failed: $(cat "$scratch/err")"
[ "$out" = "Exported 13 accounts to $scratch/shop/brimvale.csv" ] || fail "it said: $out"
[ ! -s "$scratch/err" ] || fail "it warned: $(cat "$scratch/err")"
cmp "$scratch/shop/brimvale.csv" "$expected" || fail "brimvale.csv differs from $expected"

# The manual pages render without a warning.
for page in "$usr"/share/man/man1/*.1.gz; do
  warnings=$(gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>&1) || fail "$page does not render"
  [ -z "$warnings" ] || fail "$page: $warnings"
done

# The desktop entry: valid, opens a file with the installed window, under the installed icon.
desktop="$usr/share/applications/access2csv.desktop"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
fi
grep -qx 'Exec=access2csv %f' "$desktop" || fail "$desktop: Exec is not 'access2csv %f'"
grep -qx 'Icon=access2csv' "$desktop" || fail "$desktop: Icon is not access2csv"

# The installed window, on a private X server: placed, its buttons answer, Quit ends it.
sh "$here/../main/real_window_test.sh" qt "$usr/bin/access2csv" 1366x768 keyboard "$scratch/shots" ||
  fail "the installed window"
echo "ok: $(basename "$deb"): $(wc -l < "$scratch/files") files, installed by dpkg, converts the sample"
