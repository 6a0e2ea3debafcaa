#!/bin/sh
# Runs a Windows test program under wine (the caller sets the prefix). Listing a program's tests
# is tried up to three times: under load wine now and then fails to start a program at all, and
# a list that does not come stops ctest as a whole, not one test. Every other run is one start;
# ctest's own repeat decides about those.
case " $* " in
  *" --gtest_list_tests "*)
    for attempt in 1 2 3; do
      if listed=$(wine "$@"); then
        printf '%s\n' "$listed"
        exit 0
      fi
      echo "wine-run: listing the tests of $1 failed (attempt $attempt)" >&2
      sleep 1
    done
    printf '%s\n' "$listed"
    exit 1
    ;;
esac
exec wine "$@"
