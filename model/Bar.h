// A bar: its fixed header (stored in work files as one 153-byte block in
// this field order), its elements, playback directives and text lines.
#pragma once

#include "ScoreElement.h"
#include "SideRecords.h"
#include "SlotPool.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mvd {

// The reserved fields of the stored bar header: kept byte for byte, zero
// in nearly every bar, so they sit beside the bars (SideRecords.h).
struct TBarReserved {
    uint32_t Word0 = 0;                    // 0
    std::array<uint32_t, 12> Words1{};     // 28
    uint8_t Byte2 = 0;                     // 104
    std::array<uint8_t, 14> Bytes3{};      // 139..152

    bool operator==(const TBarReserved&) const = default;
    static std::span<const TBarReserved> RestingStates();
};

inline constexpr TBarReserved RestingBarReserved[] = { {} };

inline std::span<const TBarReserved> TBarReserved::RestingStates()
{
    return RestingBarReserved;
}

// The stored bar header. Files store its fields at the offsets in the
// comments (BarHeaderCodec.cpp); in memory they are grouped by width, so
// that a large work's bars carry no padding between them.
struct TBarHeader {
    std::string Marker;                    // 105: short string of at most 20 characters
    TSideRecordSlot<TBarReserved> Reserved; // 0, 28, 104, 139
    int32_t BarNumber = 0;                 // 4: 0 or less: not counted
    int32_t ElementCount = 0;              // 19: set just before storing
    int32_t TextLineCount = 0;             // 23: set just before storing
    int32_t DirectiveCount = 0;            // 76: set just before storing
    int32_t Tempo = 0;                     // 86
    uint32_t Volta = 0;                    // 91: bits 0-2 bracket parts, bits 3-4 ending label
    uint16_t NominalLength = 0;            // 83
    uint16_t TextFont = 0;                 // 98: font-table id
    std::array<uint16_t, 3> JumpTargets{}; // 133: 1-based bar index, 0 none
    uint8_t Clef = 0;                      // 8: TClefCode
    uint8_t Key = 0;                       // 9: -7..7 stored + 8
    uint8_t StaffLines = 0;                // 10
    uint8_t EndBarline = 0;                // 11: 0..7
    std::array<uint8_t, 3> EndBarlineSpacing{};   // 12: fixed before, fixed after, scaled
    std::array<uint8_t, 3> StartBarlineSpacing{}; // 15: same order
    uint8_t StartBarline = 0;              // 18: 0..3
    uint8_t SectionFlags = 0;              // 27: bit 0 section start, bits 1-3 continue count/key/metre
    uint8_t OutlineMark = 0;               // 80
    int8_t TranspositionKey = 0;           // 81: key of the transposing instrument
    uint8_t TranspositionFlags = 0;        // 82: bit 3 direction "nach", bits 0/1 octave, bit 2 default
    uint8_t LegacyLocks = 0;               // 85
    uint8_t VoiceIndex = 0;                // 90: set just before storing
    uint8_t VoltaHeight = 0;               // 95
    uint8_t VoltaHookHeight = 0;           // 96
    uint8_t VoltaText = 0;                 // 97: text-line index, 255 none
    uint8_t Numerator = 0;                 // 100
    uint8_t Denominator = 0;               // 101
    uint8_t MetreDisplay = 0;              // 102: bits 0-6 form, bit 7 not shown
    uint8_t DenominatorDisplay = 0;        // 103
    uint8_t Incomplete = 0;                // 126
    std::array<uint8_t, 3> Conditions{};   // 127: bit 0 active, bits 1-7 play-through
    std::array<uint8_t, 3> RepeatHandling{}; // 130
};

constexpr int StoredBarHeaderSize = 153;
// Bar text lines hold at most this many characters, in memory as in files.
constexpr size_t MaxBarTextLineLength = 251;
constexpr int MaxMarkerLength = 20;

// A playback directive attached to a symbol of the bar. The element pointer
// is only compared, never followed; the id is the lasting link.
struct TPlaybackDirective {
    TScoreElement* Element = nullptr;
    int32_t ElementId = 0;
    uint8_t Kind = 0; // 0 ornament/trill ... 7 arpeggio
    std::array<uint8_t, 5> Params{};
};

struct TBar;

// The shared empty bar handed out for every out-of-range bar lookup; every
// mutating routine refuses it as its target.
extern TBar* const EmptyBar;

