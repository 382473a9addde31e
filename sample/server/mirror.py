#!/usr/bin/env python3
"""A static mirror of the sample's content on loopback.

Usage: mirror.py ROOT PORT_FILE [--log FILE] [--faults SEED]

Serves ROOT on a free loopback port and writes the port to PORT_FILE. With --log, the path of every request is
appended to FILE, a line each, as it arrives. With --faults, some answers go wrong, chosen by a generator seeded with
SEED: an answer is cut off halfway through its body (the connection then closes), or, for a bundle under res/, one
byte of it is flipped while its length stays right.
"""

import argparse
import functools
import http.server
import random
import threading

CUT, CORRUPT = 0.25, 0.2  # the share of answers cut short, and of bundles corrupted


class Mirror(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, log=None, faults=None, lock=None, **kwargs):
        self.log, self.faults, self.lock = log, faults, lock
        super().__init__(*args, **kwargs)

    def log_message(self, *args):
        pass

    def fault(self):
        if self.faults is None:
            return None
        with self.lock:
            draw = self.faults.random()
        if draw < CUT:
            return "cut"
        if draw < CUT + CORRUPT and self.path.startswith("/res/"):
            return "corrupt"
        return None

    def do_GET(self):
        if self.log:
            with self.lock, open(self.log, "a") as out:
                out.write(self.path + "\n")
        fault = self.fault()
        if fault is None:
            return super().do_GET()
        answer = self.send_head()  # the headers, with the file's true length
        if answer is None:
            return None
        with answer:
            body = bytearray(answer.read())
        if fault == "cut":
            self.wfile.write(bytes(body[: len(body) // 2]))
            self.close_connection = True
            return None
        if body:
            body[len(body) // 2] ^= 0x5A
        self.wfile.write(bytes(body))
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("port_file")
    parser.add_argument("--log")
    parser.add_argument("--faults", type=int)
    args = parser.parse_args()
    faults = random.Random(args.faults) if args.faults is not None else None
    handler = functools.partial(Mirror, directory=args.root, log=args.log, faults=faults, lock=threading.Lock())
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    with open(args.port_file, "w") as out:
        out.write(str(server.server_address[1]))
    server.serve_forever()


if __name__ == "__main__":
    main()
