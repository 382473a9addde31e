#!/usr/bin/env python3
"""The sample's pictures and sounds, drawn and composed here and written as files when the content is prepared:
the sample stores none."""

import math
import random
import struct
import wave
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


RATE = 22050  # samples a second of the sample's sounds


def sound(path, seconds, sample):
    """Writes a mono 16-bit wave file of `seconds`; `sample(t)` gives the signal at t seconds, in -1..1."""
    frames = bytearray()
    for i in range(int(seconds * RATE)):
        frames += struct.pack("<h", int(32767 * max(-1.0, min(1.0, sample(i / RATE)))))
    Path(path).parent.mkdir(parents=True, exist_ok=True)
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


def tune(path, seconds=4.0):
    """The lobby's music: a soft arpeggio of a major chord."""
    notes = [261.63, 329.63, 392.0, 523.25]

    def sample(t):
        note = notes[int(t * 4) % len(notes)]
        envelope = 1.0 - (t * 4) % 1.0
        return 0.18 * envelope * math.sin(2 * math.pi * note * t)

    sound(path, seconds, sample)


def click(path, seconds=0.08):
    """A button's click: a short wooden knock, a tone and its octave dying away fast."""
    sound(path, seconds, lambda t: 0.27 * math.exp(-t * 60) * (math.sin(2 * math.pi * 660 * t)
                                                                + 0.5 * math.sin(2 * math.pi * 1320 * t)))


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(len(a)))


def splash(path, width=480, height=270):
    """The start-up picture: a dusk sky over two hills, and a gold sun."""
    sky_top, sky_low = (24, 30, 64), (196, 96, 72)
    # High in the sky, clear of the start-up texts and bar that stand just below the middle.
    sun = (width * 0.5, height * 0.3, height * 0.16)

    def pixel(x, y):
        colour = mix(sky_top, sky_low, y / height)
        if math.hypot(x - sun[0], y - sun[1]) < sun[2]:
            colour = (250, 204, 92)
        hill = height * (0.72 + 0.06 * math.sin(x / width * math.pi * 3))
        if y > hill:
            colour = mix((40, 60, 48), (20, 30, 26), (y - hill) / (height - hill + 1))
        return colour + (255,)

    png(path, width, height, pixel)


def backdrop(path, width=640, height=360):
    """The arena at dusk, behind the battle and the lobby: a night sky with stars, far mountains, the torchlit
    stone wall of the ring and its sand floor. Dark and quiet, so that the cards, bars and texts over it stand out.
    Its sprite takes 28.125 pixels a world unit, so that its 360 rows fill the arena camera's 12.8 units."""
    horizon, wall_top, wall_low = height * 0.42, height * 0.5, height * 0.62
    stars = random.Random(1001)
    sky = {(stars.randrange(width), stars.randrange(int(horizon))) for _ in range(90)}
    torches = [width * (k + 0.5) / 6 for k in range(6)]

    flame = height * 0.05

    def torch(x, y):
        """The flame on a torch above the wall, or None: a teardrop, white-hot at its root."""
        lift = horizon - y
        if not 0 <= lift < flame:
            return None
        near = min(abs(x - t) for t in torches)
        half = 4 * math.sin(math.pi * (lift + 2) / (flame + 2))
        if near >= half:
            return None
        return mix((255, 236, 170), (235, 110, 40), lift / flame)

    def pixel(x, y):
        lit = torch(x, y)
        if lit:
            return lit + (255,)
        if y < horizon:
            colour = mix((10, 12, 30), (58, 40, 70), y / horizon)
            ridge = horizon - height * (0.08 + 0.05 * math.sin(x / width * math.pi * 5 + 1) +
                                        0.03 * math.sin(x / width * math.pi * 13))
            if y > ridge:
                colour = mix((30, 26, 48), (40, 32, 52), (y - ridge) / (horizon - ridge + 1))
            elif (x, y) in sky:
                colour = (210, 210, 235)
        elif y < wall_low:
            # The ring's wall: courses of stone, lit from below by its torches.
            glow = max(0.0, 1 - min(abs(x - t) for t in torches) / (width / 10))
            colour = mix((44, 34, 40), (120, 80, 52), glow * (y - horizon) / (wall_low - horizon))
            if int(y - horizon) % 12 == 0 or (int(x + (int((y - horizon) / 12) % 2) * 14) % 28 == 0):
                colour = mix(colour, (20, 16, 20), 0.6)
            if y < wall_top and any(abs(x - t) < 2 for t in torches):
                colour = (34, 24, 20)
        else:
            # The sand, darker towards the front, with a worn ring where the heroes stand.
            depth = (y - wall_low) / (height - wall_low)
            colour = mix((92, 74, 58), (52, 40, 34), depth)
            ring = math.hypot((x - width / 2) / (width * 0.42), (y - height * 0.8) / (height * 0.16))
            if abs(ring - 1) < 0.02:
                colour = mix(colour, (130, 104, 80), 0.5)
        return colour + (255,)

    png(path, width, height, pixel)


