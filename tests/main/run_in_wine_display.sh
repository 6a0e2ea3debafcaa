#!/bin/sh
# Runs a Windows test program under wine on a private X server, for tests that build real windows.
# usage: run_in_wine_display.sh WINEPREFIX PROGRAM [ARGUMENTS...]
set -eu
prefix=$1
shift
. "$(dirname "$0")/gui_session.sh"
need_tools Xvfb openbox xprop wine wineserver
start_display 1920x1080
start_wine "$prefix"
status=0
wine "$@" || status=$?
exit "$status"
