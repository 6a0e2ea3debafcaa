#!/bin/sh
# Installs what access2csv needs on Debian 12 (as root, or with sudo).
#   scripts/install-deps.sh          building and converting: compiler, CMake, Qt, OpenSSL
#   scripts/install-deps.sh --tests  all that, and whatever the tests use: GoogleTest, Xvfb and
#                                    xdotool, mingw-w64 and wine, clang, the packaging tools
#                                    (lintian, and the desktop's MIME tools)
#   scripts/install-deps.sh --bench  building, and what bench/run.sh compares against: mdbtools
#                                    with its library and headers, pkg-config
#   scripts/install-deps.sh --print [--tests] [--bench]   only lists the packages and apt's options
set -e

build_packages="cmake make g++ qt6-base-dev libssl-dev"
# mdbtools is a second opinion on every value that our reader reads, in the tests only.
test_packages="libgtest-dev googletest nlohmann-json3-dev python3 time mdbtools
  xvfb xdotool openbox x11-utils imagemagick
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  binutils-mingw-w64 wine wine64
  clang-16 libclang-rt-16-dev
  dpkg-dev file unzip groff-base desktop-file-utils lintian
  shared-mime-info xdg-utils libfile-mimeinfo-perl"
# The benchmark times mdb-export and a bare row walk built on libmdb beside our own program.
bench_packages="mdbtools mdbtools-dev pkg-config"

tests=no
bench=no
print=no
for arg in "$@"; do
  case $arg in
    --tests) tests=yes ;;
    --bench) bench=yes ;;
    --print) print=yes ;;
    *) echo "usage: scripts/install-deps.sh [--tests] [--bench] [--print]" >&2; exit 2 ;;
  esac
done

packages="$build_packages"
if [ "$tests" = yes ]; then
  # With recommended packages, as the machines the tests were written on have them (wine and
  # Qt need fonts and helpers from there to draw their windows as the tests expect).
  packages="$packages $test_packages"
  options=--install-recommends
else
  options=--no-install-recommends
fi
if [ "$bench" = yes ]; then
  packages="$packages $bench_packages"
fi
if [ "$print" = yes ]; then
  echo "$options" $packages
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq $options $packages > /dev/null
