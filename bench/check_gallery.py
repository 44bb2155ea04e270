#!/usr/bin/python3
"""Checks that the sign gallery is a PNG 2400 pixels wide with ink on it."""
import sys

from PIL import Image

image = Image.open(sys.argv[1]).convert("L")
width, height = image.size
assert width == 2400, f"width {width}"
assert height > 1000, f"height {height}"
histogram = image.histogram()
dark = sum(histogram[:128])
assert dark > width * height // 200, f"only {dark} dark pixels"
print(f"{width}x{height}, {dark} dark pixels")
