// The selection: elements the user has picked, and the operations that read
// one attribute over all of them or write it into every one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

struct TBar;
struct TScoreElement;

struct TSelectionEntry {
    TBar* Bar = nullptr;
    int32_t Voice = 0;
    TScoreElement* Element = nullptr;
    int32_t Line = 0; // system line of the current layout it was picked in
};

// A selection object; also serves for temporary element lists. Every live
// object is registered, so that freeing elements or bars can purge entries
// that would otherwise point at freed records.
class TActiveBuffer {
public:
    TActiveBuffer();
    ~TActiveBuffer();
    TActiveBuffer(const TActiveBuffer&) = delete;
    TActiveBuffer& operator=(const TActiveBuffer&) = delete;

    std::vector<TSelectionEntry> Entries;
};

// Results of the common-value queries: an all-equal flag and the value.
struct Terg_int {
    uint8_t AllEqual = 1;
    int32_t Value = 0;
};
struct Terg_real {
    uint8_t AllEqual = 1;
    double Value = 0;
};
struct Terg_string {
    uint8_t AllEqual = 1;
    std::string Value;
};

// The process-wide selection.
TActiveBuffer& ActiveBuffer();

TActiveBuffer* CreateActiveBuffer();
void FreeListWithItems(TActiveBuffer* selection);

// Removes, from every live selection object, the entries of the element or
// the entries that name the bar. Freeing an element purges its entries
// wherever it lies, so an entry never outlives its element; the routines
// that free or clear a bar purge the entries naming it.
void PurgeSelectionsOfElement(const TScoreElement* e);
void PurgeSelectionsOfBar(const TBar* bar);

// While one is alive, the purges are collected and carried out together when
// the outermost one ends: freeing a voice costs one pass over the selections
// rather than one per element, and of the items freed only those a
// selection names are kept for it, so that freeing a whole work costs no
// more than its items. Entries naming freed elements stay until then, so
// nothing may read or fill a selection in the meantime.
class TSelectionPurgeBatch {
public:
    TSelectionPurgeBatch();
    ~TSelectionPurgeBatch();
    TSelectionPurgeBatch(const TSelectionPurgeBatch&) = delete;
    TSelectionPurgeBatch& operator=(const TSelectionPurgeBatch&) = delete;
};

void AddToSelection(TActiveBuffer* selection, int voice, int bar, int line, int elementIndex);
bool SelectionContainsElement(const TActiveBuffer* selection, const TScoreElement* e);
void SortSelection(TActiveBuffer* selection);
// Number of distinct bars (by bar index); the list, when given, receives each
// distinct bar once, sorted by bar index.
int CollectSelectedBars(const TActiveBuffer* selection, std::vector<TBar*>* bars);
bool CanMakeAbbreviation(const TActiveBuffer* selection);