// The elements of a bar, owning them and keeping each element's place (see
// ElementIndex.h). The list of EmptyBar is frozen: it refuses every change.
class TElementList {
public:
    explicit TElementList(TBar* bar)
        : m_bar(bar)
    {
    }
    TElementList(const TElementList&) = delete;
    TElementList& operator=(const TElementList&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    TScoreElement* operator[](int i) const { return m_items[static_cast<size_t>(i)].get(); }
    // Appends; a frozen list drops the element and returns false.
    bool Add(TElementPtr e);
    bool Insert(int index, TElementPtr e);
    TElementPtr Extract(int index);
    void Clear();
    // Room for n elements, so that a reader adding them moves nothing.
    void Reserve(int n)
    {
        if (n > 0)
            m_items.reserve(static_cast<size_t>(n));
    }
    // Any pointer value may be passed; a live element also knows its place
    // (Place), which costs nothing to read.
    int IndexOf(const TScoreElement* e) const;
    // Reorders with a strict weak order on element pointers.
    template <typename Less>
    void Sort(Less less);
    // Reorders stably by one key per element, keys[i] being the key of the
    // element now at index i: each key is computed once, not at every
    // comparison.
    template <typename Key>
    void SortByKeys(const std::vector<Key>& keys);
    bool Frozen() const { return m_bar == EmptyBar; }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    void Enter(TScoreElement* e, int index);
    void Leave(TScoreElement* e);
    void Renumber(int from);

    std::vector<TElementPtr, TPooledAllocator<TElementPtr>> m_items;
    TBar* m_bar;
};

struct TVoice;

// Where a bar lives: the voice whose bar list holds it and its index there.
struct TBarPlace {
    TVoice* Voice = nullptr;
    int32_t Index = -1;
};

struct TBar {
    TBar() = default;
    TBar(const TBar&) = delete;
    TBar& operator=(const TBar&) = delete;

    TBarHeader Header;
    TElementList Elements{this};
    std::vector<TPlaybackDirective> Directives;
    std::vector<std::string> TextLines;
    // Kept current by the voice's bar list while the bar lies in a voice;
    // copies outside every voice keep the place they were taken from.
    int32_t BarIndex = 0;
    int32_t VoiceIndex = 0;
    TBarPlace Place;
    // The kinds of the bar's rests and notes (bit kind - 5), kept for
    // searches over the whole work, which could not afford to read every
    // element: any change to the element list or to an element's bytes drops
    // it, and RestNoteKinds makes it again.
    uint64_t KindSummary = 0;
    bool KindSummaryValid = false;

    // Bars come from the model's slot pool (SlotPool.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
};

inline void DropKindSummary(TBar* bar)
{
    if (bar)
        bar->KindSummaryValid = false;
}


std::unique_ptr<TBar> CreateBar();
void ClearBar(TBar* bar);
void DestroyBar(TBar* bar);
void AssignBar(TBar* target, const TBar* source);
void AssignBarContent(TBar* target, const TBar* source);
bool BarHasNotes(const TBar* bar);
uint64_t RestNoteKinds(TBar* bar);
bool DotCollidesWithMirroredNote(TBar* bar, int index);
void DeleteElementAt(TBar* bar, int index);
int GetBarContentLength(TBar* bar);
// Trunc(numerator x 128 / denominator) + 1.
int NominalBarLength(int numerator, int denominator);
TBar* CreateBarFromPrevious(TVoice* voice, int index);

// Carrying settings forward along a voice from a start bar.
void ApplyTimeSignatureFrom(TVoice* voice, int start, int numerator, int denominator, int metreForm,
                            int denominatorDisplay);
void ApplyKeyFrom(TVoice* voice, int start, int key);
void ApplyClefFrom(TVoice* voice, int start, int clef);
void ApplyBarTranspositionFrom(TVoice* voice, int start, int transpositionKey, int transpositionFlags);
void RenumberBarsFrom(TVoice* voice, int start, int mode);
int NextBarNumber(int voiceIndex, int barIndex, uint32_t volta);

template <typename Less>
void TElementList::Sort(Less less)
{
    if (Frozen())
        return;
    // Bars mostly hold a few elements: an insertion sort, as stable as the
    // merge sort of longer lists, needs no buffer and takes a bar that is
    // nearly in order in nearly one pass.
    constexpr size_t FewItems = 32;
    if (m_items.size() <= FewItems) {
        for (size_t i = 1; i < m_items.size(); ++i) {
            if (!less(m_items[i].get(), m_items[i - 1].get()))
                continue;
            TElementPtr moving = std::move(m_items[i]);
            size_t j = i;
            for (; j > 0 && less(moving.get(), m_items[j - 1].get()); --j)
                m_items[j] = std::move(m_items[j - 1]);
            m_items[j] = std::move(moving);
        }
    } else {
        std::stable_sort(m_items.begin(), m_items.end(),
            [&](const TElementPtr& a, const TElementPtr& b) { return less(a.get(), b.get()); });
    }
    Renumber(0);
}

template <typename Key>
void TElementList::SortByKeys(const std::vector<Key>& keys)
{
    if (Frozen())
        return;
    // The places are renumbered only after the sort, so while it moves the
    // elements each one's place still finds its key.
    std::stable_sort(m_items.begin(), m_items.end(), [&](const TElementPtr& a, const TElementPtr& b) {
        return keys[static_cast<size_t>(a->Place.Index)] < keys[static_cast<size_t>(b->Place.Index)];
    });
    Renumber(0);
}

} // namespace mvd

