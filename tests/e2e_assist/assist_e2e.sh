#!/usr/bin/env bash
# End to end: asking an assistant in the real program. A chat service of
# the test's own on 127.0.0.1 (chat_service.py, named in chat.cfg) streams a
# Chinese answer of four paragraphs slowly. A fresh document opens with the
# assistant panels beside the board; the first note gets a body; two
# writing styles are chosen on the left panel's creation page; a question
# typed into the ask area goes out with Ctrl+Enter; the answer grows in the
# reply area while it streams, the send button is disabled until it ends,
# and the service received, byte for byte, the request that the board, the
# styles and the question make. A second, slow answer is stopped with the
# stop button: the job ends, what arrived stays, and the next ask is
# answered whole. With the service gone, the next ask shows the failure in
# the reply panel, and the ask after that (service back) clears it again.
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
stop_x=1360 stop_y=557
# The creation page's style buttons: "严谨" and "浪漫" of the writing
# styles' row.
style_strict_x=92 style_romantic_x=242 style_row_y=485
panel_rgb="243,246,248"
message_rgb="183,0,27"

svc=$(scratch_dir)
cat >"$svc/answers.json" <<'JSON'
[["", "第一段：案情的起点是一封没有署名的信。\n\n第二段：信里提到的仓库在城东码头旁边。\n\n第三段：两位证人的说法在时间上互相矛盾。\n\n第四段：下一步应当先核对那天晚上的时间线。"]]
JSON
start_service() {
  rm -f "$svc/port"
  "$E2E_PYTHON" "$here/../e2e/chat_service.py" "$svc" "${1:-0.12}" &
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

# 2b. Two writing styles on the creation page: each button changes when
# chosen.
for sx in "$style_strict_x" "$style_romantic_x"; do
  mark style_button $((sx - 14)) $((style_row_y - 8)) 28 16
  click_at "$sx" "$style_row_y"
  at 700 700 # away, so that the hover look does not count as chosen
  wait_change "the style button at $sx to show it is chosen" style_button 10
done
screenshot a1b_styles

# 3. The question, sent with Ctrl+Enter.
click_at "$ask_x" "$ask_y"
wait_caret "the ask area to take the keyboard" 1346 386 434 108
type_text "$question"
wait_still "the ask area" 1346 386 434 108 40
mark send_normal "$send_x" "$send_y" "$send_w" "$send_h"
screenshot a1c_before_send
before_send=$SHOT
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
# Judged on the screenshot taken while the answer streamed: by the time a
# loaded machine has compared the reply area, the answer may have ended.
n=$(changed "$before_send" "$first" $((X + send_x)) $((Y + send_y)) "$send_w" "$send_h")
((n > 20)) || fail "the send button is not disabled while the answer streams ($n pixels)"

# 5. The end: the send button can send again, the answer is whole.
E2E_WAIT=30 wait_unchanged "the send button to come back" send_normal 0
screenshot a4_replied
wait_still "the reply area" "$reply_x" "$reply_y" "$reply_w" "$reply_h"
screenshot a4_replied_whole
a4_shot=$SHOT
test -s "$svc/request-1.json" || fail "the service received no request"
"$E2E_PYTHON" - "$svc/request-1.json" "$body_text" "$question" <<'PY' || fail "the request is not the one the board, the styles and the question make"
import sys

sent = open(sys.argv[1], "rb").read()
body_text, question = sys.argv[2], sys.argv[3]

# The frame's assistant describes every node of the frame (one note here),
# then its instruction with the chosen styles, then the question.
titles = ["第一个便签"]
# Text areas keep three line feeds of padding after the text: the note's
# body and the ask area's question carry them.
padding = "\n\n\n"
bodies = [body_text + padding]
question += padding
context = "这里列出%d个节点，分别是：" % len(titles) + "，".join(titles) + "。\n"
context += "以下是所有节点详细信息：\n"
context += "".join("%s的内容是：%s。" % tb for tb in zip(titles, bodies))

# Style groups in order, their options in order, and their clause words;
# chosen here: the writing styles 严谨 and 浪漫.
groups = [
    (["文案专家"], "的角色、"),
    (["小学生", "键盘侠", "女生"], "的表达方式，"),
    (["严谨", "丰富", "惜字如金", "浪漫"], "的书写风格，"),
    (["小红书", "朋友圈", "报告", "论文"], "的正文风格，"),
]
chosen = {"严谨", "浪漫"}
instruction = "以上是提交给你的内容，请根据我给出的行业，要求你以"
for options, clause in groups:
    picked = [o for o in options if o in chosen]
    if picked:
        instruction += "+".join(picked) + clause
instruction += "回答以下问题：\n"

prompt = (context + instruction + question).encode("utf-8").replace(b"\n", b" ")
escaped = bytearray()
for b in prompt:
    if b == 0x22:
        escaped += b'\\"'
    elif b == 0x5C:
        escaped += b"\\\\"
    elif b == 0x0D:
        escaped += b"\\r"
    elif b == 0x09:
        escaped += b"\\t"
    elif b < 0x20:
        escaped += b"\\u%04x" % b
    else:
        escaped.append(b)
head = (b'{\n            "model": "lite",\n            "stream": true,\n'
        b'            "temperature": 1.2,\n            "max_tokens" : 4096,\n        ')
middle = b'\n    "messages": [{"role": "user", "content": "'
tail = b'"}]\n}'
assert (len(head), len(middle), len(tail)) == (132, 47, 5)
expected = head + middle + bytes(escaped) + tail
if sent != expected:
    at = next((i for i in range(min(len(sent), len(expected))) if sent[i] != expected[i]),
              min(len(sent), len(expected)))
    sys.exit("first difference at byte %d:\n sent     %r\n expected %r" %
             (at, sent[max(0, at - 40):at + 60].decode("utf-8", "replace"),
              expected[max(0, at - 40):at + 60].decode("utf-8", "replace")))
PY
# The ask area was emptied by the send: its placeholder is back.
ask_ink=$(count_dark "$SHOT" $((X + 1346)) $((Y + 386)) 434 108 50)
((ask_ink < 400)) || fail "the ask area was not emptied ($ask_ink dark pixels)"

# 5b. A second answer, slow this time, is stopped with the stop button
# once some of it has arrived: the job ends at once (the send button is
# back long before the slow answer could have ended), the service sees the
# connection cut, and what arrived stays in the reply area.
echo 1.5 >"$svc/pause"
click_at "$ask_x" "$ask_y"
type_text "$question2"
mark reply_whole "$reply_x" "$reply_y" "$reply_w" "$reply_h"
xdotool key ctrl+Return
wait_change "the slow answer to start" reply_whole 30
wait_for "$E2E_WAIT" "the send button to show the job" mark_differs send_normal 20
screenshot a4b_slow
started=$(now_ms)
click_at "$stop_x" "$stop_y"
E2E_WAIT=5 wait_unchanged "the send button to come back after the stop" send_normal 0
stopped_ms=$(($(now_ms) - started))
wait_still "the reply area after the stop" "$reply_x" "$reply_y" "$reply_w" "$reply_h"
screenshot a4c_stopped
stopped_shot=$SHOT
mark reply_stopped "$reply_x" "$reply_y" "$reply_w" "$reply_h"
mark_differs reply_whole 30 || fail "the reply area lost what arrived before the stop"
# The answer would have taken 40 pauses of 1.5 s; 4 s later the service,
# writing its next piece, finds the connection gone.
wait_for 10 "the service to see the stopped answer cut" test -s "$svc/ended-2"
[[ $(cat "$svc/ended-2") == cut ]] || fail "the stopped answer was not cut ($(cat "$svc/ended-2"))"
mark_matches reply_stopped 0 || fail "the reply area changed after the stop"
reply_ink=$(count_dark "$stopped_shot" $((X + reply_x)) $((Y + reply_y)) "$reply_w" "$reply_h" 50)
((reply_ink > 50)) || fail "nothing of the stopped answer stayed ($reply_ink dark pixels)"
echo "e2e_assist: the stop ended the job in ${stopped_ms} ms"

# 5c. A new ask after the stop is answered whole, at the normal pace.
rm -f "$svc/pause"
click_at "$ask_x" "$ask_y"
xdotool key ctrl+Return
wait_change "the next answer to replace the stopped one" reply_stopped 30
E2E_WAIT=30 wait_unchanged "the next answer to end" send_normal 0
wait_for 10 "the service to finish the next answer" test -s "$svc/ended-3"
[[ $(cat "$svc/ended-3") == whole ]] || fail "the ask after the stop was not answered whole"
wait_still "the reply area" "$reply_x" "$reply_y" "$reply_w" "$reply_h"
screenshot a4d_after_stop
n=$(changed "$a4_shot" "$SHOT" $((X + reply_x)) $((Y + reply_y)) "$reply_w" "$reply_h")
((n == 0)) || fail "the answer after the stop is not the whole answer ($n pixels differ)"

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
