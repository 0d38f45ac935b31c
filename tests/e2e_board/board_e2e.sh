#!/usr/bin/env bash
# End to end: notes made with Ctrl+N and the tool strip (through the new-note
# box), titles and body text typed, nodes dragged, two nodes linked and
# coloured from the node menu, the board zoomed out and back, arranged
# compactly; after a restart the board looks the same and the files hold
# the titles, texts, colours, links and positions.
set -euo pipefail
brevix=$(realpath "$1")
xctl=$(realpath "$2")
out=${3:-$(mktemp -d)}
here=$(dirname "$0")
# shellcheck source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
start_xvfb 1920 1080 _MOTIF_WM_HINTS
# Every character the test types is bound before the program starts, so no
# binding changes under it.
bind_keys "案情一第二号内容三"

base=$(scratch_dir)
menu_item() {  # menu opened at (x, y) with n items: centre of item i
  local x=$1 y=$2 n=$3 i=$4 h=950
  local bottom=$((y + 23 * n + 8))
  ((bottom > h)) && y=$((h - 3 - 23 * n - 8))
  click_at $((x + 60)) $((y + 4 + 23 * i + 11))
}

# Window points of the board. Every new note lands on the first one's place,
# (767, 409); its body's first text cell is at (785, 460), 6 px wide, and
# the caret of the note with the keyboard is a 1,1,1 bar 8 px into its row.
card_body="249,250,251"
selected=$BREVIX_SELECTED_RGB # the left edge (x 766) of the selected note's frame
caret=$BREVIX_CARET_RGB
# caret_after N DX DY: where the caret stands after N cells of the body of
# the note moved by (DX, DY) from the first place.
caret_after() { echo $((785 + $2 + 6 * $1)) $((468 + $3)); }
status_dot() { echo $((768 + $1)) 425; } # the status ring left of a title
green="113,210,149" red="224,70,78"

start_brevix board
# The fresh workspace shows its first note beside the centre: (767, 409).
wait_pixels "the first note" 900 480 "$card_body"
wait_caret "the first note to have the keyboard" 779 454 244 144
screenshot b_first
[[ $(pixel_at "$out/b_first.png" $((X + 900)) $((Y + 480))) == "249,250,251" ]] ||
  fail "no card body at the centre: $(pixel_at "$out/b_first.png" $((X + 900)) $((Y + 480)))"
# The first note has the keyboard: type its body. The mouse goes to the
# empty board, where it stays for Ctrl+N, while the body fills.
at 1000 300
type_text "案情一"
wait_pixels "the first body's text" $(caret_after 6 0 0) "$caret"

# Ctrl+N: the new-note box; its title, Enter; the note lands beside the
# centre, 24 px right of and below the first, whose spot is taken.
new_note "第二" xdotool key ctrl+n
drag 824 444 400 420
type_text "二号内容"
wait_pixels "the second body's text" $(caret_after 8 -400 0) "$caret"

# The tool strip's note button: the box again.
new_note "第三" click_at 461 109
drag 824 444 800 700
wait_pixels "the third note below the first" $(caret_after 0 0 280) "$caret"
screenshot b_three

# Link the first note to the third from the first one's menu ("关联(A)").
mark menu 960 540 60 50    # inside the menu, off the link's way
mark gesture 880 640 50 20 # between the two notes
right_click_at 900 420
wait_change "the first note's menu" menu 200
xdotool key a
wait_unchanged "the menu to close" menu
at 900 760
wait_change "the link gesture's line" gesture
screenshot b_gesture
mark gesture 880 640 50 20
click_at 900 760
wait_change "the link" gesture

# Colours from the menu: the second note (left of the first) green (item 1), the first red (item 2).
mark menu 455 425 60 40
right_click_at 450 420
wait_change "the second note's menu" menu 200
menu_item 450 420 10 1
wait_pixels "the second note green" $(status_dot -400) "$green"
mark menu 905 425 60 40
right_click_at 900 420
wait_change "the first note's menu" menu 200
menu_item 900 420 10 2
wait_pixels "the first note red" $(status_dot 0) "$red"
click_at 900 420  # select the first note: its link is drawn
wait_pixels "the first note selected" 766 495 "$selected"
screenshot b_linked

