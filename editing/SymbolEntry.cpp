/*
 * Enters symbols at a base element of a bar, and finds and numbers the spans whose start and end
 * elements share a number from 0 to 127 within one layer. EnterSymbol builds a TSymbolEntry, and
 * its Run dispatches on the command code. Most branches call AttachSymbolToElement, which appends
 * a new element that copies place, layer, cue size and partner from the base and fills bytes from
 * the kind's parameter-set defaults; the branch then adjusts those bytes. Span numbers are
 * searched in a scope made of a bar of a voice and a position, looking ahead and behind within the
 * SpanWindow setting and never past a section start. TSpanNumberRecord gives the same kind of
 * answer from ordered per-layer, per-number mark sets, which are built once per voice and kept
 * current through Added.
 */
#include "SymbolEntry.h"

#include "BarSpaces.h"
#include "EntryContext.h"
#include "FormatHelpers.h"
#include "Hooks.h"
#include "OwnedList.h"
#include "ParameterSet.h"
#include "ProcessState.h"
#include "RestsSlursArticulation.h"
#include "Settings.h"
#include "SymbolCatalogue.h"
#include "TextElementUpkeep.h"
#include "Work.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace mvd {

using namespace fmt;

namespace {

// Every per-number array below has this size, and SpanNumber maps every other value to -1, so a
// number it returns is always a usable index.
constexpr int SpanNumberCount = 128;
// A bar's text lines are named by a byte, and 255 names none.
constexpr size_t MaxTextLines = 255;
// Positions of end-of-bar elements.
constexpr double BarEndPosition = 2046;

// Warning texts for refused commands; most go through Refuse, but TooManyHairpinsText is passed to
// ShowMessage.
constexpr const char* OnlyOnNoteText = "Symbol kann nur auf Note eingef\xFCgt werden!";
constexpr const char* TooManyBracketsText = "Zuviele Klammern gleichzeitig gespannt!";
constexpr const char* TooManySlursText = "Zuviele B\xF6gen gleichzeitig gespannt!";
constexpr const char* TooManyLinesText = "Zuviele lange Striche gleichzeitig gespannt!";
constexpr const char* TooManyHairpinsText = "Zuviele lange De/Crescendo gleichzeitig gespannt!";
constexpr const char* NoOpenBracketText = "Keine offene Klammer gefunden!";
constexpr const char* NoOpenSlurText = "Keinen offenen Bogen gefunden!";
constexpr const char* NoOpenHairpinText = "Kein offenes De/Crescendo gefunden!";
constexpr const char* NoOpenLineText = "Keinen offenen langen Strich gefunden!";
constexpr const char* BracketOnStartText
    = "Klammer so nicht m\xF6glich! Klammerende f\xE4llt mit Klammeranfang zusammen!";
constexpr const char* HairpinOnStartText = "De/Crescendo so nicht m\xF6glich! Ende f\xE4llt mit Anfang zusammen!";
constexpr const char* LineOnStartText = "Strich so nicht m\xF6glich! Ende f\xE4llt mit Anfang zusammen!";
constexpr const char* TooManyTextsText = "Zuviele Texte im Takt!";

// Parameter-set byte naming the chord types of new chord symbols.
constexpr int ChordNamingOffset = 1436;

// The NotationKind of a voice in which code 237 attaches a bellows line instead of a bowing sign.
constexpr int AccordionTablatureNotation = 3;

// Font-table entries of the text symbols.
constexpr int BracketFontEntry = 11;
constexpr int LetterFontEntry = 6;
constexpr int WordFontEntry = 9;
constexpr int SyllableFontEntry = 7;

// The span number of an element; bytes 128..255 are negative numbers,
// which name no span.
int SpanNumber(TScoreElement* e)
{
    const int n = static_cast<int8_t>(GetElementByte(e, 11));
    // The range check is what lets the callers index the 128-entry arrays with the result without
    // further tests.
    return n >= 0 && n < SpanNumberCount ? n : -1;
}

// Where the span searches stand: a bar of a voice and a position in it.
// A bar outside every voice is searched alone.
struct TSpanScope {
    // Null for a bar that belongs to no voice; LastBar and BarAt then fall back to the single Bar
    // at BarIndex.
    TVoice* Voice = nullptr;
    TBar* Bar = EmptyBar;
    int BarIndex = 0;
    // The elements of the scope's own bar are compared with this position; -1 and the largest
    // double stand for "before every element" and "after every element".
    double Position = 0;

