"""A UDP game server for the UDP client's tests, written from the segment layout alone.

Control datagrams are 4 bytes: 00 00 00 00 asks for a conversation, 01 01 01 01 is a heartbeat, 02 02 02 02 a
disconnect. The first handshake is answered 00 00 00 00 (an invalid id), the later ones 05 00 00 00.

A segment is a 24-byte little-endian header (conv 4, command 1, fragments still to come 1, window 2, time 4,
number 4, first number not yet received 4, length 4) and its data. Commands: 81 data, 82 acknowledgement,
83 window question, 84 window answer.

With --lossy the first copy of every third data segment is dropped, as a lossy link would.

Messages from the client (bodies of the game's message layout, whose body starts at byte 8) are answered:
  "stats"       a message whose body is JSON {"handshakes", "heartbeats", "first": hex of the first datagram}
  "disconnect"  the disconnect datagram
  "big N"       a message of N bytes, byte i being i % 251
  "flood N S P" N datagrams of S bytes of another conversation, a few at a time, and then "flooded" to the loopback
                port P
  anything else a message whose body is JSON {"size", "check", "segments": [[number, length, hex of the first 5
                header bytes], ...]} about the segments that carried it
"""

import json
import os
import select
import socket
import struct
import sys
import time

CONV = 5
MSS = 1400 - 24
HEADER = struct.Struct("<IBBHIIII")


def checksum(data):
    total = 0
    for i, byte in enumerate(data):
        total = (total + (i + 1) * byte) & 0xFFFFFFFF
    return total


class Peer:
    def __init__(self, lossy):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(("127.0.0.1", 0))
        self.lossy = lossy
        self.client = None
        self.handshakes = 0
        self.heartbeats = 0
        self.first = None
        self.seen = set()          # data segments seen at least once
        self.segments = {}         # number -> (length, first 5 header bytes) of distinct data segments
        self.received = {}         # number -> (fragments to come, data), not yet delivered
        self.next_number = 0       # first number not yet delivered
        self.pending = []          # numbers of the message being joined
        self.parts = b""
        self.send_next = 0
        self.unacked = {}          # number -> (segment bytes, last send time)

    def send(self, data):
        self.socket.sendto(data, self.client)

    def segment(self, command, fragments, ts, number, data=b""):
        return HEADER.pack(CONV, command, fragments, 32, ts, number, self.next_number, len(data)) + data

    def reply(self, data):
        pieces = [data[i:i + MSS] for i in range(0, len(data), MSS)] or [b""]
        for index, piece in enumerate(pieces):
            packed = self.segment(81, len(pieces) - index - 1, 0, self.send_next, piece)
            self.unacked[self.send_next] = [packed, time.monotonic()]
            self.send_next += 1
            self.send(packed)

    def deliver(self, message):
        body = message[8:]
        if body == b"stats":
            answer = {"handshakes": self.handshakes, "heartbeats": self.heartbeats, "first": self.first}
            self.reply(struct.pack("<BBHI", 0, 0, 0, 400) + json.dumps(answer).encode())
        elif body == b"disconnect":
            self.send(b"\x02\x02\x02\x02")
        elif body.startswith(b"big "):
            size = int(body[4:])
            self.reply(bytes(i % 251 for i in range(size)))
        elif body.startswith(b"flood "):
            count, size, port = (int(word) for word in body[6:].split())
            junk = struct.pack("<I", CONV + 1) + os.urandom(size - 4)
            for sent in range(count):
                self.send(junk)
                if sent % 3 == 2:
                    time.sleep(0.001)  # lets the client's receive buffer empty: the bound, not the kernel, drops
            self.socket.sendto(b"flooded", ("127.0.0.1", port))
        else:
            carried = [[n, *self.segments[n]] for n in self.pending]
            answer = {"size": len(message), "check": checksum(message), "segments": carried}
            self.reply(struct.pack("<BBHI", 0, 0, 0, 400) + json.dumps(answer).encode())

    def take(self, datagram):
        if len(datagram) == 4:
            if datagram == b"\x00\x00\x00\x00":
                self.handshakes += 1
                self.send(b"\x00\x00\x00\x00" if self.handshakes == 1 else struct.pack("<I", CONV))
            elif datagram == b"\x01\x01\x01\x01":
                self.heartbeats += 1
            return
        while len(datagram) >= HEADER.size:
            conv, command, fragments, _, ts, number, una, length = HEADER.unpack_from(datagram)
            data = datagram[HEADER.size:HEADER.size + length]
            head = datagram[:5].hex()
            datagram = datagram[HEADER.size + length:]
            for done in [n for n in self.unacked if n < una]:
                del self.unacked[done]
            if command == 82:
                self.unacked.pop(number, None)
            elif command == 81:
                first_copy = number not in self.seen
                self.seen.add(number)
                if self.lossy and first_copy and number % 3 == 1:
                    continue
                self.segments.setdefault(number, (length, head))
                if number >= self.next_number:
                    self.received.setdefault(number, (fragments, data))
                self.send(self.segment(82, 0, ts, number))
                while self.next_number in self.received:
                    fragments, data = self.received.pop(self.next_number)
                    self.pending.append(self.next_number)
                    self.parts += data
                    self.next_number += 1
                    if fragments == 0:
                        self.deliver(self.parts)
                        self.pending, self.parts = [], b""

    def run(self):
        print(self.socket.getsockname()[1], flush=True)
        while True:
            ready, _, _ = select.select([self.socket], [], [], 0.05)
            if ready:
                datagram, self.client = self.socket.recvfrom(65536)
                if self.first is None:
                    self.first = datagram.hex()
                self.take(datagram)
            now = time.monotonic()
            for entry in self.unacked.values():
                if now - entry[1] > 0.1:
                    entry[1] = now
                    self.send(entry[0])


Peer("--lossy" in sys.argv).run()
