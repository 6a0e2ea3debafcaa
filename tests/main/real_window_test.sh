#!/bin/sh
# Starts the real window on a private X server, checks where it appears, clicks "Convert to CSV"
# with no file chosen, dismisses the "Error" box, clicks "Quit" and checks the exit status.
# usage: real_window_test.sh qt|win32 PROGRAM WIDTHxHEIGHT mouse|keyboard SCREENSHOT_DIR [WINEPREFIX]
set -eu
kind=$1 program=$2 screen=$3 drive=$4 shots=$5 prefix=${6:-}
. "$(dirname "$0")/gui_session.sh"

title='Convert Brimvale Database to Quorlen CSV'
need_tools Xvfb openbox xdotool xwininfo xprop import
[ "$kind" = win32 ] && need_tools wine wineserver
mkdir -p "$shots"
screen_w=${screen%x*} screen_h=${screen#*x}
expect_x=$(((screen_w - 700) / 2)) expect_y=$(((screen_h - 200) / 2))

start_display "$screen"
if [ "$kind" = win32 ]; then
  start_wine "$prefix"
  wine "$program" >"$session_dir/app.log" 2>&1 &
else
  XDG_RUNTIME_DIR=$session_dir QT_QPA_PLATFORM=xcb "$program" >"$session_dir/app.log" 2>&1 &
fi
session_app=$!

placed() {
  set -- $(outer_geometry "$main")
  [ "$1" -eq "$expect_x" ] && [ "$2" -eq "$expect_y" ] && [ "$3" -eq 700 ] && [ "$4" -ge 200 ]
}

await_main_window "$title"
poll 5 placed || fail "window at $(outer_geometry "$main"), expected $expect_x $expect_y 700 >=200"
set -- $(outer_geometry "$main")
echo "window: left $1 top $2 outer size $3x$4 on a $screen screen"
shoot "$shots/window.png" $(outer_geometry "$main")

# The buttons from the client area's bottom-right corner: 29 in from the right, the second row's
# centre about 48 above the bottom. Wine draws a Windows frame of 4 inside the X window.
inset=0
[ "$kind" = win32 ] && inset=4
set -- $(geometry "$main")
client_right=$(($1 + $3 - inset))
client_bottom=$(($2 + $4 - inset))
row_y=$((client_bottom - 48))
convert_x=$((client_right - 29 - 120 - 15 - 75))
quit_x=$((client_right - 29 - 60))

if [ "$drive" = mouse ]; then
  xdotool mousemove "$convert_x" "$row_y" click 1
else
  activate "$main"
  xdotool key Tab && sleep 0.2 && xdotool key Tab && sleep 0.2 && xdotool key space
fi
poll 10 has_window Error || fail "no box titled \"Error\" after \"Convert to CSV\""
box=$(window_id Error)
sleep 0.3  # drawn
shoot "$shots/box.png" $(outer_geometry "$box")
import -window root "$shots/screen-with-box.png"
activate "$box"
xdotool key Return
poll 10 no_window Error || fail "the \"Error\" box did not close"

if [ "$drive" = mouse ]; then
  xdotool mousemove "$quit_x" "$row_y" click 1
else
  activate "$main"
  xdotool key Tab && sleep 0.2 && xdotool key space  # the focus came back to Convert
fi
ends_with_status_0 "after \"Quit\""
echo "ok: centred at $expect_x,$expect_y; Error box shown and dismissed; Quit ended with status 0"
