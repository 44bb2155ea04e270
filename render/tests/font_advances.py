#!/usr/bin/env python3
"""Prints a font file's units per em and the advance widths of the given
characters (decimal code points), read with fontTools, one per line:
    units <n>
    <code point> <advance>
Used by the text-width tests as an account of the font that does not go
through Qt."""
import sys

from fontTools.ttLib import TTFont


def main():
    font = TTFont(sys.argv[1])
    cmap = font.getBestCmap()
    metrics = font["hmtx"].metrics
    print("units", font["head"].unitsPerEm)
    for arg in sys.argv[2:]:
        code = int(arg)
        glyph = cmap.get(code)
        print(code, metrics[glyph][0] if glyph else -1)


if __name__ == "__main__":
    main()
