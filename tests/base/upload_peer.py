"""An HTTP server on loopback that takes multipart form posts and stores each file part under --root, named
"<field>-<file name>"; it answers 200 with the number of bytes stored."""

import argparse
import email.parser
import email.policy
import http.server
import os

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True)
options = parser.parse_args()


class Upload(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers["Content-Length"])
        body = self.rfile.read(length)
        head = b"Content-Type: " + self.headers["Content-Type"].encode() + b"\r\n\r\n"
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
        stored = 0
        for part in message.iter_parts():
            field = part.get_param("name", header="content-disposition")
            name = part.get_filename()
            data = part.get_payload(decode=True)
            with open(os.path.join(options.root, f"{field}-{name}"), "wb") as out:
                out.write(data)
            stored += len(data)
        reply = str(stored).encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Upload)
print(server.server_address[1], flush=True)
server.serve_forever()
