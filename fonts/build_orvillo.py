#!/usr/bin/python3
"""Builds the music font Orvillo from Emmentaler-20 and a few DejaVu outlines.

Every music byte b is the code point U+F000 + b, because Qt and PDF viewers treat
U+0080..U+009F as control characters and the drawing uses those bytes heavily.

Geometry: a 1000-unit em is one staff height, so one staff step is 125 units and
Emmentaler glyphs copy across at scale 1.  The drawing places every glyph with y as
the baseline; the origins below follow from where the drawing code puts each sign.

Emmentaler is licensed under the OFL with the reserved names "Emmentaler" and
"Feta", so nothing of the source naming may reach the output.
"""

import argparse
import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.transform import Transform
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.pens.reverseContourPen import ReverseContourPen
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

FAMILY = "Orvillo"
CODE_BASE = 0xF000
STEP = 125
SPACE = 2 * STEP
STAFF_LINE = 25
STEM = 30
THIN = 40
THICK = 125
BAR_GAP = 90
DOT_GAP = 90
LEDGER = 30
BRACKET = 112
ACCIDENTAL_GAP = 50
HEAD = 326  # width of the black head; stems and flags hang on its edges
STEM_UP_X = HEAD - STEM
HEAD_SHIFT = HEAD - STEM / 2  # stem centre of an up stem, measured from the head's left edge
STEM_LENGTH = 7 * STEP

COPYRIGHT = (
    "Music glyphs: Copyright (c) 1996-2017 The LilyPond authors (lilypond.org), "
    "SIL Open Font License 1.1. Text-like signs: Copyright (c) 2003 Bitstream, Inc., "
    "DejaVu changes are in the public domain. Orvillo is a Modified Version made for Melvard."
)
LICENSE = "This Font Software is licensed under the SIL Open Font License, Version 1.1."
LICENSE_URL = "https://openfontlicense.org"


class Sources:
    def __init__(self, emmentaler, dejavu_dir):
        self.music = TTFont(emmentaler).getGlyphSet()
        self.text = {}
        for style in ("Serif-Italic", "Serif-BoldItalic", "Serif-Bold"):
            font = TTFont(f"{dejavu_dir}/DejaVu{style}.ttf")
            self.text[style] = (font.getGlyphSet(), font.getBestCmap(), font["head"].unitsPerEm)


class Glyph:
    """Outlines of one code, recorded in font units, plus its advance."""

    def __init__(self, src):
        self.src = src
        self.rec = RecordingPen()
        self.advance = None

    def pen(self, transform=Transform()):
        return TransformPen(self.rec, transform)

    def music(self, name, dx=0, dy=0, scale=1.0, turn=False):
        t = Transform(scale, 0, 0, scale, dx, dy)
        if turn:  # a quarter turn counter-clockwise
            t = t.rotate(math.pi / 2)
        self.src.music[name].draw(self.pen(t))
        return self

    def centred_vertically(self):
        _, y0, _, y1 = self.bounds()
        return self.shifted(0, -(y0 + y1) / 2)

    def rect(self, x0, y0, x1, y1):
        return self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])

    def poly(self, points):
        """Points in counter-clockwise order (the PostScript outer direction)."""
        p = self.rec
        p.moveTo(points[0])
        for pt in points[1:]:
            p.lineTo(pt)
        p.closePath()
        return self

    def ellipse(self, cx, cy, rx, ry, clockwise=False):
        k = 0.5523
        pen = ReverseContourPen(self.rec) if clockwise else self.rec
        pen.moveTo((cx + rx, cy))
        pen.curveTo((cx + rx, cy + k * ry), (cx + k * rx, cy + ry), (cx, cy + ry))
        pen.curveTo((cx - k * rx, cy + ry), (cx - rx, cy + k * ry), (cx - rx, cy))
        pen.curveTo((cx - rx, cy - k * ry), (cx - k * rx, cy - ry), (cx, cy - ry))
        pen.curveTo((cx + k * rx, cy - ry), (cx + rx, cy - k * ry), (cx + rx, cy))
        pen.closePath()
        return self

    def ring(self, cx, cy, r, width):
        self.ellipse(cx, cy, r, r)
        return self.ellipse(cx, cy, r - width, r - width, clockwise=True)

    def stroke(self, x0, y0, x1, y1, width):
        """A straight stroke of the given width between two points."""
        dx, dy = x1 - x0, y1 - y0
        n = math.hypot(dx, dy)
        ox, oy = -dy / n * width / 2, dx / n * width / 2
        return self.poly([(x0 - ox, y0 - oy), (x1 - ox, y1 - oy), (x1 + ox, y1 + oy), (x0 + ox, y0 + oy)])

    def text(self, string, style, height, x=0, y=0):
        """DejaVu outlines scaled so that a digit is `height` units tall."""
        glyphs, cmap, upem = self.src.text[style]
        scale = height / (0.729 * upem)
        pen = ReverseContourPen(self.rec)  # TrueType outer contours run clockwise
        for ch in string:
            g = glyphs[cmap[ord(ch)]]
            g.draw(TransformPen(pen, Transform(scale, 0, 0, scale, x, y)))
            x += g.width * scale
        return x

    def bounds(self):
        bp = BoundsPen(None)
        self.rec.replay(bp)
        return bp.bounds

    def shifted(self, dx, dy=0):
        rec = RecordingPen()
        self.rec.replay(TransformPen(rec, Transform(1, 0, 0, 1, dx, dy)))
        self.rec = rec
        return self

    def at_left(self, gap=0):
        """Moves the ink so it starts at x = 0; the advance is the ink width plus gap."""
        x0, _, x1, _ = self.bounds()
        self.shifted(-x0)
        self.advance = round(x1 - x0 + gap)
        return self

    def adv(self, advance):
        self.advance = round(advance)
        return self


