#!/usr/bin/env python3
"""Checks a plot written by an example: a PNG of the expected size that is not blank.

usage: check_png.py FILE WIDTH HEIGHT
"""
import sys

from PIL import Image


def main():
    path, want_width, want_height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    with Image.open(path) as image:
        if image.format != "PNG":
            print("FAIL %s: a %s file, expected PNG" % (path, image.format))
            return 1
        width, height = image.size
        colours = image.convert("RGB").getcolors(width * height)
    background = max(count for count, _ in colours)
    drawn = width * height - background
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
