#include "FormatTestSupport.h"

#include "BarFormatting.h"
#include "FormatHelpers.h"
#include "RestsSlursArticulation.h"

#include <map>
#include <random>

namespace mvd {
namespace {

using namespace test;
using fmt::TBarSlurs;
using fmt::TSlurEnd;

class RestsSlursArticulationTest : public FormatTest {};

TEST_F(RestsSlursArticulationTest, RestsTakeTheHeightOfTheirLayerAndTheLayersSounding)
{
    Params().SetRestHeights(0, 0, 24);        // step 24: place +4
    Params().SetRestHeights(1, 1, 0x80 | 12); // step 12 with the ledger-line flag
    Params().SetRestHeights(1, 0, 28);
    struct TCase {
        int RestLayer;
        int NoteLayer; // -1: no note
        double Place;
        int HeadType;
    };
    const TCase cases[] = {
        { 0, -1, 4, 1 },
        { 1, 0, -8, 0 },
        { 0, 1, 8, 1 },
    };
    for (const TCase& c : cases) {
        bar->Elements.Clear();
        TScoreElement* rest = AddElement(bar, KindRest, 1);
        SetElementLayer(rest, c.RestLayer);
        if (c.NoteLayer >= 0)
            Note(22, 1, 4, -7, c.NoteLayer);
        FormatRestHeights(bar, -1, 0);
        EXPECT_EQ(GetStemLength(rest), c.Place) << c.RestLayer;
        EXPECT_EQ(GetNoteHeadType(rest), c.HeadType) << c.RestLayer;
    }

    // A given height places the rest there; the table has no column for
    // layers above 5, whose rests keep their place.
    bar->Elements.Clear();
    TScoreElement* high = AddElement(bar, KindRest, 1);
    SetElementLayer(high, 7);
    SetStemLength(high, 3);
    FormatRestHeights(bar, -1, 0);
    EXPECT_EQ(GetStemLength(high), 3);
    FormatRestHeights(bar, 0, -5);
    EXPECT_EQ(GetStemLength(high), -5);
}

TEST_F(RestsSlursArticulationTest, SlursGoToTheSideAwayFromTheStem)
{
    struct TCase {
        double Stem;
        bool SecondLayer;
        double Extent;
        double ExpectedExtent;
        int ExpectedShape;
    };
    const TCase cases[] = {
        { 0, false, 5, 2, -12 },   // one layer, stem of length 0
        { -7, false, -5, 2, 12 },
        { 7, false, 5, -2, -12 },
        // Two layers: the stems' side, the curve bowing that way.
        { 7, true, -3, 3, 12 },
        { -7, true, 3, -3, -12 },
    };
    for (const TCase& c : cases) {
        bar->Elements.Clear();
        Note(17, 1, 4, c.Stem);
        if (c.SecondLayer)
            Note(10, 1, 4, 7, 1);
        TScoreElement* slur = Symbol(KindSlurStart, 1, 17, c.Extent);
        SetSymbolWordB(slur, 12);
        FormatSlurSides(bar);
        EXPECT_EQ(GetSymbolExtent(slur), c.ExpectedExtent) << c.Stem;
        EXPECT_EQ(GetSymbolWordB(slur), c.ExpectedShape) << c.Stem;
    }
}

TEST_F(RestsSlursArticulationTest, TheEndOfASlurTakesTheShapeOfItsStart)
{
    TScoreElement* start = Symbol(KindSlurStart, 1, 22, 3);
    SetSymbolWordA(start, 5);
    SetSymbolWordB(start, -7);
    TElementPtr endPtr = NewElement();
    TScoreElement* end = endPtr.get();
    SetElementKind(end, KindSlurEnd);
    SetElementPosition(end, 1);
    SetSymbolVerticalPosition(end, 25);
    voice->Bars[3]->Elements.Add(std::move(endPtr));

    FormatSlurShape(bar);
    EXPECT_EQ(GetSymbolExtent(end), 3);
    EXPECT_EQ(GetSymbolWordA(end), 5);
    EXPECT_EQ(GetSymbolWordB(end), -7);

    // A locked end keeps its shape.
    SetSymbolExtent(start, 4);
    SetSlurLocked(end, true);
    FormatSlurShape(bar);
    EXPECT_EQ(GetSymbolExtent(end), 3);
}

TEST_F(RestsSlursArticulationTest, SlurEndsOnAStaffLineMoveHalfAStep)
{
    TScoreElement* end = Symbol(KindSlurEnd, 1, 18, 2);
    TScoreElement* below = Symbol(KindSlurEnd, 33, 20, -2);
    TScoreElement* clear = Symbol(KindSlurEnd, 49, 19, 2);
    for (int run = 0; run < 2; ++run) {
        FormatSlurShape(bar);
        EXPECT_EQ(GetSymbolVerticalPosition(end, -1), 18.5);
        EXPECT_EQ(GetSymbolVerticalPosition(below, -1), 19.5);
        EXPECT_EQ(GetSymbolVerticalPosition(clear, -1), 19);
    }
}

TEST_F(RestsSlursArticulationTest, MarksGoToTheHeadAndOffTheStaffLines)
{
    Note(22, 1, 4, -7);
    TScoreElement* dot = Symbol(KindStaccato, 1, 22, 2);
    Note(15, 33, 4, -7);
    TScoreElement* stroke = Symbol(KindPortato, 33, 15, -1.5);
    SetElementByte(stroke, 6, 1);
    TScoreElement* far = Symbol(KindAccent, 49, 21, -2); // no note, off the lines: left alone
    for (int run = 0; run < 2; ++run) {
        FormatArticulationCollision(bar, 0);
        EXPECT_EQ(GetSymbolExtent(dot), 2.75) << run; // 2.8 in eighths
        EXPECT_EQ(GetSymbolExtent(stroke), 1.5) << run;
        // The glyph turned once, when the stroke changed side.
        EXPECT_EQ(GetElementByte(stroke, 6), 2) << run;
        EXPECT_EQ(GetSymbolExtent(far), -2) << run;
    }
}

// A mark given to any note of a chord goes to the chord's head end, past
// its outermost head; a marcato turns with its side.
TEST_F(RestsSlursArticulationTest, MarksOfAChordStandAtItsHeadEnd)
{
    struct TCase {
        double Stem; // of the note at the stem end; the others carry none
        int Carrier; // the step whose note the file gave the mark
        double Anchor;
        double Extent;
    };
    const TCase cases[] = {
        { 7, 13, 17, -2 },  // stem down: over the highest head
        { 7, 17, 17, -2 },
        { -7, 17, 13, 2 },  // stem up: under the lowest head
        { -7, 15, 13, 2 },
    };
    for (const TCase& c : cases) {
        bar->Elements.Clear();
        Note(13, 1, 4, c.Stem > 0 ? 0 : c.Stem);
        Note(15, 1, 4, 0);
        Note(17, 1, 4, c.Stem > 0 ? c.Stem : 0);
        TScoreElement* dot = Symbol(KindStaccato, 1, c.Carrier, 2);
        TScoreElement* marcato = Symbol(KindAccent, 1, c.Carrier, -2);
        SetElementByte(marcato, 6, 1);
        FormatArticulationCollision(bar, 0);
        for (TScoreElement* mark : { dot, marcato }) {
            EXPECT_EQ(GetSymbolVerticalPosition(mark, -1), c.Anchor) << c.Stem << " " << c.Carrier;
            // Off the staff lines by 0.8 where the distance would put it on one.
            EXPECT_EQ(GetSymbolExtent(mark) > 0, c.Extent > 0) << c.Stem << " " << c.Carrier;
        }
        EXPECT_EQ(GetElementByte(marcato, 6), c.Stem > 0 ? 1 : 2);
    }
}

TEST_F(RestsSlursArticulationTest, MarksTakeTheirDefaultDistanceByCode)
{
    Params().SetSymbolDefaultByte(KindStaccato, 1, 3);
    Params().SetSymbolDefaultByte(KindAccent, 1, static_cast<uint8_t>(-4));
    Params().SetSymbolDefaultByte(KindPortato, 1, 5);
    Note(22, 1);
    TScoreElement* dot = Symbol(KindStaccato, 1, 22, 1);
    TScoreElement* accent = Symbol(KindAccent, 1, 22, 1);
    TScoreElement* stroke = Symbol(KindPortato, 1, 22, 1);
    TScoreElement* alone = Symbol(KindStaccato, 33, 22, 1);
    FormatBar(bar, Set({ 27 }));
    EXPECT_EQ(GetSymbolExtent(accent), -4);
    EXPECT_EQ(GetSymbolExtent(dot), 1);
    EXPECT_EQ(GetSymbolExtent(stroke), 1);
    FormatBar(bar, Set({ 26, 28 }));
    EXPECT_EQ(GetSymbolExtent(dot), 3);
    EXPECT_EQ(GetSymbolExtent(stroke), 5);
    EXPECT_EQ(GetSymbolExtent(alone), 1);
}

TEST_F(RestsSlursArticulationTest, SlursAndMarksOfOneNoteAreSeparatedOnce)
{
    Note(22, 1);
    TScoreElement* dot = Symbol(KindStaccato, 1, 22, 2);
    TScoreElement* stroke = Symbol(KindPortato, 1, 22, 2);
    TScoreElement* slur = Symbol(KindSlurStart, 1, 22, 2.5);
    Note(15, 33);
    TScoreElement* accent = Symbol(KindAccent, 33, 15, -2.5);
    TScoreElement* slurEnd = Symbol(KindSlurEnd, 33, 15, -2);
    Note(25, 49);
    TScoreElement* inner = Symbol(KindAccent, 49, 25, 1);
    TScoreElement* outer = Symbol(KindSlurEnd, 49, 25, 2);
    Note(10, 65);
    TScoreElement* low = Symbol(KindAccent, 65, 10, 1);
    TScoreElement* lowSlur = Symbol(KindSlurEnd, 65, 10, 0.5);
    for (int run = 0; run < 3; ++run) {
        SeparateSlurFromArticulation(bar);
        EXPECT_EQ(GetSymbolExtent(dot), 3) << run;   // out of the stroke's way
        EXPECT_EQ(GetSymbolExtent(stroke), 2) << run;
        EXPECT_EQ(GetSymbolExtent(slur), 4) << run;  // clear of the dot
        EXPECT_EQ(GetSymbolExtent(accent), -1) << run; // inside the slur
        EXPECT_EQ(GetSymbolExtent(slurEnd), -2) << run;
        EXPECT_EQ(GetSymbolExtent(inner), 1) << run;
        EXPECT_EQ(GetSymbolExtent(outer), 2) << run;
        EXPECT_EQ(GetSymbolExtent(low), 0) << run;   // never past the note
    }
    EXPECT_EQ(GetSymbolExtent(lowSlur), 0.5);
}

TEST_F(RestsSlursArticulationTest, ALockedSlurNeverChanges)
{
    Note(18, 1, 4, 7);
    Note(10, 1, 4, 7, 1);
    TScoreElement* slur = Symbol(KindSlurStart, 1, 18, 2);
    SetSlurLocked(slur, true);
    Symbol(KindStaccato, 1, 18, 2);
    const auto before = slur->Packed;
    FormatBar(bar, Set({ 18, 4, 14 }));
    EXPECT_EQ(slur->Packed, before);
}

// Slur signs paired by walking the bars element by element, as the
// formatting defines it: the reference the passes' lookups are held to.
struct TSlurWalk {
    TVoice* Voice;

