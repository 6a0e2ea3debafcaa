#!/bin/sh
# The Qt window started with a database as its argument, as the desktop entry starts it: the
# database is converted only when "Convert to CSV" is pressed, here with Enter on the focused
# button; Enter on the box and then on "Quit" ends the program with status 0.
# usage: qt_path_argument_test.sh PROGRAM DATABASE EXPECTED_CSV SCREENSHOT_DIR
set -eu
program=$1 database=$2 expected=$3 shots=$4
. "$(dirname "$0")/gui_session.sh"

title='Convert Brimvale Database to Quorlen CSV'
need_tools Xvfb openbox xdotool xwininfo xprop import cmp
mkdir -p "$shots"
folder="$session_dir/shop data"
mkdir -p "$folder"
cp "$database" "$folder/"
copy="$folder/$(basename "$database")"
output="$folder/brimvale.csv"

start_display 1366x768
(cd "$session_dir" && XDG_RUNTIME_DIR=$session_dir QT_QPA_PLATFORM=xcb \
  exec "$program" "shop data/$(basename "$database")") >"$session_dir/app.log" 2>&1 &
session_app=$!

await_main_window "$title"
activate "$main"
sleep 0.3  # drawn
import -window "$main" "$shots/window-with-path.png"
[ ! -e "$output" ] || fail "brimvale.csv was written before \"Convert to CSV\" was pressed"

# The path box has the focus at start; two Tabs reach "Convert to CSV".
xdotool key Tab && sleep 0.2 && xdotool key Tab && sleep 0.2 && xdotool key Return
poll 20 has_window Success || {
  has_window Error && fail "an \"Error\" box instead of \"Success\": the path did not reach the box"
  fail "no box after Enter on \"Convert to CSV\""
}
cmp -s "$output" "$expected" || fail "$output differs from $expected"
box=$(window_id Success)
activate "$box"
xdotool key Return
poll 10 no_window Success || fail "Enter did not close the \"Success\" box"

activate "$main"
xdotool key Tab && sleep 0.2 && xdotool key Return  # the focus came back to Convert
ends_with_status_0 "after Enter on \"Quit\""
echo "ok: the argument's database converted on Enter, not before; Enter on Quit ended with status 0"
