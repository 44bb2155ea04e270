/*
 * Checks the accessors of a score element, whose fields sit packed in the 20 bytes of Packed,
 * numbered 1 to 20 here and stored at Packed[n - 1]. Setters must change only their own bits and
 * clamp or wrap values out of range, and getters must decode them. Durations derive from value,
 * dots, tuplet and abbreviation. Beyond the block, the tests cover offsets kept per layout in the
 * voice's Offsets list and references that read note attributes from a source found by SourceId,
 * including dissolving and breaking cycles. They also cover element order within a bar, chord
 * symbol and figured bass packing, locating an element, and copies of TElementExtras.
 */
#include "ScoreElement.h"

#include "Bar.h"
#include "Layout.h"
#include "ModelTestSupport.h"
#include "ProcessState.h"
#include "Voice.h"
#include "Work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace mvd {
namespace {

using test::AddElement;
using test::AddVoice;
using E = TScoreElement*;

class ElementAccessorsTest : public test::ModelTest {
protected:
    // Gives the reference the source's id before setting the flag, which is what makes the getters
    // follow SourceId.
    static void MakeReference(TScoreElement* reference, const TScoreElement* source)
    {
        SetElementSourceId(reference, source->Id);
        SetReferenceFlag(reference, true);
    }

    // Reads the stored flag, bit 0x20 of byte 20, without the lookup IsReference does, so a test
    // can see that breaking a reference cleared the bit itself.
    static bool ReferenceBit(const TScoreElement* e) { return (e->Packed[19] & 0x20) != 0; }