    // Without a voice only BarIndex can be searched, so the window loops ahead and behind see just
    // that one bar.
    int LastBar() const { return Voice ? Voice->Bars.Count() - 1 : BarIndex; }
    TBar* BarAt(int index) const
    {
        // An index outside the voice gives null, and that null ends the scans that call this.
        if (Voice)
            return index >= 0 && index < Voice->Bars.Count() ? Voice->Bars[index] : nullptr;
        return index == BarIndex ? Bar : nullptr;
    }
};

// Builds the scope from the global cursor's voice (Stiak), bar (Taak) and element (Elak). An
// invalid voice or bar returns the default scope, which has no voice.
TSpanScope CursorScope()
{
    TSpanScope s;
    const TStimmenListe& voices = VoiceList();
    if (Cursor.Stiak < 0 || Cursor.Stiak >= voices.Count())
        return s;
    TVoice* voice = voices[Cursor.Stiak];
    if (Cursor.Taak < 0 || Cursor.Taak >= voice->Bars.Count())
        return s;
    s.Voice = voice;
    s.BarIndex = Cursor.Taak;
    s.Bar = voice->Bars[Cursor.Taak];
    // Before the first element every element of the bar lies after the
    // cursor; beyond the last, every one lies before it.
    if (Cursor.Elak < 0)
        s.Position = -1;
    else if (Cursor.Elak >= s.Bar->Elements.Count())
        s.Position = std::numeric_limits<double>::max();
    else
        s.Position = Pos(s.Bar->Elements[Cursor.Elak]);
    return s;
}

// The searches of a symbol entered at an element stand at that element, so
// that each element of a selection spreading over several bars or voices
// finds the spans around itself.
TSpanScope ElementScope(TBar* bar, TScoreElement* base)
{
    TSpanScope s;
    // For a bar that VoiceOfBar places in no voice, BarIndex is set to 0, which matches the
    // single-bar mode of TSpanScope.
    s.Voice = VoiceOfBar(bar);
    s.Bar = bar;
    s.BarIndex = s.Voice ? bar->BarIndex : 0;
    s.Position = Pos(base);
    return s;
}

// Clamped to half the int range so that BarIndex plus or minus the window cannot overflow. A
// negative setting becomes 0, which searches only the scope's own bar.
int SpanWindow() { return std::clamp(Settings.DeltaTaktePaarSuche, 0, std::numeric_limits<int>::max() / 2); }

// Bit 0 of the section flags marks a bar that opens a section; span searches never carry a span
// across it.
bool IsSectionStart(const TBar* bar) { return (bar->Header.SectionFlags & 1) != 0; }

// Appends the elements of one bar that are a start or an end of the given kinds, lie in the layer
// and carry a valid number. In the cursor bar only elements on the searched side of the position
// are kept, and an element at the same position counts on both sides.
void Collect(std::vector<TSpanCandidate>& out, TBar* bar, int barIndex, int openKind, int closeKind, int layer,
             bool cursorBar, bool after, double position)
{
    for (TScoreElement* e : TBarElements(bar)) {
        const int kind = GetElementKind(e);
        if ((kind != openKind && kind != closeKind) || GetElementLayer(e) != layer || SpanNumber(e) < 0)
            continue;
        // For example, searching ahead (after) from position 480 skips an element at 240 but keeps
        // those at 480 and 720.
        if (cursorBar && !SamePos(Pos(e), position) && (after ? Pos(e) < position : Pos(e) > position))
            continue;
        out.push_back({ e, barIndex, false });
    }
}

// The sort is stable because CompareSpanEntries returns 0 for the same bar and position, so such
// candidates keep the element order in which Collect found them.
void SortCandidates(std::vector<TSpanCandidate>& c)
{
    std::stable_sort(c.begin(), c.end(),
                     [](const TSpanCandidate& a, const TSpanCandidate& b) { return CompareSpanEntries(a, b) < 0; });
}

// The spans at and after the cursor, up to the window's end or the next
// section start.
std::vector<TSpanCandidate> CandidatesAhead(const TSpanScope& s, int openKind, int closeKind, int layer)
{
    std::vector<TSpanCandidate> out;
    // Computed in 64 bits: for example bar 10 with a window of 4 in a 30-bar voice gives 14 as the
    // last bar.
    const int last = static_cast<int>(std::min<int64_t>(s.LastBar(), int64_t { s.BarIndex } + SpanWindow()));
    for (int b = s.BarIndex; b <= last; ++b) {
        TBar* bar = s.BarAt(b);
        // A missing bar or a section start after the cursor bar ends the scan; the cursor bar
        // itself is searched even when it opens a section.
        if (!bar || (b > s.BarIndex && IsSectionStart(bar)))
            break;
        Collect(out, bar, b, openKind, closeKind, layer, b == s.BarIndex, true, s.Position);
    }
    SortCandidates(out);
    return out;
}

// The spans at and before the cursor, back to the window's start or the
// last section start (which is searched), paired start to end: each start
// takes the first end of its number after it unless a start of that number
// comes first.
std::vector<TSpanCandidate> PairedCandidatesBehind(const TSpanScope& s, int openKind, int closeKind, int layer)
{
    std::vector<TSpanCandidate> out;
    // For example bar 2 with a window of 4 gives 0 as the first bar, never a negative index.
    const int first = static_cast<int>(std::max<int64_t>(0, int64_t { s.BarIndex } - SpanWindow()));
    for (int b = s.BarIndex; b >= first; --b) {
        TBar* bar = s.BarAt(b);
        if (!bar)
            break;
        Collect(out, bar, b, openKind, closeKind, layer, b == s.BarIndex, false, s.Position);
        // The section's first bar is collected before the loop stops, so spans begun there still
        // count.
        if (IsSectionStart(bar))
            break;
    }
    SortCandidates(out);
    // pending[n] holds the candidate index of the latest start with number n that has not been
    // paired yet, or -1 when there is none.
    std::array<int, SpanNumberCount> pending;
    pending.fill(-1);
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        TScoreElement* e = out[static_cast<size_t>(i)].Element;
        // The index is never negative, because Collect skipped elements whose number is below 0.
        int& open = pending[static_cast<size_t>(SpanNumber(e))];
        if (GetElementKind(e) == openKind) {
            // A second start of the same number replaces the first one, which therefore stays
            // unmatched. For example S3, E3, S3 pairs the first start with the end and leaves the
            // last start open.
            open = i;
        } else if (open >= 0) {
            out[static_cast<size_t>(open)].Matched = true;
            out[static_cast<size_t>(i)].Matched = true;
            open = -1;
        }
    }
    return out;
}

// Returns the lowest number used by no start or end at or ahead of the position, and by no
// unmatched start behind it; -1 when all 128 are taken. For example, if an end ahead uses 0 and an
// open start behind holds 1, the result is 2.
int FreeSpanNumber(const TSpanScope& s, int openKind, int closeKind, int layer)
{
    std::array<bool, SpanNumberCount> used {};
    for (const TSpanCandidate& c : CandidatesAhead(s, openKind, closeKind, layer))
        used[static_cast<size_t>(SpanNumber(c.Element))] = true;
    // Starts still open behind the cursor keep their numbers, or a new
    // start would take a number whose start is waiting for its end.
    for (const TSpanCandidate& c : PairedCandidatesBehind(s, openKind, closeKind, layer))
        if (!c.Matched && GetElementKind(c.Element) == openKind)
            used[static_cast<size_t>(SpanNumber(c.Element))] = true;
    // The scan runs from 0 up, so a freed low number is reused before any higher one.
    for (int n = 0; n < SpanNumberCount; ++n)
        if (!used[static_cast<size_t>(n)])
            return n;
    return -1;
}

// Returns the number of the first unmatched start in sorted order, which is the one farthest
// behind, and passes its element index and bar back through index and bar. Returns -1 when there
// is no such start.
int OpenSpanStart(const TSpanScope& s, int openKind, int closeKind, int layer, int& index, int& bar)
{
    for (const TSpanCandidate& c : PairedCandidatesBehind(s, openKind, closeKind, layer)) {
        if (!c.Matched && GetElementKind(c.Element) == openKind) {
            index = c.Element->Place.Index;
            bar = c.Bar;
            return SpanNumber(c.Element);
        }
    }
    return -1;
}

// The bytes a long line's two ends share: style, start sign and cue size.
constexpr std::array<TSpanBytePair, 4> LineEndPairs { TSpanBytePair { 255, 8 }, TSpanBytePair { 255, 7 },
                                                      TSpanBytePair { 1, 5 }, TSpanBytePair {} };

