"""Version and package services for the Update end-to-end test, on 127.0.0.1.

fake_services.py PACKAGE PORTS_FILE LOG_FILE
Offers version 3.3.301 and serves PACKAGE as 100 blocks plus the rest.
Writes "VERSION_PORT PACKAGE_PORT" to PORTS_FILE once both listen; logs what
the client sent to LOG_FILE. Ends by itself after 90 seconds.
"""
import socket
import struct
import sys
import threading
import time

package = open(sys.argv[1], "rb").read()
log = open(sys.argv[3], "a", buffering=1)


def listener():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(4)
    return s


def read_exact(c, n):
    data = b""
    while len(data) < n:
        part = c.recv(n - len(data))
        if not part:
            raise EOFError
        data += part
    return data


def version_service(s):
    c, _ = s.accept()
    hello = read_exact(c, 2 + 164)
    code = struct.unpack_from("<H", hello)[0]
    tag = hello[2 + 108:2 + 115].split(b"\0")[0].decode()
    log.write(f"hello {code} product {hello[2 + 156]} tag {tag}\n")
    # A code the client must skip, then the offer.
    c.sendall(struct.pack("<HHIIII", 4100, 8201, 3, 3, 301, len(package)))
    keepalives = 0
    try:
        while True:
            if struct.unpack("<H", read_exact(c, 2))[0] == 4100:
                keepalives += 1
                log.write(f"keepalive {keepalives}\n")
    except (EOFError, OSError):
        pass


def package_service(s):
    c, _ = s.accept()
    code, n = struct.unpack("<HI", read_exact(c, 6))
    path = read_exact(c, n).decode()
    log.write(f"request {code} {path}\n")
    a, b = len(package) // 100, len(package) % 100
    c.sendall(struct.pack("<II", a, b))
    for i in range(100):
        c.sendall(package[i * a:(i + 1) * a])
        time.sleep(0.01)
    c.sendall(package[100 * a:])
    c.close()


v, p = listener(), listener()
for target, sock in ((version_service, v), (package_service, p)):
    threading.Thread(target=target, args=(sock,), daemon=True).start()
with open(sys.argv[2] + ".part", "w") as f:
    f.write(f"{v.getsockname()[1]} {p.getsockname()[1]}\n")
import os  # noqa: E402

os.rename(sys.argv[2] + ".part", sys.argv[2])
time.sleep(90)
