/*
 * Implements the selection queries and bulk edits. Each Get reads one attribute from every
 * selected element through one shared scan, which compares each value with the first entry's and
 * reports whether they all agree. Each Set writes one value into every selected element. Flag
 * queries pack the agreement flag and the value into one 16-bit word. Text goes into the bar's
 * list of text lines, and the element's byte n holds the line index; a line the element already
 * owns is reused, otherwise one is appended. Other helpers sort entries by position, count
 * distinct bars and test whether the entries can form an abbreviation.
 */
#include "Selection.h"

#include "Bar.h"
#include "ScoreElement.h"
#include "TextRoutines.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace mvd {

namespace {

// Two positions closer than this are the same place in the bar.
constexpr double PositionTolerance = 0.1;

// Highest line index a text byte can name; 255 is kept free because several
// kinds and the volta field read it as "no text".
constexpr int MaxTextLineIndex = 254;

// The comparison uses a fixed window, not rounding: 2.0 and 2.09 match, but 2.0 and 2.1 do not,
// because their difference is not below the tolerance.
const auto SamePosition = [](double a, double b) { return std::fabs(a - b) < PositionTolerance; };

// The scan behind every common-value query: each entry's key is compared with
// the first entry's; the scan stops at the first difference, and every entry
// that still agreed is handed to take, so the caller keeps the last agreeing
// value. Returns the all-equal flag; an empty selection counts as all equal.
template <typename Key, typename Eq, typename Take>
uint8_t ScanCommon(const TActiveBuffer* s, Key key, Eq eq, Take take)
{
    // With no entries, take never runs, so the result's Value keeps whatever the caller put in it;
    // with the Terg defaults that is 0 or an empty string.
    if (s->Entries.empty())
        return 1;
    // Every key is compared with this first one, not with its neighbour, so tolerant comparisons
    // cannot drift: positions 0.0, 0.09, 0.18 stop at the third entry even though each step is
    // within the tolerance.
    const auto first = key(s->Entries.front());
    for (const TSelectionEntry& entry : s->Entries) {
        const auto value = key(entry);
        if (!eq(value, first))
            return 0;
        // The first entry also passes through here, so a one-entry selection reports its own value
        // with the flag set.
        take(entry, value);
    }
    return 1;
}

// Eq defaults to exact equality; the position query passes SamePosition instead. Whatever get
// returns is converted on assignment to the type of r.Value.
template <typename R, typename Get, typename Eq = std::equal_to<>>
void Common(const TActiveBuffer* s, R& r, Get get, Eq eq = {})
{
    r.AllEqual = ScanCommon(
        s, [&](const TSelectionEntry& entry) { return get(entry.Element); }, eq,
        [&](const TSelectionEntry&, auto value) { r.Value = value; });
}

// Flag in the low byte, value in the high byte. When the entries differ the
// low byte is 0 and the high byte keeps the last agreeing entry's value.
template <typename Get> uint16_t CommonFlag(const TActiveBuffer* s, Get get)
{
    // Stays 0 for an empty selection, which then yields 0x0001: all equal, with the flag off.
    uint16_t value = 0;
    const uint8_t allEqual = ScanCommon(
        s, [&](const TSelectionEntry& entry) { return static_cast<bool>(get(entry.Element)); },
        std::equal_to<>(), [&](const TSelectionEntry&, bool v) { value = v ? 1 : 0; });
    // Example: entries true, true, false give value 1 and flag 0, so 0x0100; all true gives
    // 0x0101; all false gives 0x0001.
    return static_cast<uint16_t>(value << 8 | allEqual);
}

// Writes go to every entry in list order, with no agreement check; an element listed twice is set
// twice.
template <typename Set> void ForEachElement(TActiveBuffer* s, Set set)
{
    for (const TSelectionEntry& entry : s->Entries)
        set(entry.Element);
}

int KindOf(TScoreElement* e)
{
    return GetElementKind(e);
}
// Plain field reads are wrapped as functions so they can be passed as the get argument, the same
// way as the accessor functions.
int LayoutIndexOf(TScoreElement* e)
{
    return e->LayoutIndex;
}
int IdOf(TScoreElement* e)
{
    return e->Id;
}

bool ShowsVoltaText(const TBar* bar, int index)
{
    // Integer division: Volta values of 24 and above pass the first test, and values of 23 or
    // below never mark a line as volta text.
    return bar->Header.Volta / 8 >= 3 && bar->Header.VoltaText == index;
}

// Whether line `index` of the bar may be overwritten with e's text. A byte
// value of 0 is what every new element holds, so it proves no ownership: line
// 0 counts as e's own only when no other element of the bar names it through
// the same byte. The line the bar's volta shows is never an element's own.
bool IsOwnTextLine(TBar* bar, TScoreElement* e, int n, int index)
{
    // An index past the end of the bar's list, such as the 0 of an element in a bar with no text
    // lines, is never owned, so the text is appended instead.
    if (index >= static_cast<int>(bar->TextLines.size()) || ShowsVoltaText(bar, index))
        return false;
    // Any nonzero index inside the list is taken as e's own without checking what other elements
    // hold.
    if (index != 0)
        return true;
    return std::none_of(bar->Elements.begin(), bar->Elements.end(),
        [&](const TElementPtr& other) { return other.get() != e && GetElementByte(other.get(), n) == 0; });
}

void StoreText(TBar* bar, TScoreElement* e, int n, const std::string& fullText)
{
    // Lines longer than a file can carry are cut when set, not on reading.
    const std::string text = fullText.substr(0, MaxBarTextLineLength);
    // The element's current byte value is the candidate line to reuse.
    const int index = GetElementByte(e, n);
    if (IsOwnTextLine(bar, e, n, index)) {
        // Reusing the line keeps the list from growing when the same element's text is edited
        // again and again.
        bar->TextLines[static_cast<size_t>(index)] = text;
        return;
    }
    // An appended line takes the next free index: a bar with 3 lines stores the text at index 3.
    const int newIndex = static_cast<int>(bar->TextLines.size());
    // With 255 lines already present, nothing is stored and byte n keeps its previous value, so
    // the element's text stays as it was.
    if (newIndex > MaxTextLineIndex)
        return;
    bar->TextLines.push_back(text);
    // The index fits in a byte because the check above limits it to 254.
    SetElementByte(e, n, static_cast<uint8_t>(newIndex));
}

} // namespace

