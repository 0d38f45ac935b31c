#!/usr/bin/env bash
# End to end: the main window's tool strip tooltip fades in on hover, a
# right click on the board opens the context menu at the mouse, the grip
# drag resizes the window (with the size read-out while dragging), and a
# double click on the top bar maximises and then restores.
set -euo pipefail
brevix=$(realpath "$1")
xctl=$(realpath "$2")
out=${3:-$(mktemp -d)}
here=$(dirname "$0")
# shellcheck source=e2e_lib.sh
source "$here/e2e_lib.sh"
start_xvfb 1920 1080 _MOTIF_WM_HINTS

base=$(scratch_dir)
launch_brevix "$base"
create_document notes
window_geometry "$wid"
[[ "$X,$Y,$WIDTH,$HEIGHT" == "60,65,1800,950" ]] || fail "start geometry $X,$Y,$WIDTH,$HEIGHT"

# 1. Tooltip of the second strip button (new note) fades in below it.
screenshot mw_before
mark tooltip 380 140 200 60
at 460 100
tooltip_shown() { (($(changed "$out/mw_before.png" "$SHOT" $((X + 380)) $((Y + 140)) 200 60) > 100)); }
wait_change "the tooltip" tooltip 100
shot_when mw_tooltip tooltip_shown
n=$(changed "$out/mw_before.png" "$out/mw_tooltip.png" $((X + 380)) $((Y + 140)) 200 60)
(( n > 100 )) || fail "no tooltip below the strip button ($n pixels changed)"

# 2. Right click on the board: the menu opens at the mouse.
at 900 500
wait_unchanged "the tooltip to go" tooltip
screenshot mw_board
mark menu 900 500 60 40
right_click_at 900 500
menu_shown() { (($(changed "$out/mw_board.png" "$SHOT" $((X + 900)) $((Y + 500)) 60 40) > 200)); }
wait_change "the context menu" menu 200
shot_when mw_menu menu_shown
n=$(changed "$out/mw_board.png" "$out/mw_menu.png" $((X + 900)) $((Y + 500)) 60 40)
(( n > 200 )) || fail "no menu at the mouse ($n pixels changed)"
n=$(changed "$out/mw_board.png" "$out/mw_menu.png" $((X + 600)) $((Y + 500)) 200 200)
(( n == 0 )) || fail "menu not at the mouse: $n pixels changed left of it"
xdotool key Escape
wait_unchanged "the menu to close" menu
click_at 700 700

# 3. Grip drag: the size read-out shows while dragging, the size follows.
press_at 1792 942
for i in 1 2 3 4 5 6 7 8 9 10; do
  at $((1792 - 20 * i)) $((942 - 10 * i))
done
# The read-out of the final size, once the window has it.
wait_window_size "$wid" 1620 860
wait_still "the size read-out" 200 200 1300 500
readout_shown() { (($(changed "$out/mw_board.png" "$SHOT" $((X + 200)) $((Y + 200)) 1300 500) > 500)); }
shot_when mw_readout readout_shown
xdotool mouseup 1
wait_window_size "$wid" 1620 860
# The offsets come from the first move (1772, 932): 28 and 18 pixels.
[[ "$WIDTH,$HEIGHT" == "1620,860" ]] || fail "after grip drag: $WIDTH x $HEIGHT"
n=$(changed "$out/mw_board.png" "$out/mw_readout.png" $((X + 200)) $((Y + 200)) 1300 500)
(( n > 500 )) || fail "no size read-out while dragging ($n pixels changed)"

# 4. Double click on the top bar maximises; again restores.
before="$X,$Y,$WIDTH,$HEIGHT"
double_click_at 700 30
wait_window_place "$wid" 0,0,1920,1080
[[ "$X,$Y,$WIDTH,$HEIGHT" == "0,0,1920,1080" ]] || fail "maximised geometry $X,$Y,$WIDTH,$HEIGHT"
wait_pixels "the maximised window drawn" 600 138 "$BREVIX_BAND_RGB"
screenshot mw_max
double_click_at 700 30
wait_window_place "$wid" "$before"
[[ "$X,$Y,$WIDTH,$HEIGHT" == "$before" ]] || fail "restored geometry $X,$Y,$WIDTH,$HEIGHT, was $before"

"$xctl" close "$wid"
wait "$pid" || fail "exit code $?"
echo "ok: screenshots in $out"
