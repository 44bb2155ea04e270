// Symbols entered at an element: attaching a symbol with the defaults of
// its kind, cycling the form of one already there, and pairing the two
// ends of slurs, brackets, hairpins and long lines through span numbers.
//
// Span numbers (byte 11 at both ends, 0..127, a signed byte) are kept per
// kind pair and layer inside a window of bars around the cursor
// (Settings.DeltaTaktePaarSuche); a section start ends the window.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>

namespace mvd {

struct TBar;
struct TScoreElement;
struct TVoice;

// Carries out symbol code `code` at element p of the bar. p comes back as
// the element the cursor goes to (the new symbol when one was made), q as
// the base element. False when the command was refused; then nothing was
// inserted. An index outside the bar raises EListError.
bool EnterSymbol(TBar* bar, int code, int& p, int layout, int& q);
// Appends a symbol of the kind made from the base element p and the kind's
// defaults; p comes back as the new element, q as the base. Always true.
bool AttachSymbolToElement(int kind, TBar* bar, int& p, int layout, int& q);

// The lowest span number of the pair not in use around the cursor, or -1.
int GetFreeSpanNumber(int openKind, int closeKind, int layer);
// The span numbers of one kind pair in use in one voice, kept for a caller
// that asks for free numbers at many places while it only appends elements
// to the voice's bars (a paste splitting a long run of notes at bar lines):
// a question costs the numbers in use, not the bars of the search window.
// It chooses the number GetFreeSpanNumber chooses with the cursor at that
// place. Appended bars are taken up as they come; the voice must change in
// no other way while the record is used.
class TSpanNumberRecord {
public:
    TSpanNumberRecord(TVoice* voice, int openKind, int closeKind);
    // The element was appended to bar barIndex of the voice.
    void Added(int barIndex, TScoreElement* e);
    // GetFreeSpanNumber with the cursor at element elementIndex of bar
    // barIndex of the voice (before the first element below 0, beyond the
    // last at the element count or more).
    int FreeNumber(int barIndex, int elementIndex, int layer) const;

private:
    struct TMark {
        int Bar = 0;
        double Position = 0;
        uint64_t Order = 0; // list order within a bar and position
        bool Open = false;
        bool operator<(const TMark& other) const;
    };
    struct TNumberMarks {
        std::set<TMark> Marks;
        // Starts whose next mark of the number is a start again: the first
        // of them is left open whatever follows.
        std::set<TMark> OpenBeforeOpen;
    };
    struct TLayerMarks {
        std::map<int, TNumberMarks> Numbers;
    };
    void Insert(int barIndex, TScoreElement* e);
    bool UsedAhead(const TNumberMarks& n, int bar, double position, int lastBar) const;
    bool UsedBehind(const TNumberMarks& n, int bar, double position, int firstBar) const;

    TVoice* m_voice;
    int m_openKind;
    int m_closeKind;
    uint64_t m_order = 0;
    std::set<int> m_sectionStarts;
    std::map<int, TLayerMarks> m_layers;
};

// The span number of the earliest start left open before the cursor, with
// its element index and bar; -1 when none is open.
int FindOpenSpanStart(int openKind, int closeKind, int layer, int& index, int& bar);

// A byte of the element block (1..20; 0 skips the pair) and the bits of it
// that the two ends of a span share.
struct TSpanBytePair {
    uint8_t Mask = 0;
    int ByteNumber = 0;
};

// The other end of the span end at (barIndex, elementIndex) of the voice,
// with its place; nullptr when it has none (the first end of the same layer
// and number met walking away from it must be of the other kind). An index
// outside the voice or bar raises EListError.
TScoreElement* FindSpanPartner(int openKind, int closeKind, int voice, int elementIndex, int barIndex,
                               int& partnerBar, int& partnerIndex);
// The partner of the span end at (barIndex, elementIndex) of the voice
// takes the masked bytes of that end. True when a partner was found.
bool CloseSpanSymbol(int openKind, int closeKind, int voice, const std::array<TSpanBytePair, 4>& pairs,
                     int elementIndex, int barIndex);
// The target element takes the masked bytes of the source element.
void CopySpanEndAttributes(int voice, int targetBar, int targetIndex, int sourceIndex, int sourceBar,
                           const std::array<TSpanBytePair, 4>& pairs);

// One element met by the span searches.
struct TSpanCandidate {
    TScoreElement* Element = nullptr;
    int Bar = 0;
    bool Matched = false;
};

// Order of the span searches: by bar, then by position; -1, 0 or 1.
int CompareSpanEntries(const TSpanCandidate& a, const TSpanCandidate& b);

} // namespace mvd