// For each pair whose byte number lies in 1..20, the target keeps its bits outside the mask and
// takes the source's bits inside it. For example, mask 1 with target 0x06 and source 0x03 gives
// 0x07.
void CopyMaskedBytes(TScoreElement* target, TScoreElement* source, const std::array<TSpanBytePair, 4>& pairs)
{
    for (const TSpanBytePair& pair : pairs) {
        if (pair.ByteNumber < 1 || pair.ByteNumber > 20)
            continue;
        const int kept = GetElementByte(target, pair.ByteNumber) & ~pair.Mask;
        SetElementByte(target, pair.ByteNumber,
                       static_cast<uint8_t>(kept | (GetElementByte(source, pair.ByteNumber) & pair.Mask)));
    }
}

// Throws EListError with the index for a null bar or an out-of-range index, so no caller reads
// past the bar's elements.
TScoreElement* CheckedElement(TBar* bar, int index)
{
    if (!bar || index < 0 || index >= bar->Elements.Count())
        throw EListError(index);
    return bar->Elements[index];
}

TBar* CheckedBar(int voice, int bar) { return BarListGet(VoiceListGet(VoiceList(), voice)->Bars, bar); }

// The slot value F of a kind, bounded: a damaged parameter set must not
// carry infinities into the position arithmetic.
double SlotValue(int kind)
{
    const TParameterSet& p = ParameterSet();
    // Default bytes 14..17 of the kind are assembled with byte 14 as the lowest-order byte, giving
    // the bit pattern of a float.
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= uint32_t { p.SymbolDefaultByte(kind, 14 + i) } << (8 * i);
    float f = 0;
    // memcpy reinterprets the bits as a float. A NaN or infinity then yields 0, and for example
    // 5000 is clamped to 1000.
    std::memcpy(&f, &bits, sizeof f);
    return std::isfinite(f) ? std::clamp(static_cast<double>(f), -1000.0, 1000.0) : 0.0;
}

int SlotByte(int kind, int n) { return ParameterSet().SymbolDefaultByte(kind, n); }
// Read as signed, so that 250 becomes -6; these bytes are used as offsets that may point either
// way.
int SignedSlotByte(int kind, int n) { return static_cast<int8_t>(ParameterSet().SymbolDefaultByte(kind, n)); }

// The id of a fixed entry of the work's font table; the first entry stands
// in for a short table, 0 for none.
uint8_t FontIdOfEntry(size_t entry)
{
    const auto& fonts = WorkHeader().FontTable;
    if (fonts.empty())
        return 0;
    // For example, asking for entry 9 of an eight-font table gives the first font's id.
    return entry < fonts.size() ? fonts[entry].Id : fonts[0].Id;
}

// Every vertical position set in this file passes through here and is held to -20..40.99.
void SetVertical(TScoreElement* e, double v) { SetSymbolVerticalPosition(e, std::clamp(v, -20.0, 40.99)); }

// A dynamic at a sung note would stand on its syllables under the staff:
// as in vocal parts it goes over the staff, clear of the heads and stems
// there and of the signs over them (a chord symbol, words).
void KeepDynamicOffTheWords(TBar* bar, TScoreElement* base, TScoreElement* dynamic)
{
    constexpr double OverTheVoice = 29;
    constexpr double OverTheInk = 3;
    constexpr double SignHeight = 4;
    // A dynamic that already stands at 20 or above is left where it is.
    if (GetSymbolVerticalPosition(dynamic, -1) >= 20)
        return;
    bool sung = false;
    // high starts at 24 and rises to cover each note head, each note's stem (a negative stem
    // length adds to the top) and each sign above 24 at the base's place. For example a note at
    // step 26 with stem length -7 gives 33, so the dynamic is set to 36.
    double high = 24;
    for (const auto& owned : bar->Elements) {
        TScoreElement* x = owned.get();
        if (x == dynamic || !SamePos(x, base))
            continue;
        // Lyric writes the verse plus one into byte 9, so a word with a non-zero byte 9 is treated
        // as a sung syllable.
        if (GetElementKind(x) == KindWord && GetElementByte(x, 9) != 0)
            sung = true;
        else if (IsNote(x))
            high = std::max(
                { high, GetPitchStep(x) + 1.0, GetPitchStep(x) - std::min(0.0, GetStemLength(x)) });
        else if (IsSymbolKind(GetElementKind(x)) && GetSymbolVerticalPosition(x, -1) > 24)
            high = std::max(high, GetSymbolVerticalPosition(x, -1) + SignHeight);
    }
    // Only a dynamic at a sung note is moved; every other dynamic keeps its vertical position.
    if (sung)
        SetVertical(dynamic, std::max(OverTheVoice, high + OverTheInk));
}

// In this file a negative stem value counts as stem up.
bool StemUp(TScoreElement* e) { return Stem(e) < 0; }

// A non-zero default byte 7 flips the sign of the extent, but only for a rest or note whose stem
// value is negative.
bool NegatesExtent(TScoreElement* base, int kind)
{
    return SlotByte(kind, 7) != 0 && IsRestOrNote(base) && Stem(base) < 0;
}

// The number of glyph forms of the kind, and 0 for a kind with no info.
int GlyphCount(int kind)
{
    const TSymbolKindInfo* info = SymbolKindInfo(kind);
    return info ? static_cast<int>(info->GlyphCodes.size()) : 0;
}

// Byte 6 steps through the values 0..last and starts again.
void CycleByte6(TScoreElement* e, int last)
{
    // For example, with last 2 the byte steps 0, 1, 2, 0. With last -1 (a kind without glyphs) it
    // always goes back to 0.
    const int next = GetElementByte(e, 6) + 1;
    SetElementByte(e, 6, static_cast<uint8_t>(next > last ? 0 : next));
}

void CycleForm(TScoreElement* e) { CycleByte6(e, GlyphCount(GetElementKind(e)) - 1); }

// 0 becomes 1, every other value goes down by one.
void ToggleByte(TScoreElement* e, int n)
{
    // For example 0 becomes 1, 1 becomes 0 and 3 becomes 2.
    const int v = GetElementByte(e, n);
    SetElementByte(e, n, static_cast<uint8_t>(v == 0 ? 1 : v - 1));
}

// Only bit 7 of byte 6, the slur's side, changes; the other bits are kept.
void ToggleSlurSide(TScoreElement* e) { SetElementByte(e, 6, static_cast<uint8_t>(GetElementByte(e, 6) ^ 0x80)); }

// Writes the letter into the first of bytes 6..9 that does not hold one of p, m, s, f, z or r, or
// into byte 10 when all four do. For example "mf" followed by spaces, given 'p', becomes "mfp".
void PutDynamicsLetter(TScoreElement* e, char letter)
{
    constexpr std::string_view letters = "pmsfzr";
    int n = 6;
    while (n < 10 && letters.find(static_cast<char>(GetElementByte(e, n))) != std::string_view::npos)
        ++n;
    SetElementByte(e, n, static_cast<uint8_t>(letter));
}

