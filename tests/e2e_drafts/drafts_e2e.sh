#!/usr/bin/env bash
# End to end: the draft panels in the real program. A chat service of the
# test's own on 127.0.0.1 (chat_service.py, named in chat.cfg) answers an ask
# with three paragraphs and a sentence action with a short sentence. The
# answer comes up as the draft list "草稿" with the first paragraph in the
# draft text area, its fragments underlined; a click on a sentence shows the
# pick; "缩写" from the area's menu replaces the sentence by the service's
# answer; paragraphs 1 and 3, ticked, go to the composition area with the
# texts button; the composition is saved through the file dialog under a
# name typed with ".txt" and the file's bytes are checked (GBK, CR LF, one
# ".txt"); the rules panel's "Blank" box cuts the English paragraph's
# fragments at its spaces.
set -euo pipefail
brevix=$(realpath "$1")
xctl=$(realpath "$2")
out=${3:-$(mktemp -d)}
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
start_xvfb 1920 1080 _MOTIF_WM_HINTS

question="谁写了信"
file_name="成稿.txt"
bind_keys "$question$file_name"

# An ask gets three paragraphs; a sentence action (its request asks to
# shorten a sentence: "缩写以下这句话") a short sentence ending in "，",
# which the program trims away.
svc=$(scratch_dir)
cat >"$svc/answers.json" <<'JSON'
[["缩写以下这句话", "一封匿名信，"],
 ["", "第一段：信没有署名，字迹很工整。\n\n第二段：the warehouse lies east of the dock.\n\n第三段：两位证人的说法互相矛盾，需要再问。"]]
JSON
"$E2E_PYTHON" "$here/../e2e/chat_service.py" "$svc" 0.05 3 &
track $!
wait_for 10 "the chat service to listen" test -s "$svc/port"
port=$(cat "$svc/port")

base=$(scratch_dir)
printf 'url = http://127.0.0.1:%s/v1/chat/completions\nkey = e2e-test-key\n' "$port" >"$base/chat.cfg"
brevix_log=$out/brevix
start_brevix case

# Geometry of the 1800 x 950 window with the left panel shown: the
# assistant column at the right edge (from x 1338), the draft list left of
# it (x 1122 to 1330, from y 150), the draft text area left of the list
# (its text canvas from (363, 193), 8 x 26 px per column and line at the
# start size), the rewrite area below it.
ask_x=1500 ask_y=440
panel_rgb="243,246,248"
list_x=1122 list_y=150
canvas_x=363 canvas_y=193
first_fragment_x=$((canvas_x + 40)) first_line_y=$((canvas_y + 8))
tick_x=$((list_x + 22))
row_y() { echo $((list_y + 60 + $1 * 38 + 19)); }
texts_button_x=1264 texts_button_y=178
save_x=1424 save_y=557
rules_button_x=855 rules_button_y=106
# The rules panel (500 px wide) opens centred on the window, 131 px down;
# its "Blank" box is the first.
rules_x=$(((1800 - 500) / 2))
blank_x=$((rules_x + 35 + 6)) blank_y=$((131 + 93 + 6))
fragment_rgb="181,202,191" picked_bar_rgb="54,141,0" ticked_rgb="31,133,211"

wait_pixels "the assistant panels" 1340 160 "$panel_rgb" 1340 400 "$panel_rgb"

# 1. An ask; its answer splits into the draft list.
click_at "$ask_x" "$ask_y"
wait_caret "the ask area to take the keyboard" 1346 386 434 108
type_text "$question"
xdotool key ctrl+Return
wait_pixels "the draft list" $((list_x + 5)) $((list_y + 100)) "$panel_rgb"
wait_colour "the fragment bars under the first paragraph" "$canvas_x" "$canvas_y" 400 26 \
  "$fragment_rgb" 300
screenshot d1_drafts

# 2. A click on the first sentence picks it: its box and bar change colour.
click_at "$first_fragment_x" "$first_line_y"
wait_colour "the picked sentence's bar" "$canvas_x" "$canvas_y" 400 26 "$picked_bar_rgb" 100
screenshot d2_picked

# 3. "缩写" from the area's menu: the second item of the sentence actions.
mark first_line "$canvas_x" "$canvas_y" 400 24
right_click_at "$first_fragment_x" "$first_line_y"
sleep 0.5
screenshot d3_menu
click_at $((first_fragment_x + 60)) $((first_line_y + 4 + 23 + 11))
wait_change "the sentence to be replaced" first_line 30
wait_still "the draft text area" "$canvas_x" "$canvas_y" 400 24
screenshot d4_replaced
test -s "$svc/request-2.json" || fail "the sentence action sent no request"
grep -q "缩写以下这句话" "$svc/request-2.json" || fail "the request is no shortening"
grep -q "第一段：信没有署名" "$svc/request-2.json" || fail "the request lacks the picked sentence"

# 4. Paragraphs 1 and 3 ticked (the second tick also shows paragraph 3),
# then the texts button: the composition tab holds both.
click_at "$tick_x" "$(row_y 0)"
click_at "$tick_x" "$(row_y 2)"
sleep 0.5
mark reply_area 1346 592 434 300
click_at "$texts_button_x" "$texts_button_y"
wait_change "the composition area to fill" reply_area 30
screenshot d5_composed

# 5. Saved through the file dialog, named with its ".txt".
click_at "$save_x" "$save_y"
# The dialog is centred on the main window: its title bar at y 245.
wait_pixels "the file dialog" 700 255 "$BREVIX_DIALOG_RGB"
screenshot d6_save_dialog
type_text "$file_name"
xdotool key Return
wait_pixel_gone "the file dialog to close" 700 255 "$BREVIX_DIALOG_RGB"
wait_for 10 "the saved file" bash -c "find '$base' -name '$file_name' | grep -q ."
saved=$(find "$base" -name "$file_name" | head -1)
if find "$base" -name "$file_name.txt" | grep -q .; then fail "a second .txt was appended"; fi
"$E2E_PYTHON" - "$saved" <<'PY' || fail "the saved file is not the composition in GBK with CR LF"
import sys

data = open(sys.argv[1], "rb").read()
expected = ("一封匿名信，字迹很工整。\r\n\r\n第三段：两位证人的说法互相矛盾，需要再问。"
            "\r\n\r\n\r\n").encode("gbk")
if data != expected:
    sys.exit("saved %r\nexpected %r" % (data, expected))
PY

# 6. The English paragraph, and the rules panel's "Blank": with it on the
# spaces cut the paragraph into more fragments.
click_at $((list_x + 80)) "$(row_y 1)"
wait_still "the draft text area" "$canvas_x" "$canvas_y" 280 26
screenshot d7_english
mark english_bars "$canvas_x" $((canvas_y + 16)) 360 8
click_at "$rules_button_x" "$rules_button_y"
sleep 0.5
screenshot d8_rules
click_at "$blank_x" "$blank_y"
wait_colour "the Blank box to be ticked" $((blank_x - 8)) $((blank_y - 8)) 16 16 "$ticked_rgb" 10
screenshot d9_blank_on
# The panel's button again closes the panel over the area.
click_at "$rules_button_x" "$rules_button_y"
wait_change "the fragment bars to follow the rules" english_bars 20
screenshot d10_blank_fragments
stop_brevix
echo "drafts e2e: ok"