    static bool Pairs(TScoreElement* a, TScoreElement* b, bool spanNumber)
    {
        const int kind = GetElementKind(b);
        return (kind == KindSlurStart || kind == KindSlurEnd) && a != b
            && GetElementLayer(a) == GetElementLayer(b) && (GetElementByte(a, 6) & 7) == (GetElementByte(b, 6) & 7)
            && (!spanNumber || GetElementByte(a, 11) == GetElementByte(b, 11));
    }
    static TScoreElement* EndOrNone(TBar* in, TScoreElement* e, TBar** bar)
    {
        if (GetElementKind(e) != KindSlurEnd)
            return nullptr;
        *bar = in;
        return e;
    }

    // The first pairing sign after the start, later in position in its own
    // bar (shape) or after it in bar order up to a section (turn-over).
    TScoreElement* End(int barIndex, int index, bool shape, TBar** endBar) const
    {
        TBar* bar = Voice->Bars[barIndex];
        TScoreElement* start = bar->Elements[index];
        const double at = GetElementPosition(start);
        for (int b = barIndex; b < Voice->Bars.Count(); ++b) {
            TBar* in = Voice->Bars[b];
            if (!shape && b > barIndex && (in->Header.SectionFlags & 1))
                return nullptr;
            for (int i = (b == barIndex && !shape) ? index + 1 : 0; i < in->Elements.Count(); ++i) {
                TScoreElement* e = in->Elements[i];
                if (!Pairs(start, e, false))
                    continue;
                const double p = GetElementPosition(e);
                if (shape && b == barIndex && (p <= at || std::fabs(p - at) < 0.1))
                    continue;
                return EndOrNone(in, e, endBar);
            }
        }
        return nullptr;
    }

