"""HTTP peers for the web tests, on loopback, following the PythonPeer contract.

Default: an echo server. Every request is answered with a JSON object naming its method, path, headers and
body (as text), with the status that a "status" query asks for ("/x?status=418").
--stall: accepts connections and never answers, so that time-outs can be seen.
"""

import http.server
import json
import socket
import sys
import threading
import urllib.parse


def stall():
    server = socket.create_server(("127.0.0.1", 0))
    print(server.getsockname()[1], flush=True)
    held = []
    while True:
        connection, _ = server.accept()
        held.append(connection)


class Echo(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        query = urllib.parse.parse_qs(urllib.parse.urlparse(self.path).query)
        status = int(query.get("status", ["200"])[0])
        reply = json.dumps({
            "method": self.command,
            "path": self.path,
            "headers": {name.lower(): value for name, value in self.headers.items()},
            "body": body.decode("utf-8", "replace"),
        }).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(reply)))
        self.send_header("X-Echo", "first")
        self.send_header("X-Echo", "second")
        self.end_headers()
        self.wfile.write(reply)

    do_GET = do_POST = do_PUT = do_DELETE = answer

    def log_message(self, *args):
        pass


def echo():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Echo)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    stall() if "--stall" in sys.argv else echo()
