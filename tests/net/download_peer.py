"""A web server with faults, for the download engine's tests. The path picks the answer:

  /file/SIZE           the resource of SIZE pattern bytes; honours "Range:bytes=A-" and "A-B" with 206
  /norange/SIZE        the same resource, always whole with 200
  /cut/SIZE/SENT       200 announcing SIZE bytes, then SENT bytes and a close
  /status/CODE         that status with an empty body
  /chunked, /gzip, /deflate, /location, /redirect, /nolength, /negative, /badlength, /bighead
  /split/SIZE          206 whose blank line arrives in two pieces, then the resource
  /barelf/SIZE         206 with bare line feeds, then the resource
  /echo                200 whose body is the request head as received
  /gbk, /gbkchunked    "中文" in GBK, with charset="gbk", with a length or chunked
  /notfound            404 with a short body
  /echopost            200 whose body is the request's Content-Type line, a line feed and the request's body
  /stall               reads the request and answers nothing until /release
  /count               the number of /stall connections so far, as the body
  /release             closes every stalled connection and lets later ones close at once

Byte i of every resource is (i * 7 + i // 256) % 251, so a test can check any range.
"""

import socket
import socketserver
import sys
import threading
import time

lock = threading.Lock()
stalled = []
stall_count = 0
released = threading.Event()


def pattern(start, end):
    return bytes((i * 7 + i // 256) % 251 for i in range(start, end))


def answer(sock, status, headers, body=b""):
    head = "HTTP/1.1 %s\r\n" % status + "".join("%s\r\n" % h for h in headers) + "\r\n"
    sock.sendall(head.encode() + body)


class Handler(socketserver.BaseRequestHandler):
    def read_head(self):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.request.recv(65536)
            if not chunk:
                return None
            data += chunk
        head, self.rest = data.split(b"\r\n\r\n", 1)
        return head.decode("latin-1")

    def read_body(self, head):
        length = 0
        for line in head.split("\r\n"):
            if line.lower().startswith("content-length:"):
                length = int(line.split(":", 1)[1])
        body = self.rest
        while len(body) < length:
            chunk = self.request.recv(65536)
            if not chunk:
                break
            body += chunk
        return body

    def handle(self):
        global stall_count
        head = self.read_head()
        if head is None:
            return
        path = head.split("\r\n", 1)[0].split(" ")[1].split("?")[0]
        parts = path.strip("/").split("/")
        kind = parts[0]
        s = self.request
        if kind == "file":
            size = int(parts[1])
            start, end = 0, size - 1
            for line in head.split("\r\n"):
                if line.lower().startswith("range:bytes="):
                    first, _, last = line[len("range:bytes="):].partition("-")
                    start = int(first)
                    end = int(last) if last else size - 1
            if start >= size:
                answer(s, "416 Range Not Satisfiable", ["Content-Length: 0"])
                return
            end = min(end, size - 1)
            answer(s, "206 Partial Content",
                   ["Content-Length: %d" % (end - start + 1), "Content-Range: bytes %d-%d/%d" % (start, end, size)],
                   pattern(start, end + 1))
        elif kind == "norange":
            size = int(parts[1])
            answer(s, "200 OK", ["Content-Length: %d" % size], pattern(0, size))
        elif kind == "cut":
            answer(s, "200 OK", ["Content-Length: %s" % parts[1]], pattern(0, int(parts[2])))
        elif kind == "status":
            answer(s, "%s Whatever" % parts[1], ["Content-Length: 0"])
        elif kind == "chunked":
            answer(s, "206 Partial Content", ["Transfer-Encoding: chunked"], b"5\r\nhello\r\n0\r\n\r\n")
        elif kind == "gzip":
            answer(s, "206 Partial Content", ["Content-Encoding: gzip", "Content-Length: 3"], b"abc")
        elif kind == "deflate":
            answer(s, "206 Partial Content", ["Content-Encoding: deflate", "Content-Length: 3"], b"abc")
        elif kind == "location":
            answer(s, "200 OK", ["Location: http://elsewhere/", "Content-Length: 3"], b"abc")
        elif kind == "redirect":
            answer(s, "302 Found", ["Location: http://elsewhere/", "Content-Length: 0"])
        elif kind == "nolength":
            answer(s, "200 OK", [], b"some body")
        elif kind == "negative":
            answer(s, "200 OK", ["Content-Length: -5"], b"abc")
        elif kind == "badlength":
            answer(s, "200 OK", ["Content-Length: 12x"], b"abc")
        elif kind == "bighead":
            answer(s, "200 OK", ["X-Filler: %s" % ("x" * 200) for _ in range(600)] + ["Content-Length: 0"])
        elif kind == "split":
            size = int(parts[1])
            s.sendall(b"HTTP/1.1 206 Partial Content\r\nContent-Length: %d\r\n\r" % size)
            time.sleep(0.2)
            s.sendall(b"\n" + pattern(0, size))
        elif kind == "barelf":
            size = int(parts[1])
            s.sendall(b"HTTP/1.1 206 Partial Content\nContent-Length: %d\n\n" % size + pattern(0, size))
        elif kind == "gbk":
            answer(s, "200 OK", ['Content-Type: text/plain; charset="gbk"', "Content-Length: 4"], b"\xd6\xd0\xce\xc4")
        elif kind == "gbkchunked":
            answer(s, "200 OK", ['Content-Type: text/plain; charset="gbk"', "Transfer-Encoding: chunked"],
                   b"2\r\n\xd6\xd0\r\n2\r\n\xce\xc4\r\n0\r\n\r\n")
        elif kind == "notfound":
            answer(s, "404 Not Found", ["Content-Length: 4"], b"gone")
        elif kind == "echopost":
            ctype = [l for l in head.split("\r\n") if l.lower().startswith("content-type:")]
            body = (ctype[0] if ctype else "").encode() + b"\n" + self.read_body(head)
            answer(s, "200 OK", ["Content-Length: %d" % len(body)], body)
        elif kind == "echo":
            body = (head + "\r\n\r\n").encode("latin-1")
            answer(s, "200 OK", ["Content-Length: %d" % len(body)], body)
        elif kind == "stall":
            with lock:
                stall_count += 1
                stalled.append(s)
            released.wait()
        elif kind == "count":
            with lock:
                body = str(stall_count).encode()
            answer(s, "200 OK", ["Content-Length: %d" % len(body)], body)
        elif kind == "release":
            released.set()
            with lock:
                for other in stalled:
                    try:
                        other.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
            answer(s, "200 OK", ["Content-Length: 0"])
        else:
            answer(s, "404 Not Found", ["Content-Length: 0"])


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
