#!/usr/bin/env bash
# End to end: notes typed in Chinese, found from the search window (Ctrl+F)
# in the open frame ("当前文档") and in every frame ("全部"), the count and
# the result rows shown; a click on a result pans the board to the note and
# selects it.
set -euo pipefail
brevix=$(realpath "$1")
xctl=$(realpath "$2")
out=${3:-$(mktemp -d)}
here=$(dirname "$0")
# shellcheck source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
start_xvfb 1920 1080 _MOTIF_WM_HINTS
bind_keys "证物甲乙第一个"

base=$(scratch_dir)
start_brevix cases
at 1000 300
# Two notes; each new one lands on the first note's place and is dragged off.
new_note "证物甲" xdotool key ctrl+n
drag 800 420 400 420
at 1000 300
new_note "证物乙" xdotool key ctrl+n
drag 800 420 1100 600
at 1000 300

# The search window: W - 264, 167; the result rows start 100 px down, 30
# px each, on the window's background.
sx=1536 sy=167
background="234 239 243"
xdotool key ctrl+f
wait_pixels "the search window" $((sx + 100)) $((sy + 15)) "$BREVIX_BAND_RGB"
click_at $((sx + 60)) $((sy + 50))
# row_ink FILE ROW: pixels of result row ROW that are not background.
row_ink() {
  local n
  # shellcheck disable=SC2086
  n=$(count_colour "$1" $((X + sx + 26)) $((Y + sy + 100 + 30 * $2 + 5)) 180 20 $background)
  echo $((180 * 20 - n))
}
search_for() {
  xdotool key ctrl+a BackSpace
  type_text "$1"
  xdotool key Return
  sleep 1
}

search_for "证物"
screenshot s_frame_scope
convert "$SHOT" -crop "244x300+$((X + sx))+$((Y + sy))" +repage "$out/search-frame-scope.png"
(($(row_ink "$SHOT" 0) > 40 && $(row_ink "$SHOT" 1) > 40)) || fail "two result rows expected"
(($(row_ink "$SHOT" 2) == 0)) || fail "a third result row"

search_for "第一个"
screenshot s_one
(($(row_ink "$SHOT" 0) > 40 && $(row_ink "$SHOT" 1) == 0)) || fail "one result row expected"

# "全部": the scope drop-down's second row; the history's second row brings
# back "证物" and searches with it.
click_at $((sx + 30)) $((sy + 80))
sleep 0.5
click_at $((sx + 30)) $((sy + 70 + 22 + 26 + 13))
sleep 0.5
click_at $((sx + 188)) $((sy + 50))
sleep 0.5
click_at $((sx + 60)) $((sy + 38 + 26 + 26 + 13))
sleep 1
screenshot s_all_scope
convert "$SHOT" -crop "244x300+$((X + sx))+$((Y + sy))" +repage "$out/search-window.png"
(($(row_ink "$SHOT" 0) > 40 && $(row_ink "$SHOT" 1) > 40)) || fail "two results in 全部 expected"

# A click on the first result (证物甲, dragged to the left): the board pans
# it to 116 px left of and 50 px above the centre, selected.
click_at $((sx + 60)) $((sy + 100 + 15))
wait_pixels "the found note selected at the jump spot" 783 445 "$BREVIX_SELECTED_RGB"
screenshot s_opened
stop_brevix
echo "ok: screenshots in $out"
