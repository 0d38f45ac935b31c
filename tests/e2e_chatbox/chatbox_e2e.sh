#!/usr/bin/env bash
# End to end: the options panel's "AI 服务设置" row opens the settings box;
# the address, model and key typed into it are saved to chat.cfg with mode
# 0600, the lines of the file the program does not know are kept, and Esc
# leaves the file as it was.
set -euo pipefail
brevix=$(realpath "$1")
xctl=$(realpath "$2")
out=${3:-$(mktemp -d)}
here=$(dirname "$0")
# shellcheck source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
start_xvfb 1920 1080 _MOTIF_WM_HINTS

base=$(scratch_dir)
cfg=$base/chat.cfg
printf '# my own line\nproxy = socks5://127.0.0.1:1\n' >"$cfg"
chmod 644 "$cfg"

band="202,213,221"                 # the options panel and the settings box
options_x=$((1800 - 80 + 25)) options_y=109
panel_x=200 panel_y=300            # inside the options panel
chat_button_x=350 chat_button_y=680 # the row's "设置..." button, the last row
box_x=640 box_y=590                # inside the settings box, right of the panel

start_brevix notes
xdotool windowfocus --sync "$wid" 2>/dev/null || true

open_box() {
  click_at $options_x $options_y
  wait_pixels "the options panel" $panel_x $panel_y "$band"
  click_at $chat_button_x $chat_button_y
  wait_pixels "the AI settings box" $box_x $box_y "$band"
}

# 1. Type the three values and save with Enter.
open_box
xdotool key ctrl+a
type_text "http://127.0.0.1:9/v1/chat/completions"
xdotool key Tab ctrl+a
type_text "qwen2.5"
xdotool key Tab ctrl+a
# The key's tenth character, drawn as '*', is the last key to arrive (the
# box's key field starts at (100, 138) of the centred 560 x 262 box).
key_x=$(((1800 - 560) / 2 + 100)) key_y=$(((950 - 262) / 2 + 138))
mark tenth_star $((key_x + 9 * 7 + 2)) $((key_y + 2)) 5 10
type_text "sk-e2e-123"
wait_change "the key's last character" tenth_star 3
screenshot chatbox
n=$(count_dark "$out/chatbox.png" $((X + key_x)) $((Y + key_y)) 70 15 40)
(( n > 10 )) || fail "no masked key drawn ($n)"
xdotool key Return
wait_pixel_gone "the settings box to close" $box_x $box_y "$band"
wait_for "$E2E_WAIT" "chat.cfg to hold the key" grep -q '^key = sk-e2e-123$' "$cfg"
mode=$(stat -c %a "$cfg")
[[ $mode == 600 ]] || fail "chat.cfg has mode $mode"
grep -q '^url = http://127.0.0.1:9/v1/chat/completions$' "$cfg" || fail "url: $(cat "$cfg")"
grep -q '^model = qwen2.5$' "$cfg" || fail "model: $(cat "$cfg")"
grep -q '^# my own line$' "$cfg" || fail "the comment was lost: $(cat "$cfg")"
grep -q '^proxy = socks5://127.0.0.1:1$' "$cfg" || fail "the unknown line was lost: $(cat "$cfg")"
screenshot saved

# 2. Reopened, the box shows the saved values; Esc changes nothing.
cp "$cfg" "$out/chat.cfg.saved"
open_box
xdotool key ctrl+a
type_text "http://elsewhere"
xdotool key Escape
wait_pixel_gone "Esc to close the box" $box_x $box_y "$band"
cmp -s "$cfg" "$out/chat.cfg.saved" || fail "Esc changed chat.cfg: $(cat "$cfg")"
stop_brevix
echo "ok: screenshots in $out"
