#!/bin/sh
# The Windows window under wine on a private X server, driven from the keyboard: "Browse...",
# the database typed into the real file dialog, "Convert to CSV", then the "Success" box, whose
# brimvale.csv must hold the expected bytes; "Quit" ends the program with status 0. Wine has no
# Access provider, so our own reader converts. The database is C:\Shop\Brimvale.mdb, as in the
# screenshots of the README; with FOLDER_LENGTH, it is in a folder whose Windows name has that
# many characters (a space among them), and the window hands the file API the \\?\ form of
# every name in it, as wine's trace of its file calls shows.
# usage: win32_convert_test.sh PROGRAM DATABASE EXPECTED_CSV SCREENSHOT_DIR WINEPREFIX [FOLDER_LENGTH]
set -eu
program=$1 database=$2 expected=$3 shots=$4 prefix=$5 length=${6:-}
. "$(dirname "$0")/gui_session.sh"

title='Convert Brimvale Database to Quorlen CSV'
need_tools Xvfb openbox xdotool xwininfo xprop import cmp wine wineserver
mkdir -p "$shots"

folder="$session_dir/Shop"
if [ -z "$length" ]; then
  link_shop "$prefix" "$folder"
  windows_folder='C:\Shop'
else
  base="Z:$(printf '%s' "$session_dir" | tr / '\\')\\"
  folder="$session_dir/Shop $(printf '%*s' "$((length - ${#base} - 5))" '' | tr ' ' 'x')"
  windows_folder="$base$(basename "$folder")"
  [ "${#windows_folder}" -eq "$length" ] || fail "the folder's name has ${#windows_folder} characters"
fi
mkdir -p "$folder"
cp "$database" "$folder/Brimvale.mdb"
chmod u+w "$folder/Brimvale.mdb"
windows_path="$windows_folder\\Brimvale.mdb"

start_display 1366x768
start_wine "$prefix"
if [ -n "$length" ]; then
  WINEDEBUG=-all,+file wine "$program" >"$session_dir/app.log" 2>&1 &
else
  wine "$program" >"$session_dir/app.log" 2>&1 &
fi
session_app=$!

await_main_window "$title"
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
shoot "$shots/chosen.png" $(geometry "$main")
xdotool key Tab && sleep 0.2 && xdotool key space
poll 30 has_window Success ||
  fail "no \"Success\" box after \"Convert to CSV\"$(has_window Error && echo ': an "Error" box came')"
box=$(window_id Success)
sleep 0.5  # drawn
import -window root "$shots/screen-with-success.png"
shoot "$shots/success.png" $(geometry "$box")
shoot "$shots/window-with-success.png" $(geometry "$main")
cmp "$folder/brimvale.csv" "$expected" || fail "brimvale.csv differs from $expected"
[ "$(ls -A "$folder" | tr '\n' ' ')" = "Brimvale.mdb brimvale.csv " ] ||
  fail "the folder holds $(ls -A "$folder" | tr '\n' ' ')"
if [ -n "$length" ]; then
  # The window's own file calls in the folder: the database's open, the file written aside and
  # the rename onto brimvale.csv, each with the long name.
  traced=$(printf '%s' "$folder" | sed 's|^|Z:|; s|/|\\\\|g')
  grep -F "$traced" "$session_dir/app.log" |
    grep -E 'CreateFileW .* GENERIC_READ FILE_SHARE_READ FILE_SHARE_WRITE FILE_SHARE_DELETE +creation 3 attributes 0x110080$|CreateFileW .* GENERIC_WRITE .*creation 1 |MoveFileWithProgressW' \
      >"$session_dir/calls.log" || true
  [ "$(grep -c 'attributes 0x110080$' "$session_dir/calls.log")" -ge 1 ] &&
    [ "$(grep -c 'creation 1 ' "$session_dir/calls.log")" -ge 1 ] &&
    [ "$(grep -c MoveFileWithProgressW "$session_dir/calls.log")" -eq 1 ] ||
    fail "no trace of the database's open, the file written aside and the rename: $(cat "$session_dir/calls.log")"
  if grep -vF 'L"\\\\?\\Z:' "$session_dir/calls.log" >"$session_dir/plain.log" ||
    grep -F MoveFileWithProgressW "$session_dir/calls.log" | grep -vqF ',L"\\\\?\\Z:'; then
    fail "a name in the plain form: $(cat "$session_dir/plain.log")"
  fi
fi

activate "$box"
xdotool key Return
poll 10 no_window Success || fail "the \"Success\" box did not close"

# The focus came back to "Convert to CSV": Tab reaches "Quit".
activate "$main"
xdotool key Tab && sleep 0.2 && xdotool key space
ends_with_status_0 "after \"Quit\""
echo "ok: $windows_path (${#windows_path} characters) chosen in the file dialog, converted (\"Success\"), brimvale.csv as expected; Quit ended with status 0"
