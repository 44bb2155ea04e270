#!/usr/bin/python3
"""Checks the built Orvillo font against the placement rules the drawing relies on,
and renders a glyph sheet (every code, large, with its number) for a person to look at."""

import argparse
import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont

CODE_BASE = 0xF000
STEP = 125
STEM_LENGTH = 7 * STEP


def codes_in_use():
    unused = {60, 64, 91, 123, 143, 198, 212, 213, 221, 224, 234, 249, 255} | set(range(240, 248))
    return [c for c in range(32, 256) if c not in unused]


class Font:
    def __init__(self, path):
        self.tt = TTFont(path)
        self.cmap = self.tt.getBestCmap()
        self.glyphs = self.tt.getGlyphSet()

    def name(self, code):
        return self.cmap.get(CODE_BASE + code)

    def adv(self, code):
        return self.glyphs[self.name(code)].width

    def bounds(self, code):
        bp = BoundsPen(self.glyphs)
        self.glyphs[self.name(code)].draw(bp)
        return bp.bounds


class Checker:
    def __init__(self, font):
        self.font = font
        self.failures = []

    def expect(self, ok, what):
        if not ok:
            self.failures.append(what)

    def near(self, actual, wanted, what, tol=1.0):
        self.expect(abs(actual - wanted) <= tol, f"{what}: {actual} (wanted {wanted})")

    def presence(self):
        for c in codes_in_use():
            if self.font.name(c) is None:
                self.failures.append(f"code {c} missing")
            elif c != 32 and self.font.bounds(c) is None:
                self.failures.append(f"code {c} is blank")

    def naming(self, path):
        reserved = ("emmentaler", "feta")
        for rec in self.font.tt["name"].names:
            text = rec.toUnicode().lower()
            self.expect(not any(r in text for r in reserved), f"name record {rec.nameID} carries a reserved name")
        self.expect(self.font.tt["name"].getDebugName(1) == "Orvillo", "family name is not Orvillo")
        for g in self.font.tt.getGlyphOrder():
            self.expect(not any(r in g.lower() for r in reserved), f"glyph name {g} carries a reserved name")
        raw = open(path, "rb").read().lower()
        for r in reserved:
            self.expect(r.encode() not in raw and r.encode("utf-16-be") not in raw,
                        f"the file carries the reserved name {r}")

    def placement(self):
        f = self.font
        x0, y0, x1, y1 = f.bounds(207)
        self.near(x0, 0, "black head left edge")
        self.near(y0 + y1, 0, "black head centred on the baseline")
        self.near(f.adv(207), x1, "black head advance")
        head_shift = f.adv(207) - f.adv(ord("|")) / 2

        x0, y0, x1, y1 = f.bounds(ord("l"))
        self.near((x0 + x1) / 2, head_shift, "HeadShift is the up stem's centre")
        self.near(y0, 0, "'l' starts at the baseline")
        self.near(y1, STEM_LENGTH, "'l' rises 7 steps")
        self.near(x1, f.adv(207), "'l' at the head's right edge")
        self.near(x1 - x0, f.adv(ord("|")), "'l' as wide as '|'")
        x0, y0, x1, y1 = f.bounds(ord("|"))
        self.near(y1, 0, "'|' starts at the baseline")
        self.near(y0, -STEM_LENGTH, "'|' falls 7 steps")
        self.near(x0, 0, "'|' at the head's left edge")
        self.near(x1, f.adv(ord("|")), "'|' advance is its width")
        for code, top in ((ord("M"), STEP), (ord("N"), -STEP), (160, STEM_LENGTH), (161, -STEM_LENGTH)):
            _, y0, _, y1 = f.bounds(code)
            self.near(y1 if top > 0 else y0, top, f"stem piece {code} length")

        # flags hang from the stem end, 7 steps away from the glyph origin
        for ch in "KJIHGx":
            self.expect(f.bounds(ord(ch))[1] >= -STEM_LENGTH - 1, f"flag {ch} reaches past the stem end")
        for ch in "KJIHG":
            self.near(f.bounds(ord(ch))[1], -STEM_LENGTH, f"flag {ch} starts at the stem end")
        for ch in "kjihg":
            self.near(f.bounds(ord(ch))[3], STEM_LENGTH, f"flag {ch} starts at the stem end")
            self.expect(f.bounds(ord(ch))[0] >= f.adv(207) - f.adv(ord("|")) - 1, f"flag {ch} left of the up stem")

        _, y0, x1, y1 = f.bounds(ord("="))
        self.near(y0, -12.5, "staff piece bottom line at 0", 1)
        self.near(y1, 1012.5, "staff piece top line at 1000", 1)
        for code in (ord("="), 150, 151, 152, 153, 154, 155):
            x0, _, x1, _ = f.bounds(code)
            self.near(x0, 0, f"staff piece {code} starts at 0")
            self.near(x1, f.adv(code), f"staff piece {code} ends at its advance")

        for code in (35, 98, 110, 186, 220, 156, 157, 158, 159):
            x0, y0, x1, y1 = f.bounds(code)
            self.near(x0, 0, f"accidental {code} starts at 0")
            self.expect(0 < f.adv(code) - x1 <= 60, f"accidental {code}: advance is not ink width plus gap")
        for code in (35, 110, 220):
            _, y0, _, y1 = f.bounds(code)
            self.near(y0 + y1, 0, f"accidental {code} centred on the baseline", 2)
        for code in range(48, 58):
            _, y0, _, y1 = f.bounds(code)
            self.near(y0 + y1, 0, f"digit {code} centred on the baseline", 12)

        for code in (89, 211):
            self.near(f.bounds(code)[2], f.adv(code), f"right-aligned barline {code} ends at its advance")
        for code in (92, 88, 210, 97, 89, 211):
            _, y0, _, y1 = f.bounds(code)
            self.expect(y0 >= -1 and y1 <= 1001 and y1 - y0 > 900, f"barline {code} is not one staff high")


