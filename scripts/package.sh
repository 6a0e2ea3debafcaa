#!/bin/sh
# Builds the packages into dist/: the .deb from the native build, and one zip per Windows bitness
# from the win64 and win32 builds. Each build is configured if it is not yet and brought up to
# date first, which does nothing when it is.
# usage: scripts/package.sh [native|win64|win32]...   (default: all three)
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
presets=${*:-native win64 win32}

mkdir -p dist
for preset in $presets; do
  case $preset in
    native) dir=build ;;
    win64) dir=build-win64 ;;
    win32) dir=build-win32 ;;
    *) echo "package: unknown preset $preset (native, win64 or win32)" >&2; exit 2 ;;
  esac
  [ -f "$dir/CMakeCache.txt" ] || cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset" -j"$jobs" > "$dir/package-build.log" 2>&1 || {
    tail -n 40 "$dir/package-build.log" >&2
    exit 1
  }
  (cd "$dir" && cpack -B "$root/dist" > cpack.log 2>&1) || {
    cat "$dir/cpack.log" >&2
    exit 1
  }
done
rm -rf dist/_CPack_Packages
ls -l dist/
