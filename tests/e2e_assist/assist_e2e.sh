#!/usr/bin/env bash
# End to end: asking an assistant in the real program. A chat service of
# the test's own on 127.0.0.1 (chat_server.py, named in chat.cfg) streams a
# Chinese answer of four paragraphs slowly. A fresh document opens with the
# assistant panels beside the board; the first note gets a body; a question
# typed into the ask area goes out with Ctrl+Enter; the answer grows in the
# reply area while it streams, the send button is disabled until it ends,
# and the service received the board's context and the question. With the
# service gone, the next ask shows the failure in the reply panel, and the
# ask after that (service back) clears it again.
set -euo pipefail
brevix=$(realpath "$1")
xctl=$(realpath "$2")
out=${3:-$(mktemp -d)}
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
start_xvfb 1920 1080 _MOTIF_WM_HINTS

body_text="仓库在城东"
question="谁写了信"
question2="再说一次"
bind_keys "$body_text$question$question2"

# Geometry of the 1800 x 950 window: the first note at (767, 409), its body
# text canvas 12 and 45 px in; the assistant column at the right edge: the
# list from y 150, the ask panel's area below it, the reply panel's
# message line and area below that.
note_body_x=879 note_body_y=514
ask_x=1500 ask_y=440
send_x=1708 send_y=354 send_w=72 send_h=30
reply_x=1346 reply_y=592 reply_w=434 reply_h=326
message_x=1346 message_y=570 message_w=434 message_h=22
panel_rgb="243,246,248"
message_rgb="183,0,27"

svc=$(scratch_dir)
start_service() {
  rm -f "$svc/port"
  "$E2E_PYTHON" "$here/chat_server.py" "$svc" "${1:-0.12}" &
  service_pid=$!
  track "$service_pid"
  wait_for 10 "the chat service to listen" test -s "$svc/port"
  port=$(cat "$svc/port")
}
start_service

base=$(scratch_dir)
printf 'url = http://127.0.0.1:%s/v1/chat/completions\nkey = e2e-test-key\n' "$port" >"$base/chat.cfg"
brevix_log=$out/brevix
start_brevix case

# 1. The panels open with the document, beside the board.
wait_pixels "the assistant panels" 1340 160 "$panel_rgb" 1340 400 "$panel_rgb" 1340 700 "$panel_rgb"
screenshot a1_opened

# 2. The first note gets a body.
click_at "$note_body_x" "$note_body_y"
wait_caret "the note's body to take the keyboard" 779 454 244 144
type_text "$body_text"
wait_still "the note's body" 779 454 244 144 40

# 3. The question, sent with Ctrl+Enter.
click_at "$ask_x" "$ask_y"
wait_caret "the ask area to take the keyboard" 1346 386 434 108
type_text "$question"
wait_still "the ask area" 1346 386 434 108 40
mark send_normal "$send_x" "$send_y" "$send_w" "$send_h"
mark reply_empty "$reply_x" "$reply_y" "$reply_w" "$reply_h"
xdotool key ctrl+Return

# 4. The answer grows while it streams: two moments that differ.
wait_change "the answer to start in the reply area" reply_empty 30
screenshot a2_streaming
first=$SHOT
sleep 1.2
screenshot a3_streaming_later
n=$(changed "$first" "$SHOT" $((X + reply_x)) $((Y + reply_y)) "$reply_w" "$reply_h")
((n > 30)) || fail "the reply area did not grow between two moments ($n pixels)"
mark_differs send_normal 20 || fail "the send button is not disabled while the answer streams"

# 5. The end: the send button can send again, the answer is whole.
E2E_WAIT=30 wait_unchanged "the send button to come back" send_normal 0
screenshot a4_replied
wait_still "the reply area" "$reply_x" "$reply_y" "$reply_w" "$reply_h"
test -s "$svc/request-1.json" || fail "the service received no request"
"$E2E_PYTHON" - "$svc/request-1.json" "$body_text" "$question" <<'PY' || fail "the request did not carry the board and the question"
import json, sys
body = json.load(open(sys.argv[1], encoding="utf-8"))
content = body["messages"][0]["content"]
assert body["stream"] is True, body
# The frame's assistant describes every node of the frame, then the question.
assert "第一个便签的内容是：" + sys.argv[2] in content, content
assert "这里列出1个节点，分别是：第一个便签。" in content, content
assert sys.argv[3] in content and content.index(sys.argv[3]) > content.index(sys.argv[2]), content
PY
# The ask area was emptied by the send: its placeholder is back.
ask_ink=$(count_dark "$SHOT" $((X + 1346)) $((Y + 386)) 434 108 50)
((ask_ink < 400)) || fail "the ask area was not emptied ($ask_ink dark pixels)"

# 6. The service is gone: the next ask fails and says so.
kill "$service_pid"
wait "$service_pid" 2>/dev/null || true
click_at "$ask_x" "$ask_y"
type_text "$question2"
xdotool key ctrl+Return
E2E_WAIT=30 wait_colour "the failure message in the reply panel" \
  "$message_x" "$message_y" "$message_w" "$message_h" "$message_rgb" 15
screenshot a5_failed

# 7. The next ask, with the service back, clears the message.
start_service
printf 'url = http://127.0.0.1:%s/v1/chat/completions\nkey = e2e-test-key\n' "$port" >"$base/chat.cfg"
click_at "$ask_x" "$ask_y"
xdotool key ctrl+Return
cleared() { ! colour_count_is_at_least "$message_x" "$message_y" "$message_w" "$message_h" "$message_rgb" 1; }
wait_for "$E2E_WAIT" "the failure message to go" cleared
E2E_WAIT=30 wait_unchanged "the second answer to end" send_normal 0
screenshot a6_asked_again
stop_brevix
echo "e2e_assist: ok"
