#!/usr/bin/env bash
# End to end: the main window's tool strip tooltip fades in on hover, a
# right click on the board opens the context menu at the mouse, the grip
# drag resizes the window (with the size read-out while dragging), and a
# double click on the top bar maximises and then restores.
set -euo pipefail
brevix=$(realpath "$1")
xclose=$(realpath "$2")
out=${3:-$(mktemp -d)}
here=$(dirname "$0")
source "$here/xvfb_lib.sh"
start_xvfb 1920 1080
"$xclose" -intern _MOTIF_WM_HINTS

base=$(scratch_dir)
mkdir -p "$base/tmp"
(cd "$base" && TMPDIR="$base/tmp" exec "$brevix") &
pid=$!
wid=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
[[ -n "$wid" ]] || fail "no window"
sleep 1
create_document "$wid" notes
geometry() { eval "$(xdotool getwindowgeometry --shell "$wid")"; }
geometry
[[ "$X,$Y,$WIDTH,$HEIGHT" == "60,65,1800,950" ]] || fail "start geometry $X,$Y,$WIDTH,$HEIGHT"

# Pixels that differ between two screenshots inside a box.
changed() {
  convert "$1" "$2" -compose difference -composite -crop "$5x$6+$3+$4" +repage \
    -threshold 1% -format '%[fx:int(mean*w*h+0.5)]' info:
}

# 1. Tooltip of the second strip button (new note) fades in below it.
import -window root "$out/mw_before.png"
xdotool mousemove $((X + 460)) $((Y + 100))
sleep 1.5
import -window root "$out/mw_tooltip.png"
n=$(changed "$out/mw_before.png" "$out/mw_tooltip.png" $((X + 380)) $((Y + 140)) 200 60)
(( n > 100 )) || fail "no tooltip below the strip button ($n pixels changed)"

# 2. Right click on the board: the menu opens at the mouse.
xdotool mousemove $((X + 900)) $((Y + 500))
sleep 0.3
import -window root "$out/mw_board.png"
xdotool click 3
sleep 0.5
import -window root "$out/mw_menu.png"
n=$(changed "$out/mw_board.png" "$out/mw_menu.png" $((X + 900)) $((Y + 500)) 60 40)
(( n > 200 )) || fail "no menu at the mouse ($n pixels changed)"
n=$(changed "$out/mw_board.png" "$out/mw_menu.png" $((X + 600)) $((Y + 500)) 200 200)
(( n == 0 )) || fail "menu not at the mouse: $n pixels changed left of it"
xdotool key Escape
xdotool mousemove $((X + 700)) $((Y + 700)) click 1
sleep 0.3

# 3. Grip drag: the size read-out shows while dragging, the size follows.
xdotool mousemove $((X + 1792)) $((Y + 942))
sleep 0.2
xdotool mousedown 1
for i in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $((X + 1792 - 20 * i)) $((Y + 942 - 10 * i))
  sleep 0.05
done
sleep 0.3
import -window root "$out/mw_readout.png"
xdotool mouseup 1
sleep 1
geometry
# The offsets come from the first move (1772, 932): 28 and 18 pixels.
[[ "$WIDTH,$HEIGHT" == "1620,860" ]] || fail "after grip drag: $WIDTH x $HEIGHT"
n=$(changed "$out/mw_board.png" "$out/mw_readout.png" $((X + 200)) $((Y + 200)) 1300 500)
(( n > 500 )) || fail "no size read-out while dragging ($n pixels changed)"

# 4. Double click on the top bar maximises; again restores.
before="$X,$Y,$WIDTH,$HEIGHT"
xdotool mousemove $((X + 700)) $((Y + 30)) click --repeat 2 --delay 80 1
sleep 1
geometry
[[ "$X,$Y,$WIDTH,$HEIGHT" == "0,0,1920,1080" ]] || fail "maximised geometry $X,$Y,$WIDTH,$HEIGHT"
import -window root "$out/mw_max.png"
xdotool mousemove $((X + 700)) $((Y + 30)) click --repeat 2 --delay 80 1
sleep 1
geometry
[[ "$X,$Y,$WIDTH,$HEIGHT" == "$before" ]] || fail "restored geometry $X,$Y,$WIDTH,$HEIGHT, was $before"

"$xclose" "$wid"
wait "$pid" || fail "exit code $?"
echo "ok: screenshots in $out"