// Maps the dynamics command codes to their letters; 226 and any code not listed give 'z'.
char DynamicsLetter(int code)
{
    switch (code) {
    case 206: return 'f';
    case 213: return 'm';
    case 216: return 'p';
    case 218: return 'r';
    case 219: return 's';
    default: return 'z';
    }
}

// One symbol command at its base element.
struct TSymbolEntry {
    TBar* Bar;
    int Code;
    // Holds the base's index on entry; AttachSymbolToElement changes it to the index of the
    // appended element, which is the bar's last.
    int& P;
    int Layout;
    // Set to the base's index by both EnterSymbol and AttachSymbolToElement.
    int& Q;
    TScoreElement* Base;
    TSpanScope Scope;

    // The new element is read back at P, because AttachSymbolToElement appended it last and stored
    // its index there.
    TScoreElement* Attach(int kind)
    {
        AttachSymbolToElement(kind, Bar, P, Layout, Q);
        return Bar->Elements[P];
    }
    TScoreElement* AttachSpan(int kind, int number)
    {
        TScoreElement* e = Attach(kind);
        // Byte 11 carries the span number that SpanNumber and the pairing searches read.
        SetElementByte(e, 11, static_cast<uint8_t>(number));
        return e;
    }
    // Shows a warning and returns false, so that a branch can refuse in a single return statement.
    bool Refuse(const char* text)
    {
        MainWindowHooks().warnung(text);
        return false;
    }
    int Layer() const { return GetElementLayer(Base); }
    // Changes a base of the kind, else attaches a symbol of the kind.
    template <typename Change>
    bool ChangeOrAttach(int kind, Change change)
    {
        // When the base is already of the kind, no new element is added; either way the command
        // counts as done.
        if (GetElementKind(Base) == kind)
            change(Base);
        else
            Attach(kind);
        return true;
    }
    bool CycleOrAttach(int kind) { return ChangeOrAttach(kind, CycleForm); }
    // The open start an end pairs with; -1 when there is none or when the
    // end would fall on its start (a start shifted left leaves room).
    int OpenStartFor(int openKind, int closeKind, const char* noneText, const char* onStartText,
                     TScoreElement** found = nullptr)
    {
        int index = -1;
        int barIndex = -1;
        const int n = OpenSpanStart(Scope, openKind, closeKind, Layer(), index, barIndex);
        if (n < 0) {
            Refuse(noneText);
            return -1;
        }
        // Not null, because the start was collected from this very bar of the scope.
        TScoreElement* start = Scope.BarAt(barIndex)->Elements[index];
        if (found)
            *found = start;
        // A start in the same bar at the base's position with a non-negative offset in the current
        // layout would coincide with the end.
        if (barIndex == Scope.BarIndex && SamePos(Pos(start), Pos(Base))
            && GetHorizontalOffset(start, Cursor.CurrentLayout) >= 0) {
            // Passing no text makes the refusal silent.
            if (onStartText)
                Refuse(onStartText);
            return -1;
        }
        return n;
    }
    void SeparateAndCollide()
    {
        // P + 1 is one past the new element, which is the bar's element count after Attach.
        FormatArticulationCollision(Bar, P + 1);
        SeparateSlurFromArticulation(Bar);
    }
    // Vertical position of a slur end at the base: the base's own place
    // when the kind's slot value is 50 or more (then true), else the slot
    // value.
    bool SlurAtBase(TScoreElement* slur, int kind)
    {
        // For example, a slot value of 12 puts the slur end at 12; a slot value of 60 puts it at
        // the base's vertical position if the base is a symbol, otherwise at its pitch step.
        const double f = SlotValue(kind);
        if (f < 50) {
            SetVertical(slur, f);
            return false;
        }
        SetVertical(slur, IsSymbolKind(GetElementKind(Base)) ? GetSymbolVerticalPosition(Base, -1)
                                                              : GetPitchStep(Base));
        return true;
    }
    bool Hairpin();
    bool SlurStart();
    bool SlurEnd();
    bool Lyric(int code);
    bool Run();
};

bool TSymbolEntry::Hairpin()
{
    // Codes 203 and 204 begin a hairpin, while 207 and 222 end one. Codes 203 and 207 also clear
    // byte 7 of the new element.
    const bool start = Code == 203 || Code == 204;
    int n = -1;
    if (start) {
        n = FreeSpanNumber(Scope, KindHairpinStart, KindHairpinEnd, Layer());
        if (n < 0) {
            // Unlike the other span commands this reports through ShowMessage, not through Refuse.
            MainWindowHooks().ShowMessage(TooManyHairpinsText);
            return false;
        }
    } else {
        n = OpenStartFor(KindHairpinStart, KindHairpinEnd, NoOpenHairpinText, HairpinOnStartText);
        if (n < 0)
            return false;
    }
    TScoreElement* e = AttachSpan(start ? KindHairpinStart : KindHairpinEnd, n);
    if (Code == 203 || Code == 207)
        SetElementByte(e, 7, 0);
    return true;
}

bool TSymbolEntry::SlurStart()
{
    // A slur start entered on a slur start flips its side instead of adding a second start.
    if (GetElementKind(Base) == KindSlurStart) {
        ToggleSlurSide(Base);
        return true;
    }
    const int n = FreeSpanNumber(Scope, KindSlurStart, KindSlurEnd, Layer());
    if (n < 0)
        return Refuse(TooManySlursText);
    TScoreElement* e = Attach(KindSlurStart);
    // Code 217 gives a slur above and 225 a slur below. A slur above whose end sits at the base's
    // place, over a stem-up base, is shifted 18 to the right.
    const bool above = Code == 217;
    if (SlurAtBase(e, KindSlurStart) && above && StemUp(Base))
        SetHorizontalOffset(e, 18);
    const int extent = SignedSlotByte(KindSlurStart, 1);
    // The default extent is negated above; below, the sign of word B is flipped instead.
    SetSymbolExtent(e, above ? -extent : extent);
    if (!above)
        SetSymbolWordB(e, -GetSymbolWordB(e));
    SetElementByte(e, 11, static_cast<uint8_t>(n));
    // The top two bits of byte 6 come from default byte 3, bits 3..5 are kept and the rest are
    // cleared. For example a default of 0xC5 and a byte of 0x3F give 0xF8.
    SetElementByte(e, 6, static_cast<uint8_t>((SlotByte(KindSlurStart, 3) & 0xC0) + (GetElementByte(e, 6) & 0x38)));
    SeparateSlurFromArticulation(Bar);
    return true;
}