# Zoom out with the wheel on the empty board, then back in. The zoom runs
# for a few frames; the pictures are of where it ends (the caret aside).
mark board 700 400 700 500
at 600 880
xdotool click 5
wait_change "zooming out" board 1000
wait_still "the zoom" 700 400 700 500 40
at 1700 30
zoomed_out() { (($(changed "$out/b_linked.png" "$SHOT" $((X + 700)) $((Y + 400)) 700 500) > 1000)); }
shot_when b_zoomed zoomed_out
n=$(changed "$out/b_linked.png" "$out/b_zoomed.png" $((X + 700)) $((Y + 400)) 700 500)
((n > 1000)) || fail "zooming out changed nothing ($n pixels)"
mark board 700 400 700 500
at 600 880
xdotool click 4
wait_change "zooming in" board 1000
wait_still "the zoom" 700 400 700 500 40
at 1700 30
zoomed_back() { (($(changed "$out/b_linked.png" "$SHOT" $((X + 760)) $((Y + 440)) 300 150) < 200)); }
shot_when b_zoomed_back zoomed_back
n=$(changed "$out/b_linked.png" "$out/b_zoomed_back.png" $((X + 760)) $((Y + 440)) 300 150)
((n < 200)) || fail "zooming back did not restore the cards ($n pixels differ)"

# Arrange compactly (Ctrl+1). The program looks at the held keys once a
# frame: they stay down until the board changes.
at 600 880
mark board 0 143 1800 800
xdotool keydown ctrl keydown 1
wait_change "the arrangement" board 1000
xdotool keyup 1 keyup ctrl
at 1700 30
wait_still "the arranged board" 0 143 1800 800 40
screenshot b_arranged
stop_brevix

start_brevix board
at 1700 30
restored() { (($(changed "$out/b_arranged.png" "$SHOT" $X $((Y + 143)) 1800 800) < 50)); }
shot_when b_restarted restored
n=$(changed "$out/b_arranged.png" "$out/b_restarted.png" $X $((Y + 143)) 1800 800)
((n < 50)) || fail "board differs after the restart ($n pixels)"
stop_brevix

# The files: titles, bodies, colours, links and positions.
"$E2E_PYTHON" - "$base/workspace/board/1/case" <<'PY' || fail "files do not hold the board"
import glob, struct, sys
recs = {}
for p in glob.glob(sys.argv[1] + "/**/*.case", recursive=True):
    if p.endswith("_BODY.case"):
        continue
    r = open(p, "rb").read()
    body = open(p[:-5] + "_BODY.case", "rb").read()
    title = r[2676:2676 + 160].split(b"\0")[0].decode("gbk")
    recs[title] = dict(status=r[5], rep=struct.unpack_from("<H", r, 14)[0],
                       x=struct.unpack_from("<i", r, 16)[0], y=struct.unpack_from("<i", r, 24)[0],
                       links=struct.unpack_from("<I", r, 58800)[0],
                       body=body.split(b"\0")[0].decode("gbk"))
print(recs)
assert set(recs) == {"第一个便签", "第二", "第三"}, recs
assert recs["第一个便签"]["body"].startswith("案情一"), recs
assert recs["第二"]["body"].startswith("二号内容"), recs
assert recs["第一个便签"]["status"] == 2 and recs["第二"]["status"] == 1 and recs["第三"]["status"] == 0
assert recs["第一个便签"]["links"] == 1 and recs["第三"]["links"] == 1 and recs["第二"]["links"] == 0
assert all(r["rep"] == 1 for r in recs.values())
# Compact rows: 50 right of the left panel edge (337), 180 down, 236 apart.
xs = sorted(r["x"] for r in recs.values())
assert xs == [387, 387 + 236, 387 + 472], xs
assert all(r["y"] == 180 for r in recs.values()), recs
PY
echo "ok: screenshots in $out"
