#!/usr/bin/env bash
# End to end: a note's body on the board as a text area, with the X
# clipboard. A click gives the body the keyboard; typed ASCII and Chinese
# text wraps into more rows; the wheel scrolls the body; a mouse drag
# selects whole characters and Ctrl+C puts the selection on the clipboard
# as UTF-8; Chinese text with CR LF line ends pasted with Ctrl+V arrives
# with LF line ends; after a restart the body holds the same text.
set -euo pipefail
brevix=$(realpath "$1")
xctl=$(realpath "$2")
out=${3:-$(mktemp -d)}
mkdir -p "$out"
here=$(dirname "$0")
# shellcheck source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
start_xvfb 1920 1080 _MOTIF_WM_HINTS

# Every Chinese character the test types is bound to a keycode now, while
# no program runs, so no binding changes under the program later.
bind_keys "你好世界乙"

base=$(scratch_dir)

# The first note of a fresh workspace sits at (767, 409) in the 1800 x 950
# window. Its body's text starts 18 px right of and 51 px below the card's
# corner (body area at (4, 32), text canvas 8 and 13 px in, 6 px inset);
# the canvas is 244 x 144. "宋体" is drawn here in 6 px cells on 21 px rows.
card_x=767 card_y=409
canvas_x=$((card_x + 12)) canvas_y=$((card_y + 45)) canvas_w=244 canvas_h=144
text_x=$((canvas_x + 6)) text_y=$((canvas_y + 6))
cw=6 lh=21
rows_shown=6
# The second note is dragged this far from the first: to the left, clear of
# the assistant panels at the right edge.
note2_dx=-400
selection_rgb="155 202 239"

# Centre of the cell at column c of row r of the first body, in window
# coordinates.
cell_x() { echo $((text_x + $1 * cw + cw / 2)); }
cell_y() { echo $((text_y + $1 * lh + lh / 2)); }

