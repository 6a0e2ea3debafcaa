#!/bin/sh
# The probe object, compiled with the project's flags, calls glibc's checked read: the build
# fortifies calls wherever the compiler knows a buffer's size.
# usage: check_fortified.sh PROBE_OBJECT
set -eu
if nm -u "$1" | grep -qw __read_chk; then
  echo "ok: the build's calls are fortified (__read_chk)"
else
  echo "FAIL: $1 calls $(nm -u "$1" | grep -w 'read' || echo 'no read'), not __read_chk:" \
    "the build lacks -D_FORTIFY_SOURCE" >&2
  exit 1
fi
