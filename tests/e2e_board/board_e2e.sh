#!/usr/bin/env bash
# End to end: notes made with Ctrl+N and the tool strip (through the new-note
# box), titles and body text typed, nodes dragged, two nodes linked and
# coloured from the node menu, the board zoomed out and back, arranged
# compactly; after a restart the board looks the same and the files hold
# the titles, texts, colours, links and positions.
set -euo pipefail
brevix=$(realpath "$1")
xclose=$(realpath "$2")
out=${3:-$(mktemp -d)}
here=$(dirname "$0")
source "$here/../e2e/xvfb_lib.sh"
start_xvfb 1920 1080
"$xclose" -intern _MOTIF_WM_HINTS

# Every character the test types is bound to a spare keycode once, before
# the program starts, so no binding races with the client's key lookup.
bind_all() {
  local text=$1 i ch cp code=210
  declare -gA KEYSYM_OF
  # Keycodes held by a modifier (Xvfb maps 203, 205-207 there) act as
  # modifiers whatever they are bound to: skip them.
  local busy
  busy=$(xmodmap -pm | grep -o '(0x[0-9a-f]*)' | tr -d '()' | xargs -n1 printf '%d\n')
  for ((i = 0; i < ${#text}; i++)); do
    ch=${text:i:1}
    [[ -n "${KEYSYM_OF[$ch]:-}" ]] && continue
    while grep -qx "$code" <<<"$busy"; do code=$((code + 1)); done
    cp=$(printf '%s' "$ch" | python3 -c 'import sys; print("%04X" % ord(sys.stdin.read()))')
    xmodmap -e "keycode $code = U$cp U$cp"
    KEYSYM_OF[$ch]="U$cp"
    code=$((code + 1))
  done
  sleep 1
}
type_cn() {
  local text=$1 i
  for ((i = 0; i < ${#text}; i++)); do
    xdotool key --delay 60 "${KEYSYM_OF[${text:i:1}]}"
    sleep 0.1
  done
}
bind_all "案情一第二号内容三"

base=$(scratch_dir)
mkdir -p "$base/tmp"
# Window coordinates.
at() { xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.15; }
click_at() { at "$1" "$2"; xdotool click 1; sleep 0.3; }
drag() {
  at "$1" "$2"
  xdotool mousedown 1
  local i
  for i in 1 2 3 4 5 6 7 8; do
    at $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8))
  done
  xdotool mouseup 1
  sleep 0.3
}
shot() { sleep 0.4; import -window root "$out/$1"; }
changed() {
  convert "$1" "$2" -compose difference -composite -crop "$5x$6+$3+$4" +repage \
    -threshold 1% -format '%[fx:int(mean*w*h+0.5)]' info:
}
menu_item() {  # menu opened at (x, y) with n items: centre of item i
  local x=$1 y=$2 n=$3 i=$4 h=950
  local bottom=$((y + 23 * n + 8))
  ((bottom > h)) && y=$((h - 3 - 23 * n - 8))
  click_at $((x + 60)) $((y + 4 + 23 * i + 11))
}

start_brevix board
# The fresh workspace shows its first note beside the centre: (767, 409).
shot b_first.png
[[ $(pixel_at "$out/b_first.png" $((X + 900)) $((Y + 480))) == "249,250,251" ]] ||
  fail "no card body at the centre: $(pixel_at "$out/b_first.png" $((X + 900)) $((Y + 480)))"
# The first note has the keyboard: type its body.
type_cn "案情一"
sleep 0.3

# Ctrl+N: the new-note box; its title, Enter; the note lands beside the centre.
at 1000 300
xdotool key ctrl+n
sleep 0.5
type_cn "第二"
xdotool key Return
sleep 0.5
drag 800 420 1300 420
type_cn "二号内容"

# The tool strip's note button: the box again.
click_at 461 109
type_cn "第三"
xdotool key Return
sleep 0.5
drag 800 420 800 700
shot b_three.png

# Link the first note to the third from the first one's menu ("关联(A)").
at 900 420
xdotool click 3
sleep 0.4
xdotool key a
sleep 0.3
at 900 760
shot b_gesture.png
click_at 900 760

# Colours from the menu: the second note green (item 1), the first red (item 2).
at 1350 420
xdotool click 3
sleep 0.4
menu_item 1350 420 10 1
at 900 420
xdotool click 3
sleep 0.4
menu_item 900 420 10 2
click_at 900 420  # select the first note: its link is drawn
shot b_linked.png

# Zoom out with the wheel on the empty board, then back in.
at 600 880
xdotool click 5
sleep 1
at 1700 30
shot b_zoomed.png
n=$(changed "$out/b_linked.png" "$out/b_zoomed.png" $((X + 700)) $((Y + 400)) 700 500)
((n > 1000)) || fail "zooming out changed nothing ($n pixels)"
at 600 880
xdotool click 4
sleep 1
at 1700 30
shot b_zoomed_back.png
n=$(changed "$out/b_linked.png" "$out/b_zoomed_back.png" $((X + 760)) $((Y + 440)) 300 150)
((n < 200)) || fail "zooming back did not restore the cards ($n pixels differ)"

# Arrange compactly (Ctrl+1).
at 600 880
xdotool keydown ctrl keydown 1
sleep 0.3
xdotool keyup 1 keyup ctrl
sleep 0.5
at 1700 30
sleep 1.5  # the second ticker's round
shot b_arranged.png
stop_brevix

start_brevix board
at 1700 30
shot b_restarted.png
n=$(changed "$out/b_arranged.png" "$out/b_restarted.png" $X $((Y + 143)) 1800 800)
((n < 50)) || fail "board differs after the restart ($n pixels)"
stop_brevix

# The files: titles, bodies, colours, links and positions.
python3 - "$base/workspace/board/1/case" <<'PY' || fail "files do not hold the board"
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
