#!/bin/sh
# Builds the packages into dist/: the .deb from the native build, and one zip per Windows bitness
# from the win64 and win32 builds (the presets of CMakePresets.json). Each build is configured and
# brought up to date first, which does little when it is.
# usage: scripts/package.sh [native|win64|win32]...   (default: all three)
set -e
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
presets=${*:-native win64 win32}

mkdir -p dist
for preset in $presets; do
  case $preset in
    native | win64 | win32) ;;
    *) echo "package: unknown preset $preset (native, win64 or win32)" >&2; exit 2 ;;
  esac
  # No package of an earlier version or revision stays beside the new one.
  case $preset in
    native) rm -f dist/access2csv_*.deb ;;
    *) rm -f dist/access2csv-*-"$preset".zip ;;
  esac
  log=dist/package-$preset.log
  { cmake --preset "$preset" && cmake --build --preset "$preset" -j"$jobs" &&
      cpack --preset "$preset"; } > "$log" 2>&1 || {
    tail -n 40 "$log" >&2
    exit 1
  }
  rm -f "$log"
done
rm -rf dist/_CPack_Packages
ls -l dist/
