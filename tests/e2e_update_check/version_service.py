"""The version service the main program asks at start, on 127.0.0.1.

version_service.py PORT_FILE LOG_FILE MAJOR MINOR BUILD SUMMARY
Answers one query with a block offering MAJOR.MINOR.BUILD and the change
summary index SUMMARY, and three empty blobs. Writes its port to PORT_FILE
once it listens; logs the query to LOG_FILE. Ends after 90 seconds.
"""
import socket
import struct
import sys
import threading
import time

port_file, log_file = sys.argv[1], sys.argv[2]
major, minor, build, summary = (int(v) for v in sys.argv[3:7])
log = open(log_file, "a", buffering=1)


def read_exact(c, n):
    data = b""
    while len(data) < n:
        part = c.recv(n - len(data))
        if not part:
            raise EOFError
        data += part
    return data


def serve(s):
    while True:
        c, _ = s.accept()
        try:
            query = read_exact(c, 2 + 164)
            code = struct.unpack_from("<H", query)[0]
            record = query[2:]
            version = struct.unpack_from("<I", record, 16)[0]
            product = record[156]
            lang = struct.unpack_from("<H", record, 106)[0]
            log.write(f"query {code} version {version} product {product} language {lang}\n")
            block = bytearray(128)
            struct.pack_into("<iii", block, 0, major, minor, build)
            struct.pack_into("<i", block, 16, summary)
            c.sendall(struct.pack("<H", 8200) + bytes(block) + struct.pack("<III", 0, 0, 0))
        except (EOFError, OSError):
            pass
        c.close()


s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(4)
threading.Thread(target=serve, args=(s,), daemon=True).start()
with open(port_file + ".tmp", "w") as f:
    f.write(f"{s.getsockname()[1]}\n")
import os
os.replace(port_file + ".tmp", port_file)
time.sleep(90)
