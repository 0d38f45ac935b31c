#!/usr/bin/env bash
# End to end on a real X server: type ASCII and Chinese text into the demo,
# click, turn the wheel, and check the screen and what the program received.
set -euo pipefail
demo=$(realpath "$1")
out=${2:-$(mktemp -d)}
here=$(dirname "$0")
source "$here/xvfb_lib.sh"
start_xvfb 1280 800
log="$out/demo.log"
rm -f "$log"
"$demo" "$log" &
pid=$!
wid=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
[[ -n "$wid" ]] || fail "no window"
xdotool windowfocus --sync "$wid" || true
sleep 0.3
type_text "Hi 中文"
xdotool mousemove --window "$wid" 300 200 click 1
xdotool mousemove --window "$wid" 320 220 click 5
sleep 0.5
import -window root "$out/demo.png"
eval "$(xdotool getwindowgeometry --shell "$wid")"
# The red square of the click at client (300, 200).
px=$(pixel_at "$out/demo.png" $((X + 304)) $((Y + 204)))
[[ "$px" == "255,0,0" ]] || fail "click mark: got $px at $((X + 304)),$((Y + 204))"
# Background away from everything.
px=$(pixel_at "$out/demo.png" $((X + 600)) $((Y + 380)))
[[ "$px" == "32,40,48" ]] || fail "background: got $px"
# Text was drawn in white in the text band.
white=$(count_colour "$out/demo.png" $((X + 20)) $((Y + 20)) 200 30 255 255 255)
(( white > 40 )) || fail "text band has only $white white pixels"
xdotool key --window "$wid" Escape
wait $pid || fail "demo exit code $?"
grep -qx "text=Hi 中文" "$log" || fail "received text: $(cat "$log")"
grep -qx "click=300,200" "$log" || fail "click: $(cat "$log")"
grep -qx "wheel=-120" "$log" || fail "wheel: $(cat "$log")"
echo "ok: screenshot $out/demo.png"
