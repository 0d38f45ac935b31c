#!/usr/bin/env bash
# End to end: the start page in an empty base directory. "创建文档" opens the
# file dialog; a typed name and Enter create the document and hand over; the
# workspace exists on disk; a second start lists the document; a second
# running copy shows it as in use and refuses it; a Chinese name works.
set -euo pipefail
brevix=$(realpath "$1")
xclose=$(realpath "$2")
out=${3:-$(mktemp -d)}
here=$(dirname "$0")
source "$here/../e2e/xvfb_lib.sh"
start_xvfb 1920 1080
"$xclose" -intern _MOTIF_WM_HINTS

# The page is 1100 x 690, centred on the 1920 x 1080 screen.
PX=410
PY=195

# start BASE NAME: starts a copy in BASE; sets PID_<NAME> and WID_<NAME>.
start() {
  local base=$1 name=$2
  mkdir -p "$base/tmp"
  (cd "$base" && TMPDIR="$base/tmp" exec "$brevix") >"$out/$name.out" 2>"$out/$name.err" &
  local pid=$!
  local wid
  wid=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
  [[ -n "$wid" ]] || fail "$name: no window"
  printf -v "PID_$name" '%s' "$pid"
  printf -v "WID_$name" '%s' "$wid"
  sleep 1
}

shot() { import -window root -crop "1100x690+$PX+$PY" +repage "$out/$1.png"; }

# wait_title WID TEXT: up to 10 s.
wait_title() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ $(xdotool getwindowname "$1") == "$2" ]] && return 0
    sleep 0.1
  done
  fail "title is '$(xdotool getwindowname "$1")', not '$2'"
}

# wait_opened NAME: the copy handed over to the main window (up to 15 s).
wait_opened() {
  local wid_var="WID_$1"
  wait_window_size "${!wid_var}" 1800 950
}

# finish PID: waits for the copy and checks its exit code is 0.
finish() {
  local code=0
  wait "$1" || code=$?
  [[ $code -eq 0 ]] || fail "exit code $code"
}

page_click() { xdotool mousemove $((PX + $1)) $((PY + $2)) click 1; }

# count_dark FILE X Y W H PERCENT: pixels darker than PERCENT grey in the box.
count_dark() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace gray -threshold "$6%" -negate \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}

# count_hex FILE X Y W H RRGGBB: pixels of exactly that colour in the box
# (works for black too).
count_hex() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- | grep -ci "#$6\b" || true
}

# 1. The start page appears: title, size, position, its colours.
base=$(scratch_dir)
start "$base" a
eval "$(xdotool getwindowgeometry --shell "$WID_a")"
[[ "$WIDTH x $HEIGHT" == "1100 x 690" ]] || fail "page size $WIDTH x $HEIGHT"
[[ "$X,$Y" == "$PX,$PY" ]] || fail "page position $X,$Y"
[[ $(xdotool getwindowname "$WID_a") == "起始页 - Brevix" ]] || fail "page title"
shot start
[[ $(pixel_at "$out/start.png" 1050 400) == "252,252,252" ]] || fail "page background"
[[ $(pixel_at "$out/start.png" 700 178) == "195,195,195" ]] || fail "link separator line"
[[ $(pixel_at "$out/start.png" 300 100) != "216,219,222" ]] || fail "no wallpaper on the band"
[[ $(count_hex "$out/start.png" 470 90 180 32 000000) -eq 0 ]] || fail "button key colour shows"

# 2. "创建文档" opens the file dialog (centred: 680 x 460 at 210, 115).
page_click 560 106
sleep 1
shot dialog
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
"$xclose" "$WID_a"
finish "$PID_a"

# 4. Started again: the list shows the document; hovering marks the row.
start "$base" b
shot listed
rows=$(count_dark "$out/listed.png" 60 240 230 26 50)
[[ $rows -gt 20 ]] || fail "no name in the first row ($rows pixels)"
xdotool mousemove $((PX + 150)) $((PY + 255))
sleep 0.5
shot hovered
[[ $(count_dark "$out/listed.png" 60 240 230 26 12) -lt 5 ]] || fail "row black before hovering"
[[ $(count_dark "$out/hovered.png" 60 240 230 26 12) -gt 20 ]] || fail "hovered row not black"

# 5. Clicking the row opens it; this copy keeps it open.
page_click 150 255
wait_title "$WID_b" notes
wait_opened b
# The second opening adds the two standard sections.
[[ $(section_files) -eq 3 ]] || fail "$(section_files) sections after the second opening, not 3"

# 6. A second running copy shows the lock and refuses the document.
start "$base" c
shot locked
[[ $(count_dark "$out/listed.png" 336 242 16 16 75) -eq 0 ]] || fail "lock picture on a free row"
[[ $(count_dark "$out/locked.png" 336 242 16 16 75) -gt 20 ]] || fail "no lock picture on the row in use"
xdotool mousemove $((PX + 150)) $((PY + 255))
sleep 0.5
shot in_use
[[ $(count_colour "$out/in_use.png" 500 570 300 24 176 65 62) -gt 20 ]] || fail "no in-use message"
page_click 150 255
sleep 1.5
[[ $(xdotool getwindowname "$WID_c") == "起始页 - Brevix" ]] || fail "document in use was opened"
# Its close box ends it with 0 and nothing opened.
page_click 1076 15
finish "$PID_c"
"$xclose" "$WID_b"
finish "$PID_b"

# 7. A Chinese name typed through the input method becomes a UTF-8 name on
#    disk and the document's title.
base2=$(scratch_dir)
start "$base2" d
page_click 560 106
sleep 1
type_text "笔记"
sleep 0.3
shot chinese
xdotool key Return
wait_title "$WID_d" "笔记"
wait_opened d
[[ -f "$base2/workspace/笔记.qdx" ]] || fail "no workspace/笔记.qdx: $(ls "$base2/workspace")"
"$xclose" "$WID_d"
finish "$PID_d"
rm -rf "$base" "$base2"
echo "ok: screenshots in $out"
