"""A package mirror for the updater's tests: serves one file at every path, whole or by byte range.

Arguments: the file, a log file that gets one line per request ("<Range header or -> <path>"), and the start of a
range whose first answer is corrupted in its first byte (-1 for none).
"""

import http.server
import socketserver
import sys
import threading

FILE, LOG, CORRUPT_START = sys.argv[1], sys.argv[2], int(sys.argv[3])
DATA = open(FILE, "rb").read()
corrupted = set()
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        wanted = self.headers.get("Range")
        with lock:
            with open(LOG, "a") as log:
                log.write((wanted or "-") + " " + self.path + "\n")
        body, status = DATA, 200
        if wanted and wanted.startswith("bytes="):
            first, _, last = wanted[len("bytes="):].partition("-")
            start = int(first)
            end = int(last) if last else len(DATA) - 1
            body, status = DATA[start:end + 1], 206
            with lock:
                if start == CORRUPT_START and start not in corrupted:
                    corrupted.add(start)
                    body = bytes([body[0] ^ 0xFF]) + body[1:]
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
