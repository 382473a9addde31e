#!/usr/bin/env python3
"""A static mirror of the sample's content on loopback.

Usage: mirror.py ROOT PORT_FILE   (serves ROOT on a free loopback port and writes the port to PORT_FILE)
"""

import functools
import http.server
import sys


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    handler = functools.partial(Quiet, directory=sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    with open(sys.argv[2], "w") as out:
        out.write(str(server.server_address[1]))
    server.serve_forever()


if __name__ == "__main__":
    main()