def inside(polygon, u, v):
    """Whether (u, v) lies inside `polygon`, a list of corners (even-odd rule)."""
    hit = False
    for (u1, v1), (u2, v2) in zip(polygon, polygon[1:] + polygon[:1]):
        if (v1 > v) != (v2 > v) and u < u1 + (v - v1) * (u2 - u1) / (v2 - v1):
            hit = not hit
    return hit


def box(u, v, left, top, right, bottom):
    return left <= u <= right and top <= v <= bottom


# Each hero's mark, by the hero's id in the heroes' table: whether a point of the mark's square (u and v from -1 to
# 1, v down) is inked. The party bears arms and light; the foes, bones, shadows and iron.
EMBLEMS = {
    1: lambda u, v: inside([(0.0, -0.95), (0.15, -0.75), (0.15, 0.4), (-0.15, 0.4), (-0.15, -0.75)], u, v)
    or box(u, v, -0.5, 0.35, 0.5, 0.5)
    or box(u, v, -0.08, 0.5, 0.08, 0.85) or math.hypot(u, v - 0.92) < 0.12,  # a sword
    2: lambda u, v: inside([(0.25, -0.95), (-0.45, 0.1), (0.0, 0.1), (-0.3, 0.95), (0.5, -0.15), (0.05, -0.15),
                            (0.35, -0.95)], u, v),  # a thunderbolt
    3: lambda u, v: math.hypot(u, v + 0.2) < 0.6 or box(u, v, -0.12, 0.2, 0.12, 0.9),  # a tree
    4: lambda u, v: inside([(0.0, -0.95), (0.5, -0.2), (0.55, 0.3), (0.2, 0.85), (-0.2, 0.85), (-0.55, 0.3),
                            (-0.5, -0.2)], u, v) and not (math.hypot(u, v - 0.35) < 0.25),  # a flame
    5: lambda u, v: abs(u - v) < 0.16 and abs(u) < 0.85 or abs(u + v) < 0.16 and abs(u) < 0.85,  # crossed blades
    6: lambda u, v: math.hypot(u, v) < 0.38 or (math.hypot(u, v) < 0.9 and
                                                 math.cos(8 * math.atan2(v, u)) > 0.6),  # a sun
    7: lambda u, v: (math.hypot(u, v + 0.15) < 0.65 or box(u, v, -0.38, 0.2, 0.38, 0.75))
    and not (math.hypot(u - 0.26, v + 0.1) < 0.17 or math.hypot(u + 0.26, v + 0.1) < 0.17)
    and not (box(u, v, -0.03, 0.45, 0.03, 0.75) or box(u, v, -0.2, 0.45, -0.14, 0.75)
             or box(u, v, 0.14, 0.45, 0.2, 0.75)),  # a skull
    8: lambda u, v: box(u, v, -0.08, -0.9, 0.08, 0.9) or inside([(0.05, -0.75), (0.75, -0.9), (0.85, -0.35),
                                                                   (0.75, 0.15), (0.05, 0.0)], u, v),  # an axe
    9: lambda u, v: (abs(u - v) < 0.12 or abs(u + v) < 0.12) and abs(u) < 0.7
    or any(math.hypot(u - a, v - b) < 0.17 for a in (-0.75, 0.75) for b in (-0.75, 0.75)),  # crossed bones
    10: lambda u, v: math.hypot(u, v) < 0.8 and math.hypot(u - 0.35, v - 0.2) > 0.7,  # a crescent moon
    11: lambda u, v: box(u, v, -0.7, -0.75, 0.7, -0.2) or box(u, v, -0.1, -0.2, 0.1, 0.9),  # a hammer
    12: lambda u, v: (math.hypot(u, v - 0.9) < 1.25 and math.hypot(u, v + 0.9) < 1.25)
    and not (0.25 < math.hypot(u, v) < 0.4),  # an eye
}


def card(path, hero=None, width=128, height=160):
    """A hero's card, white so that the scripts tint it: a rounded frame, a lighter face and, in the middle, the
    hero's mark (EMBLEMS; none for None)."""
    corner = 14
    mark = EMBLEMS.get(hero)
    centre, reach = (width / 2, height * 0.45), width * 0.3

    def pixel(x, y):
        dx, dy = max(corner - x, x - (width - 1 - corner), 0), max(corner - y, y - (height - 1 - corner), 0)
        if math.hypot(dx, dy) > corner:
            return (0, 0, 0, 0)
        if x < 6 or y < 6 or x >= width - 6 or y >= height - 6:
            return (150, 150, 150, 255)
        if mark and mark((x - centre[0]) / reach, (y - centre[1]) / reach):
            return (80, 80, 80, 255)
        shade = 255 - int(60 * y / height)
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
