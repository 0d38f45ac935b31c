#!/usr/bin/env bash
# End to end: notes typed in Chinese in two frames ("文档"), found from the
# search window (Ctrl+F) in the open frame ("当前文档") and in every frame
# ("全部"), the result rows shown; the left panel's frame list switches
# frames with a double click; a click on a result pans the board to the
# note and selects it, opening the note's frame first when it is another.
set -euo pipefail
brevix=$(realpath "$1")
xctl=$(realpath "$2")
out=${3:-$(mktemp -d)}
here=$(dirname "$0")
# shellcheck source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
start_xvfb 1920 1080 _MOTIF_WM_HINTS
bind_keys "证物甲乙丙第一个二现场"

base=$(scratch_dir)
start_brevix cases

# The left panel's "编辑文档" page: the frame list, rows 64 px apart from
# (31, 136), the open frame's row on a bar that covers the list's colour.
mark frame_rows 31 136 268 120
click_at 170 85
wait_change "the frame list page" frame_rows 500
# row_y ROW: a point in the frame list's row ROW, off its buttons.
row_y() { echo $((136 + 64 * $1 + 22)); }
# row_plain ROW: pixels of the row's top 30 px in the list's own colour.
row_plain() { count_colour "$SHOT" $((X + 31)) $((Y + 136 + 64 * $1)) 268 30 202 213 221; }

# The new-note and new-document boxes open centred; their "确定" button is
# the one place of this blue there.
box_button="31,133,211"
box_gone() { ! colour_count_is_at_least 860 500 80 20 "$box_button" 800; }
# fill_box TEXT ACTION...: ACTION opens a box; TEXT typed, Enter.
fill_box() {
  local text=$1
  shift
  "$@"
  wait_colour "the box" 860 500 80 20 "$box_button" 800
  type_text "$text"
  xdotool key Return
  wait_for "$E2E_WAIT" "the box to close" box_gone
}
# add_note NAME X Y: a new note (it lands at (767, 409)), dragged by its
# title bar from (800, 420) to (X, Y).
add_note() {
  mark landing 775 412 80 22
  fill_box "$1" xdotool key ctrl+n
  wait_change "the note '$1' at the landing place" landing 20
  drag 800 420 "$2" "$3"
}
# The note of a fresh document lies on the landing place: moved away first.
drag 800 420 500 750
at 1000 300
add_note "证物甲" 400 420
add_note "证物乙" 1100 600
at 1000 300

# The search window: W - 264, 167; the result rows start 100 px down, 30
# px each, on the window's background.
sx=1536 sy=167
background="234 239 243"
xdotool key ctrl+f
wait_pixels "the search window" $((sx + 100)) $((sy + 15)) "$BREVIX_BAND_RGB"
# row_ink FILE ROW: pixels of result row ROW that are not background.
row_ink() {
  local n
  # shellcheck disable=SC2086
  n=$(count_colour "$1" $((X + sx + 26)) $((Y + sy + 100 + 30 * $2 + 5)) 180 20 $background)
  echo $((180 * 20 - n))
}
# rows_shown N: the screenshot shows N result rows, no more.
rows_shown() {
  local r
  for ((r = 0; r < $1; r++)); do (($(row_ink "$SHOT" "$r") > 40)) || return 1; done
  (($(row_ink "$SHOT" "$1") == 0))
}
# search_for TEXT N: TEXT typed into the search box, Enter; N rows expected
# (each search here changes the number of rows, so a stale list fails).
search_for() {
  click_at $((sx + 60)) $((sy + 50))
  xdotool key ctrl+a BackSpace
  type_text "$1"
  xdotool key Return
  shot_when "s_$2_rows" rows_shown "$2"
  rows_shown "$2" || fail "'$1': $2 result rows expected"
}
# choose_scope ROW: the scope drop-down's row 0 "当前文档" or 1 "全部"
# (always the other scope here, so its caption changes).
choose_scope() {
  mark scope_caption $((sx + 10)) $((sy + 76)) 70 16
  mark drop $((sx + 10)) $((sy + 95)) 150 45
  click_at $((sx + 30)) $((sy + 80))
  wait_change "the scope drop-down" drop 100
  click_at $((sx + 30)) $((sy + 70 + 22 + 26 * $1 + 13))
  wait_change "the scope caption" scope_caption 20
}

search_for "证物" 2
convert "$SHOT" -crop "244x300+$((X + sx))+$((Y + sy))" +repage "$out/search-frame-scope.png"
search_for "第一个" 1

# "全部"; the history's second row brings back "证物" and searches with it.
choose_scope 1
mark history $((sx + 10)) $((sy + 60)) 200 60
click_at $((sx + 188)) $((sy + 50))
wait_change "the history drop-down" history 100
click_at $((sx + 60)) $((sy + 38 + 26 + 26 + 13))
shot_when s_all_scope rows_shown 2
rows_shown 2 || fail "two results in 全部 expected"
convert "$SHOT" -crop "244x300+$((X + sx))+$((Y + sy))" +repage "$out/search-window.png"

# A click on the first result (证物甲, dragged to the left): the board pans
# it to 116 px left of and 50 px above the centre, selected.
click_at $((sx + 60)) $((sy + 100 + 15))
wait_pixels "the found note selected at the jump spot" 783 445 "$BREVIX_SELECTED_RGB"
screenshot s_opened

# A second frame from the strip's "新文档" button; it shows in the list.
mark frame_rows 31 200 268 44
fill_box "第二现场" click_at 388 109
wait_change "the new frame's row" frame_rows 100

# Double click on its row: the board opens the empty frame.
note_white="249,250,251"
board_empty() { ! colour_count_is_at_least 340 200 960 700 "$note_white" 50; }
double_click_at 120 "$(row_y 1)"
wait_for "$E2E_WAIT" "the second frame's empty board" board_empty
screenshot s_second_frame
(($(row_plain 1) < $(row_plain 0))) || fail "the second frame's row is not marked open"
# Within reach of the jump spot: the board pans at most 145 px left.
add_note "证物丙" 600 250
screenshot s_second_frame_note

# Back to the first frame, the same way.
double_click_at 120 "$(row_y 0)"
wait_colour "the first frame's notes" 340 200 960 700 "$note_white" 5000
screenshot s_first_frame_again
(($(row_plain 0) < $(row_plain 1))) || fail "the first frame's row is not marked open"

# 全部 finds the notes of both frames, 当前文档 those of the open one.
search_for "证物" 3
convert "$SHOT" -crop "244x300+$((X + sx))+$((Y + sy))" +repage "$out/search-all-frames.png"
choose_scope 0
search_for "证物" 2
choose_scope 1
search_for "证物" 3

# The third result, 证物丙, lies in the second frame: the click opens that
# frame and pans the note to the jump spot, selected.
click_at $((sx + 60)) $((sy + 100 + 60 + 15))
wait_pixels "证物丙 selected at the jump spot in the second frame" 783 445 "$BREVIX_SELECTED_RGB"
screenshot s_jumped_to_second_frame
(($(row_plain 1) < $(row_plain 0))) || fail "the board did not switch to the second frame"
stop_brevix
echo "ok: screenshots in $out"