    // Appends a layout to the current work. The tests pass 1 for a layout whose offsets are kept
    // apart from the element block.
    static void AddLayout(uint8_t separateOffsets)
    {
        auto layout = std::make_unique<TLayout>();
        layout->SeparateOffsets = separateOffsets;
        CurrentWork().LayoutList.Add(std::move(layout));
    }
};

// ---- bit layout ------------------------------------------------------------

struct TFieldBits {
    // Byte number from 1 to 20.
    int Byte;
    // The bits the setter may change in that byte.
    uint8_t Mask;
    // The value those bits must hold afterwards.
    uint8_t Bits;
};

struct TFieldCase {
    const char* Name;
    int Kind; // written into byte 1 before the setter runs; 0 keeps the start kind
    void (*Write)(E);
    double (*Read)(E); // nullptr: no read-back
    // What the getter returns. It differs from the written value where the setter clamps: a dot
    // distance of 20 reads 15 and word B 16001 reads 16000.
    double Expected;
    std::vector<TFieldBits> Fields;
};

// The whole part of a position takes eleven bits: eight in byte 2, bit 8 in byte 1's top bit, and
// bits 9 and 10 in byte 20's top two bits. The hundredths go in byte 19. So 1795.25 = 1024 + 512 +
// 256 + 3 sets all three high bits, byte 2 = 3 and byte 19 = 25, while 600.5 = 512 + 88 sets only
// bit 9. A note value is stored plus 3 (7 becomes 10) and a stem's whole part plus 32 (-5 becomes
// 27; 40 is clamped to 31, stored 63).
const std::vector<TFieldCase>& FieldCases()
{
    // A symbol's vertical position keeps its floored whole part plus 20 in byte 4 and its
    // hundredths shifted left by one in byte 18, so -1.5 = -2 + 0.50 gives 18 and 100. Space after
    // splits 45 = 0b101101 into low bits 1 in byte 9 and high bits 11 in byte 13. Head type 27
    // keeps 3 in byte 8 and 3 in byte 13. Word B 16000 = 0x3E80 puts 0x3E in byte 9 and 0x80 in
    // byte 10.
    static const std::vector<TFieldCase> cases = {
        { "kind", 0, [](E e) { SetElementKind(e, 75); }, [](E e) -> double { return GetElementKind(e); }, 75,
            { { 1, 0x7F, 75 } } },
        { "position all high bits", 0, [](E e) { SetElementPosition(e, 1795.25); },
            [](E e) { return GetElementPosition(e); }, 1795.25,
            { { 1, 0x80, 0x80 }, { 2, 0xFF, 3 }, { 19, 0xFF, 25 }, { 20, 0xC0, 0xC0 } } },
        { "position bit 10", 0, [](E e) { SetElementPosition(e, 1283.07); },
            [](E e) { return GetElementPosition(e); }, 1283.07,
            { { 1, 0x80, 0x80 }, { 2, 0xFF, 3 }, { 19, 0xFF, 7 }, { 20, 0xC0, 0x80 } } },
        { "position bit 9", 0, [](E e) { SetElementPosition(e, 600.5); },
            [](E e) { return GetElementPosition(e); }, 600.5,
            { { 1, 0x80, 0 }, { 2, 0xFF, 88 }, { 19, 0xFF, 50 }, { 20, 0xC0, 0x40 } } },
        { "horizontal offset +", 0, [](E e) { SetHorizontalOffset(e, 200); },
            [](E e) -> double { return GetHorizontalOffset(e, -1); }, 200,
            { { 3, 0xFF, 200 }, { 14, 0xC0, 0x40 } } },
        { "horizontal offset -", 0, [](E e) { SetHorizontalOffset(e, -200); },
            [](E e) -> double { return GetHorizontalOffset(e, -1); }, -200,
            { { 3, 0xFF, 56 }, { 14, 0xC0, 0x80 } } },
        { "accidental offset -", 0, [](E e) { SetAccidentalOffset(e, -200); },
            [](E e) -> double { return GetAccidentalOffset(e); }, -200,
            { { 12, 0xFF, 56 }, { 14, 0x30, 0x20 } } },
        { "accidental offset +", 0, [](E e) { SetAccidentalOffset(e, 150); },
            [](E e) -> double { return GetAccidentalOffset(e); }, 150,
            { { 12, 0xFF, 150 }, { 14, 0x30, 0x10 } } },
        { "note value", 0, [](E e) { SetNoteValue(e, 7); }, [](E e) -> double { return GetNoteValue(e); }, 7,
            { { 4, 0x0F, 10 } } },
        { "staff shift +1", 0, [](E e) { SetStaffShift(e, 1); },
            [](E e) -> double { return GetStaffShift(e); }, 1, { { 4, 0xC0, 0x80 } } },
        { "staff shift -1", 0, [](E e) { SetStaffShift(e, -1); },
            [](E e) -> double { return GetStaffShift(e); }, -1, { { 4, 0xC0, 0x40 } } },
        { "cue size of a note", 6, [](E e) { SetCueSize(e, true); },
            [](E e) -> double { return GetCueSize(e); }, 1, { { 4, 0x10, 0x10 } } },
        { "cue size of a symbol", 80, [](E e) { SetCueSize(e, true); },
            [](E e) -> double { return GetCueSize(e); }, 1, { { 5, 0x01, 0x01 } } },
        { "relative width", 0, [](E e) { SetRelativeWidth(e, 45); },
            [](E e) -> double { return GetRelativeWidth(e); }, 45, { { 6, 0x1F, 13 }, { 8, 0x10, 0x10 } } },
        { "dots", 0, [](E e) { SetDots(e, 5); }, [](E e) -> double { return GetDots(e); }, 5,
            { { 6, 0xE0, 0xA0 } } },
        { "dot distance clamps", 0, [](E e) { SetDotDistance(e, 20); },
            [](E e) -> double { return GetDotDistance(e); }, 15, { { 15, 0x0F, 15 } } },
        { "invisible", 0, [](E e) { SetInvisible(e, true); }, [](E e) -> double { return IsInvisible(e); }, 1,
            { { 10, 0x10, 0x10 } } },
        { "stem length lock", 0, [](E e) { SetStemLengthLocked(e, true); },
            [](E e) -> double { return IsStemLengthLocked(e); }, 1, { { 11, 0x01, 0x01 } } },
        { "stem direction lock", 0, [](E e) { SetStemDirectionLocked(e, true); },
            [](E e) -> double { return IsStemDirectionLocked(e); }, 1, { { 11, 0x02, 0x02 } } },
        { "beam lock", 0, [](E e) { SetBeamLocked(e, true); }, [](E e) -> double { return IsBeamLocked(e); },
            1, { { 11, 0x04, 0x04 } } },
        { "slur lock", 0, [](E e) { SetSlurLocked(e, true); }, [](E e) -> double { return IsSlurLocked(e); },
            1, { { 14, 0x01, 0x01 } } },
        { "abbreviation", 0, [](E e) { SetAbbreviation(e, true); },
            [](E e) -> double { return GetAbbreviation(e); }, 1, { { 10, 0x08, 0x08 } } },
        { "head mirrored", 0, [](E e) { SetHeadMirrored(e, true); },
            [](E e) -> double { return IsHeadMirrored(e); }, 1, { { 4, 0x20, 0x20 } } },
        { "stem whole", 0, [](E e) { SetStemLengthWhole(e, -5); },
            [](E e) -> double { return GetStemLengthWhole(e); }, -5, { { 7, 0x3F, 27 } } },
        { "stem whole clamps", 0, [](E e) { SetStemLengthWhole(e, 40); },
            [](E e) -> double { return GetStemLengthWhole(e); }, 31, { { 7, 0x3F, 63 } } },
        { "stem eighths", 0, [](E e) { SetStemLengthEighths(e, -2); },
            [](E e) -> double { return GetStemLengthEighths(e); }, -2, { { 10, 0x07, 1 } } },
        { "stem length down", 0, [](E e) { SetStemLength(e, 2.75); }, [](E e) { return GetStemLength(e); },
            2.75, { { 7, 0x3F, 35 }, { 10, 0x07, 1 } } },
        { "stem length up", 0, [](E e) { SetStemLength(e, -1.5); }, [](E e) { return GetStemLength(e); },
            -1.5, { { 7, 0x3F, 31 }, { 10, 0x07, 7 } } },
        { "stem length half rounds to zero", 0, [](E e) { SetStemLength(e, 2.5); },
            [](E e) { return GetStemLength(e); }, 2.5, { { 7, 0x3F, 34 }, { 10, 0x07, 7 } } },
        { "accidental bracket", 0, [](E e) { SetAccidentalBracket(e, 2); },
            [](E e) -> double { return GetAccidentalBracket(e); }, 2, { { 13, 0x0C, 0x08 } } },
        { "accidental", 0, [](E e) { SetAccidental(e, 9); }, [](E e) -> double { return GetAccidental(e); },
            9, { { 8, 0x0F, 9 } } },
        { "space before high bits", 0, [](E e) { SetSpaceBeforeHighBits(e, 2); }, nullptr, 0,
            { { 7, 0xC0, 0x80 } } },
        { "head type", 0, [](E e) { SetNoteHeadType(e, 27); },
            [](E e) -> double { return GetNoteHeadType(e); }, 27, { { 8, 0xE0, 0x60 }, { 13, 0x03, 3 } } },
        { "space before", 0, [](E e) { SetSpaceBefore(e, 45); },
            [](E e) -> double { return GetSpaceBefore(e); }, 45, { { 9, 0x0F, 13 }, { 7, 0xC0, 0x80 } } },
        { "space after", 0, [](E e) { SetSpaceAfter(e, 45); }, [](E e) -> double { return GetSpaceAfter(e); },
            45, { { 9, 0xC0, 0x40 }, { 13, 0xF0, 0xB0 } } },
        { "tuplet number", 0, [](E e) { SetTupletNumber(e, 19); },
            [](E e) -> double { return GetTupletNumber(e); }, 19, { { 10, 0xE0, 0x40 }, { 9, 0x30, 0x20 } } },
        { "extent of a slur", 70, [](E e) { SetSymbolExtent(e, 1.5); },
            [](E e) { return GetSymbolExtent(e); }, 1.5, { { 12, 0xFF, 0x0C }, { 13, 0xFF, 0x80 } } },
        { "extent of a bracket", 72, [](E e) { SetSymbolExtent(e, -2.25); },
            [](E e) { return GetSymbolExtent(e); }, -2.25, { { 7, 0xFF, 0xEE }, { 12, 0xFF, 0x7F } } },
        { "tuplet base", 0, [](E e) { SetTupletBase(e, 24); }, [](E e) -> double { return GetTupletBase(e); },
            24, { { 14, 0x0F, 7 } } },
        { "reference flag", 0, [](E e) { SetReferenceFlag(e, true); }, nullptr, 0,
            { { 20, 0x20, 0x20 }, { 11, 0x30, 0x10 } } },
        { "reference transposed", 0, [](E e) { SetReferenceTransposed(e, true); },
            [](E e) -> double { return IsReferenceTransposed(e); }, 1, { { 11, 0x08, 0x08 } } },
        { "reference octave", 0, [](E e) { SetReferenceOctave(e, 1); },
            [](E e) -> double { return GetReferenceOctave(e); }, 1, { { 11, 0x30, 0x20 } } },
        { "layout specific", 0, [](E e) { SetLayoutSpecific(e, true); },
            [](E e) -> double { return IsLayoutSpecific(e); }, 1, { { 20, 0x10, 0x10 } } },
        { "attached symbol", 80, [](E e) { SetSymbolAttached(e, true); },
            [](E e) -> double { return IsSymbolAttached(e); }, 1, { { 18, 0x01, 0x01 } } },
        { "colour", 0, [](E e) { SetColorIndex(e, 9); }, [](E e) -> double { return GetColorIndex(e); }, 9,
            { { 20, 0x0F, 9 } } },
        { "word A", 0, [](E e) { SetSymbolWordA(e, -12345); },
            [](E e) -> double { return GetSymbolWordA(e); }, -12345,
            { { 7, 0x7F, 0x70 }, { 8, 0xFF, 0x39 } } },
        { "word B clamps", 0, [](E e) { SetSymbolWordB(e, 16001); },
            [](E e) -> double { return GetSymbolWordB(e); }, 16000,
            { { 9, 0x7F, 0x3E }, { 10, 0xFF, 0x80 } } },
        { "symbol vertical position", 80, [](E e) { SetSymbolVerticalPosition(e, 12.34); },
            [](E e) { return GetSymbolVerticalPosition(e, -1); }, 12.34,
            { { 4, 0x3F, 32 }, { 18, 0xFE, 68 } } },
        { "negative symbol vertical position", 80, [](E e) { SetSymbolVerticalPosition(e, -1.5); },
            [](E e) { return GetSymbolVerticalPosition(e, -1); }, -1.5,
            { { 4, 0x3F, 18 }, { 18, 0xFE, 100 } } },
        { "raw byte", 0, [](E e) { SetElementByte(e, 9, 0xA5); },
            [](E e) -> double { return GetElementByte(e, 9); }, 0xA5, { { 9, 0xFF, 0xA5 } } },
    };
    // Signed offsets keep the value's low byte plus a sign in two bits of byte 14: +200 stores 200
    // with 0x40, and -200 stores 56 (-200 & 0xFF) with 0x80. The reference flag also writes 1 into
    // byte 11's octave bits, the value of octave 0, since octave 1 stores 2.
    return cases;
}

// Each setter must write exactly its own bits, whatever the other bits hold.
TEST_F(ElementAccessorsTest, SettersWriteOnlyTheirBitsAndReadBack)
{
    // Running over both fills exposes a setter that relies on zeroed bits, and one that fails to
    // clear its own.
    for (uint8_t fill : { uint8_t(0x00), uint8_t(0xFF) }) {
        for (const TFieldCase& c : FieldCases()) {
            SCOPED_TRACE(testing::Message() << c.Name << " over 0x" << std::hex << int(fill));
            TScoreElement e;
            e.Packed.fill(fill);
            e.Packed[19] &= ~0x20; // no reference: the getters read the element itself
            SetElementSourceId(&e, -1);
            // Layout index 0 is one IsLayoutSpecific accepts; see
            // IsLayoutSpecificNeedsALayoutIndex.
            e.LayoutIndex = 0;
            if (c.Kind != 0)
                e.Packed[0] = static_cast<uint8_t>((e.Packed[0] & 0x80) | c.Kind);
            const auto before = e.Packed;

            c.Write(&e);

            // Bytes the case does not list get mask 0, so the second check then demands that the
            // whole byte stay unchanged.
            for (int n = 1; n <= 20; ++n) {
                uint8_t mask = 0;
                uint8_t bits = 0;
                for (const TFieldBits& f : c.Fields)
                    if (f.Byte == n) {
                        mask = f.Mask;
                        bits = f.Bits;
                    }
                const uint8_t after = e.Packed[n - 1];
                EXPECT_EQ(after & mask, bits) << "byte " << n;
                EXPECT_EQ(after & ~mask & 0xFF, before[n - 1] & ~mask & 0xFF) << "byte " << n;
            }
            if (c.Read) {
                // A tolerance is needed because fractional values such as 1283.07 come back
                // through stored hundredths as a double.
                EXPECT_NEAR(c.Read(&e), c.Expected, 1e-9);
            }
        }
    }
}

// Every table setter, and the other writers below, must leave DummyElement's Packed, SourceId and
// PartnerId as ResetDummyElement left them. Its kind must still read 0 at the end.
TEST_F(ElementAccessorsTest, SettersLeaveTheDummyElementUnchanged)
{
    ResetDummyElement();
    const TScoreElement initial = *DummyElement;
    auto expectUnchanged = [&](const char* what) {
        EXPECT_EQ(DummyElement->Packed, initial.Packed) << what;
        EXPECT_EQ(DummyElement->SourceId, initial.SourceId) << what;
        EXPECT_EQ(DummyElement->PartnerId, initial.PartnerId) << what;
    };
    for (const TFieldCase& c : FieldCases()) {
        c.Write(DummyElement);
        expectUnchanged(c.Name);
    }
    SetPitchStep(DummyElement, 20);
    SetBeamState(DummyElement, 3);
    SetElementLayer(DummyElement, 2);
    PackChordSymbol(DummyElement, TChordSymbolFields { 1, 5, 1 });
    PackFiguredBass(DummyElement, TFiguredBassFields { 1, 6, 2 });
    ClearElement(DummyElement);
    SyncReferenceCopy(DummyElement);
    expectUnchanged("other writers");
    EXPECT_EQ(GetElementKind(DummyElement), 0);
}

// A new element reads 0 for its offset and -3 for its note value, because a note value is stored
// plus 3. After ClearElement the same offset reads -128.
TEST_F(ElementAccessorsTest, NewAndClearedElementsRead)
{
    TElementPtr e = NewElement();
    EXPECT_EQ(GetHorizontalOffset(e.get(), -1), 0);
    EXPECT_EQ(GetElementLayer(e.get()), 0);
    EXPECT_EQ(GetBeamState(e.get()), 0);
    EXPECT_EQ(GetNoteValue(e.get()), -3);
    EXPECT_EQ(GetElementPosition(e.get()), 0.0);
    EXPECT_FALSE(IsReference(e.get()));
    ClearElement(e.get());
    EXPECT_EQ(GetHorizontalOffset(e.get(), -1), -128);
}

// Layer and beam state share byte 5, so writing either must leave the other as it was.
TEST_F(ElementAccessorsTest, BeamStateAndLayerShareByteFive)
{
    TElementPtr e = NewElement();
    SetElementLayer(e.get(), 3);
    SetBeamState(e.get(), 7);
    EXPECT_EQ(GetElementByte(e.get(), 5), 67);
    SetElementLayer(e.get(), 15);
    EXPECT_EQ(GetElementLayer(e.get()), 11);
    EXPECT_EQ(GetBeamState(e.get()), 7);
    SetBeamState(e.get(), 19);
    EXPECT_EQ(GetElementLayer(e.get()), 11);
}

// ---- positions, pitch steps, clamps and wraps ------------------------------

TEST_F(ElementAccessorsTest, PositionSnapsAndSplitsIntoWholeAndHundredths)
{
    struct {
        double Written;
        double Read;
        int Hundredths;
    } const cases[] = {
        { 3.97, 4.0, 0 },
        { 3.94, 3.94, 94 },
        { 2047.5, 2047.5, 50 },
        { 1.04, 1.04, 4 },
        { 65, 65, 0 },
    };
    for (const auto& c : cases) {
        TElementPtr e = NewElement();
        SetElementPosition(e.get(), c.Written);
        EXPECT_NEAR(GetElementPosition(e.get()), c.Read, 1e-9) << c.Written;
        EXPECT_EQ(GetElementByte(e.get(), 19), c.Hundredths) << c.Written;
    }
}

// With WorkFileVersion 8 only byte 2 counts, so 300.5 reads 44 = 300 - 256, losing the high bits
// and the hundredths. Version 9 reads the whole value.
TEST_F(ElementAccessorsTest, OldWorkFilesReadThePositionFromByteTwoAlone)
{
    TElementPtr e = NewElement();
    SetElementPosition(e.get(), 300.5);
    WorkHeader().WorkFileVersion = 8;
    EXPECT_EQ(GetElementPosition(e.get()), 44.0);
    WorkHeader().WorkFileVersion = 9;
    EXPECT_EQ(GetElementPosition(e.get()), 300.5);
}

// A rest or note kind is 5 plus the pitch step (kind 25 is step 20), so SetPitchStep rewrites the
// kind whatever it was. Step 0 gives kind 5 and 3 gives 8, 60 is held at kind 59, and -4 at kind
// 5.
TEST_F(ElementAccessorsTest, SetPitchStepMovesBetweenRestAndNoteKinds)
{
    struct {
        int Kind;
        int Step;
        int ExpectedKind;
    } const cases[] = { { 20, 0, 5 }, { 5, 3, 8 }, { 30, 60, 59 }, { 12, -4, 5 } };
    for (const auto& c : cases) {
        TElementPtr e = NewElement();
        SetElementPosition(e.get(), 300); // sets byte 1 bit 7, which the kind shares
        SetElementKind(e.get(), c.Kind);
        SetPitchStep(e.get(), c.Step);
        EXPECT_EQ(GetElementKind(e.get()), c.ExpectedKind) << c.Kind << " " << c.Step;
        EXPECT_EQ(GetElementPosition(e.get()), 300.0);
    }
}

// Space after and space before both span six bits, but space after wraps (64 becomes 0) while
// space before clamps at 63. Horizontal offsets clamp to plus or minus 255, yet -128 is kept
// exactly. Tuplet number 33 wraps to 1, and setting an accidental offset of 0 also clears the sign
// written for -200.
TEST_F(ElementAccessorsTest, SettersClampOrWrapAsTheirFieldsAllow)
{
    TElementPtr owned = NewElement();
    TScoreElement* e = owned.get();
    SetSpaceAfter(e, 64);
    EXPECT_EQ(GetSpaceAfter(e), 0);
    SetSpaceBefore(e, 64);
    EXPECT_EQ(GetSpaceBefore(e), 63);
    SetTupletBase(e, 24);
    SetTupletBase(e, 5);
    EXPECT_EQ(GetTupletBase(e), 2);
    SetTupletNumber(e, 33);
    EXPECT_EQ(GetTupletNumber(e), 1);
    SetAccidentalOffset(e, -200);
    SetAccidentalOffset(e, 0);
    EXPECT_EQ(GetAccidentalOffset(e), 0);
    SetHorizontalOffset(e, 300);
    EXPECT_EQ(GetHorizontalOffset(e, -1), 255);
    SetHorizontalOffset(e, -300);
    EXPECT_EQ(GetHorizontalOffset(e, -1), -255);
    SetHorizontalOffset(e, -128);
    EXPECT_EQ(GetHorizontalOffset(e, -1), -128);

    // A time signature change takes offsets of 7 and -7 as 6 and -6.
    SetElementKind(e, KindTimeSignatureChange);
    SetHorizontalOffset(e, 7);
    EXPECT_EQ(GetHorizontalOffset(e, -1), 6);
    SetHorizontalOffset(e, -7);
    EXPECT_EQ(GetHorizontalOffset(e, -1), -6);

    // A kind without an extent field ignores SetSymbolExtent and reads an extent of 0.
    SetElementKind(e, KindDynamics); // no extent field
    const auto before = e->Packed;
    SetSymbolExtent(e, 3);
    EXPECT_EQ(e->Packed, before);
    EXPECT_EQ(GetSymbolExtent(e), 0.0);
}

// Byte 14's low four bits index the tuplet base (24 is index 7). Indices 13 to 15 read as the
// largest base, 128, with factor 1.0. SetElementByte writes the whole byte, so its other bits are
// cleared here.
TEST_F(ElementAccessorsTest, UnusedTupletBaseIndicesReadAsTheLargestBase)
{
    TElementPtr owned = NewElement();
    TScoreElement* e = owned.get();
    SetElementKind(e, 25);
    SetNoteValue(e, 4);
    SetTupletNumber(e, 3);
    for (uint8_t index : { 13, 14, 15 }) {
        SetElementByte(e, 14, index);
        EXPECT_EQ(GetTupletBase(e), 128);
        EXPECT_EQ(GetTupletFactor(e), 1.0);
    }
}

// ---- durations -------------------------------------------------------------

TEST_F(ElementAccessorsTest, DurationsFollowValueDotsTupletAndAbbreviation)
{
    struct {
        int Code;
        int Dots;
        int Tuplet;
        int Base;
        bool Abbreviation;
        int Beam;
        double Expected;
    } const cases[] = {
        { 4, 1, 1, 2, false, 0, 48 }, // dotted quarter
        { 4, 2, 1, 2, false, 0, 56 }, // two dots
        { 4, 3, 1, 2, false, 0, 60 }, // three dots
        { 4, 4, 1, 2, false, 0, 32 }, // dot-above bit alone counts as no dot
        { 4, 5, 1, 2, false, 0, 48 }, // above the line, one dot
        { 4, 0, 3, 2, false, 0, 64.0 / 3 }, // triplet
        { 5, 1, 3, 2, false, 0, 16 }, // dotted eighth triplet
        { 4, 0, 15, 16, false, 0, 32 }, // bases above 12 do not scale
        { 4, 0, 1, 2, true, 2, 16 }, // abbreviation inside a beam halves
        { 4, 0, 1, 2, true, 1, 32 }, // not beamed: whole duration
        { 4, 0, 3, 2, true, 0, 32 }, // abbreviation drops the tuplet factor
        { -2, 1, 3, 2, false, 0, 32 }, // unknown code: 32 plain
        { -1, 0, 1, 2, false, 0, 1024 },
        { 9, 0, 1, 2, false, 0, 1 },
        { 10, 1, 1, 2, false, 0, 0 },
        { 12, 0, 1, 2, false, 0, 0 },
    };
    for (const auto& c : cases) {
        // Each case is checked on a rest and on note kind 30, which must agree.
        for (int kind : { int(KindRest), 30 }) {
            TElementPtr e = NewElement();
            SetElementKind(e.get(), kind);
            SetNoteValue(e.get(), c.Code);
            SetDots(e.get(), c.Dots);
            SetTupletNumber(e.get(), c.Tuplet);
            SetTupletBase(e.get(), c.Base);
            SetAbbreviation(e.get(), c.Abbreviation);
            SetBeamState(e.get(), c.Beam);
            EXPECT_NEAR(GetElementDuration(e.get()), c.Expected, 1e-9)
                << "code " << c.Code << " dots " << c.Dots << " tuplet " << c.Tuplet << " kind " << kind;
        }
    }
    TElementPtr symbol = NewElement();
    SetElementKind(symbol.get(), KindFermata);
    EXPECT_EQ(GetElementDuration(symbol.get()), 0.0);
    EXPECT_EQ(NoteValueDuration(14), 0);
    EXPECT_EQ(NoteValueDuration(15), 32);
    EXPECT_EQ(NoteValueDuration(-2), 32);
}

// ---- per-layout offsets ----------------------------------------------------

TEST_F(ElementAccessorsTest, LayoutWithOwnOffsetsKeepsThemOutOfTheBlock)
{
    TVoice* voice = AddVoice(1);
    TScoreElement* e = AddElement(voice->Bars[0], KindFermata, 1);
    SetHorizontalOffset(e, 10);
    SetSymbolVerticalPosition(e, 5.25);
    AddLayout(0);
    AddLayout(1);
    Cursor.CurrentLayout = 1;
    const auto block = e->Packed;

    SetHorizontalOffset(e, 25);
    SetSymbolVerticalPosition(e, 7.5);
    SetHorizontalOffset(e, 30); // the same entry again

    EXPECT_EQ(e->Packed, block);
    EXPECT_EQ(voice->Offsets.size(), 2u);
    EXPECT_EQ(GetHorizontalOffset(e, -1), 10);
    EXPECT_EQ(GetHorizontalOffset(e, 0), 10);
    EXPECT_EQ(GetHorizontalOffset(e, 1), 30);
    EXPECT_DOUBLE_EQ(GetSymbolVerticalPosition(e, -1), 5.25);
    EXPECT_DOUBLE_EQ(GetSymbolVerticalPosition(e, 1), 7.5);

    // A layout-specific element always writes its block.
    e->LayoutIndex = 1;
    // The flag together with LayoutIndex 1 makes the element layout specific, so its write reaches
    // the block and both views read 40.
    SetLayoutSpecific(e, true);
    SetHorizontalOffset(e, 40);
    EXPECT_EQ(GetHorizontalOffset(e, 1), 40);
    EXPECT_EQ(GetHorizontalOffset(e, -1), 40);
}

// A loose element lies in no bar, so with a layout of separate offsets current its writes are
// dropped: neither the block nor the voice's Offsets list changes.
TEST_F(ElementAccessorsTest, ElementOutsideAnyBarStoresNoLayoutOffset)
{
    TVoice* voice = AddVoice(1);
    AddLayout(1);
    Cursor.CurrentLayout = 0;
    TElementPtr loose = NewElement();
    const auto block = loose->Packed;
    SetHorizontalOffset(loose.get(), 25);
    SetSymbolVerticalPosition(loose.get(), 3);
    EXPECT_EQ(loose->Packed, block);
    EXPECT_TRUE(voice->Offsets.empty());
}

// The flag alone is not enough: a new element's LayoutIndex does not count until it is set, here
// to 0.
TEST_F(ElementAccessorsTest, IsLayoutSpecificNeedsALayoutIndex)
{
    TElementPtr e = NewElement();
    SetLayoutSpecific(e.get(), true);
    EXPECT_FALSE(IsLayoutSpecific(e.get()));
    e->LayoutIndex = 0;
    EXPECT_TRUE(IsLayoutSpecific(e.get()));
}

// ---- references ------------------------------------------------------------

class ReferenceTest : public ElementAccessorsTest {
protected:
    // Bar 0 holds the source: kind 25 (step 20), note value 5, dotted, accidental 2, head type 3
    // and a triplet. Bar 1 holds the reference: kind 15 (step 10), note value 2.
    void SetUp() override
    {
        ElementAccessorsTest::SetUp();
        voice = AddVoice(2);
        source = AddElement(voice->Bars[0], 25, 1, 5);
        SetDots(source, 1);
        SetAccidental(source, 2);
        SetNoteHeadType(source, 3);
        SetTupletNumber(source, 3);
        reference = AddElement(voice->Bars[1], 15, 1, 2);
        MakeReference(reference, source);
    }