bool TSymbolEntry::SlurEnd()
{
    if (GetElementKind(Base) == KindSlurEnd) {
        ToggleSlurSide(Base);
        return true;
    }
    // An end that would fall on its start is refused without a word.
    TScoreElement* start = nullptr;
    // A start is needed both for the pairing and for the number and byte 6 that the end copies
    // from it.
    if (OpenStartFor(KindSlurStart, KindSlurEnd, NoOpenSlurText, nullptr, &start) < 0)
        return false;
    TScoreElement* e = Attach(KindSlurEnd);
    const bool below = Code == 224;
    // Code 224 is the end below. Placed at the base's place over a base with a positive stem
    // value, it is shifted 20 to the left.
    if (SlurAtBase(e, KindSlurEnd) && below && Stem(Base) > 0)
        SetHorizontalOffset(e, -20);
    const int extent = SignedSlotByte(KindSlurEnd, 1);
    SetSymbolExtent(e, below ? extent : -extent);
    if (below)
        SetSymbolWordB(e, -GetSymbolWordB(e));
    // The end takes the start's number and its whole byte 6, so the two ends share the side and
    // the style bits.
    SetElementByte(e, 11, GetElementByte(start, 11));
    SetElementByte(e, 6, GetElementByte(start, 6));
    SeparateSlurFromArticulation(Bar);
    return true;
}

bool TSymbolEntry::Lyric(int code)
{
    if (Bar->TextLines.size() >= MaxTextLines)
        return Refuse(TooManyTextsText);
    Bar->TextLines.emplace_back();
    // The header count is kept equal to the list size after each new line.
    Bar->Header.TextLineCount = static_cast<int32_t>(Bar->TextLines.size());
    // The new line's byte index is the last one, at most 254 thanks to the check above.
    const auto line = static_cast<uint8_t>(Bar->TextLines.size() - 1);
    // The verse of the lyrics mode; 255 names none.
    const int verse = Entry.CurrentVerse == 255 ? 0 : Entry.CurrentVerse;
    TScoreElement* e = Attach(KindWord);
    SetElementByte(e, 7, line);
    // Code 221 makes a word with the word font and no verse placement; code 244 goes on to make a
    // syllable.
    if (code == 221) {
        SetElementByte(e, 8, FontIdOfEntry(WordFontEntry));
        return true;
    }
    SetElementByte(e, 6, 1);
    SetElementByte(e, 8, FontIdOfEntry(SyllableFontEntry));
    // Each verse lies VerseSpacing lower than the one before it, starting from the slot value of
    // kind KindFirstSymbol + 32. For example a slot value of 10, spacing 3 and verse 2 give 4.
    SetVertical(e, SlotValue(KindFirstSymbol + 32) - ParameterSet().VerseSpacing() * verse);
    // Byte 9 holds the verse plus one, which KeepDynamicOffTheWords reads as the sung marker.
    SetElementByte(e, 9, static_cast<uint8_t>(Entry.CurrentVerse + 1));
    // Syllables go to layer 0 whatever the base's layer.
    SetElementLayer(e, 0);
    return true;
}

