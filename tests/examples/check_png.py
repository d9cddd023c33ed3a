#!/usr/bin/env python3
"""Checks a plot written by the demo: a PNG of the expected size that is not blank.

usage: check_png.py FILE WIDTH HEIGHT
"""
import struct
import sys
import zlib


def pixels(data):
    """The image's rows of RGB(A) pixels, unfiltered; 8-bit truecolour only."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    pos, chunks, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks += body
        pos += 12 + length
    width, height, depth, colour = header[:4]
    assert depth == 8 and colour in (2, 6), "unexpected pixel format %s" % (header,)
    step = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(chunks), width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b, c = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, step)])
        previous = line
    return width, height, rows


def main():
    path, want_width, want_height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    width, height, rows = pixels(open(path, "rb").read())
    colours = {}
    for row in rows:
        for pixel in row:
            colours[pixel] = colours.get(pixel, 0) + 1
    background = max(colours, key=colours.get)
    drawn = width * height - colours[background]
    problems = []
    if (width, height) != (want_width, want_height):
        problems.append("%dx%d, expected %dx%d" % (width, height, want_width, want_height))
    # Axes, text and two traces: a good part of the picture and several colours.
    if drawn < width * height // 100 or len(colours) < 4:
        problems.append("looks blank: %d drawn pixels in %d colours" % (drawn, len(colours)))
    print("FAIL %s: %s" % (path, "; ".join(problems)) if problems else
          "ok   %s: %dx%d, %d drawn pixels in %d colours" % (path, width, height, drawn, len(colours)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
