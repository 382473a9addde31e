#!/usr/bin/env python3
"""The sample's pictures, drawn here and written as PNG files when the content is prepared: the sample stores none."""

import math
import struct
import zlib
from pathlib import Path


def png(path, width, height, pixel):
    """Writes an RGBA picture; `pixel(x, y)` gives (r, g, b, a) in 0..255, y = 0 at the top."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    Path(path).parent.mkdir(parents=True, exist_ok=True)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                           + chunk(b"IEND", b""))


def tune(path, seconds=4.0, rate=22050):
    """The lobby's music: a soft arpeggio of a major chord, written as a mono 16-bit wave file."""
    import wave
    notes = [261.63, 329.63, 392.0, 523.25]
    frames = bytearray()
    for i in range(int(seconds * rate)):
        t = i / rate
        note = notes[int(t * 4) % len(notes)]
        envelope = 1.0 - (t * 4) % 1.0
        frames += struct.pack("<h", int(6000 * envelope * math.sin(2 * math.pi * note * t)))
    Path(path).parent.mkdir(parents=True, exist_ok=True)
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(frames))


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(len(a)))


def splash(path, width=480, height=270):
    """The start-up picture: a dusk sky over two hills, and a gold sun."""
    sky_top, sky_low = (24, 30, 64), (196, 96, 72)
    sun = (width * 0.5, height * 0.58, height * 0.16)

    def pixel(x, y):
        colour = mix(sky_top, sky_low, y / height)
        if math.hypot(x - sun[0], y - sun[1]) < sun[2]:
            colour = (250, 204, 92)
        hill = height * (0.72 + 0.06 * math.sin(x / width * math.pi * 3))
        if y > hill:
            colour = mix((40, 60, 48), (20, 30, 26), (y - hill) / (height - hill + 1))
        return colour + (255,)

    png(path, width, height, pixel)


def card(path, width=128, height=160):
    """A hero's card, white so that the scripts tint it: a rounded frame, a lighter face and a shield mark."""
    corner = 14

    def pixel(x, y):
        dx, dy = max(corner - x, x - (width - 1 - corner), 0), max(corner - y, y - (height - 1 - corner), 0)
        if math.hypot(dx, dy) > corner:
            return (0, 0, 0, 0)
        if x < 6 or y < 6 or x >= width - 6 or y >= height - 6:
            return (150, 150, 150, 255)
        shade = 255 - int(60 * y / height)
        cx, cy = x - width / 2, y - height * 0.42
        if abs(cx) < 30 and -34 < cy < 10 + 30 - abs(cx) * 0.6:
            return (90, 90, 90, 255)
        return (shade, shade, shade, 255)

    png(path, width, height, pixel)


def white(path, size=16):
    """A plain white square, tinted by whoever draws it: the dim plane's."""
    png(path, size, size, lambda x, y: (255, 255, 255, 255))


def rage(path, size=32):
    """The rage buff's icon: a red disc with a gold upward arrow."""
    def pixel(x, y):
        dx, dy = x - size / 2 + 0.5, y - size / 2 + 0.5
        if math.hypot(dx, dy) > size / 2 - 1:
            return (0, 0, 0, 0)
        if (abs(dx) < 4 and -2 < dy < 10) or (-11 < dy <= -2 and abs(dx) < dy + 11):
            return (255, 214, 90, 255)
        return (196, 48, 40, 255)

    png(path, size, size, pixel)


if __name__ == "__main__":
    import sys
    splash(sys.argv[1])
