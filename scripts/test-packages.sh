#!/bin/sh
# Makes every package (scripts/package.sh) and checks each as its user gets it: the .deb
# installed by dpkg into a scratch root, its command line converting the sample, its window
# running, and the file types that the desktop offers it for; lintian and the programs'
# hardening; the zips' contents, and the version information and icon in their programs. Also
# that the README's first command would install nothing that only the tests need.
# usage: scripts/test-packages.sh [native|win64|win32]...   (default: all three)
set -e
cd "$(dirname "$0")/.."
presets=${*:-native win64 win32}
version=$(cat VERSION)
passed=0
failed=0

if ! scripts/package.sh $presets; then
  echo "packages: 0 passed, 1 failed"
  exit 1
fi

check() {
  name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "FAILED: $name" >&2
    failed=$((failed + 1))
  fi
}

check "first command" sh tests/package/check_first_command.sh
for preset in $presets; do
  case $preset in
    native)
      # The version of VERSION with the Debian revision that the build was configured with.
      deb=$(ls dist/access2csv_"$version"-*_"$(dpkg --print-architecture)".deb)
      check deb sh tests/package/check_deb.sh "$deb" "$version" tests/data/accounts.mdb.expected.csv
      check "deb lintian" sh tests/package/check_deb_lint.sh "$deb" ;;
    win64 | win32)
      prefix=
      [ "$preset" = win64 ] && [ -d build-win64/wineprefix ] && prefix=$(pwd)/build-win64/wineprefix
      check "$preset zip" sh tests/package/check_zip.sh "dist/access2csv-$version-$preset.zip" \
        "$preset" "$version" LICENSE $prefix ;;
  esac
done
echo "packages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