// Orders entries by element position alone; bars are not compared, so entries from different bars
// interleave by position, and entries at equal positions keep their current order.
void SortSelection(TActiveBuffer* selection)
{
    std::stable_sort(selection->Entries.begin(), selection->Entries.end(),
        [](const TSelectionEntry& a, const TSelectionEntry& b) {
            return GetElementPosition(a.Element) < GetElementPosition(b.Element);
        });
}

int CollectSelectedBars(const TActiveBuffer* selection, std::vector<TBar*>* bars)
{
    // Bars are told apart by BarIndex rather than by pointer, and the first entry seen for each
    // index supplies the pointer that is kept. Each entry is checked with a linear search of the
    // bars found so far.
    std::vector<TBar*> distinct;
    for (const TSelectionEntry& entry : selection->Entries) {
        const bool known = std::any_of(distinct.begin(), distinct.end(),
            [&](const TBar* b) { return b->BarIndex == entry.Bar->BarIndex; });
        if (!known)
            distinct.push_back(entry.Bar);
    }
    // Sorting happens only when a list is wanted; the count does not depend on order.
    if (bars) {
        std::stable_sort(distinct.begin(), distinct.end(),
            [](const TBar* a, const TBar* b) { return a->BarIndex < b->BarIndex; });
        *bars = distinct;
    }
    return static_cast<int>(distinct.size());
}