def emm_width(src, name):
    return src.music[name].width


# --- builders ------------------------------------------------------------------


def staff_piece(g, lines, width=500):
    for y in lines:
        g.rect(0, y - STAFF_LINE / 2, width, y + STAFF_LINE / 2)
    return g.adv(width)


def bars(g, spec):
    """spec: list of bar widths and gaps, starting with a bar, alternating."""
    x = 0
    for i, w in enumerate(spec):
        if i % 2 == 0:
            g.rect(x, 0, x + w, 1000)
        x += w
    return x


def repeat_dots(g, x):
    r = 56
    for y in (3 * STEP, 5 * STEP):
        g.ellipse(x + r, y, r, r)
    return g


def tremolo(g, count, centre_x, first_y, direction):
    """Slanted strokes stacked away from the stem tip (direction -1: downward)."""
    half_w, thick, rise, pitch = 130, 80, 70, 150
    for i in range(count):
        yc = first_y + direction * (thick / 2 + i * pitch)
        x0, x1 = centre_x - half_w, centre_x + half_w
        g.poly([(x0, yc - thick / 2 - rise / 2), (x1, yc - thick / 2 + rise / 2),
                (x1, yc + thick / 2 + rise / 2), (x0, yc + thick / 2 - rise / 2)])
    return g.adv(HEAD)


def dynamics(g, letters):
    x = 0
    for ch in letters:
        g.music(ch, dx=x)
        x += emm_width(g.src, ch)
    return g.adv(x)


def text_sign(g, string, style="Serif-BoldItalic", height=330):
    end = g.text(string, style, height)
    return g.adv(end)


def accidental(g, name, scale=1.0):
    g.music(name, scale=scale)
    return g.at_left(ACCIDENTAL_GAP * scale)


def symbol(g, name, **kw):
    g.music(name, **kw)
    return g.at_left()


def rest(g, name, value_code):
    # Rests of value 5 and above are drawn 2 (v - 5) steps apart from step 5 down;
    # the glyphs keep their usual place around the middle line.
    dy = (2 * value_code - 11) * STEP if value_code >= 5 else 0
    g.music(name, dy=dy)
    return g.at_left()


def flag(g, name, up):
    if up:
        g.music(name, dx=HEAD_SHIFT, dy=STEM_LENGTH)
    else:
        g.music(name, dx=STEM / 2, dy=-STEM_LENGTH)
    x1 = g.bounds()[2]
    return g.adv(max(x1, 0))