    TVoice* voice = nullptr;
    TScoreElement* source = nullptr;
    TScoreElement* reference = nullptr;
};

// Pitch, value, dots, accidental and head type come from the source, giving a duration of 16 = 16
// × 1.5 × 2 / 3. The kind stays the reference's own 15, and Extras caches the source with its bar.
TEST_F(ReferenceTest, ReadsTheSourcesNoteAttributes)
{
    SetReferenceOctave(reference, 1); // no effect without transposition
    EXPECT_TRUE(IsReference(reference));
    EXPECT_EQ(GetPitchStep(reference), 20);
    EXPECT_EQ(GetNoteValue(reference), 5);
    EXPECT_EQ(GetDots(reference), 1);
    EXPECT_EQ(GetAccidental(reference), 2);
    EXPECT_EQ(GetNoteHeadType(reference), 3);
    EXPECT_NEAR(GetElementDuration(reference), 16, 1e-9); // dotted eighth triplet
    EXPECT_EQ(GetElementKind(reference), 15);
    EXPECT_EQ(reference->Extras.Source(), source);
    EXPECT_EQ(reference->Extras.Get().SourceBar, 0);
}

// The cached source does not hide a new SourceId: kind 40 gives step 35 and note value 3.
TEST_F(ReferenceTest, ChangedSourceIdIsLookedUpAgain)
{
    ASSERT_TRUE(IsReference(reference));
    TScoreElement* other = AddElement(voice->Bars[0], 40, 33, 3);
    SetElementSourceId(reference, other->Id);
    EXPECT_EQ(GetNoteValue(reference), 3);
    EXPECT_EQ(GetPitchStep(reference), 35);
}

// After the free, IsReference finds the source gone and clears the stored flag, and the element
// reads its own note value 2 and step 10.
TEST_F(ReferenceTest, FreedSourceLeavesAnIndependentElement)
{
    ASSERT_TRUE(IsReference(reference)); // caches the pointer that is freed next
    voice->Bars[0]->Elements.Extract(0).reset();
    EXPECT_FALSE(IsReference(reference));
    EXPECT_FALSE(ReferenceBit(reference));
    EXPECT_EQ(GetNoteValue(reference), 2);
    EXPECT_EQ(GetPitchStep(reference), 10);
}

// Unlike a plain free, DeleteElementAt copies the source's attributes into the reference and
// zeroes its SourceId.
TEST_F(ReferenceTest, DeletingTheSourceDissolvesTheReference)
{
    ASSERT_TRUE(IsReference(reference));
    DeleteElementAt(voice->Bars[0], 0);
    EXPECT_FALSE(IsReference(reference));
    EXPECT_EQ(reference->SourceId, 0);
    EXPECT_EQ(GetNoteValue(reference), 5); // taken over before the source went
    EXPECT_EQ(GetPitchStep(reference), 20);
}

// Base 4 on the source makes the tuplet factor 4 / 3. The duration read through the reference
// before the sync must match what its own copy reads after it. The sync clears the flag, cache and
// SourceId, and the kind becomes the source's 25.
TEST_F(ReferenceTest, SyncCopiesNoteAttributesAndKeepsTheDuration)
{
    SetTupletBase(source, 4);
    const double duration = GetElementDuration(reference);
    SyncReferenceCopy(reference);
    EXPECT_FALSE(ReferenceBit(reference));
    EXPECT_EQ(reference->Extras.Source(), nullptr);
    EXPECT_EQ(reference->SourceId, 0);
    EXPECT_EQ(GetElementKind(reference), 25);
    EXPECT_EQ(GetNoteValue(reference), 5);
    EXPECT_EQ(GetDots(reference), 1);
    EXPECT_EQ(GetAccidental(reference), 2);
    EXPECT_EQ(GetNoteHeadType(reference), 3);
    EXPECT_EQ(GetTupletNumber(reference), 3);
    EXPECT_NEAR(GetElementDuration(reference), duration, 1e-9);
}

// Both bars use key 8. Putting the reference's bar in the bass clef moves the source's step 20 to
// 32, and an octave field of 1 gives 25 instead.
TEST_F(ReferenceTest, TransposedReferenceFollowsTheClefsAndOctaveShift)
{
    TBarHeader& own = voice->Bars[1]->Header;
    voice->Bars[0]->Header.Key = 8;
    voice->Bars[0]->Header.Clef = 0;
    own.Key = 8;
    own.Clef = 1; // bass: the same pitch lies 12 steps higher
    SetReferenceTransposed(reference, true);
    SetReferenceOctave(reference, 0); // a zeroed field means -1
    EXPECT_EQ(GetPitchStep(reference), 32);
    EXPECT_EQ(GetAccidental(reference), 2);
    SetReferenceOctave(reference, 1);
    EXPECT_EQ(GetPitchStep(reference), 25);

    own.Clef = 0;
    SetPitchStep(source, 5);
    SetReferenceOctave(reference, 2);
    EXPECT_EQ(GetPitchStep(reference), 0); // clamped

    SetPitchStep(source, 0);
    SetReferenceOctave(reference, -1);
    EXPECT_EQ(GetPitchStep(reference), 0); // a rest stays without pitch
}

// A zeroed octave field reads -1. Setting the flag with a source stores octave 0, or the octave
// passed as third argument, and setting it on an element that already is a reference keeps the
// octave it has.
TEST_F(ReferenceTest, AnElementMadeAReferenceStartsWithoutOctaveShift)
{
    TBar* bar = voice->Bars[1];
    TScoreElement* fresh = AddElement(bar, 30, 65);
    ASSERT_EQ(GetReferenceOctave(fresh), -1); // what a zeroed field reads
    SetElementSourceId(fresh, source->Id);
    SetReferenceFlag(fresh, true);
    SetReferenceTransposed(fresh, true);
    EXPECT_EQ(GetReferenceOctave(fresh), 0);
    EXPECT_EQ(GetPitchStep(fresh), GetPitchStep(source)); // same clef, key and instrument

    TScoreElement* lower = AddElement(bar, 30, 97);
    SetElementSourceId(lower, source->Id);
    SetReferenceFlag(lower, true, 1);
    EXPECT_EQ(GetReferenceOctave(lower), 1);

    // Setting the flag again keeps the shift the reference has.
    SetReferenceOctave(fresh, 2);
    SetReferenceFlag(fresh, true);
    EXPECT_EQ(GetReferenceOctave(fresh), 2);
}

// A reference that dissolves, because its source is deleted or on purpose,
// keeps the pitch it showed: a concert e flat shown as f in a b-flat part
// stays f and does not fall back to e flat.
TEST_F(ReferenceTest, DissolvedTransposedReferenceKeepsItsPitch)
{
    const struct {
        int TranspositionKey;
        int Flags;
    } instruments[] = { { 0, 4 }, { -2, 4 }, { -2, 8 }, { -3, 4 }, { 3, 4 }, { -1, 8 | 1 }, { 2, 2 } };
    int checked = 0;
    int moved = 0;
    for (const auto& instrument : instruments) {
        for (int key = -6; key <= 6; key += 3) {
            for (int clef : { 0, 1, 2, 7, 0 | 128 }) {
                for (int accidental : { 0, 2, 4 }) {
                    for (int octave : { -1, 0, 1 }) {
                        // Both bars are emptied each round, so the new source is element 0, which
                        // DeleteElementAt removes.
                        voice->Bars[0]->Elements.Clear();
                        voice->Bars[1]->Elements.Clear();
                        TBarHeader& concert = voice->Bars[0]->Header;
                        concert.Key = static_cast<uint8_t>(key + 8);
                        TBarHeader& part = voice->Bars[1]->Header;
                        part.Clef = static_cast<uint8_t>(clef);
                        part.Key = static_cast<uint8_t>(std::clamp(key + 2, -7, 7) + 8);
                        part.TranspositionKey = static_cast<int8_t>(instrument.TranspositionKey);
                        part.TranspositionFlags = static_cast<uint8_t>(instrument.Flags);
                        TScoreElement* src = AddElement(voice->Bars[0], 5 + 18 + (key + 6) % 7, 1, 4);
                        SetAccidental(src, accidental);
                        TScoreElement* ref = AddElement(voice->Bars[1], 5 + 40, 1, 2);
                        // These dots, like the reference's own note value 2, must give way to the
                        // source's after it dissolves; only pitch and accidental keep what was
                        // shown.
                        SetDots(ref, 2);
                        SetElementSourceId(ref, src->Id);
                        SetReferenceFlag(ref, true, octave);
                        SetReferenceTransposed(ref, true);
                        const int shownStep = GetPitchStep(ref);
                        const int shownAccidental = GetAccidental(ref);
                        moved += shownStep != GetPitchStep(src) || shownAccidental != accidental;

                        DeleteElementAt(voice->Bars[0], 0);
                        ASSERT_FALSE(IsReference(ref));
                        EXPECT_EQ(GetPitchStep(ref), shownStep)
                            << "instrument " << instrument.TranspositionKey << " key " << key << " clef "
                            << clef << " accidental " << accidental;
                        EXPECT_EQ(GetAccidental(ref), shownAccidental)
                            << "instrument " << instrument.TranspositionKey << " key " << key << " clef "
                            << clef;
                        EXPECT_EQ(GetNoteValue(ref), 4); // the rest is the source's, as before
                        EXPECT_EQ(GetDots(ref), 0);
                        ++checked;
                    }
                }
            }
        }
    }
    // Keeps the test meaningful: if transposition seldom moved a note, keeping the shown pitch
    // would hardly differ from falling back to the concert pitch.
    EXPECT_GT(moved, checked / 2) << "the cases must mostly move the pitch";
}

// Which bytes a reference reads from its source depends on its kind. Each case writes 11 into the
// source's byte and 99 into the reference's, then sees which one the getter returns.
TEST_F(ReferenceTest, ElementBytesComeFromTheSourceOnlyWhereTheKindSaysSo)
{
    struct {
        int Kind;
        int Byte;
        bool FromSource;
    } const cases[] = {
        { KindKeyChange, 7, true },
        { KindKeyChange, 6, false },
        { KindWord, 6, true },
        { KindWord, 7, false },
        { KindWord, 8, true },
        { KindWord, 10, true },
        { KindLineStart, 6, false },
        { KindLineStart, 9, true },
        { KindSquareBracket, 6, false },
        { KindTempo, 10, true },
        { KindTempo, 11, false },
    };
    for (const auto& c : cases) {
        SetElementKind(source, c.Kind);
        SetElementKind(reference, c.Kind);
        SetElementByte(source, c.Byte, 11);
        SetElementByte(reference, c.Byte, 99);
        EXPECT_EQ(GetElementByte(reference, c.Byte), c.FromSource ? 11 : 99)
            << "kind " << c.Kind << " byte " << c.Byte;
    }
}

// Syncing a word copies the source's bytes 6 to 10 and its colour. It puts back the reference's
// own position, layer, vertical position and horizontal offset of -140, so none of the source's
// values for these survive.
TEST_F(ReferenceTest, SyncOfASymbolCopiesTheBlockButKeepsItsPlace)
{
    for (TScoreElement* e : { source, reference })
        SetElementKind(e, KindWord);
    for (int n = 6; n <= 10; ++n)
        SetElementByte(source, n, static_cast<uint8_t>(n));
    SetColorIndex(source, 5);
    SetElementLayer(source, 2);
    SetSymbolVerticalPosition(source, 4.5);
    SetHorizontalOffset(source, 12);
    SetElementPosition(reference, 1300.25);
    SetElementLayer(reference, 1);
    SetSymbolVerticalPosition(reference, 3.25);
    SetHorizontalOffset(reference, -140);
    AddLayout(1);
    Cursor.CurrentLayout = 0; // restoring must not go through the override list

    SyncReferenceCopy(reference);

    for (int n = 6; n <= 10; ++n)
        EXPECT_EQ(GetElementByte(reference, n), n);
    EXPECT_EQ(GetColorIndex(reference), 5);
    EXPECT_DOUBLE_EQ(GetElementPosition(reference), 1300.25);
    EXPECT_EQ(GetElementLayer(reference), 1);
    EXPECT_DOUBLE_EQ(GetSymbolVerticalPosition(reference, -1), 3.25);
    EXPECT_EQ(GetHorizontalOffset(reference, -1), -140);
    EXPECT_FALSE(ReferenceBit(reference));
    EXPECT_TRUE(voice->Offsets.empty());
}

// ---- reference cycles --------------------------------------------------------

class ReferenceCycleTest : public ElementAccessorsTest {
protected:
    // Elements 0..count-1 in one bar, element i referring to element i + 1.
    std::vector<TScoreElement*> Chain(int count)
    {
        // Kinds 10 to 49 and note values 0 to 9 repeat along the chain, so element i reads note
        // value i % 10 of its own.
        TBar* bar = AddVoice(1)->Bars[0];
        std::vector<TScoreElement*> chain;
        for (int i = 0; i < count; ++i)
            chain.push_back(AddElement(bar, 10 + i % 40, 1, i % 10));
        for (int i = 0; i + 1 < count; ++i)
            MakeReference(chain[static_cast<size_t>(i)], chain[static_cast<size_t>(i) + 1]);
        return chain;
    }
};

// For a self-reference, the first read clears the flag and returns its own byte 7. A second try
// leaves it plain with its own note value 0.
TEST_F(ReferenceCycleTest, SelfReferenceStandsOnItsOwn)
{
    TScoreElement* e = Chain(1)[0];
    SetElementKind(e, KindKeyChange);
    SetElementByte(e, 7, 9);
    MakeReference(e, e);
    EXPECT_EQ(GetElementByte(e, 7), 9);
    EXPECT_FALSE(ReferenceBit(e));
    MakeReference(e, e);
    EXPECT_EQ(GetNoteValue(e), 0);
    EXPECT_FALSE(IsReference(e));
}

// chain[0] and chain[1] refer to each other. Reading chain[0] first breaks its flag, so it reads
// its own note value 0. chain[1] stays a reference to the now plain chain[0] and also reads 0.
TEST_F(ReferenceCycleTest, MutualReferencesBreakAtTheFirstOneAsked)
{
    std::vector<TScoreElement*> chain = Chain(2);
    MakeReference(chain[1], chain[0]);
    EXPECT_EQ(GetNoteValue(chain[0]), 0);
    EXPECT_FALSE(ReferenceBit(chain[0]));
    EXPECT_TRUE(IsReference(chain[1]));
    EXPECT_EQ(GetNoteValue(chain[1]), 0);
}

// Element i lies 257 - i links from the last one. chain[1], at 256 links, is still allowed and
// reads chain[257]'s note value 7. chain[0], at 257, is broken and reads its own 0.
TEST_F(ReferenceCycleTest, ChainsLongerThan256LinksAreBroken)
{
    std::vector<TScoreElement*> chain = Chain(258); // 257 links from the first
    EXPECT_TRUE(IsReference(chain[1])); // 256 links
    EXPECT_EQ(GetNoteValue(chain[1]), 257 % 10);
    EXPECT_FALSE(IsReference(chain[0]));
    EXPECT_FALSE(ReferenceBit(chain[0]));
    EXPECT_EQ(GetNoteValue(chain[0]), 0);
}

// chain[0] refers to chain[1], chain[1] to chain[2] and chain[2] back to chain[1]. The loop lies
// past chain[0], which still loses its reference and reads kind 10's step 5 and its own accidental
// 0.
TEST_F(ReferenceCycleTest, LoopFurtherDownTheChainEnds)
{
    std::vector<TScoreElement*> chain = Chain(3);
    MakeReference(chain[2], chain[1]);
    EXPECT_FALSE(IsReference(chain[0]));
    EXPECT_EQ(GetPitchStep(chain[0]), 5);
    EXPECT_EQ(GetAccidental(chain[0]), 0);
}

// ---- order within a bar ----------------------------------------------------

TEST_F(ElementAccessorsTest, CompareElementsOrdersByPositionOffsetKeyAndId)
{
    struct TSetup {
        int Kind;
        double Position;
        int Offset;
        double Vertical; // symbols only
    };
    struct {
        TSetup A;
        TSetup B;
        int Expected;
    } const cases[] = {
        { { KindFermata, 1.45, 100, 0 }, { 30, 1.5, -100, 0 }, -1 }, // position decides exactly
        { { 30, 1.0, 5, 0 }, { 20, 1.0, -5, 0 }, 1 }, // then the offset
        { { 20, 1.0, 5, 0 }, { 30, 1.0, 5, 0 }, -1 }, // then the step
        { { KindFermata, 1.0, 0, 16 }, { 8, 1.0, 0, 0 }, -1 }, // vertical position / 8 = 2 below step 3
        { { 20, 1.0, 5, 0 }, { 20, 1.0, 5, 0 }, -1 }, // finally the older id
    };
    for (const auto& c : cases) {
        auto make = [](const TSetup& s) {
            TElementPtr e = NewElement();
            SetElementKind(e.get(), s.Kind);
            SetElementPosition(e.get(), s.Position);
            SetHorizontalOffset(e.get(), s.Offset);
            if (!IsRestOrNoteKind(s.Kind))
                SetSymbolVerticalPosition(e.get(), s.Vertical);
            return e;
        };
        TElementPtr a = make(c.A);
        TElementPtr b = make(c.B);
        EXPECT_EQ(CompareElements(a.get(), b.get()), c.Expected) << c.A.Position << " " << c.A.Kind;
        EXPECT_EQ(CompareElements(b.get(), a.get()), -c.Expected);
    }
}

// Every order of a few elements that tie on one key after another sorts as
// a stable sort by CompareElementsInView does, and only a changed order is
// reported.
TEST_F(ElementAccessorsTest, SortElementsInViewMatchesTheComparisonOrder)
{
    struct TSetup {
        int Kind;
        double Position;
        int Offset;
    };
    const TSetup setups[] = {
        { 20, 1.0, 5 }, // ties with the next one up to the id
        { 20, 1.0, 5 },
        { 30, 1.0, 5 }, // a higher step
        { 20, 1.0, -5 }, // a smaller offset
        { KindFermata, 0.5, 100 }, // an earlier position
    };
    std::vector<TElementPtr> owned;
    std::vector<E> elements;
    for (const TSetup& s : setups) {
        owned.push_back(NewElement());
        SetElementKind(owned.back().get(), s.Kind);
        SetElementPosition(owned.back().get(), s.Position);
        SetHorizontalOffset(owned.back().get(), s.Offset);
        elements.push_back(owned.back().get());
    }
    // Sorting the pointers first gives next_permutation its lowest order, so the loop visits all
    // 120 orders of the five elements.
    std::sort(elements.begin(), elements.end());
    do {
        std::vector<E> expected = elements;
        std::stable_sort(expected.begin(), expected.end(),
            [](E a, E b) { return CompareElementsInView(a, b, -1) < 0; });
        const bool inOrder = elements == expected;
        std::vector<E> sorted = elements;
        // SortElementsInView reports true only when it had to change the order, and a second call
        // on the sorted result changes nothing.
        EXPECT_EQ(SortElementsInView(sorted, -1), !inOrder);
        EXPECT_EQ(sorted, expected);
        EXPECT_FALSE(SortElementsInView(sorted, -1));
        EXPECT_EQ(sorted, expected);
    } while (std::next_permutation(elements.begin(), elements.end()));

    std::vector<E> none;
    // An empty list needs no change.
    EXPECT_FALSE(SortElementsInView(none, -1));
}

// ---- chord symbols and figured bass ----------------------------------------

TEST_F(ElementAccessorsTest, ChordSymbolFieldsPackIntoTheirBits)
{
    // These 33 field values are packed once into a zeroed block, to pin the resulting bytes. They
    // are packed again into a block of all ones, to check the round trip and the bits left alone.
    const TChordSymbolFields fields = { 1, 9, 2, 1, 0, 10, 1, 0, 1, 1, 12, 0, 1, 0, 1, 0, 5, 1, 6, 4, 3, 0, 0,
        2, 1, 1, 14, 5, 2, 0, 0, 0, 3 };
    struct {
        int Byte;
        uint8_t Value;
    } const expected[] = { { 5, 0x02 }, { 6, 0x69 }, { 7, 0x9A }, { 8, 0x6C }, { 10, 5 }, { 11, 0x47 },
        { 12, 0x20 }, { 13, 0x5F }, { 15, 0xE7 }, { 16, 1 } };
    TScoreElement zero;
    PackChordSymbol(&zero, fields);
    for (const auto& x : expected)
        EXPECT_EQ(zero.Packed[x.Byte - 1], x.Value) << "byte " << x.Byte;

    TScoreElement full;
    full.Packed.fill(0xFF);
    PackChordSymbol(&full, fields);
    TChordSymbolFields back {};
    UnpackChordSymbol(&full, back);
    EXPECT_EQ(back, fields);
    // Bytes the chord symbol does not use keep 0xFF. Byte 5 also keeps 0xFF, though the zeroed
    // block gets 0x02 there, and bytes 11 to 13 keep their top bit.
    for (int n : { 1, 2, 3, 4, 9, 14, 17, 18, 19, 20 })
        EXPECT_EQ(full.Packed[n - 1], 0xFF) << "byte " << n;
    EXPECT_EQ(full.Packed[4], 0xFF);
    for (int n : { 11, 12, 13 })
        EXPECT_EQ(full.Packed[n - 1] & 0x80, 0x80) << "byte " << n;
}

TEST_F(ElementAccessorsTest, ChordSymbolCodesWrapAndThirdFieldsShareTwoBits)
{
    TChordSymbolFields fields {};
    fields[1] = 16; // root: modulo 15
    fields[5] = 15; // bass: modulo 15
    fields[11] = 1; // 11 and 12 together store 3 ...
    fields[12] = 1;
    fields[17] = 1; // present with number 15: stored as 1
    fields[18] = 15;
    TScoreElement e;
    PackChordSymbol(&e, fields);
    TChordSymbolFields back {};
    UnpackChordSymbol(&e, back);
    EXPECT_EQ(back[1], 1);
    EXPECT_EQ(back[5], 0);
    EXPECT_EQ(back[11], 0); // ... which reads back as field 13
    EXPECT_EQ(back[12], 0);
    EXPECT_EQ(back[13], 1);
    EXPECT_EQ(back[17], 1);
    EXPECT_EQ(back[18], 0);

    fields[11] = fields[12] = 0;
    fields[13] = 1;
    PackChordSymbol(&e, fields);
    // Field 13 alone stores 3 in byte 8's bits 4 and 5, the same value fields 11 and 12 produced
    // together.
    EXPECT_EQ((e.Packed[7] >> 4) & 3, 3);
}

TEST_F(ElementAccessorsTest, FiguredBassRoundTripsAndWritesAccidentalBytesWhole)
{
    // Sixteen field values are packed over all ones. Byte 7 then holds 21 with bits 0x20 and 0x80
    // set, while bytes 8, 12 and 16 carry only their values and nothing of the fill.
    const TFiguredBassFields fields = { 1, 21, 4, 1, 0, 1, 9, 2, 0, 1, 0, 31, 5, 1, 1, 0 };
    TScoreElement e;
    e.Packed.fill(0xFF);
    PackFiguredBass(&e, fields);
    TFiguredBassFields back {};
    UnpackFiguredBass(&e, back);
    EXPECT_EQ(back, fields);
    EXPECT_EQ(e.Packed[7 - 1], 21 | 0x20 | 0x80);
    EXPECT_EQ(e.Packed[8 - 1], 4);
    EXPECT_EQ(e.Packed[12 - 1], 2);
    EXPECT_EQ(e.Packed[16 - 1], 5);
    for (int n : { 1, 2, 3, 4, 5, 6, 9, 10, 14, 15, 17, 18, 19, 20 })
        EXPECT_EQ(e.Packed[n - 1], 0xFF) << "byte " << n;
}

// ---- locations -------------------------------------------------------------

TEST_F(ElementAccessorsTest, LocationAndPositionFromAnEarlierBar)
{
    // The voice added first takes index 0, so the element's voice reads 1. Note value 2 lasts 128
    // (2 to the power 9 - 2), so counting from an earlier bar adds 128 for each whole-rest bar in
    // between.
    AddVoice(1);
    TVoice* voice = AddVoice(3);
    AddElement(voice->Bars[0], KindRest, 1, 2); // whole rests: content length 129
    AddElement(voice->Bars[1], KindRest, 1, 2);
    TScoreElement* e = AddElement(voice->Bars[2], 25, 33);

    int v = 0;
    int b = 0;
    EXPECT_EQ(FindElementLocation(e, v, b), voice->Bars[2]);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(GetPositionFromBar(e, 0), 33 + 256);
    EXPECT_EQ(GetPositionFromBar(e, 1), 33 + 128);
    EXPECT_EQ(GetPositionFromBar(e, 2), 33);

    // For an element in no bar, the location is null with both indices -1, and the position is its
    // own whatever bar is given.
    TElementPtr loose = NewElement();
    SetElementPosition(loose.get(), 17);
    EXPECT_EQ(FindElementLocation(loose.get(), v, b), nullptr);
    EXPECT_EQ(v, -1);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(GetPositionFromBar(loose.get(), 0), 17);
}

} // namespace
} // namespace mvd

