"""A server-list host for the updater's tests: the list fails a number of times before it is served, read anew
for every answer.

Arguments: the list file, how many of its requests answer 500 first, and a log file that gets one line per request
(its path without the query). Every other path answers a short text, as a probe target would.
"""

import http.server
import socketserver
import sys
import threading

LIST, FAILURES, LOG = sys.argv[1], int(sys.argv[2]), sys.argv[3]
asked = 0
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        global asked
        path = self.path.split("?")[0]
        with lock:
            with open(LOG, "a") as log:
                log.write(path + "\n")
            failing = path == "/servers.json" and asked < FAILURES
            if path == "/servers.json":
                asked += 1
        status, body = 200, b"ok"
        if path == "/servers.json":
            status, body = (500, b"busy") if failing else (200, open(LIST, "rb").read())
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