def square_bracket(g, left):
    h, serif = 263, 90
    if left:
        g.rect(0, -h, STEM, h).rect(0, h - STEM, serif, h).rect(0, -h, serif, -h + STEM)
    else:
        x1 = 150
        g.rect(x1 - STEM, -h, x1, h).rect(x1 - serif, h - STEM, x1, h).rect(x1 - serif, -h, x1, -h + STEM)
    return g.adv(150)


def open_triangle(g, w, h, t):
    g.poly([(0, 0), (w, 0), (w / 2, h)])
    # inner contour runs the other way to leave the counter open
    s = t * 1.8
    g.poly([(w / 2, h - s), (w - s, t), (s, t)])
    return g.adv(w + 20)


def build_table(src):
    """Returns {code: Glyph}: every code the drawing reads."""
    G = lambda: Glyph(src)
    t = {}

    # blanks and small marks
    t[32] = G().adv(SPACE)
    t[33] = G().music("timesig.mensural44", dy=4 * STEP).adv(425)
    t[34] = G().rect(40, 40, 290, 75).rect(40, -75, 290, -40).adv(330)
    t[46] = G().music("dots.dot").adv(112)
    t[47] = symbol(G(), "scripts.staccato")

    # accidentals, drawn right-aligned: advance = ink width + gap
    t[35] = accidental(G(), "accidentals.sharp")
    t[98] = accidental(G(), "accidentals.flat")
    t[110] = accidental(G(), "accidentals.natural")
    t[186] = accidental(G(), "accidentals.flatflat")
    t[220] = accidental(G(), "accidentals.doublesharp")
    small = 0.75
    t[156] = accidental(G(), "accidentals.sharp", small)
    t[157] = accidental(G(), "accidentals.flat", small)
    t[158] = accidental(G(), "accidentals.doublesharp", small)
    t[159] = accidental(G(), "accidentals.natural", small)
    t[40] = G().music("accidentals.leftparen", dx=150).adv(150)
    t[41] = G().music("accidentals.rightparen").adv(150)
    t[58] = square_bracket(G(), True)
    t[59] = square_bracket(G(), False)

    # time signatures: digits centred on the baseline
    for i, name in enumerate("zero one two three four five six seven eight nine".split()):
        t[48 + i] = G().music(name, dy=-SPACE).adv(emm_width(src, name))
    t[99] = G().music("timesig.C44").adv(emm_width(src, "timesig.C44"))
    t[67] = G().music("timesig.C22").adv(emm_width(src, "timesig.C22"))

    # clefs: origin on the line of the reference note
    t[38] = G().music("clefs.G").adv(emm_width(src, "clefs.G"))
    t[63] = G().music("clefs.F", dx=13).adv(emm_width(src, "clefs.F") + 13)
    t[66] = G().music("clefs.C").adv(emm_width(src, "clefs.C"))
    t[65] = G().music("clefs.tab", dx=-45, dy=3 * STEP).adv(emm_width(src, "clefs.tab") - 45)
    t[79] = G().music("clefs.percussion", dx=-167, dy=4 * STEP).adv(emm_width(src, "clefs.percussion") - 167)
    # The accordion tablature clef reads "TAB" like the tablature clef; it
    # stands on the bottom line, two steps below that one.
    t[149] = G().music("clefs.tab", dx=-45, dy=5 * STEP).adv(emm_width(src, "clefs.tab") - 45)
    t[248] = G().music("eight", scale=0.5).adv(emm_width(src, "eight") * 0.5)

    # staff pieces (baseline = bottom line of a five-line staff)
    t[61] = staff_piece(G(), [i * SPACE for i in range(5)])
    t[150] = staff_piece(G(), [4 * STEP])
    t[151] = staff_piece(G(), [2 * STEP, 6 * STEP])
    t[152] = staff_piece(G(), [2 * STEP, 4 * STEP, 6 * STEP])
    t[153] = staff_piece(G(), [SPACE, 2 * SPACE, 3 * SPACE, 4 * SPACE])
    t[154] = staff_piece(G(), [i * SPACE for i in range(6)])
    t[155] = staff_piece(G(), [i * SPACE - SPACE for i in range(7)])

    # barlines, one staff high from the baseline up
    g = G()
    t[92] = g.adv(bars(g, [THIN]))
    g = G()
    t[89] = g.adv(bars(g, [THIN, BAR_GAP, THIN]))  # right-aligned
    g = G()
    t[211] = g.adv(bars(g, [THIN, BAR_GAP, THICK]))  # right-aligned
    g = G()
    t[88] = g.adv(bars(g, [THIN, BAR_GAP, THIN]))
    g = G()
    t[210] = g.adv(bars(g, [THICK, BAR_GAP, THIN]))
    g = G()
    t[86] = g.adv(bars(g, [THIN, BAR_GAP, THIN]))
    g = G()
    t[147] = g.adv(bars(g, [THIN, BAR_GAP, THIN]))
    g = G()
    t[146] = g.adv(bars(g, [THIN, BAR_GAP, THICK, BAR_GAP, THIN]))
    # dot overlays share the origin of their bars
    left_dots = -DOT_GAP - 112
    t[125] = repeat_dots(G(), left_dots).adv(t[211].advance)
    t[90] = repeat_dots(G(), left_dots).adv(t[89].advance)
    t[94] = repeat_dots(G(), t[88].advance + DOT_GAP).adv(t[88].advance)
    t[93] = repeat_dots(G(), t[210].advance + DOT_GAP).adv(t[210].advance)
    for overlay, first in ((87, 86), (144, 146), (145, 147)):
        w = t[first].advance
        t[overlay] = repeat_dots(repeat_dots(G(), left_dots), w + DOT_GAP).adv(w)
    g = G()
    for i in range(6):
        y0 = i * 1000 / 6 + 33
        g.rect(0, y0, THIN, y0 + 100)
    t[97] = g.adv(THIN)
    g = G().rect(0, 0, THIN, 1000).rect(460, 0, 500, 1000)
    t[36] = g.music("scripts.segno", scale=0.6, dx=250, dy=4 * STEP).adv(500)

    # system bracket pieces
    t[69] = G().rect(0, 0, BRACKET, 1000).adv(BRACKET)
    t[194] = G().music("brackettips.up").rect(0, -56, BRACKET, 0).adv(BRACKET)
    t[76] = G().music("brackettips.down").rect(0, 0, BRACKET, 56).adv(BRACKET)
    g = G()
    g.stroke(0, -150, 300, 50, 60).stroke(130, -150, 430, 50, 60)
    t[148] = g.adv(430)

    # note heads: left edge at the origin, centred on the baseline
    t[207] = G().music("noteheads.s2").adv(HEAD)
    t[250] = G().music("noteheads.s1").adv(emm_width(src, "noteheads.s1"))
    t[119] = G().music("noteheads.s0").adv(emm_width(src, "noteheads.s0"))
    t[116] = G().music("noteheads.sM1", dx=50).adv(emm_width(src, "noteheads.sM1") + 50)
    t[121] = G().music("noteheads.sM1", scale=0.7).at_left()
    t[208] = G().music("noteheads.s0harmonic").adv(325)
    t[209] = G().music("noteheads.s2harmonic").adv(325)
    # small heads: the stem-up one ends where the normal stem stands
    cue = 0.7
    t[251] = G().music("noteheads.s2", scale=cue).adv(HEAD * cue)
    t[252] = G().music("noteheads.s2", scale=cue, dx=HEAD * (1 - cue)).adv(HEAD)
    t[189] = G().music("noteheads.s2cross").adv(HEAD)
    # the source triangles point sideways; the triangle heads point up
    t[191] = G().music("noteheads.s2triangle", turn=True).centred_vertically().at_left()
    t[195] = G().music("noteheads.s1triangle", turn=True).centred_vertically().at_left()
    t[182] = G().music("noteheads.s2xcircle").adv(emm_width(src, "noteheads.s2xcircle"))
    t[205] = G().music("noteheads.s2slash").adv(emm_width(src, "noteheads.s2slash"))
    t[199] = G().music("noteheads.s2la").adv(HEAD)
    t[181] = G().rect(0, -22, HEAD, 22).rect(HEAD / 2 - 22, -150, HEAD / 2 + 22, 150).adv(HEAD)
    g = G().stroke(20, -120, 306, 120, 50).stroke(20, 120, 306, -120, 50)
    t[167] = g.rect(0, -20, HEAD, 20).adv(HEAD)
    t[214] = G().stroke(25, -125, 301, 125, 75).stroke(25, 125, 301, -125, 75).adv(HEAD)
    t[233] = G().music("noteheads.s0cross").adv(emm_width(src, "noteheads.s0cross"))
    g = G().ring(180, 0, 180, 30)
    t[223] = g.music("accidentals.doublesharp", scale=0.8, dx=180 - 0.8 * 125).adv(360)
    t[225] = G().rect(HEAD, -20, HEAD + 500, 20).adv(HEAD)
    t[226] = G().rect(490, -20, 990, 20).adv(490)

    # stems: up pieces at the head's right edge, down pieces at its left edge
    t[124] = G().rect(0, -STEM_LENGTH, STEM, 0).adv(STEM)
    t[108] = G().rect(STEM_UP_X, 0, HEAD, STEM_LENGTH).adv(HEAD)
    t[77] = G().rect(STEM_UP_X, 0, HEAD, STEP).adv(HEAD)
    t[78] = G().rect(0, -STEP, STEM, 0).adv(STEM)
    brevis = t[116].advance
    t[160] = G().rect(brevis - STEM, 0, brevis, STEM_LENGTH).adv(brevis)
    t[161] = G().rect(0, -STEM_LENGTH, STEM, 0).adv(STEM)

    # flags: drawn 7 steps from the stem end, toward the head
    for code, n in zip("KJIHG", (3, 4, 5, 6, 7)):
        t[ord(code)] = flag(G(), f"flags.d{n}", up=False)
    for code, n in zip("kjihg", (3, 4, 5, 6, 7)):
        t[ord(code)] = flag(G(), f"flags.u{n}", up=True)
    t[ord("v")] = flag(G(), "flags.ugrace", up=True)
    t[ord("x")] = flag(G(), "flags.dgrace", up=False)

    # tremolo strokes: stem up from the tip downward, stem down from the tip upward
    for n in range(1, 6):
        t[199 + n] = tremolo(G(), n, HEAD_SHIFT / 2, -40, -1)
        t[214 + n] = tremolo(G(), n, STEM / 2 + HEAD_SHIFT / 2, 40, 1)

    # ledger pieces
    t[95] = G().rect(-70, -LEDGER / 2, HEAD + 70, LEDGER / 2).adv(HEAD)
    t[253] = G().rect(-50, -LEDGER / 2, HEAD * cue + 50, LEDGER / 2).adv(HEAD * cue)
    t[239] = G().rect(HEAD * (1 - cue) - 50, -LEDGER / 2, HEAD + 50, LEDGER / 2).adv(HEAD)

    # rests
    for code, name, v in ((254, "rests.M2", 0), (227, "rests.M1", 1), (183, "rests.0", 2),
                          (238, "rests.1", 3), (206, "rests.2", 4), (228, "rests.3", 5),
                          (229, "rests.4", 6), (230, "rests.5", 7), (231, "rests.6", 8),
                          (232, "rests.7", 9)):
        t[code] = rest(G(), name, v)

    # dynamics
    for ch in "fmprsz":
        t[ord(ch)] = G().music(ch).adv(emm_width(src, ch))
    for code, letters in ((70, "mf"), (80, "mp"), (82, "fz"), (83, "sf"), (184, "ppp"), (185, "pp"),
                          (196, "ff"), (197, "rfz"), (235, "ffff"), (236, "fff"), (237, "pppp")):
        t[code] = dynamics(G(), letters)

    # articulation, ornaments and other symbols: ink from x = 0, advance = ink width
    for code, name in ((39, "scripts.ustaccatissimo"), (174, "scripts.dstaccatissimo"),
                       (176, "scripts.ictus"), (62, "scripts.sforzato"), (135, "scripts.umarcato"),
                       (136, "scripts.dmarcato"), (45, "scripts.tenuto"), (43, "scripts.stopped"),
                       (44, "scripts.uportato"), (96, "scripts.prall"), (127, "scripts.mordent"),
                       (84, "scripts.trill"), (128, "scripts.turn"), (129, "scripts.reverseturn"),
                       (130, "scripts.prallprall"), (131, "scripts.prallmordent"),
                       (132, "scripts.upprall"), (133, "scripts.downprall"), (134, "scripts.lineprall"),
                       (85, "scripts.ufermata"), (117, "scripts.dfermata"), (81, "scripts.ushortfermata"),
                       (113, "scripts.dshortfermata"), (137, "scripts.rcomma"), (138, "scripts.rvarcomma"),
                       (139, "scripts.raltcomma"), (140, "scripts.caesura.curved"),
                       (141, "scripts.caesura.straight"), (222, "scripts.coda"), (37, "scripts.varcoda"),
                       (187, "scripts.thumb"), (188, "scripts.open"), (190, "scripts.halfopen"),
                       (192, "scripts.flageolet"), (193, "scripts.upedalheel"), (177, "scripts.upedaltoe"),
                       (178, "scripts.upbow"), (179, "scripts.downbow"), (180, "scripts.snappizzicato"),
                       (42, "pedal.*"), (166, "pedal.Ped")):
        t[code] = symbol(G(), name)
    t[175] = symbol(G(), "dots.dot", scale=1.3)
    g = G().music("pedal.P")
    t[163] = g.music("pedal..", dx=emm_width(src, "pedal.P")).at_left()
    t[101] = G().music("scripts.arpeggio").adv(emm_width(src, "scripts.arpeggio"))
    t[126] = G().music("scripts.trill_element").adv(emm_width(src, "scripts.trill_element"))

    # chord-symbol signs
    g = G().ring(130, 130, 130, 28)
    t[111] = g.stroke(-10, -10, 270, 270, 30).adv(280)
    t[142] = open_triangle(G(), 260, 240, 28)

    # text-like signs (DejaVu outlines)
    t[164] = text_sign(G(), "ad. lib.", "Serif-Italic")
    t[165] = text_sign(G(), "rit.", "Serif-Italic")
    for code, s in zip(range(168, 174), ("8va", "8vb", "15va", "15vb", "16va", "16vb")):
        t[code] = text_sign(G(), s)
    t[162] = text_sign(G(), "8")
    t[100] = text_sign(G(), "D.C.", "Serif-Bold", 400)
    t[68] = text_sign(G(), "D.S.", "Serif-Bold", 400)
    return t


