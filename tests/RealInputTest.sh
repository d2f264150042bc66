#!/usr/bin/env bash
# Real pointer and key input (XTest through xdotool) on Glimra's control
# window in the Wine virtual desktop: the caption's close box asks first, No
# keeps the program, Yes ends it with exit code 0; the minimise box hides the
# window and a double click on the tray icon brings it back.
# Usage: RealInputTest.sh GLIMRA.exe GLIMRA-PROBE.exe
set -uo pipefail
if [[ -z "${GLIMRA_WINE_SESSION:-}" ]]; then
  exec "$(dirname "${BASH_SOURCE[0]}")/../tools/wine-session" bash "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/support/Poll.sh"
program=$1
probe=$2
fail() { echo "FAILED: $*"; [[ -n "${glimra:-}" ]] && kill "$glimra" 2>/dev/null; exit 1; }
probe() { wine "$probe" "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
click() { xdotool mousemove "$1" "$2" sleep 0.2 click 1; }
not_visible() { ! probe visible; }

wine "$program" >/dev/null 2>&1 &
glimra=$!
probe wait || fail "no main window"

read -r x y < <(probe point close) || fail "no close box found"
click "$x" "$y"
probe box "Really close this application?" || fail "no question after the close box"
xdotool key Tab sleep 0.2 key Return # No
probe nobox "Really close this application?" || fail "the question stayed"
kill -0 "$glimra" 2>/dev/null || fail "No ended the program"
probe visible || fail "No hid the window"

read -r x y < <(probe point minimize) || fail "no minimise box found"
click "$x" "$y"
until_true 5 not_visible || fail "the minimised window is still visible"
kill -0 "$glimra" 2>/dev/null || fail "minimising ended the program"

# A double click on the notification-area icon brings it back. Wine's
# taskbar lays the icons out from the right end of the bottom bar, and
# Glimra's is the only one.
read -r width height <<<"${GLIMRA_SCREEN/x/ }"
xdotool mousemove $((width - 12)) $((height - 10)) sleep 0.3 click --repeat 2 --delay 80 1
until_true 5 probe visible ||
  fail "the double click on the tray icon did not bring the window back"

probe quit || fail "the quit command did not end the program"
wait "$glimra"
rc=$?
[[ $rc -eq 0 ]] || fail "exit code $rc after the quit command"

wine "$program" >/dev/null 2>&1 &
glimra=$!
probe wait || fail "no main window after restart"
read -r x y < <(probe point close) || fail "no close box found"
click "$x" "$y"
probe box "Really close this application?" || fail "no question after the close box"
xdotool key Return # Yes, the default button
wait "$glimra"
rc=$?
[[ $rc -eq 0 ]] || fail "exit code $rc after Yes"
echo "PASSED"
