#!/usr/bin/env bash
# Plays the game in a real window by keyboard alone (run inside xvfb-run): the main menu, the
# level select, a level and its greeting, the pause menu, the settings (music down two steps),
# two screenshots (F12), and quit from the pause menu. Usage: window_keyboard_flow.sh PAWPRINT DATA_DIR
set -u
exe=$1
data=$2
"$exe" --scene MainMenu --size 1280x720 --data-dir "$data" > "$data/window.log" 2>&1 &
pid=$!
win=$(timeout 30 xdotool search --sync --class Pawprint | head -1)
[ -n "$win" ] || { echo "no window"; kill $pid; exit 10; }
echo "WM_CLASS: $(xprop -id "$win" WM_CLASS)"
echo "ICON: $(xprop -id "$win" _NET_WM_ICON | head -c 40)"
xdotool windowfocus --sync "$win" 2>/dev/null || true
sleep 2
k() { xdotool key --window "$win" "$1"; sleep "${2:-0.4}"; }
# Waits (up to 60 s) until the game's log says a scene has loaded, then a moment for its first
# frames: a slow machine takes longer than any fixed pause.
scene() {
  for i in $(seq 1 300); do grep -q "loaded scene \"$1\"" "$data/window.log" && break; sleep 0.2; done
  sleep "${2:-1}"
}
# Main menu: the first Tab takes the first button in reading order (top left), Shift+Tab wraps
# round to the last one, "Play" (lowest, on the right), whatever the number of buttons. Play
# opens the choice panel, which covers the hub and takes the focus on its first button,
# "Levels": Return brings the level grid in.
k Tab; k shift+Tab; k Return 2
k Return 0.2
scene LevelSelection
# Level 1 (the only open level), then the loading scene into the village.
k Tab; k Return 0.2
scene GamePlay 3
# The greeting of the first quest, then its "Welcome" note: on each, Tab then Shift+Tab ends on
# the lowest button on screen ("Skip", then "OK"), above the companion buttons' column.
k Tab; k shift+Tab; k Return 3
k Tab; k shift+Tab; k Return 2
# Pause; Settings; Music volume two steps down; a picture of each screen.
k Escape 1
k F12 1
k Down; k Return 1
k Down; k Down; k Left; k Left
k F12 1
k Escape
# Up from "Resume" wraps round to "Quit the game".
k Up; k Return
for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
if kill -0 $pid 2>/dev/null; then echo "still running"; kill $pid; exit 11; fi
wait $pid
echo "game exit $?"
