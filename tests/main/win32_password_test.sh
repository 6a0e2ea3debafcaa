#!/bin/sh
# The Windows window under wine on a private X server, with a database that has a password, in
# C:\Shop (a folder of the prefix's drive C: that stands for this test's own folder), driven from
# the keyboard: "Convert to CSV" asks for the password in a dialog centred on the window; Esc
# ends without a message and leaves the folder as it was; then a wrong password asks again with
# the error shown, and the right one converts ("Success", brimvale.csv as expected). Screenshots
# of the dialog over the window. The password is typed from a file, never named on a command line.
# usage: win32_password_test.sh PROGRAM DATABASE PASSWORDS_FILE EXPECTED_CSV SCREENSHOT_DIR WINEPREFIX
set -eu
program=$1 database=$2 passwords=$3 expected=$4 shots=$5 prefix=$6
. "$(dirname "$0")/gui_session.sh"

need_files "the protected databases live beside the repository" \
  "$database" "$passwords" "$expected"
title='Convert Brimvale Database to Quorlen CSV'
need_tools Xvfb openbox xdotool xwininfo xprop import cmp awk wine wineserver
mkdir -p "$shots"
name=$(basename "$database")
password_of "$database" "$passwords"

folder="$session_dir/Shop"
mkdir -p "$folder"
cp "$database" "$folder/$name"
printf 'an earlier export\r\n' >"$folder/brimvale.csv"
touch -d '2001-02-03 04:05:06' "$folder/brimvale.csv"
ls -l --time-style=full-iso "$folder" >"$session_dir/before"

start_display 1366x768
start_wine "$prefix"
link_shop "$WINEPREFIX" "$folder"

wine "$program" >"$session_dir/app.log" 2>&1 &
session_app=$!

gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

await_main_window "$title"
activate "$main"
xdotool key Tab && sleep 0.2 && xdotool key space
poll 15 has_window 'Select MDB File' || fail "no file dialog after \"Browse...\""
activate "$(window_id 'Select MDB File')"
sleep 0.5
xdotool type --delay 20 "C:\\Shop\\$name"
xdotool key Return
poll 10 no_window 'Select MDB File' || fail "the file dialog did not take C:\\Shop\\$name"

# ask: "Convert to CSV" (the focus is on it), and the password dialog comes, centred on the window.
ask() {
  activate "$main"
  sleep 0.3
  xdotool key space
  poll 30 has_window Password ||
    fail "no password dialog after \"Convert to CSV\"$(has_window Error && echo ': an "Error" box came')"
  dialog=$(window_id Password)
  activate "$dialog"
  set -- $(geometry "$main") $(geometry "$dialog")
  dx=$((($1 + $3 / 2) - ($5 + $7 / 2))) dy=$((($2 + $4 / 2) - ($6 + $8 / 2)))
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] || fail "the dialog is $dx,$dy off the window's centre"
}

# Esc: no message, nothing touched.
xdotool key Tab  # from "Browse..." to "Convert to CSV"
ask
sleep 0.3  # drawn
shoot "$shots/password.png" $(geometry "$main") $(geometry "$dialog")
xdotool type --delay 20 'typed, then cancelled'
xdotool key Escape
poll 10 no_window Password || fail "Esc did not close the password dialog"
activate "$main"  # no box took the focus
ls -l --time-style=full-iso "$folder" >"$session_dir/after-cancel"
cmp -s "$session_dir/before" "$session_dir/after-cancel" ||
  fail "Cancel changed the folder: $(diff "$session_dir/before" "$session_dir/after-cancel" | tr '\n' ' ')"

# A wrong password, then the right one.
ask
xdotool type --delay 20 'not it'
xdotool key Return
poll 30 gone "$dialog" || fail "Enter did not close the password dialog"
poll 30 has_window Password || fail "a wrong password was not asked again"
dialog=$(window_id Password)
activate "$dialog"
sleep 0.3
shoot "$shots/password-wrong.png" $(geometry "$main") $(geometry "$dialog")
xdotool type --delay 20 --file "$session_dir/password"
xdotool key Return
poll 60 has_window Success ||
  fail "no \"Success\" box after the right password$(has_window Error && echo ': an "Error" box came')"
cmp "$folder/brimvale.csv" "$expected" || fail "brimvale.csv differs from $expected"
[ "$(ls "$folder" | tr '\n' ' ')" = "brimvale.csv $name " ] ||
  fail "the folder holds $(ls "$folder" | tr '\n' ' ')"
activate "$(window_id Success)"
xdotool key Return
poll 10 no_window Success || fail "the \"Success\" box did not close"
activate "$main"
xdotool key Tab && sleep 0.2 && xdotool key space
ends_with_status_0 "after \"Quit\""
echo "ok: Esc left the folder as it was; a wrong password was asked again; the right one converted"