# Pixel questions about screenshots (screen coordinates), answered by
# python reading raw RGB from ImageMagick.
PIX_PY='
import subprocess, sys
def box(f, x, y, w, h):
    raw = subprocess.run(["convert", f, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                          "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    assert len(raw) == w * h * 3, "box outside the picture"
    return [[raw[(j * w + i) * 3:(j * w + i) * 3 + 3] for i in range(w)] for j in range(h)]
def dark(p): return max(p) < 128
mode, args = sys.argv[1], sys.argv[2:]
if mode == "ink":  # FILE X Y W H: dark (text) pixels
    f, (x, y, w, h) = args[0], map(int, args[1:5])
    print(sum(dark(p) for row in box(f, x, y, w, h) for p in row))
elif mode == "span":  # FILE X Y W H R G B: "first last" column of that colour, or "none"
    f, (x, y, w, h, r, g, b) = args[0], map(int, args[1:8])
    cols = [i for row in box(f, x, y, w, h) for i, p in enumerate(row) if tuple(p) == (r, g, b)]
    print("%d %d" % (min(cols), max(cols)) if cols else "none")
elif mode == "shift":  # FILE1 FILE2 X Y W H DY: pixels of FILE2 unlike FILE1 DY lower
    f1, f2, (x, y, w, h, dy) = args[0], args[1], map(int, args[2:7])
    a, b = box(f1, x, y + dy, w, h), box(f2, x, y, w, h)
    print(sum(any(abs(p - q) > 48 for p, q in zip(a[j][i], b[j][i]))
              for j in range(h) for i in range(w)))
'
pix() { "$E2E_PYTHON" -c "$PIX_PY" "$@"; }

# body_rests: the first body has come to rest (the caret blinking aside):
# the keys typed so far are in. Checked first on the screen itself, which
# is quick, before the slower questions about a screenshot.
body_rests() { wait_still "the first body" "$canvas_x" "$canvas_y" "$canvas_w" "$canvas_h" 40; }

# await_still SECONDS NAME: screenshots NAME once the first body has come
# to rest.
await_still() {
  E2E_WAIT=$1 body_rests
  screenshot "$2"
}

# Dark pixels of body row r (all columns) of the note dx right of the first.
row_ink() {
  local dx=${2:-0}
  pix ink "$SHOT" $((X + text_x + dx)) $((Y + text_y + $1 * lh)) $((canvas_w - 6)) "$lh"
}
# Dark pixels in cells [c1, c2) of body row r of the note dx right of the
# first. The caret (2 px at the left of its cell) counts too.
cells_ink() {
  local dx=${4:-0}
  pix ink "$SHOT" $((X + text_x + dx + $2 * cw)) $((Y + text_y + $1 * lh)) $((($3 - $2) * cw)) "$lh"
}
body_ink() {
  local dx=${1:-0}
  pix ink "$SHOT" $((X + canvas_x + dx)) $((Y + canvas_y)) "$canvas_w" "$canvas_h"
}
# "first last" selected cells of body row r (last exclusive), or "none".
# The caret may cover the first 2 px of the selection's first cell.
selected_cells() {
  local s
  s=$(pix span "$SHOT" $((X + text_x)) $((Y + text_y + $1 * lh)) $((canvas_w - 6)) "$lh" $selection_rgb)
  [[ $s == none ]] && { echo none; return; }
  read -r a b <<<"$s"
  ((a % cw == 0 || a % cw == 2)) && (((b + 1) % cw == 0)) || { echo "off-grid $a $b"; return; }
  echo "$((a / cw)) $(((b + 1) / cw))"
}

# The clipboard as another X client sees it, compared byte for byte.
clipboard_is() {
  timeout 3 xclip -o -selection clipboard >"$out/clipboard.txt" 2>/dev/null || return 1
  cmp -s "$out/clipboard.txt" "$1"
}
await_clipboard() {
  local end=$((SECONDS + 10))
  until clipboard_is "$1"; do
    ((SECONDS < end)) || fail "clipboard holds $(od -c "$out/clipboard.txt" | head -5), not $(od -c "$1" | head -5)"
    sleep 0.2
  done
}

start_brevix notes
wait_pixels "the first note" $((canvas_x + 100)) $((canvas_y + 60)) "249,250,251"
wait_caret "the first note to have the keyboard" $canvas_x $canvas_y $canvas_w $canvas_h
screenshot t1_fresh
[[ $(pixel_at "$SHOT" $((X + canvas_x + 100)) $((Y + canvas_y + 60))) == "249,250,251" ]] ||
  fail "no empty card body at ($canvas_x, $canvas_y)"
# Nothing but the caret (2 x 16 px) of the note that has the keyboard.
(($(body_ink) <= 32)) || fail "the fresh note's body is not empty"

# 1. Focus. A second note from Ctrl+N, dragged by its title to the left:
# the keyboard follows it there. A click into the first body takes it back.
at 1000 300
# It lands 24 px right of and below the first, whose spot is taken.
new_note "乙" xdotool key ctrl+n
drag 824 444 $((800 + note2_dx)) 420
xdotool type --delay 40 "z"
body2_has_z() { (($(cells_ink 0 0 1 $note2_dx) > 5)) && (($(body_ink) == 0)); }
await 10 t2_second_note body2_has_z || fail "typing did not go to the second note alone"

click_at $((canvas_x + 100)) $((canvas_y + 60))
# The program reads a frame's keys before its mouse: type once the click
# has been handled.
wait_caret "the first note to take the keyboard" $canvas_x $canvas_y $canvas_w $canvas_h
type_text "Hello Brevix 你好世界"
xdotool key Return
# The Chinese characters are two cells each: the line ends at cell 21.
first_line_typed() { (($(cells_ink 0 13 21) > 60 && $(cells_ink 0 21 39) == 0 && $(cells_ink 1 1 39) == 0)); }
body_rests
await 15 t3_first_line first_line_typed || fail "the first line is not in the first body"
# The view's top: that line first, a full wrapped row below it.
first_line_typed_top() { (($(cells_ink 0 13 21) > 60 && $(cells_ink 0 22 39) == 0 && $(cells_ink 1 35 39) > 10)); }
# The second note keeps its "z", nothing else, and no caret beside it.
z_ink=$(cells_ink 0 0 1 $note2_dx)
((z_ink > 5 && $(body_ink $note2_dx) == z_ink)) || fail "the second note's body changed"

# 2. Wrapping: one long line without line feeds fills three rows.
long="the quick brown fox jumps over the lazy dog 0123456789 "
long="$long${long}the end"  # 117 letters: three full rows of 39
xdotool type --delay 40 "$long"
wrapped() { (($(row_ink 1) > 100 && $(row_ink 2) > 100 && $(row_ink 3) > 60)); }
body_rests
await 20 t4_wrapped wrapped || fail "the long line did not wrap into rows 1-3"
# The rows are full: ink in the last cells of rows 1 and 2.
(($(cells_ink 1 35 39) > 10 && $(cells_ink 2 35 39) > 10)) || fail "wrapped rows are not full"
for i in 5 6 7 8 9 10; do
  xdotool key Return
  xdotool type --delay 40 "row $i"
done
text="Hello Brevix 你好世界"$'\n'"$long"$'\n'"row 5"$'\n'"row 6"$'\n'"row 7"$'\n'"row 8"$'\n'"row 9"$'\n'"row 10"
# Ten lines in six visible rows: once the typing has settled, the caret's
# line is in view and the first line has scrolled out of the top.
await_still 15 t5_typed || fail "the body does not settle after typing"
! first_line_typed_top || fail "the body did not follow the caret down"

# 3. The wheel over the body: up to the top, then two rows down.
at $((canvas_x + 100)) $((canvas_y + 60))
for i in $(seq 12); do xdotool click 4; done
await 10 t6_top first_line_typed_top || fail "wheel up did not bring the first line back"
xdotool click 5 click 5
moved_up() {
  local n
  n=$(pix shift "$out/t6_top.png" "$SHOT" $((X + canvas_x)) $((Y + text_y)) "$canvas_w" $(((rows_shown - 2) * lh)) $((2 * lh)))
  ((n < 40))
}
await 10 t7_scrolled moved_up || fail "two wheel notches did not move the text up two rows"
n=$(pix shift "$out/t6_top.png" "$SHOT" $((X + canvas_x)) $((Y + text_y)) "$canvas_w" $(((rows_shown - 2) * lh)) 0)
((n > 500)) || fail "the wheel changed nothing ($n pixels)"
xdotool click 4 click 4
await 10 t8_top_again first_line_typed_top || fail "wheel up did not scroll back"

# 4. Selection with the mouse, both ends inside: from the second half of
# "你" (the whole character, from cell 13) to the "k" in cell 8 of the
# next row. The first row's line feed shows as one selected cell.
drag "$(cell_x 14)" "$(cell_y 0)" "$(cell_x 8)" "$(cell_y 1)"
two_rows_selected() { [[ "$(selected_cells 0)" == "13 22" && "$(selected_cells 1)" == "0 9" ]]; }
await 10 t9_selection two_rows_selected ||
  fail "selection on rows 0/1: $(selected_cells 0) / $(selected_cells 1), not 13 22 / 0 9"
xdotool key ctrl+c
printf '%s' "你好世界"$'\n'"the quick" >"$out/want_selection.txt"
await_clipboard "$out/want_selection.txt"

# Inside one row, leftwards from the second half of "好" to the "B":
# "Brevix 你好".
drag "$(cell_x 16)" "$(cell_y 0)" "$(cell_x 6)" "$(cell_y 0)"
one_row_selected() { [[ "$(selected_cells 0)" == "6 17" && "$(selected_cells 1)" == none ]]; }
await 10 t10_selection_row one_row_selected ||
  fail "selection on row 0: $(selected_cells 0) / $(selected_cells 1), not 6 17 / none"
xdotool key ctrl+c
printf '%s' "Brevix 你好" >"$out/want_selection_row.txt"
await_clipboard "$out/want_selection_row.txt"

# 5. Paste: Chinese with CR LF from another client, at the end of the first
# line (a click past the line's end). The click clears the selection.
printf '甲乙\r\n丙' | xclip -i -selection clipboard -quiet >/dev/null 2>&1 &
track $!
printf '甲乙\r\n丙' >"$out/want_xclip.txt"
await_clipboard "$out/want_xclip.txt"
click_at "$(cell_x 30)" "$(cell_y 0)"
no_selection() { [[ "$(selected_cells 0)" == none ]]; }
await 10 t11_clicked no_selection || fail "the click did not clear the selection"
xdotool key ctrl+v
# "甲乙" after "界", "丙" alone on the next row (the caret may follow it).
pasted() { (($(cells_ink 0 21 25) > 60 && $(cells_ink 1 0 2) > 30 && $(cells_ink 1 3 39) == 0)); }
await 10 t12_pasted pasted || fail "the pasted text is not at the end of the first line"
xdotool key ctrl+a
all_selected() { [[ "$(selected_cells 1)" == "0 3" ]]; }  # "丙" and its line feed
await 10 t13_all all_selected || fail "Ctrl+A did not select: row 1 $(selected_cells 1)"
xdotool key ctrl+c
# The whole text, without the editor's padding line feeds.
printf '%s' "${text/界/界甲乙$'\n'丙}" >"$out/want_all.txt"
await_clipboard "$out/want_all.txt"
stop_brevix

# 6. The files hold both bodies, in GBK with LF line ends.
"$E2E_PYTHON" - "$base/workspace/notes/1/case" "$out/want_all.txt" <<'PY' || fail "the body files do not hold the text"
import glob, sys
bodies = {}
for p in glob.glob(sys.argv[1] + "/**/*.case", recursive=True):
    if p.endswith("_BODY.case"):
        continue
    title = open(p, "rb").read()[2676:2676 + 160].split(b"\0")[0].decode("gbk")
    bodies[title] = open(p[:-5] + "_BODY.case", "rb").read().split(b"\0")[0]
want = open(sys.argv[2], "rb").read().decode("utf-8").encode("gbk")
print({t: b[:40] for t, b in bodies.items()})
assert set(bodies) == {"第一个便签", "乙"}, bodies.keys()
assert bodies["第一个便签"].rstrip(b"\n") == want, bodies["第一个便签"]
assert bodies["乙"].rstrip(b"\n") == b"z", bodies["乙"]
PY

# 7. Again: the body looks and copies the same.
start_brevix notes
await 10 t14_restarted pasted || fail "after the restart the body does not show its text"
# The caret came back after "丙" (row 1, cell 2). A click on the empty
# board takes the keyboard away: the caret must not stay in the picture.
caret_shown() { (($(cells_ink 1 2 3) > 20)); }
await 10 t14_restarted_caret caret_shown || fail "no caret after the restart"
click_at 400 800
# The click shows nothing but the caret going, which is what is checked:
# give it a few frames first.
sleep 0.3
for i in 1 2 3 4 5 6; do
  screenshot t15_unfocused
  ! caret_shown || fail "the caret stayed in the body that lost the keyboard"
  sleep 0.25
done
click_at $((canvas_x + 100)) $((canvas_y + 60))
wait_caret "the first note to take the keyboard again" $canvas_x $canvas_y $canvas_w $canvas_h
xdotool key ctrl+a
await 10 t16_restart_all all_selected || fail "after the restart Ctrl+A did not select"
xdotool key ctrl+c
await_clipboard "$out/want_all.txt"
stop_brevix
echo "ok: screenshots in $out"