    // The start an end follows: walking back from the end of its bar, the
    // first pairing sign of its span number not later than it (a start at
    // its very position excepted), then up to 16 bars back.
    TScoreElement* Start(int barIndex, TScoreElement* end) const
    {
        const double at = GetElementPosition(end);
        for (int b = barIndex; b >= 0 && b >= barIndex - 16; --b) {
            TBar* in = Voice->Bars[b];
            for (int i = in->Elements.Count() - 1; i >= 0; --i) {
                TScoreElement* x = in->Elements[i];
                if (!Pairs(end, x, true))
                    continue;
                const double p = GetElementPosition(x);
                if (b == barIndex && (p > at || (std::fabs(p - at) < 0.1 && GetElementKind(x) == KindSlurStart)))
                    continue;
                return GetElementKind(x) == KindSlurStart ? x : nullptr;
            }
        }
        return nullptr;
    }
};

TEST_F(RestsSlursArticulationTest, SlursPairAsAWalkThroughTheBarsFindsThem)
{
    // Random bars of slur signs in no particular order, of two layers,
    // pairings and span numbers, at positions the tolerance joins or parts.
    const double positions[] = { 1, 1.05, 1.1, 1.5, 2, 2.09, 3 };
    std::mt19937 random(72);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const TSlurWalk walk { voice };
    for (int round = 0; round < 300; ++round) {
        int word = 1;
        for (int b = 0; b < voice->Bars.Count(); ++b) {
            TBar* in = voice->Bars[b];
            in->Elements.Clear();
            in->Header.SectionFlags = pick(4) == 0 ? 1 : 0;
            const int count = pick(b == 0 ? 14 : 5);
            for (int k = 0; k < count; ++k) {
                TScoreElement* e = AddElement(in, pick(2) ? KindSlurStart : KindSlurEnd, positions[pick(7)]);
                SetElementLayer(e, pick(2));
                SetElementByte(e, 6, static_cast<uint8_t>(pick(2) * 9));
                SetElementByte(e, 11, static_cast<uint8_t>(pick(2)));
                SetSymbolExtent(e, pick(2) ? 3 : -3);
                SetSymbolWordA(e, word++);
            }
        }

        TBarSlurs slurs(bar);
        std::map<TScoreElement*, TScoreElement*> shapeOf; // end -> the last start giving it its shape
        for (int i = 0; i < bar->Elements.Count(); ++i) {
            if (GetElementKind(bar->Elements[i]) != KindSlurStart)
                continue;
            for (const bool shape : { false, true }) {
                TBar* expectedBar = nullptr;
                TScoreElement* expected = walk.End(0, i, shape, &expectedBar);
                const TSlurEnd found = shape ? slurs.ShapeEnd(i) : slurs.TurnOverEnd(i);
                ASSERT_EQ(found.Element, expected) << "round " << round << ", start " << i << ", shape " << shape;
                EXPECT_EQ(found.Bar, expectedBar);
                if (shape && expected)
                    shapeOf[expected] = bar->Elements[i];
            }
        }

        // The sides: each end bows to the side of the start it follows.
        std::map<TScoreElement*, double> sideOf;
        for (const TElementPtr& ptr : bar->Elements)
            if (GetElementKind(ptr.get()) == KindSlurEnd)
                if (TScoreElement* start = walk.Start(0, ptr.get()))
                    sideOf[ptr.get()] = GetSymbolExtent(start) < 0 ? -3 : 3;
        std::vector<double> extents;
        for (const TElementPtr& ptr : bar->Elements)
            extents.push_back(sideOf.count(ptr.get()) ? sideOf[ptr.get()] : GetSymbolExtent(ptr.get()));
        FormatSlurSides(bar);
        for (int i = 0; i < bar->Elements.Count(); ++i)
            ASSERT_EQ(GetSymbolExtent(bar->Elements[i]), extents[static_cast<size_t>(i)]) << "round " << round << ", sign " << i;

        // The shapes: an end in the bar takes that of the last start whose
        // end it is.
        std::vector<int> words;
        for (const TElementPtr& ptr : bar->Elements)
            words.push_back(GetSymbolWordA(shapeOf.count(ptr.get()) ? shapeOf[ptr.get()] : ptr.get()));
        FormatSlurShape(bar);
        for (int i = 0; i < bar->Elements.Count(); ++i)
            ASSERT_EQ(GetSymbolWordA(bar->Elements[i]), words[static_cast<size_t>(i)]) << "round " << round << ", sign " << i;
    }
}

} // namespace
} // namespace mvd