// Entries are checked in their current list order, so the alternation test below depends on how
// the selection was built or sorted.
bool CanMakeAbbreviation(const TActiveBuffer* selection)
{
    const std::vector<TSelectionEntry>& entries = selection->Entries;
    if (entries.size() < 2)
        return false;
    TScoreElement* first = entries.front().Element;
    // Only the first entry is tested for an existing abbreviation.
    if (GetAbbreviation(first))
        return false;
    const int barIndex = entries.front().Bar->BarIndex;
    const int value = GetNoteValue(first);
    const int layer = GetElementLayer(first);
    const int step = GetPitchStep(first);
    bool sameStep = true;
    for (const TSelectionEntry& entry : entries) {
        TScoreElement* e = entry.Element;
        // Every entry must be a note in the same bar (by index), with the first entry's note value
        // and layer; one mismatch rejects the whole selection.
        if (!IsNoteKind(GetElementKind(e)) || entry.Bar->BarIndex != barIndex || GetNoteValue(e) != value
            || GetElementLayer(e) != layer)
            return false;
        sameStep = sameStep && GetPitchStep(e) == step;
    }
    // Two or three notes qualify whatever their pitches, as does any number of notes of one pitch.
    // Otherwise steps 5, 7, 5, 7 pass, because each entry matches the one two places on, while 5,
    // 7, 7, 5 fails at the first pair.
    if (sameStep || entries.size() <= 3)
        return true;
    // More than three notes of different pitch must alternate between two.
    for (size_t i = 0; i + 2 < entries.size(); ++i)
        if (GetPitchStep(entries[i].Element) != GetPitchStep(entries[i + 2].Element))
            return false;
    return true;
}

// Each entry writes into its own bar, so one text may be stored in several bars. Empty text only
// resets byte n to 0; the bar's old line stays in its list.
void SetSelectionText(TActiveBuffer* s, int n, const std::string& text)
{
    for (const TSelectionEntry& entry : s->Entries) {
        if (text.empty())
            SetElementByte(entry.Element, n, 0);
        else
            StoreText(entry.Bar, entry.Element, n, text);
    }
}

// Table 1

void GetSelectionCommonLayoutIndex(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, LayoutIndexOf);
}

// The layout index is stored as given, even when negative, but a negative layout turns the
// layout-specific mark off: -1 clears it, while 2 sets it.
void SetSelectionLayoutSpecific(TActiveBuffer* s, int layout)
{
    ForEachElement(s, [layout](TScoreElement* e) {
        e->LayoutIndex = layout;
        SetLayoutSpecific(e, layout >= 0);
    });
}

void GetSelectionCommonKind(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, KindOf);
}

void GetSelectionCommonPitchStep(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetPitchStep);
}
void SetSelectionPitchStep(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetPitchStep(e, v); });
}

// Entries agree on the beat when their positions do; the text reported is that
// of the last agreeing entry, formatted against its own bar's time signature.
void GetSelectionCommonBeat(const TActiveBuffer* s, Terg_string& r)
{
    // Agreement is judged on positions, with the tolerance, but the beat text is rebuilt for each
    // agreeing entry, so only the last call's result is kept.
    r.AllEqual = ScanCommon(
        s, [](const TSelectionEntry& entry) { return GetElementPosition(entry.Element); }, SamePosition,
        [&](const TSelectionEntry& entry, double) {
            r.Value = FormatBeatPosition(entry.Element, entry.Bar);
        });
}

void GetSelectionCommonElementPosition(const TActiveBuffer* s, Terg_real& r)
{
    // Positions count as equal within PositionTolerance of the first entry; the value reported is
    // the exact position of the last agreeing entry.
    Common(s, r, GetElementPosition, SamePosition);
}
void SetSelectionElementPosition(TActiveBuffer* s, double v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetElementPosition(e, v); });
}

void GetSelectionCommonHorizontalOffset(const TActiveBuffer* s, int layout, Terg_int& r)
{
    // The offset is read for the given layout, while the matching setter takes no layout.
    Common(s, r, [layout](TScoreElement* e) { return GetHorizontalOffset(e, layout); });
}
void SetSelectionHorizontalOffset(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetHorizontalOffset(e, v); });
}

void GetSelectionCommonAccidentalOffset(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetAccidentalOffset);
}
void SetSelectionAccidentalOffset(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetAccidentalOffset(e, v); });
}

void GetSelectionCommonNoteValue(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetNoteValue);
}
void SetSelectionNoteValue(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetNoteValue(e, v); });
}

void GetSelectionCommonStaffShift(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetStaffShift);
}
// The dialogs hand the staff above over as the byte 255.
void SetSelectionStaffShift(TActiveBuffer* s, int v)
{
    // Only 255 is remapped: 255 becomes -1, and 2 stays 2.
    const int shift = v == 255 ? -1 : v;
    ForEachElement(s, [shift](TScoreElement* e) { SetStaffShift(e, shift); });
}

void GetSelectionCommonNoteHeadType(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetNoteHeadType);
}
void SetSelectionNoteHeadType(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetNoteHeadType(e, v); });
}

