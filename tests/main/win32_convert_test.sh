#!/bin/sh
# The Windows window under wine on a private X server, driven from the keyboard: "Browse...",
# the database typed into the real file dialog, "Convert to CSV", then the "Success" box, whose
# brimvale.csv must hold the expected bytes; "Quit" ends the program with status 0. Wine has no
# Access provider, so our own reader converts.
# usage: win32_convert_test.sh PROGRAM DATABASE EXPECTED_CSV SCREENSHOT_DIR WINEPREFIX
set -eu
program=$1 database=$2 expected=$3 shots=$4 prefix=$5
. "$(dirname "$0")/gui_session.sh"

title='Convert Brimvale Database to Quorlen CSV'
need_tools Xvfb openbox xdotool xwininfo xprop import cmp wine wineserver
mkdir -p "$shots"

# The database in a folder whose name has a space, as wine names it: drive Z: is the root.
folder="$session_dir/Shop Data"
mkdir -p "$folder"
cp "$database" "$folder/"
chmod u+w "$folder/$(basename "$database")"
windows_path="Z:$(printf '%s' "$folder/$(basename "$database")" | tr / '\\')"

start_display 1366x768
start_wine "$prefix"
wine "$program" >"$session_dir/app.log" 2>&1 &
session_app=$!

shoot() {  # shoot ID FILE: the window as it is on the screen
  info=$(xwininfo -id "$1")
  x=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
  w=$(echo "$info" | sed -n 's/.*Width: *//p')
  h=$(echo "$info" | sed -n 's/.*Height: *//p')
  import -window root -crop "${w}x${h}+${x}+${y}" "$2"
}

poll 30 has_window "$title" || fail "no window titled \"$title\" appeared: $(cat "$session_dir/app.log")"
main=$(window_id "$title")
activate "$main"

# The path box has the focus at start: Tab reaches "Browse...".
xdotool key Tab && sleep 0.2 && xdotool key space
poll 15 has_window 'Select MDB File' || fail "no file dialog after \"Browse...\""
dialog=$(window_id 'Select MDB File')
activate "$dialog"
sleep 0.5  # the dialog has filled its lists and focused the file name
xdotool type --delay 20 "$windows_path"
xdotool key Return
poll 10 no_window 'Select MDB File' || fail "the file dialog did not take $windows_path"

# Back in the window, the focus is on "Browse...": Tab reaches "Convert to CSV".
activate "$main"
sleep 0.3
shoot "$main" "$shots/chosen.png"
xdotool key Tab && sleep 0.2 && xdotool key space
poll 30 has_window Success ||
  fail "no \"Success\" box after \"Convert to CSV\"$(has_window Error && echo ': an "Error" box came')"
box=$(window_id Success)
sleep 0.5  # drawn
import -window root "$shots/screen-with-success.png"
shoot "$box" "$shots/success.png"
shoot "$main" "$shots/window-with-success.png"
cmp "$folder/brimvale.csv" "$expected" || fail "brimvale.csv differs from $expected"
[ "$(ls "$folder")" = "$(printf '%s\nbrimvale.csv' "$(basename "$database")")" ] ||
  fail "the folder holds $(ls "$folder" | tr '\n' ' ')"

activate "$box"
xdotool key Return
poll 10 no_window Success || fail "the \"Success\" box did not close"

# The focus came back to "Convert to CSV": Tab reaches "Quit".
activate "$main"
xdotool key Tab && sleep 0.2 && xdotool key space
ends_with_status_0 "after \"Quit\""
echo "ok: $windows_path chosen in the file dialog, converted (\"Success\"), brimvale.csv as expected; Quit ended with status 0"