namespace mvd {
namespace {

// The seldom-set fields live beside the element: a copy must carry its own
// values, independent of the original, whether they are a resting state or
// a record of their own, and a record given back must not leak into the
// next element that takes one.
TEST(ElementExtras, CopiesCarryTheirOwnValues)
{
    // The cases mix default extras, resting values of -1, and records with other values or a
    // source pointer.
    const TElementExtras cases[] = {
        {},
        { nullptr, 0, -1, -1, -1, 0 },
        { nullptr, 0, 3, 1, 2, 0 },
        { nullptr, 0, 0, 0, 0, 7 },
        { DummyElement, 5, -1, -1, 4, 0 },
    };
    for (const TElementExtras& x : cases) {
        SCOPED_TRACE(testing::Message() << x.SourceBar << "/" << x.SourceVoice << "/" << x.SourceElement << "/"
                                        << x.Reserved);
        auto original = std::make_unique<TScoreElement>();
        original->Extras.Set(x);
        TScoreElement copy(*original);
        TScoreElement assigned;
        assigned = *original;
        EXPECT_EQ(copy.Extras.Get(), x);
        EXPECT_EQ(assigned.Extras.Get(), x);

        // After a copy, editing or destroying the original, or setting another element's extras,
        // must leave copy and assigned as they were. ForgetSource then drops only the source
        // pointer.
        original->Extras.Edit([](TElementExtras& e) { e.Reserved += 1; });
        EXPECT_EQ(copy.Extras.Get(), x);
        original.reset();
        EXPECT_EQ(assigned.Extras.Get(), x);

        TScoreElement fresh;
        fresh.Extras.Set({ nullptr, 0, 9, 9, 9, 9 });
        EXPECT_EQ(copy.Extras.Get(), x);
        copy.Extras.ForgetSource();
        EXPECT_EQ(copy.Extras.Source(), nullptr);
        EXPECT_EQ(copy.Extras.Get().SourceBar, x.SourceBar);
    }
}

} // namespace
} // namespace mvd