void GetSelectionCommonBeamState(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetBeamState);
}
void SetSelectionBeamState(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetBeamState(e, v); });
}

void GetSelectionCommonElementLayer(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetElementLayer);
}
void SetSelectionElementLayer(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetElementLayer(e, v); });
}

void GetSelectionCommonRelativeWidth(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetRelativeWidth);
}
void SetSelectionRelativeWidth(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetRelativeWidth(e, v); });
}

void SetSelectionStemLengthWhole(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetStemLengthWhole(e, v); });
}

void GetSelectionCommonStemLength(const TActiveBuffer* s, Terg_real& r)
{
    // Stem lengths are compared exactly, unlike positions, so 3.0 and 3.0000001 count as
    // different.
    Common(s, r, GetStemLength);
}
void SetSelectionStemLength(TActiveBuffer* s, double v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetStemLength(e, v); });
}

void GetSelectionCommonAccidental(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetAccidental);
}
void SetSelectionAccidental(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetAccidental(e, v); });
}

void GetSelectionCommonAccidentalBracket(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetAccidentalBracket);
}
void SetSelectionAccidentalBracket(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetAccidentalBracket(e, v); });
}

void GetSelectionCommonDots(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetDots);
}
void SetSelectionDots(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetDots(e, v); });
}

void GetSelectionCommonDotDistance(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetDotDistance);
}
void SetSelectionDotDistance(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetDotDistance(e, v); });
}

void GetSelectionCommonReferenceOctave(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetReferenceOctave);
}
void SetSelectionReferenceOctave(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetReferenceOctave(e, v); });
}

void GetSelectionCommonSpaceBefore(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetSpaceBefore);
}
void SetSelectionSpaceBefore(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetSpaceBefore(e, v); });
}

void GetSelectionCommonSpaceAfter(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetSpaceAfter);
}
void SetSelectionSpaceAfter(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetSpaceAfter(e, v); });
}

void GetSelectionCommonSymbolVerticalPosition(const TActiveBuffer* s, int layout, Terg_real& r)
{
    Common(s, r, [layout](TScoreElement* e) { return GetSymbolVerticalPosition(e, layout); });
}
void SetSelectionSymbolVerticalPosition(TActiveBuffer* s, double v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetSymbolVerticalPosition(e, v); });
}

void GetSelectionCommonByte(const TActiveBuffer* s, int n, Terg_int& r)
{
    // Bytes come back as 0 to 255 and are compared as ints.
    Common(s, r, [n](TScoreElement* e) { return static_cast<int>(GetElementByte(e, n)); });
}
void SetSelectionByte(TActiveBuffer* s, int n, int v)
{
    // The cast keeps the low eight bits: 256 is stored as 0, and -1 as 255.
    ForEachElement(s, [n, v](TScoreElement* e) { SetElementByte(e, n, static_cast<uint8_t>(v)); });
}

void GetSelectionCommonByteBits(const TActiveBuffer* s, int n, int mask, Terg_int& r)
{
    // Only the masked bits take part in the comparison; bits outside the mask may differ freely.
    Common(s, r, [n, mask](TScoreElement* e) { return GetElementByte(e, n) & mask; });
}
void SetSelectionByteBits(TActiveBuffer* s, int n, int mask, int v)
{
    ForEachElement(s, [n, mask, v](TScoreElement* e) {
        // Keeps the bits outside the mask and adds v to them, so v is expected to lie inside the
        // mask already. Example: byte 0xA6, mask 0x0F and v 0x03 give 0xA0 + 0x03 = 0xA3.
        SetElementByte(e, n, static_cast<uint8_t>(v + (GetElementByte(e, n) & ~mask)));
    });
}

void SetSelectionByteBit(TActiveBuffer* s, int n, int bit, bool on)
{
    // bit counts from the least significant bit: bit 3 gives mask 0x08.
    const int mask = 1 << bit;
    ForEachElement(s, [n, mask, on](TScoreElement* e) {
        const int b = GetElementByte(e, n);
        // Only the one bit changes: byte 0x05 with bit 1 on becomes 0x07, and with bit 0 off
        // becomes 0x04.
        SetElementByte(e, n, static_cast<uint8_t>(on ? b | mask : b & ~mask));
    });
}

