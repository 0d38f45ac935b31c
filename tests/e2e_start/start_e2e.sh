#!/usr/bin/env bash
# End to end: the start page in an empty base directory. "创建文档" opens the
# file dialog; a typed name and Enter create the document and hand over; the
# workspace exists on disk; a second start lists the document; a second
# running copy shows it as in use and refuses it; a Chinese name works.
set -euo pipefail
brevix=$(realpath "$1")
xctl=$(realpath "$2")
out=${3:-$(mktemp -d)}
here=$(dirname "$0")
# shellcheck source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
start_xvfb 1920 1080 _MOTIF_WM_HINTS
bind_keys "笔记案件甲"

# The page is 1100 x 690, centred on the 1920 x 1080 screen. Screenshots
# are of the page alone; page points are window points of the page.
PX=410
PY=195
SHOT_CROP="1100x690+$PX+$PY"

# start BASE NAME: starts a copy in BASE; sets PID_<NAME> and WID_<NAME>
# once its page is drawn.
start() {
  brevix_log="$out/$2" launch_brevix "$1"
  printf -v "PID_$2" '%s' "$pid"
  printf -v "WID_$2" '%s' "$wid"
}

# wait_opened NAME: the copy handed over to the main window.
wait_opened() {
  local wid_var="WID_$1"
  wait_window_size "${!wid_var}" 1800 950
}

# count_hex FILE X Y W H RRGGBB: pixels of exactly that colour in the box
# (works for black too).
count_hex() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- | grep -ci "#$6\b" || true
}

# 1. The start page appears: title, size, position, its colours.
base=$(scratch_dir)
start "$base" a
window_geometry "$WID_a"
[[ "$WIDTH x $HEIGHT" == "1100 x 690" ]] || fail "page size $WIDTH x $HEIGHT"
[[ "$X,$Y" == "$PX,$PY" ]] || fail "page position $X,$Y"
[[ $(window_name "$WID_a") == "起始页 - Brevix" ]] || fail "page title"
screenshot start
[[ $(pixel_at "$out/start.png" 1050 400) == "252,252,252" ]] || fail "page background"
[[ $(pixel_at "$out/start.png" 700 178) == "195,195,195" ]] || fail "link separator line"
[[ $(pixel_at "$out/start.png" 300 100) != "216,219,222" ]] || fail "no wallpaper on the band"
[[ $(count_hex "$out/start.png" 470 90 180 32 000000) -eq 0 ]] || fail "button key colour shows"

# 2. "创建文档" opens the file dialog (centred: 680 x 460 at 210, 115).
click_at 560 106
wait_pixels "the file dialog" 400 125 "$BREVIX_DIALOG_RGB"
screenshot dialog
[[ $(pixel_at "$out/dialog.png" 400 125) == "227,232,236" ]] || fail "no dialog title bar"
[[ $(pixel_at "$out/dialog.png" 1050 400) != "252,252,252" ]] || fail "page not shaded behind the dialog"

# 3. A typed name and Enter create the document; the page hands over.
xdotool type --delay 40 notes
xdotool key Return
wait_title "$WID_a" notes
wait_opened a
[[ $(stat -c %s "$base/workspace/notes.qdx") -eq 2232 ]] || fail "document file size"
[[ -f "$base/workspace/notes/0/frame/root.frame" ]] || fail "no root index in the workspace"
# Section files sit beside the root index, named by their stamp.
section_files() { find "$base/workspace/notes/0/frame" -maxdepth 1 -type f -regextype egrep \
  -regex '.*/[0-9]{4}_[0-9]{2}_[0-9]{2}_[0-9]{6}_[0-9A-F]{8}' | wc -l; }
[[ $(section_files) -eq 1 ]] || fail "a fresh workspace has $(section_files) sections, not 1"
"$xctl" close "$WID_a"
finish "$PID_a"

