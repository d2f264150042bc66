#!/usr/bin/env bash
# The Glimra key (the key below Escape, X's "grave", which Wine gives scan
# code 0x29) typed for real through XTest (xdotool), with Glimra running in
# the Wine virtual desktop and a window of the probe in front taking what is
# typed. A second start of Glimra first hands over to the running one, whose
# hooks go on working. Zoom is seen in the frames of the benchmark build of
# Glimra (GLIMRA-BENCH.exe), whose capture picture holds each pixel's own
# coordinates and whose overlay reports the top-left pixel of every
# presented frame ("F frame x y").
# Usage: RealShortcutTest.sh GLIMRA.exe GLIMRA-PROBE.exe GLIMRA-BENCH.exe
set -uo pipefail
if [[ -z "${GLIMRA_WINE_SESSION:-}" ]]; then
  exec "$(dirname "${BASH_SOURCE[0]}")/../tools/wine-session" bash "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/support/Poll.sh"
program=$1
probe=$2
bench=$3
glimra=""
fail() {
  echo "FAILED: $*"
  [[ -n "$glimra" ]] && kill "$glimra" 2>/dev/null
  [[ -n "${typist:-}" ]] && kill "$typist" 2>/dev/null
  exit 1
}
probe() { wine "$probe" "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
shows_item() { # COLUMN VALUE: sets shown
  shown=$(probe list "$1") || fail "no drop list $1"
  [[ $shown == "$2" ]]
}
expect_list() { # COLUMN VALUE WHAT: within 5 s
  until_true 5 shows_item "$1" "$2" || fail "$3: list $1 shows item $shown, expected $2"
}
not_visible() { ! probe visible; }

wine "$program" >/dev/null 2>&1 &
glimra=$!
probe wait || fail "no main window"

# A second start while the first sits in the notification area.
read -r x y < <(probe point minimize) || fail "no minimise box found"
xdotool mousemove "$x" "$y" sleep 0.2 click 1
until_true 5 not_visible || fail "the minimised window is still visible"
wine "$program" >/dev/null 2>&1
rc=$?
[[ $rc -eq 0 ]] || fail "the second start ended with $rc"
until_true 10 probe visible || fail "the second start did not bring the first back"
probe front || fail "the second start did not bring the first to the front"
kill -0 "$glimra" 2>/dev/null || fail "the first instance ended"

typist_out=$(mktemp)
wine "$probe" typist >"$typist_out" 2>/dev/null &
typist=$!
until_true 30 grep -q ready "$typist_out" || fail "the typist window never had the focus"

# Held with Right: the next lens mode, and the list follows; with Page Up
# the next glass tint; with Up zoom in (seen below). None of them types
# anything.
xdotool keydown grave sleep 0.1 key Right sleep 0.1 keyup grave
expect_list 0 1 "Glimra+Right"
xdotool keydown grave sleep 0.1 key Prior sleep 0.1 keyup grave
expect_list 3 1 "Glimra+Page Up"
xdotool keydown grave sleep 0.1 key Up sleep 0.1 key Up sleep 0.1 keyup grave
expect_list 0 1 "Glimra+Up"
# Alone it types its own character; followed by a letter before its
# release, both are typed in order.
xdotool key grave sleep 0.3
xdotool keydown grave sleep 0.1 keydown a sleep 0.1 keyup grave sleep 0.1 keyup a
# A session change while it is held (say, the session was locked) forgets
# the hold: Right then reaches the typist and switches nothing. The change
# comes once the hold has reached the hook, as its Page Up shows (on a busy
# machine the key may take longer than any fixed pause).
xdotool keydown grave sleep 0.1 key Prior
expect_list 3 2 "Glimra+Page Up before the session change"
probe session 7 || fail "the session change was not taken"
xdotool key Right sleep 0.1 keyup grave
# Glimra+Left after it brings the list from item 1 to 0 only if Right
# switched nothing (input is handled in order; a switch would leave item 1).
xdotool keydown grave sleep 0.1 key Left sleep 0.1 keyup grave
expect_list 0 0 "Right after a session change, then Glimra+Left"
xdotool key b key period
wait "$typist" || fail "the typist did not see the closing '.'"
typist=""
typed=$(tr -d '\r' <"$typist_out" | sed -n 2p)
[[ $typed == '``ab' ]] || fail "typed '$typed', expected '\`\`ab'"

# Held with Backspace: the program ends with exit code 0.
xdotool keydown grave sleep 0.1 key BackSpace sleep 0.1 keyup grave
wait "$glimra"
rc=$?
glimra=""
[[ $rc -eq 0 ]] || fail "exit code $rc after Glimra+Backspace"

# With the focus in the middle of the screen (the pointer moved there), a
# higher zoom shows a smaller area: the top-left pixel of the full-screen
# lens moves towards the middle, and back with a lower zoom.
frames=$(mktemp)
wine "$bench" 2>"$frames" >/dev/null &
glimra=$!
probe wait || fail "no main window of the benchmark build"
last_top_left() { read -r x y < <(grep '^F ' "$frames" | tail -n 1 | cut -d' ' -f3,4); }
shortcut() { xdotool keydown grave sleep 0.1 key "$1" sleep 0.1 keyup grave; }
read -r width height <<<"${GLIMRA_SCREEN/x/ }"
xdotool mousemove $((width / 2)) $((height / 2)) sleep 0.1 \
  mousemove $((width / 2 + 1)) $((height / 2)) sleep 0.1 mousemove $((width / 2)) $((height / 2))
# Zoom 2 about the middle starts at a quarter of the screen once the last
# move has reached a frame (a frame of the move before it starts a pixel off,
# and Down must come back to the settled position, not to that one).
at_quarter() { last_top_left && ((${x:-0} == width / 4 && ${y:-0} == height / 4)); }
until_true 5 at_quarter || fail "at zoom 2 about the middle the frame starts at $x,$y"
read -r x_half y_half <<<"$x $y"
zoomed_in() { last_top_left && ((${x:-0} > x_half && ${y:-0} > y_half)); }
shortcut Up
until_true 5 zoomed_in || fail "Glimra+Up: the frame went from $x_half,$y_half to $x,$y"
back_at_half() { last_top_left && [[ "$x $y" == "$x_half $y_half" ]]; }
shortcut Down
until_true 5 back_at_half || fail "Glimra+Down: the frame starts at $x,$y, not $x_half,$y_half"
shortcut BackSpace
wait "$glimra"
rc=$?
glimra=""
[[ $rc -eq 0 ]] || fail "the benchmark build ended with $rc after Glimra+Backspace"
echo "PASSED"
