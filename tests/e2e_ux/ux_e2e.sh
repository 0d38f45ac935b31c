#!/usr/bin/env bash
# End to end: the wheel zooms out and in about the mouse beside a card far
# from the board's origin, and the card stays by the mouse; a linked note
# deleted from its menu comes back with Ctrl+Z, with its link, and is still
# there after a restart; the window names its class and carries its icon;
# the window dragged down to 800 x 600 shows its whole tool strip and its
# options panel.
set -euo pipefail
brevix=$(realpath "$1")
xctl=$(realpath "$2")
out=${3:-$(mktemp -d)}
here=$(dirname "$0")
# shellcheck source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
start_xvfb 1920 1080 _MOTIF_WM_HINTS
bind_keys "乙丙"

base=$(scratch_dir)
card_body="249,250,251"
board_rgb="234,239,243"

start_brevix ux
wait_pixels "the first note" 900 480 "$card_body"
# The window names its class and carries its icon, for the desktop entry's
# StartupWMClass and the task bar.
[[ $(x_query xprop -id "$wid" WM_CLASS) == *'"Brevix"'* ]] ||
  fail "the window's class is not Brevix: $(xprop -id "$wid" WM_CLASS)"
if ! [[ $(x_query xprop -id "$wid" _NET_WM_ICON) =~ Icon\ \(([0-9]+)\ x\ ([0-9]+)\) ]] ||
  ((BASH_REMATCH[1] < 16 || BASH_REMATCH[2] < 16)); then
  fail "the window carries no icon: $(xprop -id "$wid" _NET_WM_ICON | head -c 200)"
fi

# 1. A card far from the origin (the assistant panels cover the board's
# right part): the first note dragged to (950, 600).
drag 800 420 983 611
wait_pixels "the card at its new place" 1100 710 "$card_body"
at 940 610 # the empty board just left of the card's title line
wait_still "the board" 700 500 600 320 1500
screenshot u_zoom_before

# Out two levels, shooting as soon as the first click went in. At scale 2
# and 4 the card is a title bar whose corner moves towards the mouse:
# (945, 605), then (942, 607); about the origin it would have gone to
# about half its distance from the window's corner.
mark title 950 600 240 40
xdotool click 5
screenshot u_zoom_during
wait_change "zooming out" title 50
wait_pixels "the zoom at 50%" 1100 710 "$board_rgb"
wait_still "the zoom" 560 100 160 40 20
screenshot u_zoom_out1
# The title bar's text and frame lie by the mouse.
title_by_mouse() { (($(count_dark "$SHOT" $((X + 940)) $((Y + 600)) 240 36 50) > 40)); }
title_by_mouse || fail "the card left the mouse when zooming out"
mark label 560 100 160 40 # the strip's zoom bar and its "50%"
xdotool click 5
wait_change "the second zoom" label 5
wait_still "the second zoom" 560 100 160 40 20 # the knob stops with the zoom
screenshot u_zoom_out2
title_by_mouse || fail "the card left the mouse at 25%"
# A wheel click while a zoom still runs is ignored: click until the zoom
# label shows each level.
wheel_to() { # wheel_to BUTTON CHECK...: clicks, then waits for CHECK to pass
  local button=$1 tries=0
  shift
  until "$@"; do
    ((++tries < 4)) || fail "the wheel did not zoom"
    xdotool click "$button"
    local end=$(($(now_ms) + 5000)) # a slow machine draws the animation slowly
    while (($(now_ms) < end)); do
      "$@" && return 0
      sleep 0.2
    done
  done
}
zoom_label_is() { # the strip shows the zoom text at the knob's level
  screenshot_to "$out/label.png"
  [[ $(count_dark "$out/label.png" $((X + 600)) $((Y + 105)) 60 20 60) -gt 0 ]] &&
    cmp -s <(convert "$out/label.png" -crop 60x20+$((X + 600))+$((Y + 105)) +repage rgb:-) "$1"
}
convert "$out/u_zoom_out1.png" -crop 60x20+$((X + 600))+$((Y + 105)) +repage rgb:"$out/l50.rgb"
convert "$out/u_zoom_before.png" -crop 60x20+$((X + 600))+$((Y + 105)) +repage rgb:"$out/l100.rgb"
wheel_to 4 zoom_label_is "$out/l50.rgb"
wheel_to 4 zoom_label_is "$out/l100.rgb"
wait_pixels "the card back at its place" 1100 710 "$card_body"
wait_still "the zoom back" 700 500 600 320 1500
screenshot u_zoom_back
# Back at 100% the card's selection frame stands where it stood, but for
# the half pixel each level rounds the origin to (two pixels at most).
frame_box() { # the bounding box "W H X Y" of the selection frame's colour
  convert "$1" -crop 600x320+$((X + 700))+$((Y + 500)) +repage -fill black \
    +opaque "rgb($BREVIX_SELECTED_RGB)" -format '%@' info: | tr 'x+' '  '
}
read -r bw bh bx by <<<"$(frame_box "$out/u_zoom_before.png")"
read -r aw ah ax ay <<<"$(frame_box "$out/u_zoom_back.png")"
((bw == aw && bh == ah && ax - bx <= 2 && bx - ax <= 2 && ay - by <= 2 && by - ay <= 2)) ||
  fail "the card did not come back where it was: $bw x $bh at $bx,$by then $aw x $ah at $ax,$ay"

