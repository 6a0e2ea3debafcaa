#!/bin/sh
# Checks the .deb as a Debian 12 user gets it: its control data and files, that the programs
# link only the libraries expected and its Depends name them all, that apt can satisfy them, and
# that dpkg installs it into a scratch root where both programs answer --help and --version,
# access2csv-cli converts the sample it carries, the window runs, and the MIME database and
# desktop entries, brought up to date as dpkg's triggers do, offer the window for .mdb and
# .accdb files.
# usage: check_deb.sh PACKAGE.deb VERSION EXPECTED_SAMPLE_CSV
set -eu
deb=$1 version=$2 expected=$3
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = access2csv ] || fail "Package is $(field Package)"
# The version of VERSION with a Debian revision.
case $(field Version) in
  "$version"-[0-9]*) ;;
  *) fail "Version is $(field Version), expected $version-REVISION" ;;
esac
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture $(field Architecture)"
field Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' ||
  fail "Maintainer is not a name with an address: $(field Maintainer)"

# Exactly these files, nothing from the build or the tests.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort > "$scratch/files"
cat > "$scratch/expected-files" <<LIST
usr/bin/access2csv
usr/bin/access2csv-cli
usr/share/applications/access2csv.desktop
usr/share/doc/access2csv/changelog.Debian.gz
usr/share/doc/access2csv/copyright
usr/share/doc/access2csv/examples/sample.mdb
usr/share/icons/hicolor/256x256/apps/access2csv.png
usr/share/icons/hicolor/48x48/apps/access2csv.png
usr/share/icons/hicolor/scalable/apps/access2csv.svg
usr/share/lintian/overrides/access2csv
usr/share/man/man1/access2csv-cli.1.gz
usr/share/man/man1/access2csv.1.gz
usr/share/mime/packages/access2csv.xml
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

# The libraries that each program links itself (not those its libraries link): the C and C++
# run time, OpenSSL's libcrypto for database passwords, and Qt for the window; nothing else.
runtime='libc.so.6 libm.so.6 libstdc++.so.6 libgcc_s.so.1 libcrypto.so.3'
allowed() {
  case $(basename "$1") in
    access2csv) echo "$runtime libQt6Widgets.so.6 libQt6Gui.so.6 libQt6Core.so.6" ;;
    *) echo "$runtime" ;;
  esac
}
for program in "$usr/bin/access2csv" "$usr/bin/access2csv-cli"; do
  for soname in $(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }'); do
    echo " $(allowed "$program") " | grep -q " $soname " ||
      fail "$program links $soname, which is not one of: $(allowed "$program")"
  done
done

# Depends: every library that a program links itself comes from a package named there, and apt
# finds a way to install them all.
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

