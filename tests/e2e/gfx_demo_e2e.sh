#!/usr/bin/env bash
# End to end on a real X server: type ASCII and Chinese text into the demo,
# click, turn the wheel, and check the screen and what the program received.
set -euo pipefail
demo=$(realpath "$1")
xctl=$(realpath "$2")
out=${3:-$(mktemp -d)}
here=$(dirname "$0")
# shellcheck source=e2e_lib.sh
source "$here/e2e_lib.sh"
start_xvfb 1280 800
bind_keys "中文"
log="$out/demo.log"
rm -f "$log"
"$demo" "$log" &
pid=$!
track "$pid"
wait_window "$pid"
window_geometry "$wid"
wait_pixels "the demo's first frame" 600 380 "32,40,48"
xdotool windowfocus --sync "$wid" || true
type_text "Hi 中文"
click_at 300 200
at 320 220
xdotool click 5
# The red square of the click at client (300, 200), and text drawn in white
# in the text band.
shown() {
  [[ $(pixel_at "$SHOT" $((X + 304)) $((Y + 204))) == "255,0,0" ]] &&
    (($(count_colour "$SHOT" $((X + 20)) $((Y + 20)) 200 30 255 255 255) > 40))
}
shot_when demo shown
px=$(pixel_at "$out/demo.png" $((X + 304)) $((Y + 204)))
[[ "$px" == "255,0,0" ]] || fail "click mark: got $px at $((X + 304)),$((Y + 204))"
# Background away from everything.
px=$(pixel_at "$out/demo.png" $((X + 600)) $((Y + 380)))
[[ "$px" == "32,40,48" ]] || fail "background: got $px"
white=$(count_colour "$out/demo.png" $((X + 20)) $((Y + 20)) 200 30 255 255 255)
(( white > 40 )) || fail "text band has only $white white pixels"
xdotool key --window "$wid" Escape
wait $pid || fail "demo exit code $?"
grep -qx "text=Hi 中文" "$log" || fail "received text: $(cat "$log")"
grep -qx "click=300,200" "$log" || fail "click: $(cat "$log")"
grep -qx "wheel=-120" "$log" || fail "wheel: $(cat "$log")"
echo "ok: screenshot $out/demo.png"
