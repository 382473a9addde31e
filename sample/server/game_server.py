#!/usr/bin/env python3
"""The sample's game server: the framed TCP link on loopback, a login and battles decided from a seed.

A frame is a 2-byte little-endian length (bit 15: an LZO1X-compressed payload) and the payload; a payload of 16383
bytes says that more follows, and the frame DD BA DD BA after a full piece ends a message. A message is an 8-byte
head (source, destination, module as u16, action as u32, little-endian) and a body; bodies here are lines of
key=value pairs separated by ";".

Usage: game_server.py PORT_FILE   (listens on a free loopback port and writes it to PORT_FILE)
"""

import random
import socket
import struct
import sys
import threading

CONTINUED = 16383
TERMINATOR = b"\xdd\xba\xdd\xba"
LOGIN, BATTLE = 1, 2
HELLO, WELCOME, ASK_BATTLE, REPORT = 1000, 1001, 2000, 2001
HEROES = ["Aster the Bold", "Brin Stormcaller", "Cato of the Vale", "Dara Emberheart", "Evander Swiftblade",
          "Fen Lightbringer"]


def frames_of(message):
    out, rest = [], message
    while True:
        piece, rest = rest[:CONTINUED], rest[CONTINUED:]
        out.append(struct.pack("<H", len(piece)) + piece)
        if len(piece) < CONTINUED:
            return b"".join(out)
        if not rest:
            out.append(struct.pack("<H", 4) + TERMINATOR)
            return b"".join(out)


def message(module, action, body):
    return struct.pack("<BBHI", 2, 1, module, action) + body.encode()


def read_exact(stream, count):
    data = b""
    while len(data) < count:
        got = stream.recv(count - len(data))
        if not got:
            raise EOFError
        data += got
    return data


def read_message(stream):
    joined = b""
    while True:
        (field,) = struct.unpack("<H", read_exact(stream, 2))
        payload = read_exact(stream, field & 0x7FFF)
        if len(payload) == CONTINUED:
            joined += payload
            continue
        if payload == TERMINATOR and len(joined) >= CONTINUED:
            return joined
        return joined + payload


def decide(seed):
    """A battle between two teams of three, decided from the seed: the same seed gives the same battle."""
    rng = random.Random(seed)
    life = {side: [100] * 3 for side in ("left", "right")}
    rounds = 0
    while all(any(h > 0 for h in team) for team in life.values()) and rounds < 30:
        rounds += 1
        for attacker, defender in (("left", "right"), ("right", "left")):
            alive = [i for i, h in enumerate(life[defender]) if h > 0]
            if not alive:
                break
            target = rng.choice(alive)
            life[defender][target] -= rng.randint(15, 40)
    winner = "left" if any(h > 0 for h in life["left"]) else "right"
    return rounds, winner


def serve(connection):
    with connection:
        seed = 7
        try:
            while True:
                data = read_message(connection)
                _, _, module, action = struct.unpack("<BBHI", data[:8])
                body = data[8:].decode(errors="replace")
                fields = dict(part.split("=", 1) for part in body.split(";") if "=" in part)
                if module == LOGIN and action == HELLO:
                    reply = "player=%s;seed=%d;heroes=%s" % (fields.get("player", "?"), seed, ",".join(HEROES))
                    connection.sendall(frames_of(message(LOGIN, WELCOME, reply)))
                elif module == BATTLE and action == ASK_BATTLE:
                    rounds, winner = decide(int(fields.get("seed", seed)))
                    connection.sendall(frames_of(message(BATTLE, REPORT, "rounds=%d;winner=%s" % (rounds, winner))))
        except (EOFError, ConnectionError, ValueError):
            return


def main():
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen()
    with open(sys.argv[1], "w") as out:
        out.write(str(listener.getsockname()[1]))
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


if __name__ == "__main__":
    main()
