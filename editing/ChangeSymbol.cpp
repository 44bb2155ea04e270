#include "ChangeSymbol.h"

#include "BarSpaces.h"
#include "CursorStepping.h"
#include "Delphi.h"
#include "ElementIds.h"
#include "EntryContext.h"
#include "EntryUndo.h"
#include "FormatHelpers.h"
#include "Hooks.h"
#include "ParameterSet.h"
#include "ProcessState.h"
#include "Selection.h"
#include "SymbolCatalogue.h"
#include "SymbolEntry.h"
#include "TextElementUpkeep.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace mvd {

using namespace fmt;

namespace {

constexpr const char* Caption = "Symbol";
constexpr const char* TooManyTextsText = "Zuviele Texte im Takt!";
// A bar's text lines are named by a byte, and 255 names none.
constexpr size_t MaxTextLines = 255;

// One selected element the change is made for.
struct TTarget {
    TBar* Bar = nullptr;
    int Voice = 0;
    TScoreElement* E = nullptr;
    int Index() const { return E->Place.Index; }
};

// An end the change attaches: to the note at Index of Bar, for Start.
struct TNewEnd {
    TTarget Start;
    TBar* Bar = nullptr;
    TScoreElement* Note = nullptr;
};

bool Between(int v, int low, int high) { return v >= low && v <= high; }

// The kinds a tag is made for; 0 for a tag this command does not know.
bool Applies(int32_t tag, int kind)
{
    if (Between(tag, 1000, 1023))
        return IsRestOrNoteKind(kind);
    if (tag == 2001)
        return Between(kind, 6, 58);
    if (tag == 2002)
        return Between(kind, 8, 60);
    if (Between(tag, 76001, 76008))
        return true;
    if (tag == 76000 || tag == 76101 || tag == 76103)
        return IsSymbolKind(kind);
    if (tag == 76013)
        return kind == KindStaccato;
    if (Between(tag, 72000, 72009))
        return Between(kind, KindSlurStart, KindBracketEnd) || Between(kind, KindLineStart, KindLetter);
    if (Between(tag, 70011, 70019))
        return kind == KindSlurStart;
    if (Between(tag, 72022, 72027))
        return kind == KindBracketStart;
    switch (tag / 1000) {
    case 70: return kind == KindSlurStart || kind == KindSlurEnd;
    case 72: return kind == KindBracketStart || kind == KindBracketEnd;
    case 97:
    case 98: return kind == KindLineStart || kind == KindLineEnd;
    default: return kind == tag / 1000;
    }
}

bool KnownTag(int32_t tag)
{
    static const std::vector<std::pair<int32_t, int32_t>> ranges { { 1000, 1023 }, { 2001, 2002 }, { 70001, 70008 },
        { 70011, 70016 }, { 70019, 70019 }, { 72000, 72013 }, { 72022, 72027 }, { 74000, 74001 }, { 76000, 76008 },
        { 76013, 76013 }, { 76100, 76101 }, { 76103, 76103 }, { 82000, 82000 }, { 84000, 84006 }, { 85000, 85000 },
        { 86001, 86006 }, { 87001, 87009 }, { 88001, 88009 }, { 89000, 89000 }, { 90001, 90011 }, { 91000, 91000 },
        { 92000, 92000 }, { 93000, 93000 }, { 93002, 93003 }, { 94000, 94000 }, { 95001, 95004 }, { 96000, 96001 },
        { 97000, 97006 }, { 98006, 98006 }, { 99000, 99026 }, { 99050, 99052 }, { 99060, 99069 }, { 99081, 99083 },
        { 99090, 99090 }, { 102001, 102009 }, { 102011, 102012 }, { 102014, 102014 }, { 102018, 102018 },
        { 102020, 102021 }, { 103000, 103000 }, { 104000, 104001 }, { 107001, 107003 } };
    return std::any_of(ranges.begin(), ranges.end(), [tag](const auto& r) { return Between(tag, r.first, r.second); });
}

std::vector<TTarget> CollectTargets(int32_t tag)
{
    std::vector<TTarget> targets;
    for (const TSelectionEntry& s : ActiveBuffer().Entries) {
        TScoreElement* e = s.Element;
        if (!s.Bar || s.Bar == EmptyBar || !e || e->Place.Bar != s.Bar)
            continue;
        if (Applies(tag, GetElementKind(e)))
            targets.push_back({ s.Bar, s.Bar->VoiceIndex, e });
    }
    return targets;
}

// The voice of the target's bar in the active work; nullptr for a bar
// outside every voice.
TVoice* VoiceOf(const TTarget& t) { return VoiceOfBar(t.Bar); }

uint8_t B(TScoreElement* e, int n) { return GetElementByte(e, n); }

// Writes byte n of every target.
void PutAll(const std::vector<TTarget>& targets, int n, int v)
{
    for (const TTarget& t : targets)
        SetElementByte(t.E, n, static_cast<uint8_t>(v));
}

// Sets the masked bits of byte n of every target, keeping its other bits.
void PutBitsAll(const std::vector<TTarget>& targets, int n, int mask, int v)
{
    for (const TTarget& t : targets)
        SetElementByte(t.E, n, static_cast<uint8_t>((B(t.E, n) & ~mask) | (v & mask)));
}

// Byte n of the first target stepped by delta while it stays inside
// (low, high), written to all.
void StepAll(const std::vector<TTarget>& targets, int n, int delta, int low, int high)
{
    const int v = B(targets.front().E, n);
    const int next = v + delta;
    PutAll(targets, n, next > low && next < high ? next : v);
}

// Byte n of the first target plus one, back to 0 above last.
void CycleAll(const std::vector<TTarget>& targets, int n, int last)
{
    const int next = B(targets.front().E, n) + 1;
    PutAll(targets, n, next > last ? 0 : next);
}

// --- undo scope ---------------------------------------------------------

void AddBar(std::vector<TBar*>& bars, TBar* bar)
{
    if (bar && bar != EmptyBar && std::find(bars.begin(), bars.end(), bar) == bars.end())
        bars.push_back(bar);
}

// The bars a metre, clef or key change carries into, as the model's walk
// from the bar after the change goes: up to the next bar holding a change
// of the kind, stopping before a section start unless it carries the bit.
void AddCarriedBars(std::vector<TBar*>& bars, const TTarget& t, int kind, int continueBit)
{
    TVoice* voice = VoiceOf(t);
    if (!voice)
        return;
    const int start = t.Bar->BarIndex + 1;
    for (int i = start; i < voice->Bars.Count(); ++i) {
        TBar* bar = voice->Bars[i];
        const uint32_t flags = bar->Header.SectionFlags;
        if (i > start && (flags & 1) && (continueBit == 0 || (flags & continueBit) == 0))
            return;
        AddBar(bars, bar);
        for (const auto& e : bar->Elements)
            if (GetElementKind(e.get()) == kind)
                return;
    }
}

// The stepping of the cursor drops the empty bars at a voice's end; a
// command that steps records the whole work where that can happen, since a
// bar entry cannot bring removed bars back into the layouts.
bool StepDropsBars(const std::vector<TTarget>& targets)
{
    for (const TTarget& t : targets) {
        TVoice* voice = VoiceOf(t);
        if (voice && voice->Bars.Count() > 1 && voice->Bars[voice->Bars.Count() - 1]->Elements.Count() == 0)
            return true;
    }
    return false;
}

// --- stepping along a layer -------------------------------------------

struct TPlace {
    int Bar = -1;
    int Element = -1;
};

// Steps n times from the element to the next note of its layer (rests do
// not count; the notes of one chord are one step). The place reached, or
// none when not a single step could be made.
TPlace StepToNote(const TTarget& t, int n)
{
    int voice = t.Voice;
    int bar = t.Bar->BarIndex;
    int element = t.Index();
    int lineItem = 0;
    int staffEntry = 0;
    TPlace reached;
    for (int k = 0; k < n; ++k) {
        if (!StepElementCursor(-1, StepNext, StepNotesOnly, GetElementLayer(t.E), false, false, lineItem,
                staffEntry, element, bar, voice))
            break;
        reached = { bar, element };
    }
    return reached;
}

// The last note of the layer in the element's bar.
TPlace LastNoteOfBar(const TTarget& t)
{
    int voice = t.Voice;
    int bar = t.Bar->BarIndex;
    int element = t.Index();
    int lineItem = 0;
    int staffEntry = 0;
    if (!StepElementCursor(-1, StepBarLast, StepNotesOnly, GetElementLayer(t.E), false, true, lineItem, staffEntry,
            element, bar, voice))
        return {};
    return { bar, element };
}

// The staff step of the note a slur start hangs on, or -1.
int AnchorStep(TScoreElement* start)
{
    if (!IsSymbolAttached(start))
        return -1;
    uint16_t v = 0;
    uint16_t b = 0;
    uint16_t i = 0;
    TScoreElement* note = GetElementById(start->PartnerId, v, b, i);
    return note && IsNote(note) ? GetPitchStep(note) : -1;
}

bool IsOwnPlace(const TTarget& t, TBar* bar, TScoreElement* note)
{
    return bar == t.Bar && SamePos(note, t.E);
}

// Where the ends of the selected slurs or brackets go.
std::vector<TNewEnd> PlanEnds(int32_t tag, const std::vector<TTarget>& targets)
{
    std::vector<TNewEnd> ends;
    for (const TTarget& t : targets) {
        TVoice* voice = VoiceOf(t);
        if (!voice)
            continue;
        const bool slur = tag < 72000;
        const bool barEnd = tag == 70019;
        const int n = slur ? tag - 70010 : tag - 72021;
        const int step = slur && !barEnd ? AnchorStep(t.E) : -1;
        const TPlace reached = barEnd ? LastNoteOfBar(t) : StepToNote(t, n);
        TBar* bar = reached.Bar >= 0 && reached.Bar < voice->Bars.Count() ? voice->Bars[reached.Bar] : nullptr;
        TScoreElement* note = bar ? ElementAt(bar, reached.Element) : nullptr;
        if (!note)
            continue;
        // The note of the chord reached that stands where the slur starts.
        if (step >= 0) {
            for (const auto& e : bar->Elements)
                if (IsNote(e.get()) && GetElementLayer(e.get()) == GetElementLayer(note) && SamePos(e.get(), note)
                    && GetPitchStep(e.get()) == step) {
                    note = e.get();
                    break;
                }
        }
        if (!IsOwnPlace(t, bar, note))
            ends.push_back({ t, bar, note });
    }
    return ends;
}

// --- the changes -------------------------------------------------------

// A note's place and colour change its own bar's column only; notes in
// other bars make the caller drop the view (OtherBars).
void NoteChange(int32_t tag, const std::vector<TTarget>& targets)
{
    static constexpr std::array<int, 16> heads { 0, 1, 2, 3, 5, 6, 9, 4, 7, 10, 11, 13, 14, 15, 8, 12 };
    // Toggles and steps read the first element before any is written.
    const TScoreElement firstValues = *targets.front().E;
    const TScoreElement* first = &firstValues;
    for (const TTarget& t : targets) {
        TScoreElement* e = t.E;
        if (tag <= 1015)
            SetNoteHeadType(e, heads[static_cast<size_t>(tag - 1000)]);
        else if (tag == 1016)
            SetHeadMirrored(e, !IsHeadMirrored(first));
        else if (tag <= 1019)
            SetBeamState(e, tag == 1017 ? 0 : tag == 1018 ? 1 : 19);
        else if (tag == 1020)
            SetAccidentalBracket(e, GetAccidentalBracket(first) < 2 ? GetAccidentalBracket(first) + 1 : 0);
        else if (tag == 1021)
            SetRelativeWidth(e, std::min(63, GetRelativeWidth(first) + 1));
        else if (tag == 1022)
            SetRelativeWidth(e, std::max(1, GetRelativeWidth(first) - 1));
        else
            SetColorIndex(e, GetColorIndex(first) >= 7 ? 0 : GetColorIndex(first) + 1);
    }
}

// The partner of each target takes the masked bits of byte n.
void CopyToPartners(const std::vector<TTarget>& targets, int openKind, int closeKind, int mask, int n)
{
    for (const TTarget& t : targets)
        if (VoiceOf(t))
            CloseSpanSymbol(openKind, closeKind, t.Voice,
                { TSpanBytePair { static_cast<uint8_t>(mask), n }, TSpanBytePair {}, TSpanBytePair {},
                    TSpanBytePair {} },
                t.Index(), t.Bar->BarIndex);
}

void SlurChange(int32_t tag, const std::vector<TTarget>& targets)
{
    TScoreElement* first = targets.front().E;
    const int byte6 = B(first, 6);
    switch (tag) {
    case 70001:
        PutAll(targets, 6, byte6 | 0x80);
        CopyToPartners(targets, KindSlurStart, KindSlurEnd, 0x80, 6);
        break;
    case 70002: {
        const int b = -GetSymbolWordB(first);
        for (const TTarget& t : targets)
            SetSymbolWordB(t.E, b);
        break;
    }
    case 70003:
        PutAll(targets, 6, byte6 ^ 0x40);
        CopyToPartners(targets, KindSlurStart, KindSlurEnd, 0x40, 6);
        break;
    case 70004:
        PutAll(targets, 6, byte6 & 0x7F);
        CopyToPartners(targets, KindSlurStart, KindSlurEnd, 0x80, 6);
        break;
    default: {
        // 70005..70008: the control point moves and the automatic is off.
        const bool wordA = tag <= 70006;
        const int delta = tag == 70005 || tag == 70007 ? 5 : -5;
        const int value = (wordA ? GetSymbolWordA(first) : GetSymbolWordB(first)) + delta;
        PutAll(targets, 6, byte6 & 0xBF);
        for (const TTarget& t : targets) {
            if (wordA)
                SetSymbolWordA(t.E, value);
            else
                SetSymbolWordB(t.E, value);
        }
        break;
    }
    }
}

// The new text line of a bar, or -1 when it holds as many as a byte names.
int AppendTextLine(TBar* bar, const std::string& text)
{
    if (bar->TextLines.size() >= MaxTextLines) {
        MainWindowHooks().warnung(TooManyTextsText);
        return -1;
    }
    bar->TextLines.push_back(text);
    bar->Header.TextLineCount = static_cast<int32_t>(bar->TextLines.size());
    return static_cast<int>(bar->TextLines.size()) - 1;
}

// Attaches the planned ends; slur ends join the new selection.
void AttachEnds(int32_t tag, const std::vector<TNewEnd>& ends, TActiveBuffer& selection)
{
    const bool slur = tag < 72000;
    for (const TNewEnd& end : ends) {
        TScoreElement* start = end.Start.E;
        int p = end.Note->Place.Index;
        int q = p;
        AttachSymbolToElement(slur ? KindSlurEnd : KindBracketEnd, end.Bar, p, -1, q);
        TScoreElement* e = end.Bar->Elements[p];
        if (slur) {
            SetSymbolVerticalPosition(e, GetPitchStep(end.Note));
            for (int n = 6; n <= 11; ++n)
                SetElementByte(e, n, B(start, n));
            SetSymbolExtent(e, GetSymbolExtent(start));
            if (tag != 70019)
                AddToSelection(&selection, end.Bar->VoiceIndex, end.Bar->BarIndex, Cursor.Syzeizeiger, p);
        } else {
            LabelBracketEnd(end.Start.Bar, start, e, tag - 72020);
        }
    }
}

void CycleForm(const std::vector<TTarget>& targets)
{
    const int next = B(targets.front().E, 6) + 1;
    for (const TTarget& t : targets) {
        const TSymbolKindInfo* info = SymbolKindInfo(GetElementKind(t.E));
        const int forms = info ? static_cast<int>(info->GlyphCodes.size()) : 0;
        SetElementByte(t.E, 6, static_cast<uint8_t>(next >= forms ? 0 : next));
    }
}

// Ornament accidentals: natural, sharp and flat keys step through their
// codes (0 none, 1 double sharp, 2 sharp, 3 natural, 4 flat, 5 double flat).
int OrnamentAccidental(int32_t tag, int v)
{
    switch ((tag - 84001) / 2) {
    case 0: return v == 3 ? 0 : 3;
    case 1: return v == 1 ? 0 : v == 2 ? 1 : 2;
    default: return v == 4 ? 5 : v == 5 ? 0 : 4;
    }
}

void ArrowChange(int32_t tag, const std::vector<TTarget>& targets)
{
    TScoreElement* first = targets.front().E;
    switch (tag) {
    case 86001: StepAll(targets, 7, 2, 0, 252); break;
    case 86002: StepAll(targets, 7, -2, 0, 256); break;
    case 86003:
    case 86004: {
        // An angle from a file outside 0..360 is brought into range first.
        int angle = B(first, 8) + 256 * B(first, 9);
        if (angle > 360)
            angle %= 360;
        angle += tag == 86003 ? 5 : -5;
        if (angle > 360)
            angle -= 360;
        if (angle < 0)
            angle += 360;
        PutAll(targets, 8, angle & 0xFF);
        PutAll(targets, 9, angle >> 8);
        break;
    }
    default: PutAll(targets, 10, tag - 86005); break;
    }
}

// "while above 1" and "while below 251" of the bracket and line sizes.
void SizeStep(const std::vector<TTarget>& targets, int n, int delta)
{
    StepAll(targets, n, delta, 0, 252);
}

void SquareBracketChange(int32_t tag, const std::vector<TTarget>& targets)
{
    switch (tag) {
    case 87001: SizeStep(targets, 7, -1); break;
    case 87002: SizeStep(targets, 7, 1); break;
    case 87006: SizeStep(targets, 6, -1); break;
    case 87007: SizeStep(targets, 6, 1); break;
    case 87008: SizeStep(targets, 8, -1); break;
    case 87009: SizeStep(targets, 8, 1); break;
    default: PutAll(targets, 9, tag - 87003); break;
    }
}

void LinesChange(int32_t tag, const std::vector<TTarget>& targets)
{
    switch (tag) {
    case 88001: SizeStep(targets, 7, -1); break;
    case 88002: SizeStep(targets, 7, 1); break;
    case 88008: SizeStep(targets, 6, -1); break;
    case 88009: SizeStep(targets, 6, 1); break;
    default: PutAll(targets, 8, tag - 88003); break;
    }
}

void RegisterChange(int32_t tag, const std::vector<TTarget>& targets)
{
    struct TRegister {
        uint8_t Type;
        uint8_t Bit;
    };
    static constexpr std::array<TRegister, 11> registers { { { 0, 1 }, { 0, 2 }, { 1, 1 }, { 1, 2 }, { 1, 4 },
        { 1, 8 }, { 1, 16 }, { 2, 1 }, { 2, 2 }, { 2, 4 }, { 2, 8 } } };
    const TRegister r = registers[static_cast<size_t>(tag - 90001)];
    const int pattern = B(targets.front().E, 7) ^ r.Bit;
    PutAll(targets, 6, r.Type);
    PutAll(targets, 7, pattern);
}

void LetterChange(int32_t tag, const std::vector<TTarget>& targets)
{
    TScoreElement* first = targets.front().E;
    if (tag <= 99026) {
        const int capital = 'A' + (tag - 99000);
        PutAll(targets, 7, B(first, 7) == capital ? 'a' + (tag - 99000) : capital);
    } else if (tag <= 99052) {
        static constexpr std::array<uint8_t, 3> umlauts { 220, 196, 214 };
        PutAll(targets, 7, umlauts[static_cast<size_t>(tag - 99050)]);
    } else if (tag <= 99069) {
        PutAll(targets, 7, '0' + (tag - 99060));
    } else if (tag <= 99083) {
        static constexpr std::array<uint8_t, 3> alignments { 1, 0, 2 };
        PutBitsAll(targets, 6, 3, alignments[static_cast<size_t>(tag - 99081)]);
    } else if (B(first, 7) < 255) {
        PutAll(targets, 7, B(first, 7) + 1);
    }
}

void TimeSignatureChange(int32_t tag, const std::vector<TTarget>& targets)
{
    for (const TTarget& t : targets) {
        if (tag <= 102009) {
            SetElementByte(t.E, 6, static_cast<uint8_t>(tag - 102000));
            SetElementByte(t.E, 8, 0);
        } else if (tag <= 102018) {
            SetElementByte(t.E, 7, static_cast<uint8_t>(tag - 102010));
            SetElementByte(t.E, 8, 0);
        } else {
            const int n = tag == 102020 ? 4 : 2;
            SetElementByte(t.E, 6, static_cast<uint8_t>(n));
            SetElementByte(t.E, 7, static_cast<uint8_t>(n));
            SetElementByte(t.E, 8, static_cast<uint8_t>(tag == 102020 ? 1 : 2));
        }
    }
    for (const TTarget& t : targets)
        if (TVoice* voice = VoiceOf(t))
            ApplyTimeSignatureFrom(voice, t.Bar->BarIndex + 1, B(t.E, 6), B(t.E, 7), B(t.E, 8), 0);
}

void ClefChange(const std::vector<TTarget>& targets)
{
    static constexpr std::array<uint8_t, 16> order { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 10, 13, 14, 15 };
    const auto at = std::find(order.begin(), order.end(), B(targets.front().E, 6));
    const int next = at == order.end() || at + 1 == order.end() ? 0 : *(at + 1);
    PutAll(targets, 6, next);
    for (const TTarget& t : targets)
        if (TVoice* voice = VoiceOf(t))
            ApplyClefFrom(voice, t.Bar->BarIndex + 1, next);
}

void KeyChange(int32_t tag, const std::vector<TTarget>& targets)
{
    // A key from a file outside 0..16 is brought into range first.
    const int key = std::clamp<int>(B(targets.front().E, 7), 0, 16);
    const int next = tag == 104000 ? std::max(0, key - 1) : std::min(16, key + 1);
    PutAll(targets, 7, next);
    for (const TTarget& t : targets) {
        if (TVoice* voice = VoiceOf(t))
            ApplyKeyFrom(voice, t.Bar->BarIndex + 1, next);
        // A change at the bar's end sits behind the barline; before it a
        // change shifted right stands after its chord, any other before.
        int mode = KeyChangeBeforeChord;
        if (GetElementPosition(t.E) >= EndOfBarPosition)
            mode = KeyChangeAtBarEnd;
        else if (GetHorizontalOffset(t.E, Cursor.CurrentLayout) > 0)
            mode = KeyChangeAfterChord;
        AdjustSpaceForVerticalSymbol(t.Bar, t.Index(), mode, true);
        RecalcBarEndSpace(t.Bar);
    }
}

// Whole part and eighths of a default offset: the eighths byte is read
// unsigned, so the whole part is the floor of the value in eighths.
void SplitOffset(double x, float& whole, uint8_t& eighths)
{
    const double inEighths = Round(x * 8);
    const double floorWhole = std::floor(inEighths / 8);
    whole = static_cast<float>(floorWhole);
    eighths = static_cast<uint8_t>(inEighths - floorWhole * 8);
}

// "als Standard speichern": the first selected element's offsets and bytes
// become the defaults of its kind (and in lyrics mode its offset that of
// lyric syllables).
bool SaveAsDefault()
{
    TActiveBuffer& selection = ActiveBuffer();
    Terg_real x;
    GetSelectionCommonSymbolVerticalPosition(&selection, Cursor.CurrentLayout, x);
    Terg_int kind;
    GetSelectionCommonKind(&selection, kind);
    Terg_int offset;
    GetSelectionCommonHorizontalOffset(&selection, Cursor.CurrentLayout, offset);
    const bool lyrics = Modes.InputMode == 3;
    // Only symbol kinds have a default slot.
    if (!IsSymbolKind(kind.Value) && !lyrics)
        return false;
    TParameterSet& set = ParameterSet();
    float whole = 0;
    uint8_t eighths = 0;
    SplitOffset(x.Value, whole, eighths);
    const int offsetKind = lyrics ? KindTimeSignatureChange : kind.Value;
    set.SetSymbolDefaultValue(offsetKind, whole);
    set.SetSymbolDefaultByte(offsetKind, 9, eighths);
    if (!IsSymbolKind(kind.Value))
        return true;
    const int k = kind.Value;
    set.SetSymbolDefaultByte(k, 2, static_cast<uint8_t>(std::clamp(offset.Value, -128, 127)));
    static constexpr std::array<std::pair<int, int>, 9> bytes { {
        { 6, 3 }, { 7, 4 }, { 8, 5 }, { 9, 6 }, { 10, 8 }, { 11, 10 }, { 12, 11 }, { 13, 12 }, { 14, 13 } } };
    for (const auto& [n, slot] : bytes) {
        Terg_int common;
        GetSelectionCommonByte(&selection, n, common);
        set.SetSymbolDefaultByte(k, slot, static_cast<uint8_t>(common.Value));
    }
    return true;
}

void SharedChange(int32_t tag, const std::vector<TTarget>& targets)
{
    const bool cue = !GetCueSize(targets.front().E);
    for (const TTarget& t : targets) {
        TScoreElement* e = t.E;
        if (tag <= 76003)
            SetStaffShift(e, tag == 76001 ? -1 : tag == 76002 ? 0 : 1);
        else if (tag == 76004)
            SetCueSize(e, cue);
        else if (tag <= 76008)
            SetElementLayer(e, tag - 76005);
        else if (tag == 76101)
            SetElementPosition(e, EndOfBarPosition);
        else if (tag == 76103)
            SetElementPosition(e, 0);
    }
}

void Apply(int32_t tag, const std::vector<TTarget>& targets, TInputCommandResult& result)
{
    const int family = tag / 1000;
    if (family == 1) {
        NoteChange(tag, targets);
        return;
    }
    if (family == 2) {
        for (const TTarget& t : targets)
            SetPitchStep(t.E, GetPitchStep(t.E) + (tag == 2001 ? 2 : -2));
        return;
    }
    if (Between(tag, 72000, 72009)) {
        PutAll(targets, 11, tag - 72000);
        return;
    }
    if (tag == 76000 || tag == 82000 || tag == 84000 || tag == 85000 || tag == 89000 || tag == 91000
        || tag == 92000 || tag == 94000 || tag == 96000) {
        CycleForm(targets);
        return;
    }
    switch (family) {
    case 70: SlurChange(tag, targets); break;
    case 72:
        if (tag == 72013)
            PutAll(targets, 6, B(targets.front().E, 6) ^ 0x20);
        else
            PutBitsAll(targets, 8, 3, tag - 72010);
        break;
    case 74: StepAll(targets, 6, tag == 74000 ? 1 : -1, 0, 256); break;
    case 76:
        if (tag == 76013)
            PutAll(targets, 11, B(targets.front().E, 11) < 1 ? 1 : 0);
        else
            SharedChange(tag, targets);
        break;
    case 84: {
        const int n = tag % 2 == 1 ? 7 : 8;
        PutAll(targets, n, OrnamentAccidental(tag, B(targets.front().E, n)));
        break;
    }
    case 86: ArrowChange(tag, targets); break;
    case 87: SquareBracketChange(tag, targets); break;
    case 88: LinesChange(tag, targets); break;
    case 90: RegisterChange(tag, targets); break;
    case 93:
        if (tag == 93000)
            CycleAll(targets, 8, 1);
        else
            StepAll(targets, 6, tag == 93002 ? 1 : -1, 1, 251);
        break;
    case 95:
        if (tag <= 95002)
            StepAll(targets, 6, tag == 95001 ? 1 : -1, 1, 251);
        else
            StepAll(targets, 7, tag == 95003 ? -1 : 1, 1, 251);
        break;
    case 96: PutAll(targets, 7, B(targets.front().E, 7) < 1 ? 1 : 0); break;
    case 97:
    case 98:
        if (tag == 97000) {
            CycleAll(targets, 7, 10);
        } else if (tag <= 97005) {
            PutAll(targets, 8, tag - 97001);
            CopyToPartners(targets, KindLineStart, KindLineEnd, 0xFF, 8);
        } else {
            CycleAll(targets, 9, 2);
        }
        break;
    case 99: LetterChange(tag, targets); break;
    case 102: TimeSignatureChange(tag, targets); break;
    case 103: ClefChange(targets); break;
    case 104:
        KeyChange(tag, targets);
        result.Recompute = true;
        break;
    case 107: PutAll(targets, 6, tag == 107001 ? 0 : tag == 107002 ? 1 : 6); break;
    default: break;
    }
}

bool PartnerTag(int32_t tag)
{
    return tag == 70001 || tag == 70003 || tag == 70004 || Between(tag, 97001, 97005);
}

bool EndTag(int32_t tag) { return Between(tag, 70011, 70019) || Between(tag, 72022, 72027); }

// The partners a span change writes to, beside the selected ends.
void AddPartners(TActiveBuffer& list, const std::vector<TTarget>& targets, int openKind, int closeKind)
{
    for (const TTarget& t : targets) {
        int bar = -1;
        int index = -1;
        if (VoiceOf(t) && FindSpanPartner(openKind, closeKind, t.Voice, t.Index(), t.Bar->BarIndex, bar, index))
            AddToSelection(&list, t.Voice, bar, 0, index);
    }
}

} // namespace