bool TSymbolEntry::Run()
{
    const int baseKind = GetElementKind(Base);
    // A code not listed falls to the default, changes nothing and returns true.
    switch (Code) {
    case 201: case 228: case 252: {
        // Codes 201, 228 and 252 attach only to a rest or a note.
        if (!IsRestOrNote(Base))
            return Refuse(OnlyOnNoteText);
        Attach(Code == 201 ? KindStaccato : Code == 228 ? KindPortato : KindAccent);
        SeparateAndCollide();
        return true;
    }
    case 202: {
        const int n = FreeSpanNumber(Scope, KindBracketStart, KindBracketEnd, Layer());
        if (n < 0)
            return Refuse(TooManyBracketsText);
        TScoreElement* e = AttachSpan(KindBracketStart, n);
        // The bracket start takes the bracket font, and byte 9 is cleared.
        SetElementByte(e, 10, FontIdOfEntry(BracketFontEntry));
        SetElementByte(e, 9, 0);
        FormatArticulationCollision(Bar, P + 1);
        return true;
    }
    case 203: case 204: case 207: case 222: return Hairpin();
    case 205: return CycleOrAttach(KindFermata);
    case 206: case 213: case 216: case 218: case 219: case 226: {
        // A dynamics command entered on a dynamic adds its letter to that dynamic rather than
        // attaching a new one.
        if (baseKind == KindDynamics) {
            PutDynamicsLetter(Base, DynamicsLetter(Code));
            return true;
        }
        TScoreElement* e = Attach(KindDynamics);
        // Bytes 6..10 are set to spaces first, so that the letter sits in byte 6 and a later
        // PutDynamicsLetter finds byte 7 free.
        for (int n = 6; n <= 10; ++n)
            SetElementByte(e, n, ' ');
        SetElementByte(e, 6, static_cast<uint8_t>(DynamicsLetter(Code)));
        KeepDynamicOffTheWords(Bar, Base, e);
        return true;
    }
    case 208: Attach(KindArpeggio); return true;
    case 210: Attach(KindTempo); return true;
    case 212: Attach(KindAccordionRegister); return true;
    case 214: {
        const int n = OpenStartFor(KindBracketStart, KindBracketEnd, NoOpenBracketText, BracketOnStartText);
        if (n < 0)
            return false;
        AttachSpan(KindBracketEnd, n);
        FormatArticulationCollision(Bar, P + 1);
        return true;
    }
    case 215: SetElementByte(Attach(KindLetter), 8, FontIdOfEntry(LetterFontEntry)); return true;
    case 217: case 225: return SlurStart();
    case 220: return CycleOrAttach(KindOrnament);
    case 221: case 244: return Lyric(Code);
    case 223: case 224: return SlurEnd();
    case 229: case 230:
        // Code 229 attaches a square bracket and 230 lines; on an existing one byte 7 is toggled.
        return ChangeOrAttach(Code == 229 ? KindSquareBracket : KindLines, [](TScoreElement* e) { ToggleByte(e, 7); });
    case 231: return CycleOrAttach(KindFingering);
    case 232: {
        const int n = FreeSpanNumber(Scope, KindLineStart, KindLineEnd, Layer());
        if (n < 0)
            return Refuse(TooManyLinesText);
        AttachSpan(KindLineStart, n);
        // Only this span start asks the main window to lay out the scope's bar again.
        MainWindowHooks().RelayoutBar(Scope.BarIndex);
        return true;
    }
    case 233:
        return ChangeOrAttach(KindArrow, [](TScoreElement* e) {
            // Byte 6 swaps between 0 and 1.
            SetElementByte(e, 6, static_cast<uint8_t>(1 - GetElementByte(e, 6)));
        });
    case 234:
        // One step more than a form cycle: the last value shows no glyph.
        return ChangeOrAttach(KindBreathMark, [](TScoreElement* e) { CycleByte6(e, GlyphCount(KindBreathMark)); });
    case 235: return CycleOrAttach(KindJumpSign);
    case 236:
        return ChangeOrAttach(KindParenthesis, [](TScoreElement* e) {
            // The count grows by one and wraps from 255 to 0 through the uint8_t cast.
            SetElementByte(e, 6, static_cast<uint8_t>(GetElementByte(e, 6) + 1));
        });
    case 237:
        // Accordion tablature marks the bellows instead of the bow.
        if (Scope.Voice && Scope.Voice->Header.NotationKind == AccordionTablatureNotation)
            return ChangeOrAttach(KindBellowsLine, [](TScoreElement* e) { CycleByte6(e, 6); });
        return CycleOrAttach(KindBowing);
    case 239: return CycleOrAttach(KindSingleAccidental);
    case 240: {
        TScoreElement* e = Attach(KindTimeSignatureChange);
        // The time signature change moves to the bar's end at vertical 16, and the end space is
        // computed again.
        SetElementPosition(e, BarEndPosition);
        SetVertical(e, 16);
        RecalcBarEndSpace(Bar);
        return true;
    }
    case 250: SetVertical(Attach(KindClefChange), 16); return true;
    case 253: {
        TScoreElement* start = nullptr;
        const int n = OpenStartFor(KindLineStart, KindLineEnd, NoOpenLineText, LineOnStartText, &start);
        if (n < 0)
            return false;
        // The new end takes the line's style and start sign from its start.
        // Handing the fresh end's empty bytes to the start instead would
        // wipe the style the start was given.
        CopyMaskedBytes(AttachSpan(KindLineEnd, n), start, LineEndPairs);
        return true;
    }
    case 255: Attach(KindHatching); return true;
    case 256: return CycleOrAttach(KindPedal);
    case 260: {
        TScoreElement* e = Attach(KindKeyChange);
        SetElementPosition(e, BarEndPosition);
        SetVertical(e, 16);
        // Byte 6 takes the bar's key. The key in byte 7 is then applied to the voice from the
        // following bar on; a bar outside any voice skips that step.
        SetElementByte(e, 6, Bar->Header.Key);
        if (Scope.Voice)
            ApplyKeyFrom(Scope.Voice, Scope.BarIndex + 1, GetElementByte(e, 7));
        AdjustSpaceForVerticalSymbol(Bar, P, KeyChangeAtBarEnd, true);
        RecalcBarEndSpace(Bar);
        return true;
    }
    case 262: {
        TScoreElement* e = Attach(KindChordSymbol);
        TChordSymbolFields fields;
        // After unpacking, fields 0, 1 and 5 are set, and the naming byte 1, 2 or 3 turns on field
        // 11, 12 or 13; any other value leaves all three at 0.
        UnpackChordSymbol(e, fields);
        fields[0] = 1;
        fields[1] = 8;
        fields[5] = 0;
        const int naming = ParameterSet().Stored[ChordNamingOffset];
        fields[11] = naming == 1 ? 1 : 0;
        fields[12] = naming == 2 ? 1 : 0;
        fields[13] = naming == 3 ? 1 : 0;
        PackChordSymbol(e, fields);
        return true;
    }
    case 263: case 265: {
        TScoreElement* e = Attach(Code == 263 ? KindNumbers : KindFiguredBass);
        // Sets bit 1 of byte 5 and keeps the others.
        SetElementByte(e, 5, static_cast<uint8_t>(GetElementByte(e, 5) | 2));
        return true;
    }
    case 266: return ChangeOrAttach(KindBellowsLine, [](TScoreElement* e) { ToggleByte(e, 6); });
    case 290:
        // An existing catch cycles byte 6 through 0..5; a new one is placed at position 0 of the
        // bar.
        if (baseKind == KindCatch)
            CycleByte6(Base, 5);
        else
            SetElementPosition(Attach(KindCatch), 0);
        return true;
    default:
        return true;
    }
}

} // namespace

