#!/usr/bin/env python3
"""The sample's game server: the framed TCP link on loopback, a login and battles decided from a seed.

A frame is a 2-byte little-endian length (bit 15: an LZO1X-compressed payload) and the payload; a payload of 16383
bytes says that more follows, and the frame DD BA DD BA after a full piece ends a message. A message is an 8-byte
head (source, destination, module as u16, action as u32, little-endian) and a body; bodies here are lines of
key=value pairs separated by ";". A battle report lists its strikes as round:caster:target:damage, separated by ",".

Usage: game_server.py PORT_FILE [--drop-once]

Listens on a free loopback port and writes it to PORT_FILE. With --drop-once, the first link is closed by the server
right after its welcome, as a realm that restarts would, so that the client must notice and come back.
"""

import argparse
import random
import socket
import struct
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


TEAM = 6  # heroes a side: ids 1-6 stand on the left, 7-12 on the right
LIFE = 100
MAX_ROUNDS = 30


def decide(seed):
    """A battle between two teams of six, decided from the seed: the same seed gives the same battle.

    Every round each living hero, in the order of the ids, strikes one living foe chosen by the seed. Returns the
    rounds played, the winning side and the strikes as (round, caster, target, damage)."""
    rng = random.Random(seed)
    life = {hero: LIFE for hero in range(1, 2 * TEAM + 1)}

    def side(hero):
        return "left" if hero <= TEAM else "right"

    def standing(name):
        return [h for h in life if side(h) == name and life[h] > 0]

    strikes, rounds = [], 0
    while standing("left") and standing("right") and rounds < MAX_ROUNDS:
        rounds += 1
        for caster in sorted(life):
            if life[caster] <= 0:
                continue
            foes = standing("right" if side(caster) == "left" else "left")
            if not foes:
                break
            target = rng.choice(foes)
            damage = min(rng.randint(15, 40), life[target])
            life[target] -= damage
            strikes.append((rounds, caster, target, damage))
    winner = "left" if len(standing("left")) >= len(standing("right")) else "right"
    return rounds, winner, strikes


def serve(connection, drop):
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
                    if drop.is_set():
                        drop.clear()
                        connection.shutdown(socket.SHUT_RDWR)
                        return
                elif module == BATTLE and action == ASK_BATTLE:
                    rounds, winner, strikes = decide(int(fields.get("seed", seed)))
                    acts = ",".join("%d:%d:%d:%d" % strike for strike in strikes)
                    report = "rounds=%d;winner=%s;life=%d;acts=%s" % (rounds, winner, LIFE, acts)
                    connection.sendall(frames_of(message(BATTLE, REPORT, report)))
        except (EOFError, ConnectionError, ValueError):
            return


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port_file")
    parser.add_argument("--drop-once", action="store_true")
    args = parser.parse_args()
    drop = threading.Event()
    if args.drop_once:
        drop.set()
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen()
    with open(args.port_file, "w") as out:
        out.write(str(listener.getsockname()[1]))
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, drop), daemon=True).start()


if __name__ == "__main__":
    main()
