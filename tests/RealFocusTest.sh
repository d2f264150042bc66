#!/usr/bin/env bash
# Where the view goes, with real input (XTest through xdotool) in the Wine
# virtual desktop: a click that brings another window to the front leaves the
# view at the pointer, and the Glimra key with Up and Down, while the window
# in front shows a caret, leaves it there too. The view is read from the
# benchmark build of Glimra (GLIMRA-BENCH.exe): its capture picture holds each
# pixel's own coordinates and its overlay reports the top-left pixel of every
# presented frame ("F frame x y"); the full-screen lens at zoom 2 shows the
# focus point x, y from x - width/4, y - height/4. The windows of the probe
# raise EVENT_SYSTEM_FOREGROUND on activation, as Windows would.
# Usage: RealFocusTest.sh GLIMRA-BENCH.exe GLIMRA-PROBE.exe
set -uo pipefail
if [[ -z "${GLIMRA_WINE_SESSION:-}" ]]; then
  exec "$(dirname "${BASH_SOURCE[0]}")/../tools/wine-session" bash "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/support/Poll.sh"
bench=$1
probe=$2
pids=()
fail() {
  echo "FAILED: $*"
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  exit 1
}
probe() { wine "$probe" "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
read -r width height <<<"${GLIMRA_SCREEN/x/ }"

frames=$(mktemp)
wine "$bench" 2>"$frames" >/dev/null &
glimra=$!
pids+=("$glimra")
probe wait || fail "no main window of the benchmark build"

# A window that shows a caret, and another one in front of it.
caret_out=$(mktemp)
wine "$probe" window 400,300,500,400 >"$caret_out" 2>/dev/null &
pids+=($!)
other_out=$(mktemp)
is_now() { [[ $(tail -n 1 "$1" | tr -d '\r') == "$2" ]]; } # FILE active|inactive
until_true 10 is_now "$caret_out" active || fail "the caret window never came to the front"
wine "$probe" window 60,700,300,200 >"$other_out" 2>/dev/null &
pids+=($!)
until_true 10 is_now "$other_out" active || fail "the other window never came to the front"
until_true 10 is_now "$caret_out" inactive || fail "the caret window stayed in front"

top_left() { grep '^F ' "$frames" | tail -n 1 | cut -d' ' -f3,4; }
near() { (($1 - $2 <= 2 && $2 - $1 <= 2)); }
shows() { # X Y: the last frame starts there, give or take the pixel of a lagging report
  read -r x y < <(top_left)
  near "${x:-0}" "$1" && near "${y:-0}" "$2"
}
# view_at X Y [SECONDS]: the frames show the focus point X, Y at zoom 2
# within SECONDS (default 5).
view_at() {
  local want_x=$(($1 - width / 4)) want_y=$(($2 - height / 4))
  until_true "${3:-5}" shows "$want_x" "$want_y" && return 0
  echo "frames start at ${x:-?},${y:-?}, expected $want_x,$want_y"
  return 1
}
# view_stays X Y: ... and still do a second later.
view_stays() { view_at "$1" "$2" && sleep 1 && view_at "$1" "$2" 1; }

# The pointer over the window behind, away from its centre and its caret.
xdotool mousemove 800 600 sleep 0.1 mousemove 801 600 sleep 0.1 mousemove 800 600
view_at 800 600 || fail "the view did not follow the pointer to 800,600"

# A click brings that window to the front: the view stays at the pointer.
xdotool click 1
until_true 5 is_now "$caret_out" active || fail "the click did not bring the caret window to the front"
view_stays 800 600 || fail "the click that brought a window to the front moved the view"

# The Glimra key with Up, then with Down, while that window shows its caret:
# zoomed in and out about the pointer, never moved to the caret.
xdotool keydown grave sleep 0.1 key Up sleep 0.1 keyup grave
until_true 5 shows $((800 - width / 5)) $((600 - height / 5)) ||
  fail "Glimra+Up: frames start at $x,$y, expected zoom 2.5 about 800,600"
xdotool keydown grave sleep 0.1 key Down sleep 0.1 keyup grave
view_stays 800 600 || fail "after Glimra+Down the view left the pointer"

xdotool keydown grave sleep 0.1 key BackSpace sleep 0.1 keyup grave
ended() { ! kill -0 "$glimra" 2>/dev/null; }
until_true 10 ended || fail "Glimra+Backspace did not end the benchmark build"
wait "$glimra"
rc=$?
[[ $rc -eq 0 ]] || fail "the benchmark build ended with $rc after Glimra+Backspace"
for pid in "${pids[@]:1}"; do kill "$pid" 2>/dev/null; done
echo "PASSED"
