#!/bin/sh
# The Qt window converting a database whose table has none of the columns that the import reads
# (lowercase.accdb: every name in lower case): an "Error" box comes (its screenshot kept; the
# box's words are those of the run, as qt/main_window_test.cpp checks), and the earlier
# brimvale.csv stays as it was, with nothing beside it.
# usage: qt_failure_test.sh PROGRAM DATABASE SCREENSHOT_DIR
set -eu
program=$1 database=$2 shots=$3
. "$(dirname "$0")/gui_session.sh"

title='Convert Brimvale Database to Quorlen CSV'
need_tools Xvfb openbox xdotool xwininfo xprop import
mkdir -p "$shots"
folder="$session_dir/shop"
mkdir -p "$folder"
cp "$database" "$folder/"
printf 'an earlier export\r\n' >"$folder/brimvale.csv"
touch -d '2001-02-03 04:05:06' "$folder/brimvale.csv"
before=$(ls -l --time-style=full-iso "$folder")

start_display 1366x768
XDG_RUNTIME_DIR=$session_dir QT_QPA_PLATFORM=xcb "$program" "$folder/$(basename "$database")" \
  >"$session_dir/app.log" 2>&1 &
session_app=$!

await_main_window "$title"
activate "$main"
sleep 0.3
# The path box has the focus at start; two Tabs reach "Convert to CSV".
xdotool key Tab && sleep 0.2 && xdotool key Tab && sleep 0.2 && xdotool key Return
poll 20 has_window Error || {
  has_window Success && fail "a \"Success\" box for a table without the import's columns"
  fail "no box after Enter on \"Convert to CSV\""
}
box=$(window_id Error)
activate "$box"
sleep 0.3  # drawn
import -window "$box" "$shots/failure.png"
xdotool key Return
poll 10 no_window Error || fail "Enter did not close the \"Error\" box"
after=$(ls -l --time-style=full-iso "$folder")
[ "$after" = "$before" ] || fail "the folder changed: before
$before
after
$after"

activate "$main"
xdotool key Tab && sleep 0.2 && xdotool key Return  # the focus came back to Convert
ends_with_status_0 "after Enter on \"Quit\""
echo "ok: an \"Error\" box, not \"Success\"; the earlier brimvale.csv stayed as it was"