# 4. Started again: the list shows the document; hovering marks the row.
start "$base" b
name_listed() { (($(count_dark "$SHOT" 60 240 230 26 50) > 20)); }
shot_when listed name_listed
rows=$(count_dark "$out/listed.png" 60 240 230 26 50)
[[ $rows -gt 20 ]] || fail "no name in the first row ($rows pixels)"
at 150 255
row_black() { (($(count_dark "$SHOT" 60 240 230 26 12) > 20)); }
shot_when hovered row_black
[[ $(count_dark "$out/listed.png" 60 240 230 26 12) -lt 5 ]] || fail "row black before hovering"
[[ $(count_dark "$out/hovered.png" 60 240 230 26 12) -gt 20 ]] || fail "hovered row not black"

# 5. Clicking the row opens it; this copy keeps it open.
click_at 150 255
wait_title "$WID_b" notes
wait_opened b
# The second opening adds the two standard sections.
[[ $(section_files) -eq 3 ]] || fail "$(section_files) sections after the second opening, not 3"

# 6. A second running copy shows the lock and refuses the document.
start "$base" c
lock_shown() { (($(count_dark "$SHOT" 336 242 16 16 75) > 20)); }
shot_when locked lock_shown
[[ $(count_dark "$out/listed.png" 336 242 16 16 75) -eq 0 ]] || fail "lock picture on a free row"
[[ $(count_dark "$out/locked.png" 336 242 16 16 75) -gt 20 ]] || fail "no lock picture on the row in use"
at 150 255
message_shown() { (($(count_colour "$SHOT" 500 570 300 24 176 65 62) > 20)); }
shot_when in_use message_shown
[[ $(count_colour "$out/in_use.png" 500 570 300 24 176 65 62) -gt 20 ]] || fail "no in-use message"
mark message 500 570 300 24
click_at 150 255
# The message shows while the mouse is on the row: once it has gone for the
# move off the row, the click before the move has been handled.
at 1076 15
wait_change "the in-use message to go as the mouse leaves the row" message 20
[[ $(window_name "$WID_c") == "起始页 - Brevix" ]] || fail "document in use was opened"
# Its close box ends it with 0 and nothing opened.
click_at 1076 15
finish "$PID_c"
"$xctl" close "$WID_b"
finish "$PID_b"

# 7. A Chinese name typed through the input method becomes a UTF-8 name on
#    disk and the document's title.
base2=$(scratch_dir)
start "$base2" d
click_at 560 106
wait_pixels "the file dialog" 400 125 "$BREVIX_DIALOG_RGB"
# The name field: the second character's cell, clear of the caret that
# follows the first.
mark second_character 325 487 12 18
type_text "笔记"
wait_change "the typed name in the name field" second_character 20
screenshot chinese
xdotool key Return
wait_title "$WID_d" "笔记"
wait_opened d
[[ -f "$base2/workspace/笔记.qdx" ]] || fail "no workspace/笔记.qdx: $(ls "$base2/workspace")"
"$xctl" close "$WID_d"
finish "$PID_d"

# 8. A document named 案件甲 created, closed and reopened from the recent
#    list shows its name in the top bar each time, not its UTF-8 bytes read
#    as GBK (four and a half characters where three belong).
base=$(scratch_dir)
top_bar_name() {
  wait_title "$wid" "案件甲"
  SHOT_CROP="1800x77+$X+$Y" screenshot "$1"
  # The three characters fill the middle; nothing stands beside them.
  local mid side
  mid=$(count_dark "$SHOT" 870 20 60 26 50)
  side=$(($(count_dark "$SHOT" 820 20 40 26 50) + $(count_dark "$SHOT" 940 20 40 26 50)))
  ((mid > 30)) || fail "$1: no name in the top bar ($mid dark pixels)"
  ((side == 0)) || fail "$1: the top-bar name is wider than 案件甲 ($side dark pixels beside it)"
}
start_brevix "案件甲"
[[ -f "$base/workspace/案件甲.qdx" ]] || fail "no workspace/案件甲.qdx: $(ls "$base/workspace")"
top_bar_name topbar_created
"$xctl" close "$wid"
finish "$pid"
start_brevix "案件甲"
top_bar_name topbar_reopened
"$xctl" close "$wid"
finish "$pid"
rm -rf "$base" "$base2"
echo "ok: screenshots in $out"
