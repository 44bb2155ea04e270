"""The shipped accordion instruments as readable tables, shared by the
builder and the checker.

Tone names follow the program's button names: "c0" .. "h3" are octaves 2 to
5 of the tone value (octave x 7 + step, + 0.5 for the half step above c, d,
f, g and a), a capital name ("G", "Fis") is octave 1 and a capital name with
a comma ("C,") octave 0. A button sounds one octave above its tone value, so
"c1" sounds middle c. Sharps and flats name the same tone: "fis" = "ges".

Rows count from the outside in; the key of each next row lies a fourth
higher. Each row lists its key (sharps positive) and the tones of buttons
1, 2, ... on push and on pull; buttons beyond the list are empty.
"""

STEIRISCHE = "steirische.ins"
CLUB = "clubmodell.ins"
SCHWYZ = "schwyzeroergeli.ins"

ROW_G = (1, "d0 g0 h0 d1 g1 h1 d2 g2 h2 d3 g3", "fis0 a0 c1 e1 fis1 a1 c2 e2 fis2 a2 c3")
ROW_C = (0, "g0 c1 e1 g1 c2 e2 g2 c3 e3 g3", "h0 d1 f1 a1 h1 d2 f2 a2 h2 d3")
ROW_F = (-1, "c0 f0 a0 c1 f1 a1 c2 f2 a2 c3", "e0 g0 b0 d1 e1 g1 b1 d2 e2 g2")
ROW_B = (-2, "f0 b0 d1 f1 b1 d2 f2 b2 d3 f3", "a0 c1 es1 g1 a1 c2 es2 g2 a2 c3")
ROW_ES = (-3, "b0 es1 g1 b1 es2 g2 b2 es3 g3 b3", "d1 f1 as1 c2 d2 f2 as2 c3 d3 f3")
ROW_AS = (-4, "es0 as0 c1 es1 as1 c2 es2 as2 c3 es3", "g0 b0 des1 f1 g1 b1 des2 f2 g2 b2")
ROW_DES = (-5, "as0 des1 f1 as1 des2 f2 as2 des3 f3 as3", "c1 es1 ges1 b1 c2 es2 ges2 b2 c3 es3")

# Steirische Harmonika: push is half 1 of the tone table.
STEIRISCHE_INSTRUMENTS = [
    {"name": "G-C-F-B", "rows": [ROW_G, ROW_C, ROW_F, ROW_B]},
    {"name": "G-C-F", "rows": [ROW_G, ROW_C, ROW_F]},
    {"name": "B-Es-As-Des", "rows": [ROW_B, ROW_ES, ROW_AS, ROW_DES]},
]

# Club model: push is half 0; the first row starts at button 2; the third
# row is the auxiliary row (its key byte: 0 flat names, 1 sharp names). Its
# tones read back with sharps, as the instrument editor names them, so the
# F sharp of a G major tune does not come back as G flat.
# Bass rows 1 and 2 with slots 1-3 (basses) and 6-8 (chords) per direction.
# The button offsets of the rows put the middle of each row on the staff,
# where the Steirische's row constants put its rows; without them the
# tablature of every tune would stand above the staff.
CLUB_INSTRUMENTS = [
    {
        "name": "C-F",
        "offsets": (4, 3, 2),
        "rows": [
            (0, "- G c0 e0 g0 c1 e1 g1 c2 e2 g2 c3 e3", "- H d0 f0 a0 h0 d1 f1 a1 h1 d2 f2 a2"),
            (-1, "c0 f0 a0 c1 f1 a1 c2 f2 a2 c3 f3 a3", "e0 g0 b0 d1 e1 g1 b1 d2 e2 g2 b2 d3"),
        ],
        "auxiliary": (1, "fis0 gis0 cis1 dis1 fis1 gis1 cis2 dis2 fis2 gis2 cis3",
                      "gis0 cis1 dis1 fis1 gis1 cis2 dis2 fis2 gis2 cis3 dis3"),
        # bass row: (push basses, push chords, pull basses, pull chords)
        "bass": [
            ("C, F, B,", "C, F, B,", "G, C, F,", "G, C, F,"),
            ("E, A, D,", "E, A, D,", "D, G, A,", "D, G, A,"),
        ],
    },
]

# Schwyzerörgeli: push is half 1; the third row is the auxiliary row, read
# back with sharps; button offsets as on the Club model; nine bass tones,
# each for a bass button and the chord button beside it.
SCHWYZ_INSTRUMENTS = [
    {
        "name": "B-Es",
        "offsets": (3, 3, 2),
        "rows": [
            (-2, "F B d0 f0 b0 d1 f1 b1 d2 f2 b2 d3", "A c0 es0 g0 a0 c1 es1 g1 a1 c2 es2 g2"),
            (-3, "B es0 g0 b0 es1 g1 b1 es2 g2 b2 es3 g3", "d0 f0 as0 c1 d1 f1 as1 c2 d2 f2 as2 c3"),
        ],
        "auxiliary": (1, "e0 fis0 h0 cis1 e1 fis1 h1 cis2 e2 fis2 h2",
                      "fis0 h0 cis1 e1 fis1 h1 cis2 e2 fis2 h2 cis3"),
        "bass": "As, Es, B, F, C, G, D, A, E,",
    },
]

STEPS = {"c": 0, "d": 1, "e": 2, "f": 3, "g": 4, "a": 5, "h": 6}
HALF_STEPS = {"cis": 0.5, "des": 0.5, "dis": 1.5, "es": 1.5, "fis": 3.5, "ges": 3.5,
              "gis": 4.5, "as": 4.5, "ais": 5.5, "b": 5.5}


def tone_value(name):
    """Tone value of a button name; "-" is an empty button (-1)."""
    if name == "-":
        return -1.0
    octave = None
    if name.endswith(","):
        octave, name = 0, name[:-1]
    elif name[-1].isdigit():
        octave, name = int(name[-1]) + 2, name[:-1]
    if octave is None:
        if not name[0].isupper():
            raise ValueError("tone name without octave: " + name)
        octave = 1
    name = name.lower()
    if name in STEPS:
        step = STEPS[name]
    elif name in HALF_STEPS:
        step = HALF_STEPS[name]
    else:
        raise ValueError("unknown tone name: " + name)
    return octave * 7 + step


def tones(text):
    return [tone_value(n) for n in text.split()]
