#!/bin/sh
# The Windows window under wine on a private X server, converting a database from C:\Shop (a
# folder of the prefix's drive C: that stands for this test's own folder), driven from the
# keyboard as in win32_convert_test.sh:
#   progress  a 200,000-account database: the painted window shows its progress mid-run (a
#             screenshot), then "Success" and brimvale.csv of the expected size and SHA-256
#   close     the same, closed with Alt+F4 mid-run: the program ends with status 0 and the folder
#             holds exactly what it held before (the earlier brimvale.csv unchanged, nothing else)
# usage: win32_run_test.sh progress|close PROGRAM DATABASE SCREENSHOT_DIR WINEPREFIX
#          [EXPECTED_SIZE EXPECTED_SHA256]
set -eu
mode=$1 program=$2 database=$3 shots=$4 prefix=$5 expected_size=${6:-} expected_sha=${7:-}
. "$(dirname "$0")/gui_session.sh"

title='Convert Brimvale Database to Quorlen CSV'
need_tools Xvfb openbox xdotool xwininfo xprop import convert identify sha256sum wine wineserver
need_files "the 200,000-account databases lie in ../shared/bench" "$database"
mkdir -p "$shots"

folder="$session_dir/Shop"
mkdir -p "$folder"
cp "$database" "$folder/Brimvale.mdb"
chmod u+w "$folder/Brimvale.mdb"
printf 'an earlier export\r\n' >"$folder/brimvale.csv"
ls -l --time-style=full-iso "$folder" >"$session_dir/before"

start_display 1366x768
start_wine "$prefix"
link_shop "$WINEPREFIX" "$folder"

wine "$program" >"$session_dir/app.log" 2>&1 &
session_app=$!

await_main_window "$title"
activate "$main"

xdotool key Tab && sleep 0.2 && xdotool key space
poll 15 has_window 'Select MDB File' || fail "no file dialog after \"Browse...\""
dialog=$(window_id 'Select MDB File')
activate "$dialog"
sleep 0.5
xdotool type --delay 20 'C:\Shop\Brimvale.mdb'
xdotool key Return
poll 10 no_window 'Select MDB File' || fail "the file dialog did not take C:\\Shop\\Brimvale.mdb"

# The run shows its progress in the title once it has taken a second:
# "12,345 of 200,000 accounts - <title>". It is slowed down (throttle_start) to be watched.
running() { xdotool getwindowname "$main" 2>/dev/null | grep -q " accounts - $title\$"; }
activate "$main"
sleep 0.3
xdotool key Tab && sleep 0.2 && xdotool key space
throttle_start
poll 60 running || fail "no progress in the title during the run (title: $(xdotool getwindowname "$main"))"

case $mode in
progress)
  shoot "$session_dir/mid-run.png" $(geometry "$main")
  during=$(xdotool getwindowname "$main")
  running || fail "the run ended while the screenshot was taken: it shows no run"
  cp "$session_dir/mid-run.png" "$shots/progress.png"
  # Painted mid-run: the bar (where the buttons stand, 29 in from the right and about 48 above
  # the bottom of the client area) holds the fill colour and the empty part, the title its share.
  w=$(identify -format %w "$session_dir/mid-run.png") h=$(identify -format %h "$session_dir/mid-run.png")
  colours=$(convert "$session_dir/mid-run.png" -crop "250x8+$((w - 4 - 29 - 260))+$((h - 4 - 52))" \
    -unique-colors -format %w info:)
  [ "$colours" -ge 2 ] || fail "the progress bar shows one colour only: not painted mid-run"
  echo "mid-run: \"$during\", $colours colours in the bar"
  throttle_stop
  poll 120 has_window Success ||
    fail "no \"Success\" box after the run$(has_window Error && echo ': an "Error" box came')"
  [ "$(xdotool getwindowname "$main")" = "$title" ] || fail "the title did not come back"
  size=$(stat -c %s "$folder/brimvale.csv")
  [ "$size" = "$expected_size" ] || fail "brimvale.csv holds $size bytes, expected $expected_size"
  sha=$(sha256sum "$folder/brimvale.csv" | cut -d' ' -f1)
  [ "$sha" = "$expected_sha" ] || fail "brimvale.csv has SHA-256 $sha, expected $expected_sha"
  [ "$(ls "$folder" | tr '\n' ' ')" = "Brimvale.mdb brimvale.csv " ] ||
    fail "the folder holds $(ls "$folder" | tr '\n' ' ')"
  box=$(window_id Success)
  activate "$box"
  xdotool key Return
  poll 10 no_window Success || fail "the \"Success\" box did not close"
  activate "$main"
  xdotool key Tab && sleep 0.2 && xdotool key space
  ends_with_status_0 "after \"Quit\""
  echo "ok: progress shown and painted mid-run, then \"Success\" with the expected brimvale.csv"
  ;;
close)
  xdotool key alt+F4
  poll 60 app_ended || fail "the program did not end after Alt+F4 during the run"
  ends_with_status_0 "after Alt+F4 during the run"
  has_window Success && fail "a \"Success\" box came after the window was closed"
  ls -l --time-style=full-iso "$folder" >"$session_dir/after"
  cmp -s "$session_dir/before" "$session_dir/after" ||
    fail "the folder changed: $(diff "$session_dir/before" "$session_dir/after" | tr '\n' ' ')"
  [ "$(cat "$folder/brimvale.csv")" = "$(printf 'an earlier export\r\n')" ] ||
    fail "the earlier brimvale.csv changed"
  echo "ok: closed mid-run; status 0; the folder as it was, the earlier brimvale.csv kept"
  ;;
*) fail "unknown mode $mode" ;;
esac
