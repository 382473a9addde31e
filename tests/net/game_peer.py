"""A game server for the connection tests, on loopback, speaking the framed TCP link.

A frame is a 2-byte little-endian length (bit 15: LZO1X-compressed payload) and the payload. A payload of
16383 bytes says "more follows"; the 4-byte frame DD BA DD BA after a full piece ends a message.

Modes (the first argument), each for every connection accepted:
  report   for each message received, answer with a message (action 400) whose body is JSON:
           {"frames": [payload lengths], "head": hex of its first 16 bytes, "size": n, "sha1": ...}
  close    accept and close at once
  send     write the bytes given as hex arguments (each argument is written, then flushed), optionally one byte at
           a time with --bytewise, then keep the connection open until the client closes it
  lzo      write one message of 16388 bytes (action 400) as an LZO1X-1 frame that decodes to 16383 bytes and a
           plain frame of 5, then keep the connection open
  corrupt  write a compressed frame that does not decode
  swell    write N (--count) LZO1X-1 frames of 94 bytes, each decoding to 16383 bytes and so continuing one
           message (action 400) that never ends, then keep the connection open
  flood    write N (--count) messages of 100 bytes (action 400, module = index) in one go, then close
  hoard    write N (--count) messages of S (--size) bytes (action 400, body of zeros) as LZO1X-1 frames, one per
           piece, then keep the connection open
  stream   write a message (action 400) every millisecond whose body is the connection's number (4 bytes, counted
           from 0 in the order of accepting), until the client goes
"""

import hashlib
import json
import socket
import struct
import sys
import threading

CONTINUED = 16383
TERMINATOR = b"\xdd\xba\xdd\xba"


def frames_of(message):
    """The frames a conforming writer sends for one message."""
    out = []
    rest = message
    while True:
        piece, rest = rest[:CONTINUED], rest[CONTINUED:]
        out.append(struct.pack("<H", len(piece)) + piece)
        if len(piece) < CONTINUED:
            return out
        if not rest:
            out.append(struct.pack("<H", 4) + TERMINATOR)
            return out


def message(action, body, module=0, src=0, dst=0):
    return struct.pack("<BBHI", src, dst, module, action) + body


def read_exact(stream, count):
    data = b""
    while len(data) < count:
        got = stream.recv(count - len(data))
        if not got:
            raise EOFError
        data += got
    return data


def report(connection):
    while True:
        lengths, joined = [], b""
        while True:
            (field,) = struct.unpack("<H", read_exact(connection, 2))
            payload = read_exact(connection, field & 0x7FFF)
            lengths.append(len(payload))
            if len(payload) == CONTINUED:
                joined += payload
                continue
            if len(joined) >= CONTINUED and payload == TERMINATOR:
                break
            joined += payload
            break
        body = json.dumps({"frames": lengths, "head": joined[:16].hex(), "size": len(joined),
                           "sha1": hashlib.sha1(joined).hexdigest()}).encode()
        for frame in frames_of(message(400, body)):
            connection.sendall(frame)


def send(connection, chunks, bytewise):
    for chunk in chunks:
        data = bytes.fromhex(chunk)
        if bytewise:
            for i in range(len(data)):
                connection.sendall(data[i:i + 1])
        else:
            connection.sendall(data)
    while connection.recv(65536):
        pass


def flood(connection, count):
    stream = b"".join(b"".join(frames_of(message(400, bytes([i % 256]) * 92, module=i))) for i in range(count))
    connection.sendall(stream)


def swell(connection, count):
    import lzo
    piece = bytes(CONTINUED)
    first = lzo.compress(message(400, piece[8:]), 1, False)
    more = lzo.compress(piece, 1, False)
    frames = [struct.pack("<H", len(first) | 0x8000) + first]
    frames += [struct.pack("<H", len(more) | 0x8000) + more] * (count - 1)
    connection.sendall(b"".join(frames))
    send(connection, [], False)


def hoard(connection, count, size):
    import lzo
    whole = message(400, bytes(size - 8))
    frames = []
    for at in range(0, size, CONTINUED):
        packed = lzo.compress(whole[at:at + CONTINUED], 1, False)
        frames.append(struct.pack("<H", len(packed) | 0x8000) + packed)
    if size % CONTINUED == 0:
        frames.append(struct.pack("<H", 4) + TERMINATOR)
    connection.sendall(b"".join(frames) * count)
    send(connection, [], False)


def stream(connection, number):
    body = message(400, struct.pack("<I", number))
    frame = b"".join(frames_of(body))
    connection.settimeout(0.001)
    while True:
        connection.sendall(frame)
        try:
            if connection.recv(65536) == b"":
                return
        except socket.timeout:
            pass


def serve(connection, arguments, number):
    mode = arguments[0]
    try:
        with connection:
            if mode == "report":
                report(connection)
            elif mode == "close":
                pass
            elif mode == "send":
                send(connection, [a for a in arguments[1:] if not a.startswith("--")], "--bytewise" in arguments)
            elif mode == "lzo":
                import lzo
                whole = message(400, bytes(i * 7 % 256 for i in range(16380)))
                packed = lzo.compress(whole[:CONTINUED], 1, False)
                connection.sendall(struct.pack("<H", len(packed) | 0x8000) + packed)
                connection.sendall(struct.pack("<H", 5) + whole[CONTINUED:])
                send(connection, [], False)
            elif mode == "swell":
                swell(connection, int(arguments[arguments.index("--count") + 1]))
            elif mode == "hoard":
                option = lambda name: int(arguments[arguments.index(name) + 1])
                hoard(connection, option("--count"), option("--size"))
            elif mode == "corrupt":
                connection.sendall(struct.pack("<H", 6 | 0x8000) + b"\xff" * 6)
                send(connection, [], False)
            elif mode == "stream":
                stream(connection, number)
            elif mode == "flood":
                flood(connection, int(arguments[arguments.index("--count") + 1]))
    except (EOFError, ConnectionError, OSError):
        pass


def main():
    arguments = sys.argv[1:]
    server = socket.create_server(("127.0.0.1", 0))
    print(server.getsockname()[1], flush=True)
    number = 0
    while True:
        connection, _ = server.accept()
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=serve, args=(connection, arguments, number), daemon=True).start()
        number += 1


main()
