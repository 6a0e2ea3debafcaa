#!/bin/sh
# The Qt window converting 200,000 accounts. While the run goes on the window is painted anew
# (two screenshots with different progress), shows how far it got in its title and its bar, and
# can be moved; the output is the whole export. Closed with Alt+F4 during a second run, it stops
# the run, leaves the earlier brimvale.csv as it was and nothing beside it, and ends with status 0.
#
# The run is slowed down as throttle_start (gui_session.sh) says.
# usage: qt_run_test.sh PROGRAM DATABASE_200K EXPECTED_SHA256 SCREENSHOT_DIR
set -eu
program=$1 database=$2 expected_sha=$3 shots=$4
. "$(dirname "$0")/gui_session.sh"

need_files "the benchmark databases live beside the repository" "$database"
title='Convert Brimvale Database to Quorlen CSV'
need_tools Xvfb openbox xdotool xwininfo xprop import compare sha256sum cmp
mkdir -p "$shots"
folder="$session_dir/shop"
mkdir -p "$folder"
cp "$database" "$folder/accounts.mdb"
output="$folder/brimvale.csv"

title_of() { xdotool getwindowname "$1" 2>/dev/null || true; }
# The title during a run: "<n> of 200,000 accounts - <title>".
shows_progress() { title_of "$main" | grep -q "^[0-9,]* of 200,000 accounts - $title\$"; }
progress_moved_on() { shows_progress && [ "$(title_of "$main")" != "$1" ]; }
pixels_differ() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" != 0 ]; }

start_display 1366x768
XDG_RUNTIME_DIR=$session_dir QT_QPA_PLATFORM=xcb "$program" "$folder/accounts.mdb" \
  >"$session_dir/app.log" 2>&1 &
session_app=$!
await_main_window "$title"
activate "$main"
sleep 0.3  # drawn
shoot "$shots/before-run.png" $(outer_geometry "$main")

# First run: the focus is on the path box; two Tabs reach "Convert to CSV".
xdotool key Tab && sleep 0.2 && xdotool key Tab && sleep 0.2 && xdotool key Return
throttle_start
poll 60 shows_progress || fail "no progress in the title during the run (title: $(title_of "$main"))"
first=$(title_of "$main")
sleep 0.3  # the bar drawn as well
shoot "$shots/progress-1.png" $(outer_geometry "$main")
pixels_differ "$shots/before-run.png" "$shots/progress-1.png" || fail "no progress bar to be seen"

# Moved during the run: the window goes where it is put, and is painted there with the run's
# later progress.
placed_at=$(outer_geometry "$main")
xdotool windowmove "$main" 40 60
moved() { [ "$(outer_geometry "$main")" != "$placed_at" ]; }
poll 30 moved || fail "the window was not moved during the run"
poll 60 progress_moved_on "$first" || fail "the progress stayed at \"$first\""
later=$(title_of "$main")
sleep 0.3
shoot "$shots/progress-2.png" $(outer_geometry "$main")
pixels_differ "$shots/progress-1.png" "$shots/progress-2.png" ||
  fail "the window was not painted anew during the run"
echo "during the run: \"$first\", then \"$later\"; moved from $placed_at to $(outer_geometry "$main")"

throttle_stop
poll 60 has_window Success || fail "no \"Success\" box after the run: $(cat "$session_dir/app.log")"
[ "$(sha256sum "$output" | cut -d' ' -f1)" = "$expected_sha" ] || fail "$output is not the whole export"
[ "$(title_of "$main")" = "$title" ] || fail "the title kept the progress: $(title_of "$main")"
box=$(window_id Success)
activate "$box"
xdotool key Return
poll 10 no_window Success || fail "Enter did not close the \"Success\" box"

# Second run, closed with Alt+F4 while it goes on.
printf 'earlier export\r\n' >"$session_dir/earlier.csv"
cp "$session_dir/earlier.csv" "$output"
touch -d '2001-02-03 04:05:06' "$output"
before=$(ls -l --time-style=full-iso "$folder")
activate "$main"
xdotool key Return  # the focus came back to Convert
throttle_start
poll 60 shows_progress || fail "no progress in the title during the second run"
xdotool key alt+F4
ends_with_status_0 "after Alt+F4 during the run"
throttle_stop
after=$(ls -l --time-style=full-iso "$folder")
[ "$after" = "$before" ] || fail "the folder changed: before
$before
after
$after"
cmp -s "$output" "$session_dir/earlier.csv" || fail "the earlier brimvale.csv changed"
echo "ok: progress shown and painted anew during the run, the window moved, the export whole;" \
  "Alt+F4 mid-run left the folder as it was and ended with status 0"
