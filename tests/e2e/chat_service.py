#!/usr/bin/env python3
"""A chat-completions service for the end-to-end tests, on 127.0.0.1 only.

Every POST is answered with a Chinese answer streamed as server-sent
events a few characters at a time with a pause between them, then
"data: [DONE]". The answers come from DIR/answers.json, a list of
[MARK, TEXT] pairs: the first pair whose MARK occurs in the request body
gives the answer (an empty MARK matches every request). Each request body
is kept as DIR/request-N.json; the port the system picked is written to
DIR/port. A number in DIR/pause, when that file exists, overrides the
pause for the requests that arrive while it is there (a slow answer to
stop). Each answer that ends, whole or cut off by the client, is noted in
DIR/ended-N ("whole" or "cut").

usage: chat_service.py DIR [PAUSE_SECONDS [CHARACTERS_PER_EVENT]]
"""
import json
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

out_dir = sys.argv[1]
pause = float(sys.argv[2]) if len(sys.argv) > 2 else 0.12
piece = int(sys.argv[3]) if len(sys.argv) > 3 else 2
with open(os.path.join(out_dir, "answers.json"), encoding="utf-8") as f:
    answers = json.load(f)
count_lock = threading.Lock()
count = 0


def answer_for(body):
    for mark, text in answers:
        if mark.encode("utf-8") in body:
            return text
    return ""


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
        delay = pause
        try:
            with open(os.path.join(out_dir, "pause")) as f:
                delay = float(f.read())
        except (OSError, ValueError):
            pass
        answer = answer_for(body)
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            for i in range(0, len(answer), piece):
                event = {"id": "e2e", "choices": [{"index": 0, "delta": {
                    "role": "assistant", "content": answer[i:i + piece]}}]}
                line = "data: " + json.dumps(event, ensure_ascii=False) + "\n\n"
                self.wfile.write(line.encode("utf-8"))
                self.wfile.flush()
                time.sleep(delay)
            self.wfile.write(b"data: [DONE]\n\n")
            self.wfile.flush()
            ended = "whole"
        except (BrokenPipeError, ConnectionResetError):
            ended = "cut"
        with open(os.path.join(out_dir, "ended-%d" % n), "w") as f:
            f.write(ended)
        self.close_connection = True


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(os.path.join(out_dir, "port.tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.replace(os.path.join(out_dir, "port.tmp"), os.path.join(out_dir, "port"))
server.serve_forever()
