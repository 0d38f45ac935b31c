"""A web page with a Chinese title on 127.0.0.1 for the link test. Prints
the port it listens on, then serves until it is ended."""
import http.server
import sys

PAGE = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
        "<title>案发现场勘查记录</title></head><body>现场</body></html>").encode("utf-8")


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
sys.stdout.close()
server.serve_forever()