// Appends a new element of the kind, built from the base at index p. Afterwards q holds the base's
// index and p the new element's index, and an invalid base throws before anything is added.
bool AttachSymbolToElement(int kind, TBar* bar, int& p, int layout, int& q)
{
    TScoreElement* base = CheckedElement(bar, p);
    q = p;
    TElementPtr made = NewElement();
    TScoreElement* e = made.get();
    // A non-negative layout makes the element specific to that layout.
    if (layout >= 0) {
        SetLayoutSpecific(e, true);
        e->LayoutIndex = layout;
    }
    bar->Elements.Add(std::move(made));
    p = bar->Elements.Count() - 1;

    SetElementKind(e, kind);
    // Only a rest or note base becomes the partner, recorded by its id.
    if (IsRestOrNote(base)) {
        e->PartnerId = base->Id;
        SetSymbolAttached(e, true);
    } else {
        SetSymbolAttached(e, false);
    }
    const bool cue = GetCueSize(base);
    SetCueSize(e, cue);
    // Only a cue-size base passes its own horizontal offset on; any other base gives 0.
    SetHorizontalOffset(e, cue ? GetHorizontalOffset(base, -1) : 0);
    SetElementPosition(e, Pos(base));
    // The kinds listed take the base's staff shift; all others get 0.
    switch (kind) {
    case 70: case 71: case 72: case 73: case 74: case 75: case 76: case 77: case 78: case 81: case 84: case 86:
    case 87: case 88: case 89: case 91: case 93: case 94: case 96:
        SetStaffShift(e, GetStaffShift(base));
        break;
    default:
        SetStaffShift(e, 0);
        break;
    }
    SetElementLayer(e, GetElementLayer(base));

    const TSymbolKindInfo* info = SymbolKindInfo(kind);
    // A kind without info has mask 0, so it gets none of the defaults below.
    const unsigned mask = info ? info->PropertyMask : 0u;
    auto slot = [kind](int n) { return SlotByte(kind, n); };
    if (mask & 1u) {
        // When the slot value is below 50, default byte 9 in eighths is added to it; for example
        // 16 and 4 give 6. Otherwise the element follows the base: its pitch step, 20 for a rest,
        // or its vertical position.
        const double f = SlotValue(kind);
        if (f < 50)
            SetVertical(e, slot(9) * 0.125 + f);
        else if (IsNote(base))
            SetVertical(e, GetPitchStep(base));
        else if (IsRest(base))
            SetVertical(e, 20);
        else
            SetVertical(e, GetSymbolVerticalPosition(base, -1));
    }
    // The new element's own values are read back where the setters put
    // them: in a layout that keeps its own offsets, that is the layout's.
    const int shown = Cursor.CurrentLayout;
    // Mask bit 1 adds the signed default byte 1 only when default byte 7 is 0 or the base is a
    // symbol.
    if ((mask & 2u) && (slot(7) == 0 || IsSymbolKind(GetElementKind(base))))
        SetVertical(e, GetSymbolVerticalPosition(e, shown) + SignedSlotByte(kind, 1));
    if (mask & 4u)
        SetHorizontalOffset(e, GetHorizontalOffset(e, shown) + SignedSlotByte(kind, 2));
    // Mask bits 3..11 copy default bytes into the block.
    static constexpr std::array<std::pair<int, int>, 9> copies { {
        { 6, 3 }, { 7, 4 }, { 8, 5 }, { 9, 6 }, { 10, 8 }, { 11, 10 }, { 12, 11 }, { 13, 12 }, { 14, 13 } } };
    // For example mask bit 3 (value 8) copies default byte 3 into byte 6. Byte 10 keeps only the
    // value modulo 64.
    for (size_t bit = 0; bit < copies.size(); ++bit) {
        if (!(mask & (8u << bit)))
            continue;
        const auto [target, source] = copies[bit];
        SetElementByte(e, target, static_cast<uint8_t>(target == 10 ? slot(source) % 64 : slot(source)));
    }
    const double sign = NegatesExtent(base, kind) ? -1 : 1;
    switch (kind) {
    case 72: case 73: case 76: case 77: case 78:
        // A 16-bit value made of default byte 4 (low) and byte 11 (high), less 32768, in eighths.
        // For example 64 and 128 give 8.
        SetSymbolExtent(e, sign * (slot(4) + 256 * slot(11) - 32768) / 8.0);
        break;
    case 70: case 71:
        // The same form from default bytes 11 and 12, without the scaling; for example 10 and 128
        // give 10.
        SetSymbolExtent(e, sign * (slot(11) + 256 * slot(12) - 32768));
        break;
    default:
        break;
    }
    // For kinds 72 and 73 with default byte 7 set, bit 5 of byte 6 is set when the base's stem
    // value is 0 or more and cleared otherwise.
    if ((kind == 72 || kind == 73) && slot(7) != 0) {
        const int byte6 = GetElementByte(e, 6) & ~0x20;
        SetElementByte(e, 6, static_cast<uint8_t>(Stem(base) >= 0 ? byte6 | 0x20 : byte6));
    }
    return true;
}

bool EnterSymbol(TBar* bar, int code, int& p, int layout, int& q)
{
    TScoreElement* base = CheckedElement(bar, p);
    q = p;
    // The scope stands at the base, not at the cursor, so every span search of this command is
    // made around the base.
    TSymbolEntry entry { bar, code, p, layout, q, base, ElementScope(bar, base) };
    return entry.Run();
}

int GetFreeSpanNumber(int openKind, int closeKind, int layer)
{
    // The same search as the symbol commands, but standing at the global cursor.
    return FreeSpanNumber(CursorScope(), openKind, closeKind, layer);
}

// Orders marks by bar, then position, then insertion order; the insertion counter keeps any two
// marks from comparing equal.
bool TSpanNumberRecord::TMark::operator<(const TMark& other) const
{
    if (Bar != other.Bar)
        return Bar < other.Bar;
    if (Position != other.Position)
        return Position < other.Position;
    return Order < other.Order;
}

// Scans every bar once, noting section starts and inserting every element. Elements added later
// reach the record only through Added.
TSpanNumberRecord::TSpanNumberRecord(TVoice* voice, int openKind, int closeKind)
    : m_voice(voice)
    , m_openKind(openKind)
    , m_closeKind(closeKind)
{
    for (int b = 0; b < voice->Bars.Count(); ++b) {
        TBar* bar = voice->Bars[b];
        if (IsSectionStart(bar))
            m_sectionStarts.insert(b);
        for (int i = 0; i < bar->Elements.Count(); ++i)
            Insert(b, bar->Elements[i]);
    }
}

void TSpanNumberRecord::Added(int barIndex, TScoreElement* e) { Insert(barIndex, e); }

// For each layer and number it keeps the sorted marks and OpenBeforeOpen, the starts whose next
// mark is also a start and which therefore stay open.
void TSpanNumberRecord::Insert(int barIndex, TScoreElement* e)
{
    const int kind = GetElementKind(e);
    const int number = SpanNumber(e);
    if ((kind != m_openKind && kind != m_closeKind) || number < 0)
        return;
    TNumberMarks& n = m_layers[GetElementLayer(e)].Numbers[number];
    // m_order grows with each insert, so marks at the same bar and position sort in the order they
    // were added.
    const TMark mark { barIndex, Pos(e), m_order++, kind == m_openKind };
    const auto at = n.Marks.insert(mark).first;
    const auto next = std::next(at);
    if (at != n.Marks.begin()) {
        const auto before = std::prev(at);
        // The start before no longer meets the start after directly.
        if (next != n.Marks.end() && before->Open && next->Open)
            n.OpenBeforeOpen.erase(*before);
        if (before->Open && mark.Open)
            n.OpenBeforeOpen.insert(*before);
    }
    // A new start whose next mark is a start is itself left open.
    if (next != n.Marks.end() && mark.Open && next->Open)
        n.OpenBeforeOpen.insert(mark);
}

// A mark at or after the place, up to the last bar of the window.
bool TSpanNumberRecord::UsedAhead(const TNumberMarks& n, int bar, double position, int lastBar) const
{
    // The search begins one unit before the position, then steps over marks of the same bar that
    // lie strictly before it; a mark at the same position counts as ahead.
    auto it = n.Marks.lower_bound(TMark { bar, position - 1, 0, false });
    while (it != n.Marks.end() && it->Bar == bar && !SamePos(it->Position, position) && it->Position < position)
        ++it;
    // Any mark from the place up to lastBar counts, whatever its position in those later bars.
    return it != n.Marks.end() && it->Bar <= lastBar;
}

