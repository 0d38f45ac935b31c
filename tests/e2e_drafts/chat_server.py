#!/usr/bin/env python3
"""A chat-completions service for the draft panels' end-to-end test, on
127.0.0.1 only.

An ask is answered with three paragraphs; a sentence action (its request
asks to shorten a sentence: "缩写以下这句话") with a short sentence that ends
in "，", which the program trims away. Answers stream as server-sent events
a few characters at a time, then "data: [DONE]". Each request body is kept
as DIR/request-N.json; the port the system picked is written to DIR/port.

usage: chat_server.py DIR
"""
import json
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ANSWER = (
    "第一段：信没有署名，字迹很工整。\n\n"
    "第二段：the warehouse lies east of the dock.\n\n"
    "第三段：两位证人的说法互相矛盾，需要再问。"
)
SHORTENED = "一封匿名信，"
SHORTEN_MARK = "缩写以下这句话"
PIECE = 3  # characters per event
PAUSE = 0.05

out_dir = sys.argv[1]
count_lock = threading.Lock()
count = 0


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        global count
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with count_lock:
            count += 1
            n = count
        with open(os.path.join(out_dir, "request-%d.json" % n), "wb") as f:
            f.write(body)
        answer = SHORTENED if SHORTEN_MARK.encode("utf-8") in body else ANSWER
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            for i in range(0, len(answer), PIECE):
                event = {"id": "e2e", "choices": [{"index": 0, "delta": {
                    "role": "assistant", "content": answer[i:i + PIECE]}}]}
                line = "data: " + json.dumps(event, ensure_ascii=False) + "\n\n"
                self.wfile.write(line.encode("utf-8"))
                self.wfile.flush()
                time.sleep(PAUSE)
            self.wfile.write(b"data: [DONE]\n\n")
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(os.path.join(out_dir, "port.tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.replace(os.path.join(out_dir, "port.tmp"), os.path.join(out_dir, "port"))
server.serve_forever()