// Common-value family over one attribute.
void GetSelectionCommonLayoutIndex(const TActiveBuffer* s, Terg_int& r);
void SetSelectionLayoutSpecific(TActiveBuffer* s, int layout);
void GetSelectionCommonKind(const TActiveBuffer* s, Terg_int& r);
void GetSelectionCommonPitchStep(const TActiveBuffer* s, Terg_int& r);
void SetSelectionPitchStep(TActiveBuffer* s, int v);
void GetSelectionCommonBeat(const TActiveBuffer* s, Terg_string& r);
void GetSelectionCommonElementPosition(const TActiveBuffer* s, Terg_real& r);
void SetSelectionElementPosition(TActiveBuffer* s, double v);
void GetSelectionCommonHorizontalOffset(const TActiveBuffer* s, int layout, Terg_int& r);
void SetSelectionHorizontalOffset(TActiveBuffer* s, int v);
void GetSelectionCommonAccidentalOffset(const TActiveBuffer* s, Terg_int& r);
void SetSelectionAccidentalOffset(TActiveBuffer* s, int v);
void GetSelectionCommonNoteValue(const TActiveBuffer* s, Terg_int& r);
void SetSelectionNoteValue(TActiveBuffer* s, int v);
void GetSelectionCommonStaffShift(const TActiveBuffer* s, Terg_int& r);
void SetSelectionStaffShift(TActiveBuffer* s, int v);
void GetSelectionCommonNoteHeadType(const TActiveBuffer* s, Terg_int& r);
void SetSelectionNoteHeadType(TActiveBuffer* s, int v);
void GetSelectionCommonBeamState(const TActiveBuffer* s, Terg_int& r);
void SetSelectionBeamState(TActiveBuffer* s, int v);
void GetSelectionCommonElementLayer(const TActiveBuffer* s, Terg_int& r);
void SetSelectionElementLayer(TActiveBuffer* s, int v);
void GetSelectionCommonRelativeWidth(const TActiveBuffer* s, Terg_int& r);
void SetSelectionRelativeWidth(TActiveBuffer* s, int v);
void SetSelectionStemLengthWhole(TActiveBuffer* s, int v);
void GetSelectionCommonStemLength(const TActiveBuffer* s, Terg_real& r);
void SetSelectionStemLength(TActiveBuffer* s, double v);
void GetSelectionCommonAccidental(const TActiveBuffer* s, Terg_int& r);
void SetSelectionAccidental(TActiveBuffer* s, int v);
void GetSelectionCommonAccidentalBracket(const TActiveBuffer* s, Terg_int& r);
void SetSelectionAccidentalBracket(TActiveBuffer* s, int v);
void GetSelectionCommonDots(const TActiveBuffer* s, Terg_int& r);
void SetSelectionDots(TActiveBuffer* s, int v);
void GetSelectionCommonDotDistance(const TActiveBuffer* s, Terg_int& r);
void SetSelectionDotDistance(TActiveBuffer* s, int v);
void GetSelectionCommonReferenceOctave(const TActiveBuffer* s, Terg_int& r);
void SetSelectionReferenceOctave(TActiveBuffer* s, int v);
void GetSelectionCommonSpaceBefore(const TActiveBuffer* s, Terg_int& r);
void SetSelectionSpaceBefore(TActiveBuffer* s, int v);
void GetSelectionCommonSpaceAfter(const TActiveBuffer* s, Terg_int& r);
void SetSelectionSpaceAfter(TActiveBuffer* s, int v);
void GetSelectionCommonSymbolVerticalPosition(const TActiveBuffer* s, int layout, Terg_real& r);
void SetSelectionSymbolVerticalPosition(TActiveBuffer* s, double v);
void GetSelectionCommonByte(const TActiveBuffer* s, int n, Terg_int& r);
void SetSelectionByte(TActiveBuffer* s, int n, int v);
void GetSelectionCommonByteBits(const TActiveBuffer* s, int n, int mask, Terg_int& r);
void SetSelectionByteBits(TActiveBuffer* s, int n, int mask, int v);
void SetSelectionByteBit(TActiveBuffer* s, int n, int bit, bool on);
void GetSelectionCommonSymbolWordA(const TActiveBuffer* s, Terg_int& r);
void SetSelectionSymbolWordA(TActiveBuffer* s, int v);
void GetSelectionCommonSymbolWordB(const TActiveBuffer* s, Terg_int& r);
void SetSelectionSymbolWordB(TActiveBuffer* s, int v);
void GetSelectionCommonTupletNumber(const TActiveBuffer* s, Terg_int& r);
void SetSelectionTupletNumber(TActiveBuffer* s, int v);
void GetSelectionCommonSymbolExtent(const TActiveBuffer* s, Terg_real& r);
void SetSelectionSymbolExtent(TActiveBuffer* s, double v);
void GetSelectionCommonTupletBase(const TActiveBuffer* s, Terg_int& r);
void SetSelectionTupletBase(TActiveBuffer* s, int v);
void GetSelectionCommonElementId(const TActiveBuffer* s, Terg_int& r);
void GetSelectionCommonColorIndex(const TActiveBuffer* s, Terg_int& r);
void SetSelectionColor(TActiveBuffer* s, int v);

// Flag attributes: flag in the low byte, value in the high byte; when the
// values differ the whole low byte is 0.
uint16_t GetSelectionCommonCueSize(const TActiveBuffer* s);
void SetSelectionCueSize(TActiveBuffer* s, bool on);
uint16_t GetSelectionCommonInvisible(const TActiveBuffer* s);
void SetSelectionInvisible(TActiveBuffer* s, bool on);
uint16_t GetSelectionCommonBeamLock(const TActiveBuffer* s);
void SetSelectionBeamLock(TActiveBuffer* s, bool on);
uint16_t GetSelectionCommonSlurLock(const TActiveBuffer* s);
void SetSelectionSlurLock(TActiveBuffer* s, bool on);
uint16_t GetSelectionCommonStemLengthLock(const TActiveBuffer* s);
void SetSelectionStemLengthLock(TActiveBuffer* s, bool on);
uint16_t GetSelectionCommonStemDirectionLock(const TActiveBuffer* s);
void SetSelectionStemDirectionLock(TActiveBuffer* s, bool on);
uint16_t GetSelectionCommonReferenceTransposed(const TActiveBuffer* s);
void SetSelectionReferenceTransposed(TActiveBuffer* s, bool on);
uint16_t GetSelectionCommonAbbreviation(const TActiveBuffer* s);
void SetSelectionAbbreviation(TActiveBuffer* s, bool on);
uint16_t GetSelectionCommonHeadMirrored(const TActiveBuffer* s);
void SetSelectionHeadMirrored(TActiveBuffer* s, bool on);

// Stores the text in each selected element's bar text lines and its line
// index in byte n; no text clears byte n.
void SetSelectionText(TActiveBuffer* s, int n, const std::string& text);

} // namespace mvd
