# Sourced by the window tests: a private X server with a window manager (and, for Windows
# programs, a wineserver of its own prefix) for one test, stopped again however the test ends.

session_dir=$(mktemp -d)
session_pids=""
session_wine=""
session_app=""  # the program under test, until it has been waited for
session_throttler=""
session_shop=""  # C:\Shop while it is a link to the test's folder

session_end() {
  status=$?
  trap - EXIT HUP INT PIPE TERM
  throttle_stop
  if [ -n "$session_app" ]; then kill "$session_app" 2>/dev/null || true; fi
  if [ -n "$session_wine" ]; then wineserver -k 2>/dev/null || true; fi
  if [ -n "$session_shop" ]; then rm -f "$session_shop" || true; fi
  for pid in $session_pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $session_pids; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$session_dir"
  exit "$status"
}
trap session_end EXIT
trap 'exit 1' HUP INT PIPE TERM

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A run takes well under a second on an idle machine, less than it takes progress to show, so a
# test that watches a run makes the machine slow: throttle_start keeps the program under test
# stopped (SIGSTOP) most of the time, as a busy machine would; nothing of the program changes.
throttle_start() {
  (while kill -STOP "$session_app" 2>/dev/null; do
    sleep 0.19
    kill -CONT "$session_app" 2>/dev/null || exit 0
    sleep 0.01
  done) &
  session_throttler=$!
}
throttle_stop() {  # the program runs freely again (a stopped program would outlive the session)
  if [ -n "$session_throttler" ]; then
    kill "$session_throttler" 2>/dev/null || true
    wait "$session_throttler" 2>/dev/null || true
    session_throttler=""
  fi
  if [ -n "$session_app" ]; then kill -CONT "$session_app" 2>/dev/null || true; fi
}

# Exit status 77 tells ctest that the test was skipped.
need_tools() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
}

# need_files WHY FILE...: skipped without one of the files, saying why they may be missing.
need_files() {
  why=$1
  shift
  for file in "$@"; do
    if [ ! -f "$file" ]; then
      echo "skipped: $file is not there ($why)"
      exit 77
    fi
  done
}

# password_of DATABASE PASSWORDS_FILE: the database's password, from a file that holds a line
# for each database (its file name, a tab, its password), into $session_dir/password; never
# on a command line.
password_of() {
  awk -F '\t' -v name="$(basename "$1")" '$1 == name { printf "%s", $2; found = 1 } END { exit !found }' \
    "$2" >"$session_dir/password" || fail "$2 names no password for $(basename "$1")"
}

# Runs "$@" every 0.1 s until it succeeds or $timeout seconds have passed.
poll() {
  timeout=$1
  shift
  tries=$((timeout * 10))
  while [ "$tries" -gt 0 ]; do
    if "$@"; then return 0; fi
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# Windows on the display by their whole title, and the focus.
window_id() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_id "$1")" ]; }
no_window() { [ -z "$(window_id "$1")" ]; }
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
activate() {
  poll 3 active "$1" || { xdotool windowactivate "$1" 2>/dev/null || true; poll 5 active "$1"; } ||
    fail "window $1 did not get the focus"
}

# Where a window is on the screen, as "left top width height": geometry the X window itself
# (a wine window draws its own frame inside it), outer_geometry with the window manager's frame.
geometry() (
  info=$(xwininfo -id "$1")
  echo "$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')" \
    "$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')" \
    "$(echo "$info" | sed -n 's/.*Width: *//p')" "$(echo "$info" | sed -n 's/.*Height: *//p')"
)
outer_geometry() (
  inner=$(geometry "$1")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ',')
  # The extents: left, right, top, bottom.
  set -- $inner ${extents:-0 0 0 0}
  echo "$(($1 - $5)) $(($2 - $7)) $(($3 + $5 + $6)) $(($4 + $7 + $8))"
)

# shoot FILE AREA [AREA]: the screen within the smallest rectangle that holds the area, or both,
# each "left top width height" as geometry and outer_geometry give it.
shoot() (
  file=$1
  shift
  left=$1 top=$2 right=$(($1 + $3)) bottom=$(($2 + $4))
  if [ $# -ge 8 ]; then
    left=$((left < $5 ? left : $5)) top=$((top < $6 ? top : $6))
    right=$((right > $5 + $7 ? right : $5 + $7)) bottom=$((bottom > $6 + $8 ? bottom : $6 + $8))
  fi
  import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$file"
)

# ends_with_status_0 "AFTER WHAT": the program under test ends within 15 s, with status 0.
ends_with_status_0() {
  poll 15 app_ended || fail "the program did not end $1"
  status=0
  wait "$session_app" || status=$?
  session_app=""
  [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
}

# Waits for the program under test to show its window titled $1: its id in $main.
await_main_window() {
  poll 30 has_window "$1" || fail "no window titled \"$1\" appeared: $(cat "$session_dir/app.log")"
  main=$(window_id "$1")
}

app_ended() { ! kill -0 "$session_app" 2>/dev/null; }

# start_display WIDTHxHEIGHT: Xvfb on a free display number, and openbox on it.
start_display() {
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$session_dir/display" \
    >"$session_dir/xvfb.log" 2>&1 &
  session_pids="$! $session_pids"
  poll 10 test -s "$session_dir/display" || fail "Xvfb did not start: $(cat "$session_dir/xvfb.log")"
  DISPLAY=":$(head -n 1 "$session_dir/display")"
  export DISPLAY
  openbox >"$session_dir/openbox.log" 2>&1 &
  session_pids="$! $session_pids"
  poll 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
    fail "openbox did not start"
}

# start_wine PREFIX: a fresh wineserver for the prefix (made on first use), whose windows draw
# their own Windows frame and title bar.
# C:\Shop of the wine prefix $1 is the folder $2, by a link that goes again with the session.
link_shop() {
  mkdir -p "$1/drive_c"
  rm -f "$1/drive_c/Shop"
  [ ! -e "$1/drive_c/Shop" ] || fail "$1/drive_c/Shop is there and is no link of an earlier run"
  ln -s "$2" "$1/drive_c/Shop"
  session_shop="$1/drive_c/Shop"
}

start_wine() {
  WINEPREFIX=$1
  WINEDEBUG=-all
  WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
  mkdir -p "$WINEPREFIX"
  wineserver -k 2>/dev/null || true  # one left from an interrupted run knows another display
  session_wine=yes
  wineserver -p
  if [ ! -f "$WINEPREFIX/system.reg" ]; then wineboot -i >/dev/null 2>&1; fi
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 ||
    fail "wine reg add failed"
  # The title bar's buttons are glyphs of wine's Marlett font, which Debian's wine does not load
  # from its own folder: without it they show as the letters 0, 1 and r.
  fonts="$WINEPREFIX/drive_c/windows/Fonts"
  for marlett in /usr/share/wine/fonts/marlett.ttf /usr/lib/wine/fonts/marlett.ttf; do
    if [ -f "$marlett" ] && [ ! -f "$fonts/marlett.ttf" ]; then
      mkdir -p "$fonts" && cp "$marlett" "$fonts/"
    fi
  done
}
