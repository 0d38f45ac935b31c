#!/usr/bin/env bash
# End to end: a PNG dropped on the first note over XDND (the items' xdnd_drop
# plays the file manager) becomes a picture item; the note's menu over that
# picture turns the note into a photo of it ("转为照片"); the photo's menu
# makes it larger twice ("放大") and turns it into a map ("转为地图"). After
# a restart the map is there at its scale, and the node record holds the
# representation, scale and picture index.
set -euo pipefail
brevix=$(realpath "$1")
xctl=$(realpath "$2")
xdnd_drop=$(realpath "$3")
out=${4:-$(mktemp -d)}
here=$(dirname "$0")
# shellcheck source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
start_xvfb 1920 1080 _MOTIF_WM_HINTS

base=$(scratch_dir)
files=$(scratch_dir)

# The photo: a colour gradient, 240 x 160.
convert -size 240x160 gradient:'#1a5fb4'-'#f6d32d' "$files/现场照片.png"

# Window points: the first note lies at (767, 409), 280 x 190.
note_x=767 note_y=409
shadow="127,127,127"
# changed_within NAME MAX SECONDS: whether the marked box changes by more
# than MAX pixels within SECONDS.
changed_within() {
  local end=$(($(now_ms) + $3 * 1000))
  until mark_differs "$1" "$2"; do
    (($(now_ms) < end)) || return 1
    sleep 0.1
  done
}
# On a loaded machine the program now and then misses a move or a click
# sent right after another one (seen as a menu item that does not light or
# a menu that does not open); such a step is made again, at most 5 times,
# and each repeat is logged.
# menu_item X Y N I: the menu opened at window (X, Y) with N items: click
# item I (rows 23 pixels from 4 below the top; a menu that would run off
# the window's bottom opens higher), once the menu lights it.
menu_item() {
  local x=$1 y=$2 n=$3 i=$4 h=950 try
  local bottom=$((y + 23 * n + 8))
  ((bottom > h)) && y=$((h - 3 - 23 * n - 8))
  local iy=$((y + 4 + 23 * i + 11))
  mark item $((x + 20)) $((y + 4 + 23 * i)) 100 23
  for try in 1 2 3 4 5; do
    at $((x + 40)) "$iy"
    at $((x + 60)) "$iy"
    changed_within item 20 4 && break
    ((try < 5)) || fail "item $i of the menu never lit under the mouse"
    echo "repeat: the move onto item $i" >&2
  done
  # The lit item goes away with the menu once the click is taken.
  mark item $((x + 20)) $((y + 4 + 23 * i)) 100 23
  for try in 1 2 3 4 5; do
    click_at $((x + 60)) "$iy"
    changed_within item 20 4 && return 0
    ((try < 5)) || fail "the click on item $i was never taken"
    echo "repeat: the click on item $i" >&2
  done
}
# open_menu X Y: right click there, until the menu shows.
open_menu() {
  local try
  mark menu $(($1 + 20)) $(($2 + 10)) 80 40
  for try in 1 2 3 4 5; do
    press_gap
    at "$1" "$2"
    xdotool click 3
    pressed
    changed_within menu 200 4 && return 0
    ((try < 5)) || fail "no menu at $1,$2"
    echo "repeat: the right click at $1,$2" >&2
  done
}
# The record of the first note (the only node with a picture).
record() {
  "$E2E_PYTHON" - "$base/workspace/looks/1/case" <<'PY'
import glob, struct, sys
for p in glob.glob(sys.argv[1] + "/**/*.case", recursive=True):
    if p.endswith("_BODY.case"):
        continue
    r = open(p, "rb").read()
    types = [struct.unpack_from("<i", r, 3836 + 516 * i)[0] for i in range(100)]
    if 0x1012 in types:
        print(struct.unpack_from("<H", r, 14)[0], r[122], r[112], r[6])
PY
}

start_brevix looks
wait_pixels "the first note" 900 480 "249,250,251"
wait_caret "the first note to have the keyboard" 779 454 244 144

# Drop the photo on the note's body: the picture item.
mark body 775 470 260 120
"$xdnd_drop" "$wid" $((X + 900)) $((Y + 520)) "$files/现场照片.png" ||
  fail "the drop was not accepted"
wait_change "the picture item" body 2000
at 1700 30
wait_still "the note" $note_x $note_y 280 190
screenshot l_item

# The menu over the picture line: 预览, 复制链接, 转为照片, 转为地图.
open_menu 850 500
screenshot l_item_menu
menu_item 850 500 4 2
at 1700 30
# A photo at 100 %: the picture's 240 x 160 with its grey shadow right of it.
wait_pixels "the photo's shadow" $((note_x + 240)) $((note_y + 100)) "$shadow"
screenshot l_photo
n=$(colourful "$SHOT" $((X + note_x)) $((Y + note_y + 40)) 240 120)
((n > 12000)) || fail "the photo shows little of the picture ($n coloured pixels)"
[[ $(record) == "2 100 0 0" ]] || fail "photo record: $(record)"

# "放大" twice from the photo's menu (statuses 4, 关联, 改名, 固定, 隐藏内容,
# 复制, 预览, 编辑, 转为地图, 放大, 缩小): 110 %, 264 x 176.
for step in 1 2; do
  open_menu 900 500
  menu_item 900 500 14 12
  at 1700 30
done
wait_pixels "the larger photo's shadow" $((note_x + 264)) $((note_y + 100)) "$shadow"
screenshot l_photo_larger
[[ $(record) == "2 110 0 0" ]] || fail "larger photo record: $(record)"

# "转为地图" (item 11).
open_menu 900 500
menu_item 900 500 14 11
at 1700 30
map_title() { (($(count_colour "$SHOT" $((X + note_x)) $((Y + note_y)) 264 30 252 252 84) > 20)); }
shot_when l_map map_title
map_title || fail "no map title in its yellow"
[[ $(record) == "3 110 0 0" ]] || fail "map record: $(record)"

# The picture of the board to compare after the restart, once the ring a
# click leaves on the board has faded.
wait_still "the map" $((note_x - 40)) $((note_y - 40)) 344 256
screenshot l_restart_before
stop_brevix

start_brevix looks
at 1700 30
# Opening the frame shows the map's title without its scale; the picture
# below the title bar is as it was.
restored() { (($(changed "$out/l_restart_before.png" "$SHOT" $((X + note_x)) $((Y + note_y + 32)) 264 144) < 100)); }
shot_when l_restarted restored
n=$(changed "$out/l_restart_before.png" "$out/l_restarted.png" $((X + note_x)) $((Y + note_y + 32)) 264 144)
((n < 100)) || fail "the map differs after the restart ($n pixels)"
[[ $(record) == "3 110 0 0" ]] || fail "record after restart: $(record)"
# Selecting it brings the scale back after the title: all as before.
click_at 900 520
at 1700 30
selected_again() { (($(changed "$out/l_restart_before.png" "$SHOT" $((X + note_x)) $((Y + note_y)) 264 176) < 100)); }
shot_when l_reselected selected_again
n=$(changed "$out/l_restart_before.png" "$out/l_reselected.png" $((X + note_x)) $((Y + note_y)) 264 176)
((n < 100)) || fail "the selected map differs from before the restart ($n pixels)"
stop_brevix
echo "e2e_looks: ok"
