// Accessors of the packed attribute block. Byte n of the block (numbered
// 1..20 as the stored format counts them) is Packed[n - 1].
#include "ScoreElement.h"

#include "Bar.h"
#include "Delphi.h"
#include "ElementIds.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "Voice.h"
#include "VoiceChanges.h"
#include "Work.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mvd {

namespace {

// Indexed by the 4-bit field in byte 14, bits 0-3: index 1 is base 3, and indices past the last
// entry read as 128.
constexpr int TupletBaseTable[] = { 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128 };
// Number of entries, used to clamp indices read from the 4-bit field.
constexpr int TupletBaseCount = static_cast<int>(std::size(TupletBaseTable));

// A damaged file can chain references without end; longer chains count as
// broken.
constexpr int MaxReferenceChain = 256;

// Kind tags of a voice's TLayoutOffset entries, so one element can hold both a horizontal and a
// vertical override per layout.
constexpr uint8_t OffsetKindHorizontal = 0;
constexpr uint8_t OffsetKindVertical = 1;

// Figured bass: each row's figure byte (figure in bits 0-4, three flags in
// bits 5-7), its accidental byte and its first field in the record.
struct TFiguredBassRow {
    int FigureByte;
    int AccidentalByte;
    int FirstField;
};
// Example: the second row takes fields 6..10 from bytes 11 and 12, with the figure in field 6, the
// accidental in 7 and the three flags in 8..10.
constexpr TFiguredBassRow FiguredBassRows[] = { { 7, 8, 1 }, { 11, 12, 6 }, { 13, 16, 11 } };

// ---- bit primitives ------------------------------------------------------

// Every write goes through here, so the summary of the bar holding the
// element is dropped here.
uint8_t& Byte(TScoreElement* e, int n)
{
    // The summary is dropped and the voice marked changed on every non-const access, before the
    // byte is touched, whether or not the caller then writes. Reads that must not do this go
    // through the const overload below.
    DropKindSummary(e->Place.Bar);
    if (e->Place.Bar)
        NoteVoiceChanged(e->Place.Bar->Place.Voice);
    return e->Packed[static_cast<size_t>(n - 1)];
}

uint8_t Byte(const TScoreElement* e, int n)
{
    return e->Packed[static_cast<size_t>(n - 1)];
}

int Bits(const TScoreElement* e, int n, int shift, int width)
{
    // Bits(e, 14, 0, 4) reads the low nibble of byte 14; width 1 gives a single flag.
    return (Byte(e, n) >> shift) & ((1 << width) - 1);
}

// Writes the low `width` bits of value at `shift`, keeping the other bits.
void PutBits(TScoreElement* e, int n, int shift, int width, int value)
{
    const int field = (1 << width) - 1;
    uint8_t& b = Byte(e, n);
    // The value is masked to the field before shifting, so PutBits(e, 10, 5, 3, 9) stores 1 and
    // leaves bits 0-4 of byte 10 as they were.
    b = static_cast<uint8_t>((b & ~(field << shift)) | ((value & field) << shift));
}

bool Flag(const TScoreElement* e, int n, int bit)
{
    return Bits(e, n, bit, 1) != 0;
}

void PutFlag(TScoreElement* e, int n, int bit, bool on)
{
    PutBits(e, n, bit, 1, on ? 1 : 0);
}

// ---- references ----------------------------------------------------------

bool HasReferenceFlag(const TScoreElement* e)
{
    return Flag(e, 20, 5);
}

void DropReference(TScoreElement* e)
{
    // Clears the flag in byte 20, bit 5 and forgets the cached source; SourceId itself is left as
    // it is.
    PutFlag(e, 20, 5, false);
    e->Extras.ForgetSource();
}

// A cached pointer may dangle once any element has been freed since it was
// stored, so it is only trusted within the same free generation.
bool CachedSourceValid(const TScoreElement* e)
{
    const TElementExtras& x = e->Extras.Get();
    // The id check also turns down a cached element whose id no longer equals SourceId.
    return x.Source != nullptr && x.SourceGeneration == ElementFreeGeneration() && x.Source->Id == e->SourceId;
}

// The element the reference copies; a reference whose source id no longer
// exists becomes an independent element.
TScoreElement* ResolveSource(TScoreElement* e)
{
    if (CachedSourceValid(e))
        return e->Extras.Source();
    uint16_t voice = 0;
    uint16_t bar = 0;
    uint16_t index = 0;
    // The search also yields the source's voice, bar and index; they are cached below so
    // CachedSourceBar can check that slot before searching.
    TScoreElement* source = GetElementById(e->SourceId, voice, bar, index);
    if (!source) {
        // Clearing the flag here makes e a plain element from now on, so later calls take the fast
        // flag test.
        DropReference(e);
        return nullptr;
    }
    e->Extras.Edit([&](TElementExtras& x) {
        x.Source = source;
        x.SourceVoice = voice;
        x.SourceBar = bar;
        x.SourceElement = index;
        x.SourceGeneration = ElementFreeGeneration();
    });
    return source;
}

// True when following sources from `source` comes back to e or does not end
// within MaxReferenceChain links.
bool ChainIsBroken(const TScoreElement* e, TScoreElement* source)
{
    TScoreElement* current = source;
    // Each round checks one link: a return to e, an element that is no reference, where the chain
    // ends, or a source that cannot be resolved. After MaxReferenceChain links the chain counts as
    // broken, which also catches loops that never pass through e.
    for (int links = 1; links <= MaxReferenceChain; ++links) {
        if (current == e)
            return true;
        if (!HasReferenceFlag(current))
            return false;
        // ResolveSource can itself drop a dangling link's reference, which ends the chain there.
        current = ResolveSource(current);
        if (!current)
            return false;
    }
    return true;
}

// The resolved source of a reference, nullptr for every other element. The
// flag test comes first: nearly all elements are no references.
TScoreElement* ReferenceSource(TScoreElement* e)
{
    if (!HasReferenceFlag(e))
        return nullptr;
    TScoreElement* source = ResolveSource(e);
    // A broken chain drops e's own reference, so later reads see e's own bytes.
    if (source && ChainIsBroken(e, source)) {
        DropReference(e);
        return nullptr;
    }
    return source;
}

TBar* CachedSourceBar(const TScoreElement* e, const TScoreElement* source)
{
    const TElementExtras& x = e->Extras.Get();
    TBar* bar = GetBar(x.SourceVoice, x.SourceBar);
    // The cached slot is trusted only while it still holds source; otherwise the location is
    // searched.
    if (x.SourceElement >= 0 && x.SourceElement < bar->Elements.Count() && bar->Elements[x.SourceElement] == source)
        return bar;
    int voice = 0;
    int barIndex = 0;
    return FindElementLocation(source, voice, barIndex);
}

// The source's note moved from the key, clef and instrument of the bar
// `from` to those of the bar `target`, then by the reference's octave shift.
void MoveReferencePitch(const TScoreElement* e, TScoreElement* source, const TBar* from, const TBar* target,
    int& step, int& accidental)
{
    // Both values are read through the source's getters, so a source that is itself a reference
    // contributes the pitch it shows.
    const int sourceStep = GetPitchStep(source);
    const int sourceAccidental = GetAccidental(source);
    if (sourceStep == 0) {
        // A rest has no pitch to move.
        step = 0;
        accidental = sourceAccidental;
        return;
    }
    const TBarHeader& s = from->Header;
    const TBarHeader& t = target->Header;
    int movedStep = 0;
    // Receives both bars' clef, key and transposition settings and returns the moved step and
    // accidental.
    TransposeKeyAndInterval(sourceStep, sourceAccidental, s.Clef, s.Key, s.TranspositionKey,
        s.TranspositionFlags, t.Clef, t.Key, t.TranspositionKey, t.TranspositionFlags, accidental, movedStep);
    // The octave field runs -1..2 and 7 steps per octave are subtracted: with octave -1 a moved
    // step of 30 becomes 37. The result is kept within 0..99.
    step = std::clamp(movedStep - 7 * GetReferenceOctave(e), 0, 99);
}

// Step and accidental of a transposed reference: the source's note moved
// from its bar's key, clef and instrument to those of the reference's bar,
// then by the octave shift. False when the reference is not transposed or
// one of the two elements lies in no bar.
bool TransposedReferencePitch(TScoreElement* e, TScoreElement* source, int& step, int& accidental)
{
    if (!IsReferenceTransposed(e))
        return false;
    int voice = 0;
    int barIndex = 0;
    const TBar* target = FindElementLocation(e, voice, barIndex);
    // The source's bar is only looked up when the reference itself stands in a bar.
    const TBar* from = target ? CachedSourceBar(e, source) : nullptr;
    if (!from)
        return false;
    MoveReferencePitch(e, source, from, target, step, accidental);
    return true;
}

// Bytes that a reference of the kind shows from its source, as a mask with
// bit n for byte n.
constexpr uint32_t ByteRange(int first, int last)
{
    // ByteRange(6, 8) sets bits 6, 7 and 8, i.e. 0x1C0.
    uint32_t mask = 0;
    for (int n = first; n <= last; ++n)
        mask |= 1u << n;
    return mask;
}

uint32_t SourceBytesOfKind(int kind)
{
    // Only the kinds listed share bytes with their source; every other kind reads all its raw
    // bytes from itself through GetElementByte.
    switch (kind) {
    case KindOrnament:
    case KindAccordionRegister:
    case KindParenthesis:
        return ByteRange(6, 8);
    case KindFermata:
    case KindFingering:
    case KindBreathMark:
    case KindJumpSign:
    case KindBowing:
    case KindClefChange:
        return ByteRange(6, 6);
    case KindArrow:
    case KindHatching:
    case KindLetter:
    case KindTempo:
    case KindTimeSignatureChange:
        return ByteRange(6, 10);
    case KindSingleAccidental:
    case KindBellowsLine:
        return ByteRange(6, 7);
    case KindLineStart:
        return ByteRange(7, 9);
    case KindWord:
        // Words take bytes 6, 8 and 10 from the source and keep 7 and 9 as their own.
        return ByteRange(6, 6) | ByteRange(8, 8) | ByteRange(10, 10);
    case KindKeyChange:
        return ByteRange(7, 7);
    default:
        return 0;
    }
}

// ---- horizontal offset and symbol vertical position ----------------------

int BlockHorizontalOffset(const TScoreElement* e)
{
    // Byte 3 holds -127..127 around 128, and the two flags of byte 14 add or take away 128: byte
    // 200 with bit 6 set reads 72 + 128 = 200.
    int v = Byte(e, 3) - 128;
    if (Flag(e, 14, 6))
        v += 128;
    if (Flag(e, 14, 7))
        v -= 128;
    // Time signature changes store half the offset, so through PutBlockHorizontalOffset 7 is
    // written as 3 and reads back as 6.
    return GetElementKind(e) == KindTimeSignatureChange ? 2 * v : v;
}

void PutBlockHorizontalOffset(TScoreElement* e, int v)
{
    if (GetElementKind(e) == KindTimeSignatureChange)
        v /= 2;
    // Each flag takes one 128 off the value; anything past -255 or 255 is then clamped into the
    // byte, so -300 reads back as -255.
    PutFlag(e, 14, 7, v < -127);
    if (v < -127)
        v += 128;
    PutFlag(e, 14, 6, v > 127);
    if (v > 127)
        v -= 128;
    Byte(e, 3) = static_cast<uint8_t>(std::clamp(v, -127, 127) + 128);
}

double BlockSymbolVerticalPosition(const TScoreElement* e)
{
    // Six bits less 20 give the whole part, -20..43; bits 1-7 of byte 18 give the hundredths.
    return Bits(e, 4, 0, 6) - 20 + Bits(e, 18, 1, 7) / 100.0;
}

// The whole part is stored floored rather than truncated so that negative
// values with a fraction read back as written (-1.5 is -2 and 50
// hundredths); for values of 0 or more both agree. The tiny bias keeps
// binary fractions such as 0.29 (stored as 0.28999...) from losing a
// hundredth.
void PutBlockSymbolVerticalPosition(TScoreElement* e, double x)
{
    int whole = static_cast<int>(std::floor(x));
    int hundredths = static_cast<int>(Trunc((x - whole) * 100 + 1e-7));
    // A whole part over 40 is capped below; anything under -20 is pinned to -20.00.
    if (whole < -20) {
        whole = -20;
        hundredths = 0;
    }
    // Adding 20 stores -20..40 as 0..60 in six bits.
    PutBits(e, 4, 0, 6, std::min(whole, 40) + 20);
    PutBits(e, 18, 1, 7, std::clamp(hundredths, 0, 99));
}

bool UsesLayoutOverride(const TScoreElement* e, int layout)
{
    // An override applies only for a real layout index, an element not tied to one layout, and a
    // layout that keeps its own offsets; otherwise the block's value is used alone.
    return layout >= 0 && !IsLayoutSpecific(e) && LayoutKeepsOwnOffsets(layout);
}

TVoice* VoiceHolding(const TScoreElement* e)
{
    int voice = 0;
    int bar = 0;
    // Searches the active work; nullptr when the element is in none of its bars, in which case the
    // setters below store no override.
    return FindElementLocation(e, voice, bar) ? VoiceList()[voice] : nullptr;
}

const TLayoutOffset* FindOverride(const TScoreElement* e, int layout, uint8_t kind)
{
    const TVoice* voice = VoiceHolding(e);
    if (!voice)
        return nullptr;
    for (const TLayoutOffset& o : voice->Offsets)
        if (o.ElementId == e->Id && o.LayoutIndex == layout && o.Kind == kind)
            return &o;
    return nullptr;
}

TLayoutOffset& FindOrAddOverride(TVoice* voice, int32_t id, int layout, uint8_t kind)
{
    // Matches on element id, layout and kind, as FindOverride does.
    for (TLayoutOffset& o : voice->Offsets)
        if (o.ElementId == id && o.LayoutIndex == layout && o.Kind == kind)
            return o;
    // A missing entry is appended and the caller sets its Offset; the returned reference points
    // into voice->Offsets and holds only until that list grows again.
    TLayoutOffset& o = voice->Offsets.emplace_back();
    o.ElementId = id;
    o.LayoutIndex = layout;
    o.Kind = kind;
    return o;
}

// ---- symbol words and extent ---------------------------------------------

int SymbolWord(const TScoreElement* e, int high, int low)
{
    // Six bits of the high byte and the whole low byte make a 14-bit magnitude; bit 6 of the high
    // byte is the sign.
    const int magnitude = (Bits(e, high, 0, 6) << 8) | Byte(e, low);
    return Flag(e, high, 6) ? -magnitude : magnitude;
}

void PutSymbolWord(TScoreElement* e, int high, int low, int v)
{
    // The clamp keeps the magnitude within 14 bits: -300 stores 1 in the high bits and 44 in the
    // low byte, and sets the sign.
    v = std::clamp(v, -16000, 16000);
    const int magnitude = std::abs(v);
    PutBits(e, high, 0, 6, magnitude >> 8);
    PutFlag(e, high, 6, v < 0);
    Byte(e, low) = static_cast<uint8_t>(magnitude & 0xFF);
}

// Only these kinds store an extent; for others GetSymbolExtent reads 0 and SetSymbolExtent does
// nothing.
bool ExtentBytes(int kind, int& low, int& high)
{
    switch (kind) {
    case KindSlurStart:
    case KindSlurEnd:
        low = 12;
        high = 13;
        return true;
    case KindBracketStart:
    case KindBracketEnd:
    case KindStaccato:
    case KindAccent:
    case KindPortato:
        low = 7;
        high = 12;
        return true;
    default:
        return false;
    }
}

// ---- references turned independent ---------------------------------------

void TakeOverNote(TScoreElement* e, TScoreElement* source)
{
    // Every value is read through the source's getters, so a source that is itself a reference
    // passes on what it shows.
    SetPitchStep(e, GetPitchStep(source));
    SetNoteHeadType(e, GetNoteHeadType(source));
    SetNoteValue(e, GetNoteValue(source));
    SetDots(e, GetDots(source));
    SetTupletNumber(e, GetTupletNumber(source));
    // The base belongs with the number: a reference lasts by its source's
    // tuplet factor, and the copy must keep that duration.
    SetTupletBase(e, GetTupletBase(source));
    SetAccidental(e, GetAccidental(source));
}

// What a reference shows: read through its own accessors when it stands in
// a bar of the work; a copy outside the work is read as if it stood in bar.
void ShownReferencePitch(TScoreElement* e, TScoreElement* source, const TBar* bar, int& step, int& accidental)
{
    if (!bar) {
        step = GetPitchStep(e);
        accidental = GetAccidental(e);
        return;
    }
    step = GetPitchStep(source);
    accidental = GetAccidental(source);
    if (!IsReferenceTransposed(e))
        return;
    // When the source's bar cannot be found, the source's untransposed pitch is kept.
    if (const TBar* from = CachedSourceBar(e, source))
        MoveReferencePitch(e, source, from, bar, step, accidental);
}

// A dissolved reference keeps the pitch it showed: a transposed one the
// moved pitch, which its source's step and accidental would not give.
void TakeOverShownNote(TScoreElement* e, TScoreElement* source, const TBar* bar)
{
    int step = 0;
    int accidental = 0;
    // Computed while e is still a reference and before TakeOverNote rewrites e's step and
    // accidental.
    ShownReferencePitch(e, source, bar, step, accidental);
    TakeOverNote(e, source);
    SetPitchStep(e, step);
    SetAccidental(e, accidental);
}

// Raw bits are restored rather than values written back through the
// setters, which would divert offsets into a layout's override list.
void TakeOverSymbolBlock(TScoreElement* e, const TScoreElement* source)
{
    // A copy of e is taken first, since the next line overwrites all twenty bytes.
    const TScoreElement own = *e;
    // This bulk copy also takes the source's value of the reference flag; SyncReferenceCopy clears
    // it afterwards.
    e->Packed = source->Packed;
    // position
    PutBits(e, 1, 7, 1, Bits(&own, 1, 7, 1));
    Byte(e, 2) = Byte(&own, 2);
    Byte(e, 19) = Byte(&own, 19);
    PutBits(e, 20, 6, 2, Bits(&own, 20, 6, 2));
    // layer
    Byte(e, 5) = static_cast<uint8_t>(Byte(&own, 5) / 20 * 20 + Byte(e, 5) % 20);
    // vertical position
    PutBits(e, 4, 0, 6, Bits(&own, 4, 0, 6));
    PutBits(e, 18, 1, 7, Bits(&own, 18, 1, 7));
    // horizontal offset
    Byte(e, 3) = Byte(&own, 3);
    PutBits(e, 14, 6, 2, Bits(&own, 14, 6, 2));
}

int Compare(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Notes and rests order by pitch step; symbols by vertical position divided by 8 plus their
// extent.
double OrderKey(TScoreElement* e, int layout)
{
    if (IsRestOrNoteKind(GetElementKind(e)))
        return GetPitchStep(e);
    return GetSymbolVerticalPosition(e, layout) / 8 + GetSymbolExtent(e);
}

} // namespace

// ---- raw bytes -----------------------------------------------------------

uint8_t GetElementByte(TScoreElement* e, int n)
{
    if (n < 1 || n > 20)
        return 0;
    // Bytes that the kind shares with its source are read from the source, recursively, so a chain
    // of references ends at the first element that holds its own copy.
    if ((SourceBytesOfKind(GetElementKind(e)) >> n) & 1u) {
        if (TScoreElement* source = ReferenceSource(e))
            return GetElementByte(source, n);
    }
    // The const overload is chosen on purpose: a plain read must not drop the bar's summary or
    // mark the voice changed.
    return Byte(static_cast<const TScoreElement*>(e), n);
}

void SetElementByte(TScoreElement* e, int n, uint8_t v)
{
    // Writes to DummyElement are ignored here, as in every setter below.
    if (e == DummyElement || n < 1 || n > 20)
        return;
    Byte(e, n) = v;
}

// ---- kind, pitch, position -----------------------------------------------

int GetElementKind(const TScoreElement* e)
{
    // The kind takes the low seven bits of byte 1, 0..127; bit 7 belongs to the position.
    return Bits(e, 1, 0, 7);
}

void SetElementKind(TScoreElement* e, int kind)
{
    if (e == DummyElement)
        return;
    PutBits(e, 1, 0, 7, kind);
}

int GetPitchStep(TScoreElement* e)
{
    if (TScoreElement* source = ReferenceSource(e)) {
        int step = 0;
        int accidental = 0;
        // A transposed reference shows the moved pitch; any other reference shows the source's own
        // step.
        if (TransposedReferencePitch(e, source, step, accidental))
            return step;
        return GetPitchStep(source);
    }
    // The step is (kind - KindRest) modulo 60; SetPitchStep keeps the kind's multiple of 60 and
    // puts the step, clamped to 0..54, on top of KindRest.
    return std::abs((GetElementKind(e) - KindRest) % 60);
}

void SetPitchStep(TScoreElement* e, int step)
{
    if (e == DummyElement)
        return;
    const int s = std::clamp(step, 0, 54);
    SetElementKind(e, GetElementKind(e) / 60 * 60 + s + KindRest);
}

double GetElementPosition(const TScoreElement* e)
{
    // Files before version 9 hold only byte 2, so fractions and positions above 255 exist only
    // from version 9 on.
    if (WorkHeader().WorkFileVersion < 9)
        return Byte(e, 2);
    // Whole part: byte 2, plus bit 7 of byte 1 as 256, plus bits 6-7 of byte 20 as 512 and 1024,
    // giving 0..2047. Byte 19 modulo 100 adds the hundredths.
    const int whole = Byte(e, 2) + 256 * Bits(e, 1, 7, 1) + 512 * Bits(e, 20, 6, 2);
    return whole + (Byte(e, 19) % 100) / 100.0;
}

void SetElementPosition(TScoreElement* e, double x)
{
    if (e == DummyElement)
        return;
    // A value within 0.05 below the next whole number snaps to it: 3.96 becomes 4.00, while 3.94
    // stays and stores 3 and 94 hundredths.
    if (Trunc(x + 0.05) != Trunc(x))
        x = static_cast<double>(Trunc(x + 0.05));
    const int whole = static_cast<int>(Trunc(x));
    Byte(e, 2) = static_cast<uint8_t>(whole & 0xFF);
    // PutBits masks its value, so whole >> 8 keeps only bit 8 and whole >> 9 only bits 9 and 10.
    PutBits(e, 1, 7, 1, whole >> 8);
    PutBits(e, 20, 6, 2, whole >> 9);
    Byte(e, 19) = static_cast<uint8_t>(Round(Frac(x) * 100));
}

// ---- offsets -------------------------------------------------------------

int GetHorizontalOffset(TScoreElement* e, int layout)
{
    int v = BlockHorizontalOffset(e);
    if (UsesLayoutOverride(e, layout)) {
        if (const TLayoutOffset* o = FindOverride(e, layout, OffsetKindHorizontal))
            v += o->Offset;
    }
    return v;
}

void SetHorizontalOffset(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    const int layout = Cursor.CurrentLayout;
    if (!UsesLayoutOverride(e, layout)) {
        PutBlockHorizontalOffset(e, v);
        return;
    }
    // Only the difference from the block is stored: block 10 and a requested 25 in layout 2 give
    // an override of 15, so GetHorizontalOffset reads 10 + 15.
    if (TVoice* voice = VoiceHolding(e))
        FindOrAddOverride(voice, e->Id, layout, OffsetKindHorizontal).Offset = v - BlockHorizontalOffset(e);
}

void SetHorizontalOffsetInBlock(TScoreElement* e, int v)
{
    if (e != DummyElement)
        PutBlockHorizontalOffset(e, v);
}

double GetSymbolVerticalPosition(TScoreElement* e, int layout)
{
    double v = BlockSymbolVerticalPosition(e);
    if (UsesLayoutOverride(e, layout)) {
        if (const TLayoutOffset* o = FindOverride(e, layout, OffsetKindVertical))
            v += o->Offset / 8.0;
    }
    return v;
}

void SetSymbolVerticalPosition(TScoreElement* e, double x)
{
    if (e == DummyElement)
        return;
    const int layout = Cursor.CurrentLayout;
    if (!UsesLayoutOverride(e, layout)) {
        PutBlockSymbolVerticalPosition(e, x);
        return;
    }
    if (TVoice* voice = VoiceHolding(e)) {
        TLayoutOffset& o = FindOrAddOverride(voice, e->Id, layout, OffsetKindVertical);
        // Overrides are whole eighths: block 2.0 and a requested 2.5 store 4.
        o.Offset = static_cast<int32_t>(Round((x - BlockSymbolVerticalPosition(e)) * 8));
    }
}

int GetAccidentalOffset(const TScoreElement* e)
{
    // Same scheme as the horizontal offset, with bits 4 and 5 of byte 14 as the +128 and -128
    // flags.
    int v = Byte(e, 12) - 128;
    if (Flag(e, 14, 4))
        v += 128;
    if (Flag(e, 14, 5))
        v -= 128;
    return v;
}

void SetAccidentalOffset(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    // Both flags are cleared first so a smaller value does not keep an earlier extension.
    PutBits(e, 14, 4, 2, 0);
    if (v < -127) {
        PutFlag(e, 14, 5, true);
        v += 128;
    }
    if (v > 127) {
        PutFlag(e, 14, 4, true);
        v -= 128;
    }
    Byte(e, 12) = static_cast<uint8_t>(std::clamp(v, -127, 127) + 128);
}

// ---- note attributes -----------------------------------------------------

int GetNoteValue(TScoreElement* e)
{
    if (TScoreElement* source = ReferenceSource(e))
        return GetNoteValue(source);
    // Four bits less 3 give codes -3..12.
    return Bits(e, 4, 0, 4) - 3;
}

void SetNoteValue(TScoreElement* e, int code)
{
    if (e == DummyElement)
        return;
    // (code + 3) % 16 maps -3..12 onto 0..15.
    PutBits(e, 4, 0, 4, (code + 3) % 16);
}

int GetStaffShift(const TScoreElement* e)
{
    // Bit 7 means +1 and bit 6 means -1; both set reads 0.
    return Bits(e, 4, 7, 1) - Bits(e, 4, 6, 1);
}

void SetStaffShift(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    PutFlag(e, 4, 7, v > 0);
    PutFlag(e, 4, 6, v < 0);
}

int GetBeamState(const TScoreElement* e)
{
    // Byte 5 packs layer * 20 + beam state; each setter keeps the other part.
    return Byte(e, 5) % 20;
}

void SetBeamState(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    Byte(e, 5) = static_cast<uint8_t>(Byte(e, 5) / 20 * 20 + v);
}

bool GetCueSize(const TScoreElement* e)
{
    // Kinds below 60 keep cue size in byte 4, bit 4; others in byte 5, bit 0.
    return GetElementKind(e) < 60 ? Flag(e, 4, 4) : Flag(e, 5, 0);
}

void SetCueSize(TScoreElement* e, bool on)
{
    if (e == DummyElement)
        return;
    if (GetElementKind(e) < 60)
        PutFlag(e, 4, 4, on);
    else
        PutFlag(e, 5, 0, on);
}

int GetElementLayer(const TScoreElement* e)
{
    return Byte(e, 5) / 20;
}

void SetElementLayer(TScoreElement* e, int layer)
{
    if (e == DummyElement)
        return;
    // The layer is clamped to 0..11, so the byte stays at most 239.
    Byte(e, 5) = static_cast<uint8_t>(std::clamp(layer, 0, 11) * 20 + Byte(e, 5) % 20);
}

int GetRelativeWidth(const TScoreElement* e)
{
    // Five bits plus bit 4 of byte 8 as 32, giving 0..63: 40 is stored as 8 with the flag set.
    return Bits(e, 6, 0, 5) + 32 * Bits(e, 8, 4, 1);
}

void SetRelativeWidth(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    PutBits(e, 6, 0, 5, std::clamp(v % 32, 0, 31));
    PutFlag(e, 8, 4, v / 32 > 0);
}

int GetDots(TScoreElement* e)
{
    if (TScoreElement* source = ReferenceSource(e))
        return GetDots(source);
    // Three bits, 0..7; durations use only dots modulo 4.
    return Bits(e, 6, 5, 3);
}

void SetDots(TScoreElement* e, int field)
{
    if (e == DummyElement)
        return;
    PutBits(e, 6, 5, 3, field);
}

int GetDotDistance(const TScoreElement* e)
{
    return Bits(e, 15, 0, 4);
}

void SetDotDistance(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    PutBits(e, 15, 0, 4, std::clamp(v, 0, 15));
}

bool IsInvisible(const TScoreElement* e)
{
    return Flag(e, 10, 4);
}

void SetInvisible(TScoreElement* e, bool on)
{
    if (e == DummyElement)
        return;
    PutFlag(e, 10, 4, on);
}

bool IsStemLengthLocked(const TScoreElement* e)
{
    return Flag(e, 11, 0);
}

void SetStemLengthLocked(TScoreElement* e, bool on)
{
    if (e == DummyElement)
        return;
    PutFlag(e, 11, 0, on);
}

bool IsStemDirectionLocked(const TScoreElement* e)
{
    return Flag(e, 11, 1);
}

void SetStemDirectionLocked(TScoreElement* e, bool on)
{
    if (e == DummyElement)
        return;
    PutFlag(e, 11, 1, on);
}

bool IsBeamLocked(const TScoreElement* e)
{
    return Flag(e, 11, 2);
}

void SetBeamLocked(TScoreElement* e, bool on)
{
    if (e == DummyElement)
        return;
    PutFlag(e, 11, 2, on);
}

bool IsSlurLocked(const TScoreElement* e)
{
    return Flag(e, 14, 0);
}

void SetSlurLocked(TScoreElement* e, bool on)
{
    if (e == DummyElement)
        return;
    PutFlag(e, 14, 0, on);
}

bool GetAbbreviation(const TScoreElement* e)
{
    return Flag(e, 10, 3);
}

void SetAbbreviation(TScoreElement* e, bool on)
{
    if (e == DummyElement)
        return;
    PutFlag(e, 10, 3, on);
}

bool IsHeadMirrored(const TScoreElement* e)
{
    return Flag(e, 4, 5);
}

void SetHeadMirrored(TScoreElement* e, bool on)
{
    if (e == DummyElement)
        return;
    PutFlag(e, 4, 5, on);
}

// ---- stems ---------------------------------------------------------------

int GetStemLengthWhole(const TScoreElement* e)
{
    // Six bits less 32 give -32..31; the setter clamps to -31..31.
    return Bits(e, 7, 0, 6) - 32;
}

void SetStemLengthWhole(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    PutBits(e, 7, 0, 6, std::clamp(v, -31, 31) + 32);
}

int GetStemLengthEighths(const TScoreElement* e)
{
    // Three bits less 3 give -3..4 eighths.
    return Bits(e, 10, 0, 3) - 3;
}

void SetStemLengthEighths(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    PutBits(e, 10, 0, 3, std::clamp(v, -3, 4) + 3);
}

double GetStemLength(const TScoreElement* e)
{
    const int whole = GetStemLengthWhole(e);
    // The eighths count on the whole part's side of zero: whole -2 with 4 eighths reads -2.5.
    const int sign = whole < 0 ? -1 : 1;
    return whole + sign * GetStemLengthEighths(e) / 8.0;
}

// The whole part rounds a half towards zero; the eighths then count in the
// direction of the whole part's sign.
void SetStemLength(TScoreElement* e, double x)
{
    if (e == DummyElement)
        return;
    // Nudging 0.01 toward zero makes a .5 round toward zero: 2.5 gives whole 2 and 4 eighths, and
    // -2.5 gives -2 and 4 eighths.
    const double sign = x > 0 ? -1.0 : 1.0;
    const int whole = static_cast<int>(Round(x + 0.01 * sign));
    // The eighths may be negative: 2.7 gives whole 3 and Round(-2.4) = -2 eighths, read back as
    // 2.75.
    const int eighths = static_cast<int>(Round((std::fabs(x) - std::abs(whole)) * 8));
    SetStemLengthWhole(e, whole);
    SetStemLengthEighths(e, eighths);
}

// ---- accidentals, heads, spaces ------------------------------------------

int GetAccidentalBracket(const TScoreElement* e)
{
    return Bits(e, 13, 2, 2);
}

void SetAccidentalBracket(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    PutBits(e, 13, 2, 2, v);
}

int GetAccidental(TScoreElement* e)
{
    if (TScoreElement* source = ReferenceSource(e)) {
        int step = 0;
        int accidental = 0;
        if (TransposedReferencePitch(e, source, step, accidental))
            return accidental;
        return GetAccidental(source);
    }
    return Bits(e, 8, 0, 4);
}

void SetAccidental(TScoreElement* e, int code)
{
    if (e == DummyElement)
        return;
    PutBits(e, 8, 0, 4, code);
}

void SetSpaceBeforeHighBits(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    // Writes bits 6-7 of byte 7 raw, the upper part that GetSpaceBefore reads.
    PutBits(e, 7, 6, 2, v);
}

int GetNoteHeadType(TScoreElement* e)
{
    if (TScoreElement* source = ReferenceSource(e))
        return GetNoteHeadType(source);
    // Three bits of byte 8 plus two bits of byte 13 as multiples of 8, giving 0..31.
    return Bits(e, 8, 5, 3) + 8 * Bits(e, 13, 0, 2);
}

void SetNoteHeadType(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    PutBits(e, 8, 5, 3, v % 8);
    PutBits(e, 13, 0, 2, v / 8);
}

int GetSpaceBefore(const TScoreElement* e)
{
    // Four bits of byte 9 plus bits 6-7 of byte 7 as 16s, giving 0..63.
    return Bits(e, 9, 0, 4) + 16 * Bits(e, 7, 6, 2);
}

void SetSpaceBefore(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    v = std::clamp(v, 0, 63);
    PutBits(e, 9, 0, 4, v);
    PutBits(e, 7, 6, 2, v >> 4);
}

int GetSpaceAfter(const TScoreElement* e)
{
    // Two bits of byte 9 plus the high nibble of byte 13 as 4s, giving 0..63.
    return Bits(e, 9, 6, 2) + 4 * Bits(e, 13, 4, 4);
}

void SetSpaceAfter(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    // Masked, not clamped: 70 is stored as 6.
    v &= 63;
    PutBits(e, 9, 6, 2, v);
    PutBits(e, 13, 4, 4, v >> 2);
}

// ---- tuplets and extent --------------------------------------------------

int GetTupletNumber(const TScoreElement* e)
{
    // Three bits of byte 10 plus bits 4 and 5 of byte 9 as 8 and 16, plus 1, giving numbers 1..32.
    return Bits(e, 10, 5, 3) + 8 * Bits(e, 9, 4, 1) + 16 * Bits(e, 9, 5, 1) + 1;
}

void SetTupletNumber(TScoreElement* e, int n)
{
    if (e == DummyElement)
        return;
    // Stored minus one and masked, so 33 wraps round to 1.
    const int v = (n - 1) & 31;
    PutBits(e, 10, 5, 3, v);
    PutBits(e, 9, 4, 2, v >> 3);
}

double GetSymbolExtent(const TScoreElement* e)
{
    int low = 0;
    int high = 0;
    if (!ExtentBytes(GetElementKind(e), low, high))
        return 0;
    // The word is offset by 32768 and counts eighths: 32748 reads -2.5.
    return ((Byte(e, high) << 8 | Byte(e, low)) - 32768) / 8.0;
}

std::string GetDynamicsLetters(TScoreElement* e)
{
    std::string letters;
    for (int n = 6; n <= 9; ++n) {
        const char ch = static_cast<char>(GetElementByte(e, n));
        // Read through GetElementByte, so a reference shows its source's letters; a blank, a
        // backquote or a zero byte ends them.
        if (ch == ' ' || ch == '`' || ch == 0)
            break;
        letters += ch;
    }
    return letters;
}

bool IsDynamicsSign(std::string_view letters)
{
    // True only for a non-empty run of the letters p, m, f, r, s and z.
    return !letters.empty() && letters.find_first_not_of("pmfrsz") == std::string_view::npos;
}

void SetSymbolExtent(TScoreElement* e, double x)
{
    int low = 0;
    int high = 0;
    if (e == DummyElement || !ExtentBytes(GetElementKind(e), low, high))
        return;
    // -2.5 gives 32748, stored as 236 in the low byte and 127 in the high one; out-of-range words
    // are clamped byte by byte.
    const int64_t word = Round(x * 8 + 32768);
    Byte(e, low) = static_cast<uint8_t>(std::clamp<int64_t>(word % 256, 0, 255));
    Byte(e, high) = static_cast<uint8_t>(std::clamp<int64_t>(word / 256, 0, 255));
}

// No setter writes the indices 13 to 15; they read as the largest base,
// which like every base above 12 leaves durations unscaled.
int GetTupletBase(const TScoreElement* e)
{
    const int index = Bits(e, 14, 0, 4);
    // Index 1 reads 3, index 5 reads 12.
    return TupletBaseTable[std::min(index, TupletBaseCount - 1)];
}

void SetTupletBase(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    const int* found = std::find(std::begin(TupletBaseTable), std::end(TupletBaseTable), v);
    // A base not in the table is stored as index 0, which reads back as 2.
    const int index = found == std::end(TupletBaseTable) ? 0 : static_cast<int>(found - TupletBaseTable);
    PutBits(e, 14, 0, 4, index);
}

// ---- references and flags ------------------------------------------------

bool IsReference(TScoreElement* e)
{
    // A broken or dangling reference is dropped by this call and reports false.
    return ReferenceSource(e) != nullptr;
}

TScoreElement* GetReferenceSource(TScoreElement* e)
{
    return ReferenceSource(e);
}

void SetReferenceFlag(TScoreElement* e, bool on, int octave)
{
    if (e == DummyElement)
        return;
    // A zeroed octave field means one octave up: an element made a reference
    // gets the shift it is meant to have, not whatever its field held.
    if (on && !HasReferenceFlag(e))
        SetReferenceOctave(e, octave);
    // Turning the flag off leaves the octave field and SourceId as they are.
    PutFlag(e, 20, 5, on);
}

bool IsReferenceTransposed(const TScoreElement* e)
{
    return Flag(e, 11, 3);
}

void SetReferenceTransposed(TScoreElement* e, bool on)
{
    if (e == DummyElement)
        return;
    PutFlag(e, 11, 3, on);
}

int GetReferenceOctave(const TScoreElement* e)
{
    // Two bits less 1 give -1..2; SetReferenceOctave clamps to that range.
    return Bits(e, 11, 4, 2) - 1;
}

void SetReferenceOctave(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    PutBits(e, 11, 4, 2, std::clamp(v, -1, 2) + 1);
}

bool IsLayoutSpecific(const TScoreElement* e)
{
    // Counts only when the element also has a layout index of 0 or more.
    return Flag(e, 20, 4) && e->LayoutIndex >= 0;
}

void SetLayoutSpecific(TScoreElement* e, bool on)
{
    if (e == DummyElement)
        return;
    PutFlag(e, 20, 4, on);
}

bool IsSymbolAttached(const TScoreElement* e)
{
    // Only symbol kinds carry this flag; below KindFirstSymbol it reads false and the setter does
    // nothing.
    return GetElementKind(e) >= KindFirstSymbol && Flag(e, 18, 0);
}

void SetSymbolAttached(TScoreElement* e, bool on)
{
    if (e == DummyElement || GetElementKind(e) < KindFirstSymbol)
        return;
    PutFlag(e, 18, 0, on);
}

int GetColorIndex(const TScoreElement* e)
{
    return Bits(e, 20, 0, 4);
}

void SetColorIndex(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    PutBits(e, 20, 0, 4, v);
}

int GetSymbolWordA(const TScoreElement* e)
{
    return SymbolWord(e, 7, 8);
}

void SetSymbolWordA(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    PutSymbolWord(e, 7, 8, v);
}

int GetSymbolWordB(const TScoreElement* e)
{
    return SymbolWord(e, 9, 10);
}

void SetSymbolWordB(TScoreElement* e, int v)
{
    if (e == DummyElement)
        return;
    PutSymbolWord(e, 9, 10, v);
}

// ---- durations -----------------------------------------------------------

double GetTupletFactor(TScoreElement* e)
{
    if (TScoreElement* source = ReferenceSource(e))
        return GetTupletFactor(source);
    const int number = GetTupletNumber(e);
    const int base = GetTupletBase(e);
    // No scaling for a number of 1, an abbreviation or a base above 12; otherwise base / number,
    // so base 2 with number 3 gives 2/3.
    if (number <= 1 || GetAbbreviation(e) || base > 12)
        return 1.0;
    return static_cast<double>(base) / number;
}

int NoteValueDuration(int code)
{
    // Code -1 lasts 1024 and code 0 lasts 512, each further code halving: code 2 lasts 128.
    if (code >= -1 && code <= 9)
        return 1024 >> (code + 1);
    // Codes 10 to 14 last nothing; every other code lasts 32.
    if (code >= 10 && code <= 14)
        return 0;
    return 32;
}

double GetElementDuration(TScoreElement* e)
{
    // Only notes and rests have a duration; any other kind lasts 0.
    if (!IsRestOrNoteKind(GetElementKind(e)))
        return 0;
    const int code = GetNoteValue(e);
    // Codes outside -1..14, such as the -3 and -2 the 4-bit field allows, last 32.
    if (code < -1 || code > 14)
        return 32;
    // An abbreviation halves the duration only at beam state 2 or more.
    const double abbreviation = GetAbbreviation(e) && GetBeamState(e) >= 2 ? 0.5 : 1.0;
    // One, two or three dots give factors 1.5, 1.75 and 1.875.
    const int dots = GetDots(e) % 4;
    double dotFactor = 1.0;
    if (dots >= 1)
        dotFactor += 0.5;
    if (dots >= 2)
        dotFactor += 0.25;
    if (dots >= 3)
        dotFactor += 0.125;
    // Example: code 2 with one dot and no tuplet gives 128 * 1.5 = 192.
    return NoteValueDuration(code) * GetTupletFactor(e) * abbreviation * dotFactor;
}

// ---- chord symbols and figured bass --------------------------------------

void UnpackChordSymbol(const TScoreElement* e, TChordSymbolFields& f)
{
    // Every field is zeroed first, so fields not read below read 0.
    f.fill(0);
    f[0] = Flag(e, 5, 1);
    f[1] = Bits(e, 6, 0, 4);
    f[2] = Bits(e, 6, 4, 2);
    f[3] = Flag(e, 6, 6);
    f[4] = Flag(e, 6, 7);
    f[5] = Bits(e, 7, 0, 4);
    f[6] = Bits(e, 7, 4, 2);
    f[7] = Flag(e, 7, 6);
    f[8] = Flag(e, 7, 7);
    f[9] = Flag(e, 16, 0);
    f[10] = Bits(e, 8, 0, 4);
    const int third = Bits(e, 8, 4, 2);
    // The 2-bit value in byte 8, bits 4-5 is spread over three yes/no fields: 1 sets field 11, 2
    // field 12, 3 field 13.
    f[11] = third == 1;
    f[12] = third == 2;
    f[13] = third == 3;
    f[14] = Flag(e, 8, 6);
    f[15] = Flag(e, 8, 7);
    f[16] = Bits(e, 10, 0, 3);
    for (int g = 0; g < 3; ++g) {
        const int n = 11 + g;
        const int first = 17 + 4 * g;
        const int number = Bits(e, n, 0, 4);
        // Bytes 11..13 hold one group each: field first is the presence flag, and field first + 1
        // is the stored number less 1, a stored 0 meaning absent; field first + 2 comes from bits
        // 4-6, and field first + 3 from two bits of byte 15.
        f[first] = number > 0;
        f[first + 1] = static_cast<uint8_t>(number > 0 ? number - 1 : 0);
        f[first + 2] = Bits(e, n, 4, 3);
        f[first + 3] = Bits(e, 15, 2 * g, 2);
    }
    // Field 32 takes the last two bits of byte 15, after the three groups' pairs.
    f[32] = Bits(e, 15, 6, 2);
}

void PackChordSymbol(TScoreElement* e, const TChordSymbolFields& f)
{
    if (e == DummyElement)
        return;
    PutFlag(e, 5, 1, f[0]);
    // % 15 keeps these fields within 0..14.
    PutBits(e, 6, 0, 4, f[1] % 15);
    PutBits(e, 6, 4, 2, f[2]);
    PutFlag(e, 6, 6, f[3]);
    PutFlag(e, 6, 7, f[4]);
    PutBits(e, 7, 0, 4, f[5] % 15);
    PutBits(e, 7, 4, 2, f[6]);
    PutFlag(e, 7, 6, f[7]);
    PutFlag(e, 7, 7, f[8]);
    Byte(e, 16) = f[9];
    PutBits(e, 8, 0, 4, f[10] % 15);
    // Fields 11 and 12 together give 3; field 13 gives 3 only when neither of the other two is
    // set.
    int third = (f[11] ? 1 : 0) + (f[12] ? 2 : 0);
    if (third == 0 && f[13])
        third = 3;
    PutBits(e, 8, 4, 2, third);
    PutFlag(e, 8, 6, f[14]);
    PutFlag(e, 8, 7, f[15]);
    Byte(e, 10) = f[16];
    for (int g = 0; g < 3; ++g) {
        const int n = 11 + g;
        const int first = 17 + 4 * g;
        // The inverse of the unpacking: a present group with value 4 stores 5, an absent one
        // stores 0.
        PutBits(e, n, 0, 4, f[first] ? f[first + 1] % 15 + 1 : 0);
        PutBits(e, n, 4, 3, f[first + 2]);
        PutBits(e, 15, 2 * g, 2, f[first + 3]);
    }
    PutBits(e, 15, 6, 2, f[32]);
}

void UnpackFiguredBass(const TScoreElement* e, TFiguredBassFields& f)
{
    f.fill(0);
    f[0] = Flag(e, 5, 1);
    for (const TFiguredBassRow& row : FiguredBassRows) {
        // Figure in bits 0-4, accidental in the low nibble of its byte, then bits 5-7 of the
        // figure byte as three flags.
        f[row.FirstField] = Bits(e, row.FigureByte, 0, 5);
        f[row.FirstField + 1] = Bits(e, row.AccidentalByte, 0, 4);
        for (int k = 0; k < 3; ++k)
            f[row.FirstField + 2 + k] = Flag(e, row.FigureByte, 5 + k);
    }
}

void PackFiguredBass(TScoreElement* e, const TFiguredBassFields& f)
{
    if (e == DummyElement)
        return;
    PutFlag(e, 5, 1, f[0]);
    for (const TFiguredBassRow& row : FiguredBassRows) {
        PutBits(e, row.FigureByte, 0, 5, f[row.FirstField]);
        // The accidental field is written as a whole byte.
        Byte(e, row.AccidentalByte) = f[row.FirstField + 1];
        for (int k = 0; k < 3; ++k)
            PutFlag(e, row.FigureByte, 5 + k, f[row.FirstField + 2 + k]);
    }
}

// ---- references dissolved, order, location ------------------------------

void SyncReferenceCopy(TScoreElement* e, const TBar* bar)
{
    if (e == DummyElement)
        return;
    // Returns without change for an element that is not, or no longer, a reference.
    TScoreElement* source = ReferenceSource(e);
    if (!source)
        return;
    // Notes and rests keep the pitch they showed; symbols take the source's bytes but keep their
    // own position, layer, vertical position and horizontal offset.
    if (IsRestOrNoteKind(GetElementKind(e)))
        TakeOverShownNote(e, source, bar);
    else
        TakeOverSymbolBlock(e, source);
    // Source id and flag are cleared last, since the take-over still reads e as a reference
    // through its cached source and transposition flag.
    SetElementSourceId(e, 0);
    DropReference(e);
}

int CompareElements(TScoreElement* a, TScoreElement* b)
{
    // Uses the cursor's current layout for offsets and vertical positions.
    return CompareElementsInView(a, b, Cursor.CurrentLayout);
}

int CompareElementsInView(TScoreElement* a, TScoreElement* b, int layout)
{
    // Order: position, then horizontal offset in the layout, then pitch or vertical key, then id
    // as the final tie-break.
    if (int c = Compare(GetElementPosition(a), GetElementPosition(b)))
        return c;
    if (int c = Compare(GetHorizontalOffset(a, layout), GetHorizontalOffset(b, layout)))
        return c;
    if (int c = Compare(OrderKey(a, layout), OrderKey(b, layout)))
        return c;
    return Compare(a->Id, b->Id);
}

bool SortElementsInView(std::vector<TScoreElement*>& elements, int layout)
{
    // The keys CompareElementsInView decodes from the packed bytes at every
    // comparison, decoded once per element.
    struct TKeys {
        double Position;
        double Offset;
        double Order;
        int32_t Id;
        TScoreElement* Element;
    };
    const auto compare = [](const TKeys& a, const TKeys& b) {
        if (int c = Compare(a.Position, b.Position))
            return c;
        if (int c = Compare(a.Offset, b.Offset))
            return c;
        if (int c = Compare(a.Order, b.Order))
            return c;
        return Compare(a.Id, b.Id);
    };
    // Kept between calls: a column's layout sorts a bar of every staff.
    thread_local std::vector<TKeys> keys;
    // Cleared on each call; the vector only keeps its capacity.
    keys.clear();
    for (TScoreElement* e : elements)
        keys.push_back({ GetElementPosition(e), static_cast<double>(GetHorizontalOffset(e, layout)),
            OrderKey(e, layout), e->Id, e });
    bool sorted = true;
    // An already ordered list is left untouched and reported as false.
    for (size_t i = 1; i < keys.size() && sorted; ++i)
        sorted = compare(keys[i], keys[i - 1]) >= 0;
    if (sorted)
        return false;
    // stable_sort keeps equal keys in their given order; returning true means the list was
    // reordered.
    std::stable_sort(
        keys.begin(), keys.end(), [&](const TKeys& a, const TKeys& b) { return compare(a, b) < 0; });
    for (size_t i = 0; i < keys.size(); ++i)
        elements[i] = keys[i].Element;
    return true;
}

TBar* FindElementLocation(const TScoreElement* e, int& voice, int& bar)
{
    int index = 0;
    // Only the active work is searched.
    return FindElementLocation(ActiveWork(), e, voice, bar, index);
}

TBar* FindElementLocation(const TWork& work, const TScoreElement* e, int& voice, int& bar, int& index)
{
    TElementLocation at;
    // An element in another work is reported as not found: indices -1 and nullptr.
    if (!LocateElement(e, at) || at.Work != &work) {
        voice = -1;
        bar = -1;
        index = -1;
        return nullptr;
    }
    voice = at.Voice;
    bar = at.BarIndex;
    index = at.Index;
    return at.Bar;
}

double GetPositionFromBar(const TScoreElement* e, int firstBar)
{
    double position = GetElementPosition(e);
    int voice = 0;
    int bar = 0;
    if (!FindElementLocation(e, voice, bar))
        return position;
    const TTakteListe& bars = VoiceList()[voice]->Bars;
    // Adds each earlier bar's content length less 1, from firstBar (at least 0) up to the
    // element's bar: position 3 in bar 5, counted from bar 3 with two bars of length 9, gives 3 +
    // 8 + 8 = 19.
    for (int b = std::max(firstBar, 0); b < bar; ++b)
        position += GetBarContentLength(bars[b]) - 1;
    return position;
}

} // namespace mvd