def render_sheet(path, png):
    from PIL import Image, ImageDraw, ImageFont

    size, cols, cell_w, cell_h = 64, 12, 170, 230
    codes = codes_in_use()
    rows = (len(codes) + cols - 1) // cols
    img = Image.new("RGB", (cols * cell_w, rows * cell_h), "white")
    draw = ImageDraw.Draw(img)
    music = ImageFont.truetype(path, size)
    label = ImageFont.load_default()
    for i, code in enumerate(codes):
        cx, cy = (i % cols) * cell_w, (i // cols) * cell_h
        ox, base = cx + 50, cy + 150
        draw.rectangle([cx, cy, cx + cell_w - 1, cy + cell_h - 1], outline=(200, 200, 200))
        for k in range(5):  # a staff for scale: the baseline is its bottom line
            y = base - k * size / 4
            draw.line([cx + 4, y, cx + cell_w - 4, y], fill=(150, 180, 240))
        draw.line([ox, cy + 20, ox, cy + cell_h - 4], fill=(245, 190, 190))
        draw.text((ox, base), chr(CODE_BASE + code), font=music, fill="black", anchor="ls")
        draw.text((cx + 4, cy + 4), f"{code}  {chr(code) if 32 < code < 127 else ''}", font=label, fill="blue")
    img.save(png)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("font")
    ap.add_argument("--sheet", help="write the glyph sheet PNG here")
    args = ap.parse_args(argv)
    checker = Checker(Font(args.font))
    checker.presence()
    checker.naming(args.font)
    if not checker.failures:  # the placement rules read every code
        checker.placement()
    for f in checker.failures:
        print("FAIL:", f)
    if args.sheet:
        render_sheet(args.font, args.sheet)
        print("glyph sheet:", args.sheet)
    print(f"{len(codes_in_use())} codes checked, {len(checker.failures)} failures")
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