def write_font(table, path):
    order = [".notdef"] + [f"mvd_{c:03d}" for c in sorted(table)]
    cmap = {CODE_BASE + c: f"mvd_{c:03d}" for c in table}
    charstrings, metrics = {}, {}

    notdef = T2CharStringPen(500, None)
    for pts in ([(50, 0), (450, 0), (450, 700), (50, 700)], [(100, 50), (100, 650), (400, 650), (400, 50)]):
        notdef.moveTo(pts[0])
        for p in pts[1:]:
            notdef.lineTo(p)
        notdef.closePath()
    charstrings[".notdef"] = notdef.getCharString()
    metrics[".notdef"] = (500, 50)

    for code, g in table.items():
        name = f"mvd_{code:03d}"
        pen = T2CharStringPen(g.advance, None)
        g.rec.replay(pen)
        charstrings[name] = pen.getCharString()
        b = g.bounds()
        metrics[name] = (g.advance, math.floor(b[0]) if b else 0)

    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    ps_name = f"{FAMILY}-Regular"
    fb.setupCFF(ps_name, {"FullName": FAMILY, "FamilyName": FAMILY, "Weight": "Regular",
                          "Notice": COPYRIGHT, "Copyright": COPYRIGHT}, charstrings, {})
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=1000, descent=-250)
    fb.setupNameTable({
        "copyright": COPYRIGHT,
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": f"Melvard:{FAMILY}:2.0",
        "fullName": FAMILY,
        "psName": ps_name,
        "version": "Version 2.000",
        "licenseDescription": LICENSE,
        "licenseInfoURL": LICENSE_URL,
    })
    fb.setupOS2(sTypoAscender=1000, sTypoDescender=-250, sTypoLineGap=0, usWinAscent=1600,
                usWinDescent=1400, achVendID="MVD ", fsType=0)
    fb.setupPost()
    fb.save(path)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--emmentaler", required=True)
    ap.add_argument("--dejavu-dir", required=True)
    ap.add_argument("--output", required=True)
    args = ap.parse_args(argv)
    write_font(build_table(Sources(args.emmentaler, args.dejavu_dir)), args.output)


if __name__ == "__main__":
    main(sys.argv[1:])
