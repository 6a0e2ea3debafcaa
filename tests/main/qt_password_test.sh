#!/bin/sh
# The Qt window and a database with a password, driven with the keyboard under Xvfb: the
# password dialog comes up centred on the window; a wrong password brings it back, the right
# one converts the database; Esc on the dialog ends without a message and touches no file.
# The password is typed from a file, never named on a command line.
# usage: qt_password_test.sh PROGRAM DATABASE PASSWORDS_FILE EXPECTED_CSV SCREENSHOT_DIR
set -eu
program=$1 database=$2 passwords=$3 expected=$4 shots=$5
. "$(dirname "$0")/gui_session.sh"

need_files "the protected databases live beside the repository" \
  "$database" "$passwords" "$expected"
title='Convert Brimvale Database to Quorlen CSV'
need_tools Xvfb openbox xdotool xwininfo xprop import cmp awk
mkdir -p "$shots"
name=$(basename "$database")
folder="$session_dir/shop"
mkdir -p "$folder"
cp "$database" "$folder/$name"
output="$folder/brimvale.csv"
password_of "$database" "$passwords"

centre() { set -- $(outer_geometry "$1"); echo "$(($1 + $3 / 2)) $(($2 + $4 / 2))"; }
# centred_on DIALOG WINDOW: the centres at most 2 pixels apart each way.
centred_on() {
  set -- $(centre "$1") $(centre "$2")
  dx=$(($1 - $3)) dy=$(($2 - $4))
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]
}
other_dialog() { id=$(window_id Password); [ -n "$id" ] && [ "$id" != "$1" ]; }
folder_listing() { ls -l --time-style=full-iso "$folder"; }

start_display 1366x768
XDG_RUNTIME_DIR=$session_dir QT_QPA_PLATFORM=xcb "$program" "$folder/$name" \
  >"$session_dir/app.log" 2>&1 &
session_app=$!
await_main_window "$title"
activate "$main"

# Convert: the focus is on the path box; two Tabs reach the button.
xdotool key Tab && sleep 0.2 && xdotool key Tab && sleep 0.2 && xdotool key Return
poll 20 has_window Password || {
  has_window Error && fail "an \"Error\" box instead of the password dialog"
  fail "no password dialog after \"Convert to CSV\""
}
dialog=$(window_id Password)
activate "$dialog"
sleep 0.3  # drawn
centred_on "$dialog" "$main" ||
  fail "the dialog at $(outer_geometry "$dialog") is not centred on the window at $(outer_geometry "$main")"
shoot "$shots/password-dialog.png" $(outer_geometry "$main") $(outer_geometry "$dialog")
[ ! -e "$output" ] || fail "brimvale.csv was written before the password was given"

# A wrong password: the dialog comes back (with the error).
xdotool type --delay 30 'not the password'
xdotool key Return
poll 20 other_dialog "$dialog" || {
  has_window Error && fail "an \"Error\" box after a wrong password instead of the dialog"
  fail "no second password dialog after a wrong password"
}
dialog=$(window_id Password)
activate "$dialog"
sleep 0.3
shoot "$shots/password-wrong.png" $(outer_geometry "$main") $(outer_geometry "$dialog")
[ ! -e "$output" ] || fail "brimvale.csv was written after a wrong password"

# The right one converts the database.
xdotool type --delay 30 --file "$session_dir/password"
xdotool key Return
poll 30 has_window Success || fail "no \"Success\" box after the right password"
cmp -s "$output" "$expected" || fail "$output differs from $expected"
box=$(window_id Success)
activate "$box"
xdotool key Return
poll 10 no_window Success || fail "Enter did not close the \"Success\" box"

# Esc on the dialog: no message, no file touched.
touch -d '2001-02-03 04:05:06' "$output"
before=$(folder_listing)
activate "$main"
xdotool key Return  # the focus came back to Convert
poll 20 has_window Password || fail "no password dialog on the second conversion"
activate "$(window_id Password)"
xdotool type --delay 30 'typed, then cancelled'
xdotool key Escape
poll 10 no_window Password || fail "Esc did not close the password dialog"
# A box now would take these keys, and the program would not end.
activate "$main"
xdotool key Tab && sleep 0.2 && xdotool key Return  # "Quit"
ends_with_status_0 "after Esc on the password dialog and \"Quit\""
[ "$(folder_listing)" = "$before" ] || fail "the folder changed after Esc on the password dialog"
echo "ok: the dialog centred on the window; a wrong password asked again; the right one converted;" \
  "Esc ended without a message and left the folder as it was"
