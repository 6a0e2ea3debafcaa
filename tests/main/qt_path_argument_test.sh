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
app=$!
session_app=$app

window_id() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_id "$1")" ]; }
no_window() { [ -z "$(window_id "$1")" ]; }
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
activate() {
  poll 3 active "$1" || { xdotool windowactivate "$1" 2>/dev/null || true; poll 5 active "$1"; } ||
    fail "window $1 did not get the focus"
}

poll 30 has_window "$title" || fail "no window titled \"$title\" appeared: $(cat "$session_dir/app.log")"
main=$(window_id "$title")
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
ended() { ! kill -0 "$app" 2>/dev/null; }
poll 15 ended || fail "the program did not end after Enter on \"Quit\""
status=0
wait "$app" || status=$?
session_app=""
[ "$status" -eq 0 ] || fail "exit status $status, expected 0"
echo "ok: the argument's database converted on Enter, not before; Enter on Quit ended with status 0"
