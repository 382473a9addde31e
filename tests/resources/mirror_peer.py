"""A bundle mirror with faults, for the background download tests. Serves the folder given by --root.

  --mode good    the files as they are; "Range: bytes=N-" (also written "Range:bytes=N-") gives 206 from N
  --mode wrong   every byte of a bundle file inverted: the right size, the wrong content
  --mode cut     announces the whole answer and closes after --cut body bytes

GET /log gives one line per bundle request before it: the path and the Range header as received ("-" for none).
"""

import argparse
import http.server
import os
import sys
import threading

lock = threading.Lock()
requests = []


def make_handler(root, mode, cut):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def send_body(self, status, body, total=None):
            self.send_response(status)
            self.send_header("Content-Length", str(len(body) if total is None else total))
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()

        def do_GET(self):
            path = self.path.split("?", 1)[0]
            if path == "/log":
                with lock:
                    text = "".join(line + "\n" for line in requests)
                self.send_body(200, text.encode())
                return
            ranged = self.headers.get("Range")
            with lock:
                requests.append("%s %s" % (path, ranged if ranged is not None else "-"))
            file = os.path.normpath(os.path.join(root, path.lstrip("/")))
            if not file.startswith(os.path.abspath(root)) or not os.path.isfile(file):
                self.send_body(404, b"not found")
                return
            with open(file, "rb") as f:
                data = f.read()
            if mode == "wrong":
                data = bytes(b ^ 0xFF for b in data)
            start = 0
            if ranged is not None:
                start = int(ranged.split("=", 1)[1].strip().split("-", 1)[0])
                if start >= len(data):
                    self.send_body(416, b"")
                    return
            body = data[start:]
            status = 206 if ranged is not None else 200
            if mode == "cut":
                self.send_response(status)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body[:cut])
                self.wfile.flush()
                self.close_connection = True
                return
            self.send_response(status)
            if ranged is not None:
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--mode", default="good", choices=["good", "wrong", "cut"])
    parser.add_argument("--cut", type=int, default=1000)
    options = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(options.root, options.mode, options.cut))
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