# --help and --version of both programs print and end at once; the window's need no display.
for program in access2csv access2csv-cli; do
  got=$(env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/$program" --version < /dev/null) ||
    fail "$program --version failed"
  [ "$got" = "$program $version" ] || fail "$program --version says: $got"
  env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/$program" --help < /dev/null > "$scratch/help" ||
    fail "$program --help failed"
  head -n 1 "$scratch/help" | grep -q "^Usage: $program " ||
    fail "$program --help starts: $(head -n 1 "$scratch/help")"
done

# The installed command line on the sample that the package carries, in a folder of its own.
mkdir "$scratch/shop"
cp "$usr/share/doc/access2csv/examples/sample.mdb" "$scratch/shop/"
out=$("$usr/bin/access2csv-cli" "$scratch/shop/sample.mdb" 2> "$scratch/err") ||
  fail "the conversion failed: $(cat "$scratch/err")"
[ "$out" = "Exported 13 accounts to $scratch/shop/brimvale.csv" ] || fail "it said: $out"
[ ! -s "$scratch/err" ] || fail "it warned: $(cat "$scratch/err")"
cmp "$scratch/shop/brimvale.csv" "$expected" || fail "brimvale.csv differs from $expected"

# The manual pages render without a warning; each shows every option that its program's --help
# shows, and names the sample database where the package puts it.
for page in "$usr"/share/man/man1/*.1.gz; do
  warnings=$(gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>&1) || fail "$page does not render"
  [ -z "$warnings" ] || fail "$page: $warnings"
done
for program in access2csv access2csv-cli; do
  gzip -dc "$usr/share/man/man1/$program.1.gz" | groff -man -Tascii -P-cbou > "$scratch/page" 2> /dev/null
  options=$(env -u DISPLAY "$usr/bin/$program" --help | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z-]*' |
    sed 's/^[ ,]*//' | sort -u)
  [ -n "$options" ] || fail "$program --help shows no option"
  for option in $options; do
    grep -qF -- "$option" "$scratch/page" || fail "$program(1) does not show $option"
  done
  grep -qF /usr/share/doc/access2csv/examples/sample.mdb "$scratch/page" ||
    fail "$program(1) does not name the sample database"
done

# The desktop entry: valid, opens a file with the installed window, under the installed icon.
for tool in desktop-file-validate update-desktop-database update-mime-database xdg-mime mimetype; do
  command -v "$tool" > /dev/null ||
    fail "$tool is not installed: scripts/install-deps.sh --tests installs it"
done
desktop="$usr/share/applications/access2csv.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
grep -qx 'Exec=access2csv %f' "$desktop" || fail "$desktop: Exec is not 'access2csv %f'"
grep -qx 'Icon=access2csv' "$desktop" || fail "$desktop: Icon is not access2csv"

# The file types, as a desktop without a desktop environment of its own sees them: the scratch
# root's MIME database and desktop entries are brought up to date as dpkg's triggers do for the
# system's, and stand before the system's. Debian 12's own database knows .mdb files but calls
# .accdb files application/octet-stream: the package's MIME entry makes both Access databases,
# the type that the desktop entry lists. Files named so, and files whose name says nothing (typed
# by their first bytes), all from the package's sample and the test databases.
# (update-mime-database notes that the folder is not where applications look: they are told.)
update-mime-database "$usr/share/mime" > "$scratch/mime.log" 2>&1 ||
  fail "update-mime-database on the package's MIME entry: $(cat "$scratch/mime.log")"
update-desktop-database "$usr/share/applications" || fail "update-desktop-database"
mkdir "$scratch/typed" "$scratch/home" "$scratch/config"
cp "$usr/share/doc/access2csv/examples/sample.mdb" "$scratch/typed/x.mdb"
cp "$here/../data/accounts.accdb" "$scratch/typed/x.accdb"
cp "$here/../data/accounts.accdb" "$scratch/typed/accdb-without-a-name"
cp "$usr/share/doc/access2csv/examples/sample.mdb" "$scratch/typed/mdb-without-a-name"
printf 'not a database' > "$scratch/typed/text.accdb"
desktop_env() {
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u GNOME_DESKTOP_SESSION_ID -u KDE_FULL_SESSION \
    -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    XDG_DATA_DIRS="$usr/share:/usr/share" XDG_DATA_HOME="$scratch/home" \
    XDG_CONFIG_HOME="$scratch/config" XDG_CONFIG_DIRS="$scratch/config" "$@"
}
for file in x.mdb x.accdb accdb-without-a-name mdb-without-a-name text.accdb; do
  type=$(desktop_env xdg-mime query filetype "$scratch/typed/$file") ||
    fail "xdg-mime query filetype $file failed"
  [ "$type" = application/vnd.ms-access ] || fail "xdg-mime calls $file $type"
  default=$(desktop_env xdg-mime query default "$type") || fail "xdg-mime query default $type failed"
  [ "$default" = access2csv.desktop ] || fail "$file ($type) opens with \"$default\", not access2csv"
done

# The installed window, on a private X server: placed, its buttons answer, Quit ends it.
sh "$here/../main/real_window_test.sh" qt "$usr/bin/access2csv" 1366x768 keyboard "$scratch/shots" ||
  fail "the installed window"
echo "ok: $(basename "$deb"): $(wc -l < "$scratch/files") files, installed by dpkg, converts the sample"
