#!/usr/bin/env python3
"""Writes a small Flash movie: a background colour, a square that moves
across the stage frame by frame, and (unless --loop) a Stop action on the
last frame so the movie ends there.

    makeswf.py OUT.swf [--width 400] [--height 300] [--frames 12] [--rate 12]
                       [--bg 2060C0] [--fg F0C020] [--loop] [--compress]
"""
import argparse
import struct
import zlib


class Bits:
    def __init__(self):
        self.bits = []

    def u(self, value, n):
        for i in range(n - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def s(self, value, n):
        self.u(value & ((1 << n) - 1), n)

    def bytes(self):
        out = bytearray((len(self.bits) + 7) // 8)
        for i, b in enumerate(self.bits):
            if b:
                out[i // 8] |= 0x80 >> (i % 8)
        return bytes(out)


def sbits(*values):
    """Bits a signed field needs to hold every value."""
    n = 1
    for v in values:
        while not (-(1 << (n - 1)) <= v < (1 << (n - 1))):
            n += 1
    return n


def rect(xmin, xmax, ymin, ymax):
    n = sbits(xmin, xmax, ymin, ymax)
    b = Bits()
    b.u(n, 5)
    for v in (xmin, xmax, ymin, ymax):
        b.s(v, n)
    return b.bytes()


def tag(code, data=b""):
    if len(data) < 0x3F:
        return struct.pack("<H", (code << 6) | len(data)) + data
    return struct.pack("<HI", (code << 6) | 0x3F, len(data)) + data


def rgb(text):
    return bytes.fromhex(text)


def square(shape_id, side, colour):
    b = Bits()
    b.u(1, 4)  # fill bits
    b.u(0, 4)  # line bits
    # style change: fill style 1, move to (0, 0)
    b.u(0, 1)
    b.u(0b00011, 5)
    n = sbits(0)
    b.u(n, 5)
    b.s(0, n)
    b.s(0, n)
    b.u(1, 1)
    for dx, dy in ((side, 0), (0, side), (-side, 0), (0, -side)):
        n = max(sbits(dx, dy), 2)
        b.u(1, 1)  # edge
        b.u(1, 1)  # straight
        b.u(n - 2, 4)
        b.u(1, 1)  # general line
        b.s(dx, n)
        b.s(dy, n)
    b.u(0, 6)  # end of shape
    fills = bytes([1, 0x00]) + colour + bytes([0])  # one solid fill, no line styles
    return tag(2, struct.pack("<H", shape_id) + rect(0, side, 0, side) + fills + b.bytes())


def place(depth, shape_id, x, y, move):
    m = Bits()
    m.u(0, 1)
    m.u(0, 1)
    n = sbits(x, y)
    m.u(n, 5)
    m.s(x, n)
    m.s(y, n)
    flags = 0x04 | (0x01 if move else 0x02)
    data = bytes([flags]) + struct.pack("<H", depth)
    if not move:
        data += struct.pack("<H", shape_id)
    return tag(26, data + m.bytes())


def movie(width, height, frames, rate, bg, fg, loop):
    w, h = width * 20, height * 20
    side = min(w, h) // 3
    body = rect(0, w, 0, h) + struct.pack("<HH", int(rate * 256) & 0xFFFF, frames)
    body += tag(9, rgb(bg)) + square(1, side, rgb(fg))
    for f in range(frames):
        x = (w - side) * f // max(frames - 1, 1)
        body += place(1, 1, x, (h - side) // 2, f > 0)
        if f == frames - 1 and not loop:
            body += tag(12, bytes([0x07, 0x00]))  # Stop
        body += tag(1)
    body += tag(0)
    return body


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--width", type=int, default=400)
    p.add_argument("--height", type=int, default=300)
    p.add_argument("--frames", type=int, default=12)
    p.add_argument("--rate", type=float, default=12)
    p.add_argument("--bg", default="2060C0")
    p.add_argument("--fg", default="F0C020")
    p.add_argument("--loop", action="store_true")
    p.add_argument("--compress", action="store_true")
    a = p.parse_args()
    body = movie(a.width, a.height, a.frames, a.rate, a.bg, a.fg, a.loop)
    length = struct.pack("<I", 8 + len(body))
    if a.compress:
        data = b"CWS" + bytes([8]) + length + zlib.compress(body)
    else:
        data = b"FWS" + bytes([8]) + length + body
    with open(a.out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
