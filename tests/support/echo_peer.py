"""A line echo server on loopback: the smallest peer that follows the PythonPeer contract.

With --fail it exits at once, and with --garble it prints something other than a port, so that the
helper's error paths can be seen."""

import socket
import sys

if "--fail" in sys.argv:
    sys.exit(3)
if "--garble" in sys.argv:
    print("listening soon", flush=True)
    sys.exit(0)

server = socket.create_server(("127.0.0.1", 0))
print(server.getsockname()[1], flush=True)
while True:
    connection, _ = server.accept()
    with connection, connection.makefile("rwb") as stream:
        for line in stream:
            stream.write(line)
            stream.flush()
