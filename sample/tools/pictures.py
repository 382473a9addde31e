#!/usr/bin/env python3
"""Reads the client's screenshots back, to tell a screen that shows something from one left flat; writes the
pictures that tests take of a window.

Usage: pictures.py FILE.png...   prints, for each picture, the share of it that its most common colour covers.

A screen of the sample stands on a picture of its own (the start-up picture, the lobby's and the arena's backdrop):
no one colour covers most of it. A screen whose background failed to show is mostly one flat fill.
"""

import struct
import sys
import zlib
from collections import Counter
from dataclasses import dataclass
from itertools import groupby
from pathlib import Path

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # by colour type: grey, RGB, grey and alpha, RGBA
FLAT_AT_MOST = 0.5  # the share of a picture that one colour may cover on a screen with a background
SAMPLE_EVERY = 4  # pixels between two looked at, both ways: enough to tell a fill from a picture


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read(path):
    """The picture at `path` as (width, height, channels, rows), each row the bytes of its pixels. Reads the 8-bit,
    non-interlaced pictures the client writes; anything else is a ValueError."""
    data = Path(path).read_bytes()
    if not data.startswith(SIGNATURE):
        raise ValueError(f"{path}: not a PNG file")
    at, packed, head = len(SIGNATURE), bytearray(), None
    while at + 8 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8: at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            packed += body
        elif kind == b"IEND":
            break
    if head is None:
        raise ValueError(f"{path}: no header")
    width, height, depth, colour, _, _, interlace = head
    if depth != 8 or colour not in CHANNELS or interlace:
        raise ValueError(f"{path}: depth {depth}, colour type {colour}, interlace {interlace}: not read here")
    channels = CHANNELS[colour]
    stride = width * channels
    raw = zlib.decompress(bytes(packed))
    if len(raw) != height * (stride + 1):
        raise ValueError(f"{path}: {len(raw)} bytes of pixels for {width}x{height}")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1: (y + 1) * (stride + 1)])
        for x in range(stride):
            left = row[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                row[x] = (row[x] + paeth(left, up, corner)) & 0xFF
            elif kind != 0:
                raise ValueError(f"{path}: row {y} has filter {kind}")
        rows.append(bytes(row))
        previous = row
    return width, height, channels, rows


def write(path, width, height, pixels):
    """Writes `pixels`, bytes R, G, B a pixel and top row first, as an 8-bit RGB picture."""
    stride = width * 3
    raw = b"".join(b"\0" + pixels[y * stride: (y + 1) * stride] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    Path(path).write_bytes(SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                           + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


@dataclass
class Region:
    """A connected patch of pixels of one kind: its bounding box, edges included, and its size in pixels."""
    left: int
    top: int
    right: int
    bottom: int
    area: int

    @property
    def height(self):
        return self.bottom - self.top + 1


def regions(path, kind_of):
    """The connected patches of the picture at `path`, by kind: `kind_of(pixel)` names the kind of a pixel, given as
    bytes R, G, B, or gives None for none. Neighbours across an edge (not a corner) of one kind are one patch."""
    width, height, channels, rows = read(path)
    kinds = {}  # a picture holds few distinct colours: each is named once
    parent, patches, kind_by_patch = [], [], []

    def root(patch):
        while parent[patch] != patch:
            parent[patch] = parent[parent[patch]]
            patch = parent[patch]
        return patch

    above = []  # the runs of the row above: (first, last, kind, patch)
    for y, row in enumerate(rows):
        named = [kinds[pixel] if pixel in kinds else kinds.setdefault(pixel, kind_of(pixel))
                 for pixel in (row[at: at + 3] for at in range(0, width * channels, channels))]
        runs, first = [], 0
        for kind, run in groupby(named):
            last = first + sum(1 for _ in run) - 1
            if kind is not None:
                patch = len(parent)
                parent.append(patch)
                patches.append((first, y, last, y, last - first + 1))
                kind_by_patch.append(kind)
                for a_first, a_last, a_kind, a_patch in above:
                    if a_kind == kind and a_first <= last and a_last >= first:
                        parent[root(a_patch)] = root(patch)
                runs.append((first, last, kind, patch))
            first = last + 1
        above = runs

    found = {}
    for patch, box in enumerate(patches):
        found.setdefault(root(patch), []).append(box)
    out = {}
    for top, boxes in found.items():
        out.setdefault(kind_by_patch[top], []).append(
            Region(min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes),
                   max(b[3] for b in boxes), sum(b[4] for b in boxes)))
    return width, height, out


def flat_share(path):
    """The share of the picture that its most common colour covers, looked at every few pixels."""
    width, height, channels, rows = read(path)
    colours = Counter()
    for y in range(0, height, SAMPLE_EVERY):
        row = rows[y]
        for x in range(0, width, SAMPLE_EVERY):
            colours[row[x * channels: x * channels + min(channels, 3)]] += 1
    return colours.most_common(1)[0][1] / sum(colours.values())


def flat_screens(paths):
    """What is wrong with screens that should each stand on a picture: those that are mostly one flat fill."""
    problems = []
    for path in paths:
        share = flat_share(path)
        if share > FLAT_AT_MOST:
            problems.append(f"{Path(path).name} is {share:.0%} one colour: its background did not show")
    return problems


if __name__ == "__main__":
    for name in sys.argv[1:]:
        print(f"{name}: {flat_share(name):.0%} one colour")