// Pairing the marks from the window's first bar up to the place, a start
// is left open when the next mark of its number is a start or there is
// none before the place.
bool TSpanNumberRecord::UsedBehind(const TNumberMarks& n, int bar, double position, int firstBar) const
{
    // The first mark of the window's first bar.
    const auto first = n.Marks.lower_bound(TMark { firstBar, -std::numeric_limits<double>::infinity(), 0, false });
    // end first bounds the marks a little past the position, then walks back over marks of this
    // bar that lie after it, so end is one past the last mark at or before the place.
    auto end = n.Marks.lower_bound(TMark { bar, position + 1, 0, false });
    while (end != first) {
        const auto last = std::prev(end);
        if (last->Bar != bar || SamePos(last->Position, position) || last->Position <= position)
            break;
        end = last;
    }
    if (end == first)
        return false;
    // When the last mark before the place is a start, that start is still open.
    if (std::prev(end)->Open)
        return true;
    // Otherwise the earliest open-before-open start in the window is used, if the start that
    // follows it comes before end.
    const auto inner = n.OpenBeforeOpen.lower_bound(*first);
    if (inner == n.OpenBeforeOpen.end())
        return false;
    const auto second = std::next(n.Marks.find(*inner));
    return end == n.Marks.end() || *second < *end;
}

// The position is derived as in CursorScope. An invalid bar, or a layer with no marks, gives 0.
int TSpanNumberRecord::FreeNumber(int barIndex, int elementIndex, int layer) const
{
    const int barCount = m_voice->Bars.Count();
    if (barIndex < 0 || barIndex >= barCount)
        return 0;
    TBar* bar = m_voice->Bars[barIndex];
    double position = 0;
    if (elementIndex < 0)
        position = -1;
    else if (elementIndex >= bar->Elements.Count())
        position = std::numeric_limits<double>::max();
    else
        position = Pos(bar->Elements[elementIndex]);
    const auto layerMarks = m_layers.find(layer);
    if (layerMarks == m_layers.end())
        return 0;
    const int64_t window = SpanWindow();
    // For example bar 10, a window of 4 and section starts {8, 13} give the bars 8 to 12: the next
    // section start caps the last bar and the latest one at or before the bar raises the first.
    int lastBar = static_cast<int>(std::min<int64_t>(barCount - 1, int64_t { barIndex } + window));
    const auto nextSection = m_sectionStarts.upper_bound(barIndex);
    if (nextSection != m_sectionStarts.end())
        lastBar = std::min(lastBar, *nextSection - 1);
    int firstBar = static_cast<int>(std::max<int64_t>(0, int64_t { barIndex } - window));
    const auto sectionAfter = m_sectionStarts.upper_bound(barIndex);
    if (sectionAfter != m_sectionStarts.begin())
        firstBar = std::max(firstBar, *std::prev(sectionAfter));
    std::array<bool, SpanNumberCount> used {};
    // A number with no marks in the layer stays unused.
    for (const auto& [number, marks] : layerMarks->second.Numbers)
        used[static_cast<size_t>(number)] = UsedAhead(marks, barIndex, position, lastBar)
            || UsedBehind(marks, barIndex, position, firstBar);
    for (int n = 0; n < SpanNumberCount; ++n)
        if (!used[static_cast<size_t>(n)])
            return n;
    return -1;
}

int FindOpenSpanStart(int openKind, int closeKind, int layer, int& index, int& bar)
{
    // Paired with GetFreeSpanNumber, this search also stands at the global cursor.
    return OpenSpanStart(CursorScope(), openKind, closeKind, layer, index, bar);
}

// Walks forward from a start, or back from an end, through the whole voice with no window or
// section limit, and returns the partner with its bar and index. Returns null for an element that
// is no span of the kinds, or that has no partner.
TScoreElement* FindSpanPartner(int openKind, int closeKind, int voice, int elementIndex, int barIndex,
                               int& partnerBar, int& partnerIndex)
{
    TVoice* v = VoiceListGet(VoiceList(), voice);
    TScoreElement* e = CheckedElement(BarListGet(v->Bars, barIndex), elementIndex);
    const int kind = GetElementKind(e);
    const int number = SpanNumber(e);
    const int layer = GetElementLayer(e);
    if (number < 0 || (kind != openKind && kind != closeKind))
        return nullptr;
    const bool forward = kind == openKind;
    const int partnerKind = forward ? closeKind : openKind;
    // The first element of the layer and number met walking away from e
    // decides: the other end is the partner, a further end of e's own kind
    // means e has none.
    auto visit = [&](int b, int i) -> int {
        TScoreElement* other = v->Bars[b]->Elements[i];
        const int k = GetElementKind(other);
        if ((k != openKind && k != closeKind) || GetElementLayer(other) != layer || SpanNumber(other) != number)
            return 0;
        if (k != partnerKind)
            return -1;
        partnerBar = b;
        partnerIndex = i;
        return 1;
    };
    if (forward) {
        for (int b = barIndex; b < v->Bars.Count(); ++b)
            for (int i = b == barIndex ? elementIndex + 1 : 0; i < v->Bars[b]->Elements.Count(); ++i)
                if (const int answer = visit(b, i))
                    return answer > 0 ? v->Bars[b]->Elements[i] : nullptr;
    } else {
        for (int b = barIndex; b >= 0; --b)
            for (int i = b == barIndex ? elementIndex - 1 : v->Bars[b]->Elements.Count() - 1; i >= 0; --i)
                if (const int answer = visit(b, i))
                    return answer > 0 ? v->Bars[b]->Elements[i] : nullptr;
    }
    return nullptr;
}

// Copies the masked bytes of the element into its partner; returns false when there is none.
bool CloseSpanSymbol(int openKind, int closeKind, int voice, const std::array<TSpanBytePair, 4>& pairs,
                     int elementIndex, int barIndex)
{
    int partnerBar = -1;
    int partnerIndex = -1;
    if (!FindSpanPartner(openKind, closeKind, voice, elementIndex, barIndex, partnerBar, partnerIndex))
        return false;
    CopySpanEndAttributes(voice, partnerBar, partnerIndex, elementIndex, barIndex, pairs);
    return true;
}

// The target comes as bar then index, the source as index then bar, and CloseSpanSymbol passes
// them in that order.
void CopySpanEndAttributes(int voice, int targetBar, int targetIndex, int sourceIndex, int sourceBar,
                           const std::array<TSpanBytePair, 4>& pairs)
{
    TScoreElement* target = CheckedElement(CheckedBar(voice, targetBar), targetIndex);
    CopyMaskedBytes(target, CheckedElement(CheckedBar(voice, sourceBar), sourceIndex), pairs);
}

// Returns 0 for the same bar and position, which SortCandidates relies on to keep the order of
// equal entries.
int CompareSpanEntries(const TSpanCandidate& a, const TSpanCandidate& b)
{
    if (a.Bar != b.Bar)
        return a.Bar < b.Bar ? -1 : 1;
    const double pa = Pos(a.Element);
    const double pb = Pos(b.Element);
    if (pa != pb)
        return pa < pb ? -1 : 1;
    return 0;
}

} // namespace mvd