void GetSelectionCommonSymbolWordA(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetSymbolWordA);
}
void SetSelectionSymbolWordA(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetSymbolWordA(e, v); });
}

void GetSelectionCommonSymbolWordB(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetSymbolWordB);
}
void SetSelectionSymbolWordB(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetSymbolWordB(e, v); });
}

void GetSelectionCommonTupletNumber(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetTupletNumber);
}
void SetSelectionTupletNumber(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetTupletNumber(e, v); });
}

void GetSelectionCommonSymbolExtent(const TActiveBuffer* s, Terg_real& r)
{
    Common(s, r, GetSymbolExtent);
}
void SetSelectionSymbolExtent(TActiveBuffer* s, double v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetSymbolExtent(e, v); });
}

void GetSelectionCommonTupletBase(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetTupletBase);
}
void SetSelectionTupletBase(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetTupletBase(e, v); });
}

void GetSelectionCommonElementId(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, IdOf);
}

void GetSelectionCommonColorIndex(const TActiveBuffer* s, Terg_int& r)
{
    Common(s, r, GetColorIndex);
}
void SetSelectionColor(TActiveBuffer* s, int v)
{
    ForEachElement(s, [v](TScoreElement* e) { SetColorIndex(e, v); });
}

// Table 2

uint16_t GetSelectionCommonCueSize(const TActiveBuffer* s)
{
    return CommonFlag(s, GetCueSize);
}
void SetSelectionCueSize(TActiveBuffer* s, bool on)
{
    ForEachElement(s, [on](TScoreElement* e) { SetCueSize(e, on); });
}

uint16_t GetSelectionCommonInvisible(const TActiveBuffer* s)
{
    return CommonFlag(s, IsInvisible);
}
void SetSelectionInvisible(TActiveBuffer* s, bool on)
{
    ForEachElement(s, [on](TScoreElement* e) { SetInvisible(e, on); });
}

uint16_t GetSelectionCommonBeamLock(const TActiveBuffer* s)
{
    return CommonFlag(s, IsBeamLocked);
}
void SetSelectionBeamLock(TActiveBuffer* s, bool on)
{
    ForEachElement(s, [on](TScoreElement* e) { SetBeamLocked(e, on); });
}

uint16_t GetSelectionCommonSlurLock(const TActiveBuffer* s)
{
    return CommonFlag(s, IsSlurLocked);
}
void SetSelectionSlurLock(TActiveBuffer* s, bool on)
{
    ForEachElement(s, [on](TScoreElement* e) { SetSlurLocked(e, on); });
}

uint16_t GetSelectionCommonStemLengthLock(const TActiveBuffer* s)
{
    return CommonFlag(s, IsStemLengthLocked);
}
void SetSelectionStemLengthLock(TActiveBuffer* s, bool on)
{
    ForEachElement(s, [on](TScoreElement* e) { SetStemLengthLocked(e, on); });
}

uint16_t GetSelectionCommonStemDirectionLock(const TActiveBuffer* s)
{
    return CommonFlag(s, IsStemDirectionLocked);
}
void SetSelectionStemDirectionLock(TActiveBuffer* s, bool on)
{
    ForEachElement(s, [on](TScoreElement* e) { SetStemDirectionLocked(e, on); });
}

uint16_t GetSelectionCommonReferenceTransposed(const TActiveBuffer* s)
{
    return CommonFlag(s, IsReferenceTransposed);
}
void SetSelectionReferenceTransposed(TActiveBuffer* s, bool on)
{
    ForEachElement(s, [on](TScoreElement* e) { SetReferenceTransposed(e, on); });
}

uint16_t GetSelectionCommonAbbreviation(const TActiveBuffer* s)
{
    // Reads the same abbreviation state that CanMakeAbbreviation tests on the first entry.
    return CommonFlag(s, GetAbbreviation);
}
void SetSelectionAbbreviation(TActiveBuffer* s, bool on)
{
    ForEachElement(s, [on](TScoreElement* e) { SetAbbreviation(e, on); });
}

uint16_t GetSelectionCommonHeadMirrored(const TActiveBuffer* s)
{
    return CommonFlag(s, IsHeadMirrored);
}
void SetSelectionHeadMirrored(TActiveBuffer* s, bool on)
{
    ForEachElement(s, [on](TScoreElement* e) { SetHeadMirrored(e, on); });
}

} // namespace mvd
