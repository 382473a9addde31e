#!/usr/bin/env python3
"""The sample's game server: the framed TCP link on loopback, a login and battles decided from a seed.

A frame is a 2-byte little-endian length (bit 15: an LZO1X-compressed payload) and the payload; a payload of 16383
bytes (counted decoded, for a compressed one) says that more follows, and the frame DD BA DD BA after a full piece
ends a message. A compressed payload is the bare LZO1X stream, without python-lzo's own head; the server compresses
every piece of a large answer (the battle report) that comes out shorter for it. A message is an 8-byte
head (source, destination, module as u16, action as u32, little-endian) and a body; bodies here are lines of
key=value pairs separated by ";". A greeting names the account the platform signed in ("user" and "token"); one
without them is refused by closing the link. A battle report lists its strikes as round:caster:target:damage,
separated by ",".

Usage: game_server.py PORT_FILE [--drop-once] [--log FILE]

Listens on a free loopback port and writes it to PORT_FILE. With --drop-once, the first link is closed by the
server right after its welcome, as a realm that restarts would, so that the client must notice and come back. With
--log, the server logs to FILE every link it opens ("link opened") and every compressed frame it sends ("compressed
ACTION: PLAIN -> PACKED bytes"), so that a run can tell what reached it and what the client had to decompress.
"""

import argparse
import random
import socket
import struct
import threading

import lzo

CONTINUED = 16383
COMPRESSED = 0x8000
LENGTH = 0x7FFF
COMPRESS_FROM = 256  # bytes of a piece below which compressing saves too little to be worth it
LZO1X_999 = 9  # python-lzo's level for the slow, tight form; any LZO1X stream decodes alike
DECODED_AT_MOST = 65536  # room for one decoded piece; the client's pieces are never above 16383 bytes
TERMINATOR = b"\xdd\xba\xdd\xba"
LOGIN, BATTLE = 1, 2
HELLO, WELCOME, ASK_BATTLE, REPORT = 1000, 1001, 2000, 2001


def frame(piece, log=None, action=None):
    """One frame of `piece`: compressed when that makes it shorter, plain otherwise."""
    if len(piece) >= COMPRESS_FROM:
        packed = lzo.compress(piece, LZO1X_999, False)
        if len(packed) < len(piece):
            if log:
                log("compressed %d: %d -> %d bytes" % (action, len(piece), len(packed)))
            return struct.pack("<H", COMPRESSED | len(packed)) + packed
    return struct.pack("<H", len(piece)) + piece


def frames_of(message, log=None):
    action = struct.unpack_from("<I", message, 4)[0] if len(message) >= 8 else 0
    out, rest = [], message
    while True:
        piece, rest = rest[:CONTINUED], rest[CONTINUED:]
        out.append(frame(piece, log, action))
        if len(piece) < CONTINUED:
            return b"".join(out)
        if not rest:
            out.append(struct.pack("<H", len(TERMINATOR)) + TERMINATOR)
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
        payload = read_exact(stream, field & LENGTH)
        if field & COMPRESSED:
            payload = lzo.decompress(payload, False, DECODED_AT_MOST)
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


def serve(connection, drop, log):
    with connection:
        seed = 7
        try:
            while True:
                data = read_message(connection)
                _, _, module, action = struct.unpack("<BBHI", data[:8])
                body = data[8:].decode(errors="replace")
                fields = dict(part.split("=", 1) for part in body.split(";") if "=" in part)
                if module == LOGIN and action == HELLO:
                    # A player comes with the account the platform signed in; without one there is nobody to
                    # welcome.
                    if not fields.get("user") or not fields.get("token"):
                        if log:
                            log("refused a greeting without an account")
                        return
                    # The sides by their heroes' ids in the client's heroes' table: the party stands on the
                    # left, the foes on the right.
                    party = ",".join(str(hero) for hero in range(1, TEAM + 1))
                    foes = ",".join(str(hero) for hero in range(TEAM + 1, 2 * TEAM + 1))
                    reply = "player=Player %s;seed=%d;party=%s;foes=%s" % (fields["user"], seed, party, foes)
                    connection.sendall(frames_of(message(LOGIN, WELCOME, reply), log))
                    if drop.is_set():
                        drop.clear()
                        connection.shutdown(socket.SHUT_RDWR)
                        return
                elif module == BATTLE and action == ASK_BATTLE:
                    rounds, winner, strikes = decide(int(fields.get("seed", seed)))
                    acts = ",".join("%d:%d:%d:%d" % strike for strike in strikes)
                    report = "rounds=%d;winner=%s;life=%d;acts=%s" % (rounds, winner, LIFE, acts)
                    connection.sendall(frames_of(message(BATTLE, REPORT, report), log))
        except (EOFError, ConnectionError, ValueError, struct.error, lzo.error):
            # A link that closes, or speaks what this server cannot read, ends; the others go on.
            return


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port_file")
    parser.add_argument("--drop-once", action="store_true")
    parser.add_argument("--log")
    args = parser.parse_args()
    log = None
    if args.log:
        lock = threading.Lock()

        def log(line):
            with lock, open(args.log, "a") as out:
                out.write(line + "\n")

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
        if log:
            log("link opened")
        threading.Thread(target=serve, args=(connection, drop, log), daemon=True).start()


if __name__ == "__main__":
    main()