# 2. A second note from Ctrl+N (the new-note box), on the centre spot the
# first left; linked to the first from the first one's menu.
at 600 800
xdotool key ctrl+n
box_open() { pixel_is_not 950 415 "$board_rgb"; }
wait_for "$E2E_WAIT" "the new-note box" box_open
type_text "乙"
xdotool key Return
wait_pixels "the second note" 900 480 "$card_body"
mark menu 1010 625 60 40 # below the link gesture's label at the mouse
right_click_at 1000 612
wait_change "the first note's menu" menu 200
xdotool key a
wait_unchanged "the menu to close" menu
at 900 500
sleep 0.3
click_at 900 500
click_at 1000 612 # the first note selected: its link is drawn
wait_still "the linked board" 700 380 600 450 1500
screenshot u_linked
(($(count_colour "$SHOT" $((X + 700)) $((Y + 380)) 600 450 143 163 179) > 100)) ||
  fail "no link between the two notes"

# Delete the second note from its menu (删除(X)), then Ctrl+Z on the board.
mark menu 910 510 60 40
right_click_at 900 500
wait_change "the second note's menu" menu 200
xdotool key x
wait_pixels "the second note gone" 900 480 "$board_rgb"
screenshot u_deleted
click_at 600 800 # the empty board takes the keyboard
xdotool key ctrl+z
wait_pixels "the second note back" 900 480 "$card_body"
click_at 1000 612
wait_still "the restored board" 700 380 600 450 1500
screenshot u_restored
(($(count_colour "$SHOT" $((X + 700)) $((Y + 380)) 600 450 143 163 179) > 100)) ||
  fail "the restored note came back without its link"
stop_brevix

start_brevix ux
wait_pixels "the restored note after a restart" 900 480 "$card_body"
click_at 1000 612
wait_still "the reopened board" 700 380 600 450 1500
screenshot u_restarted
(($(count_colour "$SHOT" $((X + 700)) $((Y + 380)) 600 450 143 163 179) > 100)) ||
  fail "the link is gone after the restart"

# "显示全部关联" in the options panel: with a third note selected, which has
# no links, the link of the other two is drawn anyway, thin and light.
all_links_rgb="180,194,205"
mark board 700 380 600 450
at 600 800
xdotool key ctrl+n
wait_for "$E2E_WAIT" "the new-note box" box_open
type_text "丙"
xdotool key Return
wait_change "the third note" board 200
wait_still "the board with the third note selected" 700 380 600 450 1500
screenshot u_links_off
(($(count_colour "$SHOT" $((X + 700)) $((Y + 380)) 600 450 ${all_links_rgb//,/ }) == 0)) ||
  fail "a light link is drawn before the option is on"
mark panel 100 300 300 300
click_at 1744 110 # the strip's 选项
wait_change "the options panel" panel 200
wait_still "the options panel" 0 40 440 600 20
click_at 332 592 # the seventh row's switch
wait_still "the switched option" 0 40 440 600 20
screenshot u_options_all_links
xdotool key Escape
wait_unchanged "the options panel to close" panel 200
wait_still "the board with all links" 700 380 600 450 1500
screenshot u_all_links
(($(count_colour "$SHOT" $((X + 700)) $((Y + 380)) 600 450 ${all_links_rgb//,/ }) > 100)) ||
  fail "the option drew no light link"

# 3. The grip dragged far up and left: the window stops at 800 x 600.
press_at 1792 942
for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14; do
  at $((1792 - 120 * i)) $((942 - 50 * i))
done
xdotool mouseup 1
wait_window_size "$wid" 800 600
wait_still "the small window" 0 0 800 600 20
screenshot u_800x600

# The options panel in the small window: its switched-off rows and the
# "显示全部关联" row readable.
mark panel 400 200 300 300
click_at 755 105 # the strip's 选项, kept at the right edge
wait_change "the options panel" panel 200
wait_still "the options panel" 360 150 440 450 20
screenshot u_options_800x600
xdotool key Escape
wait_unchanged "the options panel to close" panel
stop_brevix
echo "ux e2e: ok"
