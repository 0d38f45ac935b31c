#!/usr/bin/env bash
# End to end: a web address on the clipboard pasted into the first note's
# body with Ctrl+V becomes a link line that shows the page's Chinese title,
# fetched from a web server of the test's own on 127.0.0.1; a PNG dropped on
# the note over XDND (xdnd_drop plays the file manager) becomes a picture
# item with its JPEG and preview in the workspace; after a restart the note
# shows both as it did.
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

# The page with the Chinese title.
exec 8< <("$E2E_PYTHON" "$here/title_server.py" & echo "PID $!"; wait)
read -r line <&8
track "${line#PID }"
read -r port <&8
url="http://127.0.0.1:$port/case/scene"

# A photo to drop: a colour gradient, 240 x 160.
convert -size 240x160 gradient:'#1a5fb4'-'#f6d32d' "$files/现场照片.png"

# Window points: the first note lies at (767, 409); its body's first row of
# text at y 460, the text from x 785.
link_blue="0,102,180"

start_brevix items
wait_pixels "the first note" 900 480 "249,250,251"
wait_caret "the first note to have the keyboard" 779 454 244 144

# The address on the clipboard, held by xclip in the foreground; Ctrl+V.
printf %s "$url" | xclip -selection clipboard -i -quiet 2>/dev/null &
track $!
sleep 0.3
at 1000 300
xdotool key ctrl+v
wait_colour "the fetched title" 785 460 230 18 "$link_blue" 20
screenshot i_link
# The title is the page's: Chinese characters in the link colour, far more
# pixels than the "等待标题..." it replaced would leave in that colour.
n=$(count_colour "$SHOT" $((X + 785)) $((Y + 458)) 230 20 0 102 180)
((n > 60)) || fail "the link line shows little of its title ($n pixels)"

# Drop the photo on the note's body.
mark body 775 470 260 120
"$xdnd_drop" "$wid" $((X + 900)) $((Y + 520)) "$files/现场照片.png" ||
  fail "the drop was not accepted"
wait_change "the picture item" body 2000
at 1000 300
wait_still "the note" 767 409 280 190
screenshot i_picture
n=$(colourful "$SHOT" $((X + 785)) $((Y + 470)) 200 110)
((n > 5000)) || fail "no photo in the note's body ($n coloured pixels)"

# The picture's JPEG and preview in the workspace.
jpgs=$(find "$base/workspace/items/1/img" -name '*.jpg' ! -name '*_preview.jpg' | wc -l)
previews=$(find "$base/workspace/items/1/img" -name '*_preview.jpg' | wc -l)
((jpgs == 1 && previews == 1)) || fail "expected one picture and one preview, found $jpgs and $previews"

# Up twice: the caret over the photo to the link line, the body scrolled
# to its top, so the link (lit up: the caret is on it) and the top of the
# photo show; the body is left like that.
xdotool key Up
sleep 0.2
xdotool key Up
highlight="155,202,239"
wait_colour "the link line with the caret" 785 460 230 18 "$highlight" 200
wait_still "the body at its top" 767 409 280 190
screenshot i_left
n=$(colourful "$SHOT" $((X + 785)) $((Y + 480)) 200 80)
((n > 3000)) || fail "the photo is not below the link ($n coloured pixels)"
stop_brevix

start_brevix items
at 1000 300
restored() { (($(changed "$out/i_left.png" "$SHOT" $((X + 775)) $((Y + 450)) 260 140) < 200)); }
shot_when i_restarted restored
n=$(changed "$out/i_left.png" "$out/i_restarted.png" $((X + 775)) $((Y + 450)) 260 140)
((n < 200)) || fail "the note's body differs after the restart ($n pixels)"

# "粘贴图片" from the body's menu with a picture on the clipboard (an image
# editor's image/png, held by xclip), then "粘贴文件（快捷方式）" with a file
# manager's text/uri-list. The menu offers each only while the clipboard
# holds such content: statuses 0-3, 关联 4, 粘贴 5, then the picture or the
# file item 6.
# A second note for it: the new-note box puts it a step right of and
# below the first, at (792, 435); dragged by its title 400 px left, its body
# lies at (410, 486) and has the keyboard.
menu_item() { click_at $(($1 + 60)) $(($2 + 4 + 23 * $3 + 11)); }
new_note "clip" xdotool key ctrl+n
drag 830 445 430 445
at 1000 300
wait_still "the second note" 392 435 280 190
convert -size 200x120 gradient:'#c01c28'-'#2ec27e' "$files/clip.png"
xclip -selection clipboard -t image/png -i -quiet "$files/clip.png" 2>/dev/null &
clip_owner=$!
track "$clip_owner"
sleep 0.3
mark menu 580 580 100 160
right_click_at 520 540
wait_change "the body's menu" menu 2000
screenshot i_menu_picture
menu_item 520 540 6
picture_count() { find "$base/workspace/items/1/img" -name '*.jpg' ! -name '*_preview.jpg' | wc -l; }
two_pictures() { (($(picture_count) == 2)); }
wait_for "$E2E_WAIT" "the pasted picture's file" two_pictures
kill "$clip_owner"
echo "file:///$files/notes.txt" | sed 's|///*|///|' >"$files/list"
echo "case notes" >"$files/notes.txt"
xclip -selection clipboard -t text/uri-list -i -quiet "$files/list" 2>/dev/null &
track $!
sleep 0.3
at 1000 300
wait_still "the second note" 392 435 280 190
mark menu 580 620 100 160
right_click_at 520 614
wait_change "the body's menu" menu 2000
screenshot i_menu_file
menu_item 520 614 6
at 1000 300
wait_still "the second note" 392 435 280 190
screenshot i_pasted
n=$(colourful "$SHOT" $((X + 410)) $((Y + 480)) 200 120)
((n > 3000)) || fail "no pasted picture in the body ($n coloured pixels)"
stop_brevix
# The first body holds its link and picture, the second its picture and
# the file, in that order.
"$E2E_PYTHON" - "$base/workspace/items/1/case" <<'PY' || fail "the bodies do not hold their items"
import glob, sys
bodies = [open(p, "rb").read() for p in glob.glob(sys.argv[1] + "/**/*_BODY.case", recursive=True)]
texts = [b.split(b"\0", 1)[0] for b in bodies]
def holds(want):
    return any(all(w in t for w in want) and
               [t.find(w) for w in want] == sorted(t.find(w) for w in want) for t in texts)
ok = holds([b"**htp:00\n", b"**img:01\n"]) and holds([b"**img:00\n", b"**fle:01\n"])
print([t[:60] for t in texts if t], file=sys.stderr)
sys.exit(0 if ok else 1)
PY
echo "e2e_items: ok"