void LabelBracketEnd(TBar* startBar, TScoreElement* start, TScoreElement* end, int tupletNumber)
{
    SetElementByte(end, 11, B(start, 11));
    const int line = AppendTextLine(startBar, std::to_string(tupletNumber));
    if (line >= 0)
        SetElementByte(start, 9, static_cast<uint8_t>(line));
}

TInputCommandResult ChangeSymbol(int32_t tag)
{
    TInputCommandResult result;
    if (!KnownTag(tag) || ActiveBuffer().Entries.empty())
        return result;
    if (tag == 76100) {
        RecordWholeWorkUndo(Caption, ChangeSymbolImage);
        result.Changed = SaveAsDefault();
        return result;
    }
    std::vector<TTarget> targets = CollectTargets(tag);
    if (targets.empty())
        return result;
    TBar* cursorBar = GetBar(Cursor.Stiak, Cursor.Taak);
    std::vector<TBar*> changedBars;
    for (const TTarget& t : targets)
        AddBar(changedBars, t.Bar);

    std::vector<TNewEnd> ends;
    if (EndTag(tag)) {
        const bool wholeWork = StepDropsBars(targets);
        if (wholeWork)
            RecordWholeWorkUndo(Caption, ChangeSymbolImage);
        ends = PlanEnds(tag, targets);
        if (ends.empty() && !wholeWork)
            return result;
        for (const TNewEnd& end : ends)
            AddBar(changedBars, end.Bar);
        if (!wholeWork)
            RecordBarsUndo(Caption, changedBars, ChangeSymbolImage);
    } else if (tag / 1000 >= 102 && tag / 1000 <= 104) {
        const int kind = tag / 1000;
        for (const TTarget& t : targets)
            AddCarriedBars(changedBars, t, kind, kind == KindTimeSignatureChange ? 8 : kind == KindKeyChange ? 4 : 0);
        RecordBarsUndo(Caption, changedBars, ChangeSymbolImage);
    } else if (PartnerTag(tag)) {
        std::unique_ptr<TActiveBuffer> covered(CreateActiveBuffer());
        covered->Entries = ActiveBuffer().Entries;
        const bool slur = tag < 97000;
        AddPartners(*covered, targets, slur ? KindSlurStart : KindLineStart, slur ? KindSlurEnd : KindLineEnd);
        for (size_t i = ActiveBuffer().Entries.size(); i < covered->Entries.size(); ++i)
            AddBar(changedBars, covered->Entries[i].Bar);
        RecordElementsUndo(Caption, *covered, ChangeSymbolImage);
        FreeListWithItems(covered.get());
    } else {
        RecordSelectionUndo(Caption, ChangeSymbolImage);
    }
    result.Changed = true;

    if (EndTag(tag)) {
        std::unique_ptr<TActiveBuffer> selection(CreateActiveBuffer());
        AttachEnds(tag, ends, *selection);
        if (!selection->Entries.empty()) {
            FreeListWithItems(&ActiveBuffer());
            ActiveBuffer().Entries = selection->Entries;
        }
        FreeListWithItems(selection.get());
    } else {
        Apply(tag, targets, result);
    }
    result.OtherBars = std::any_of(changedBars.begin(), changedBars.end(), [cursorBar](TBar* b) { return b != cursorBar; });
    return result;
}

} // namespace mvd
