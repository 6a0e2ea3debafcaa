#!/bin/sh
# Installs what building and testing access2csv needs on Debian 12.
set -e
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# With recommended packages, as the machines the tests were written on have them (wine and
# Qt need fonts and helpers from there to draw their windows as the tests expect).
$SUDO apt-get install -y -qq \
  cmake make g++ pkg-config libgtest-dev googletest nlohmann-json3-dev python3 time \
  mdbtools mdbtools-dev libglib2.0-dev \
  qt6-base-dev libgl-dev xvfb xdotool openbox x11-utils imagemagick \
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix \
  binutils-mingw-w64 wine wine64 \
  clang-16 libclang-rt-16-dev > /dev/null
