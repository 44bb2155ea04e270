// One note, rest or symbol of a work. Its musical attributes live in a
// 20-byte bit-packed block that work files store byte for byte; nothing
// outside ElementAccessors.cpp touches the bits directly.
#pragma once

#include "SideRecords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mvd {

// Element kinds (block byte 1, bits 0-6).
enum : int {
    KindDummy = 0,
    KindRest = 5,
    KindFirstNote = 6,
    KindLastNote = 60,
    KindFirstSymbol = 70,
    KindSlurStart = 70,
    KindSlurEnd = 71,
    KindBracketStart = 72,
    KindBracketEnd = 73,
    KindArpeggio = 74,
    KindChordSymbol = 75,
    KindStaccato = 76,
    KindAccent = 77,
    KindPortato = 78,
    KindHairpinStart = 79,
    KindHairpinEnd = 80,
    KindNumbers = 81,
    KindPedal = 82,
    KindDynamics = 83,
    KindOrnament = 84,
    KindFermata = 85,
    KindArrow = 86,
    KindSquareBracket = 87,
    KindLines = 88,
    KindFingering = 89,
    KindAccordionRegister = 90,
    KindBreathMark = 91,
    KindJumpSign = 92,
    KindParenthesis = 93,
    KindBowing = 94,
    KindHatching = 95,
    KindSingleAccidental = 96,
    KindLineStart = 97,
    KindLineEnd = 98,
    KindLetter = 99,
    KindWord = 100,
    KindTempo = 101,
    KindTimeSignatureChange = 102,
    KindClefChange = 103,
    KindKeyChange = 104,
    KindCatch = 105,
    KindFiguredBass = 106,
    KindBellowsLine = 107,
    KindLastSymbol = 107,
};

// Positions from this value on hold end-of-bar elements.
constexpr double EndOfBarPosition = 2046.0;

struct TBar;
struct TScoreElement;

// An element id that only the routines keeping the work's id index may
// change (SetElementId, SetElementSourceId): an element of a work that
// changed its id behind the index's back could no longer be found.
class TElementIdField {
public:
    TElementIdField() = default;
    TElementIdField(const TElementIdField&) = default;
    operator int32_t() const { return m_value; }

private:
    // Only whole elements are assigned (which re-enters them in the index).
    TElementIdField& operator=(const TElementIdField&) = default;

    int32_t m_value = 0;
    friend struct TElementFields;
    friend void SetElementId(TScoreElement* e, int32_t id);
    friend void SetElementSourceId(TScoreElement* e, int32_t id);
};

// Where an element lives: the bar whose element list holds it and its index
// there, kept by that list. A copy of an element lives nowhere until a list
// takes it, and assigning one element to another keeps the target's place.
struct TElementPlace {
    TBar* Bar = nullptr;
    int32_t Index = -1;

    TElementPlace() = default;
    TElementPlace(const TElementPlace&) {}
    TElementPlace& operator=(const TElementPlace&) { return *this; }
};

// Fields that nearly every element leaves at one of its resting states
// (SideRecords.h): the cache of a reference's resolved source and a word
// that buffer entries carry through. Only a reference or an element read
// back from a buffer entry with other values takes a record of its own.
struct TElementExtras {
    // Cache of the resolved source of a reference; valid only while
    // SourceGeneration matches the element-free generation and the source's
    // id still equals the element's SourceId.
    TScoreElement* Source = nullptr;
    uint64_t SourceGeneration = 0;
    int32_t SourceBar = 0;
    int32_t SourceVoice = 0;
    int32_t SourceElement = 0;
    int32_t Reserved = 0;

    bool operator==(const TElementExtras&) const = default;
    // All zero (an element made from nothing), then no cached location
    // (every location -1, what a new element starts with).
    static std::span<const TElementExtras> RestingStates();
};

inline constexpr TElementExtras RestingElementExtras[] = { {}, { nullptr, 0, -1, -1, -1, 0 } };

inline std::span<const TElementExtras> TElementExtras::RestingStates()
{
    return RestingElementExtras;
}

class TElementExtrasSlot : public TSideRecordSlot<TElementExtras> {
public:
    TScoreElement* Source() const { return Get().Source; }
    void ForgetSource()
    {
        if (HasOwnRecord())
            Edit([](TElementExtras& x) { x.Source = nullptr; });
    }
};

struct TElementFields {
    std::array<uint8_t, 20> Packed{}; // block bytes 1..20 at indices 0..19
    TElementIdField Id;
    TElementIdField SourceId;
    int32_t LayoutIndex = 0;
    int32_t PartnerId = 0;
    TElementExtrasSlot Extras;
};

struct TScoreElement : TElementFields {
    TElementPlace Place;

    TScoreElement() = default;
    TScoreElement(const TScoreElement&) = default;
    // Copies every field but the place; an element of a work that takes
    // other ids this way is re-entered in the work's id index.
    TScoreElement& operator=(const TScoreElement& other);

    // Elements come from the model's slot pool (SlotPool.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
};

// The only ways to change an element's id or its source id; both keep the
// index of the work that holds the element.
void SetElementId(TScoreElement* e, int32_t id);
void SetElementSourceId(TScoreElement* e, int32_t id);

// Heap elements are freed through this deleter so that every cached source
// pointer to a freed element is known to be stale.
struct TElementDeleter {
    void operator()(TScoreElement* e) const;
};
using TElementPtr = std::unique_ptr<TScoreElement, TElementDeleter>;

// Raised each time an element owned by a TElementPtr is freed.
uint64_t ElementFreeGeneration();

// The shared stand-in for every out-of-range element lookup: kind 0,
// byte 2 = 5, everything else 0. Setters refuse it; GetElement hands it out
// in its initial state.
extern TScoreElement* const DummyElement;
void ResetDummyElement();

// Creation and reset
TElementPtr NewElement();
void ClearElement(TScoreElement* e);

// Raw bytes of the block, numbered 1..20 (references read some bytes from
// their source, see GetElementByte).
uint8_t GetElementByte(TScoreElement* e, int n);
void SetElementByte(TScoreElement* e, int n, uint8_t v);

// Field accessors
int GetElementKind(const TScoreElement* e);
void SetElementKind(TScoreElement* e, int kind);
int GetPitchStep(TScoreElement* e);
void SetPitchStep(TScoreElement* e, int step);
double GetElementPosition(const TScoreElement* e);
void SetElementPosition(TScoreElement* e, double x);
int GetHorizontalOffset(TScoreElement* e, int layout);
void SetHorizontalOffset(TScoreElement* e, int v);
// Into the block whatever layout is shown: for readers of files, whose
// elements have no layout overrides yet.
void SetHorizontalOffsetInBlock(TScoreElement* e, int v);
int GetAccidentalOffset(const TScoreElement* e);
void SetAccidentalOffset(TScoreElement* e, int v);
int GetNoteValue(TScoreElement* e);
void SetNoteValue(TScoreElement* e, int code);
int GetStaffShift(const TScoreElement* e);
void SetStaffShift(TScoreElement* e, int v);
int GetBeamState(const TScoreElement* e);
void SetBeamState(TScoreElement* e, int v);
bool GetCueSize(const TScoreElement* e);
void SetCueSize(TScoreElement* e, bool on);
int GetElementLayer(const TScoreElement* e);
void SetElementLayer(TScoreElement* e, int layer);
int GetRelativeWidth(const TScoreElement* e);
void SetRelativeWidth(TScoreElement* e, int v);
int GetDots(TScoreElement* e);
void SetDots(TScoreElement* e, int field);
int GetDotDistance(const TScoreElement* e);
void SetDotDistance(TScoreElement* e, int v);
bool IsInvisible(const TScoreElement* e);
void SetInvisible(TScoreElement* e, bool on);
bool IsStemLengthLocked(const TScoreElement* e);
void SetStemLengthLocked(TScoreElement* e, bool on);
bool IsStemDirectionLocked(const TScoreElement* e);
void SetStemDirectionLocked(TScoreElement* e, bool on);
bool IsBeamLocked(const TScoreElement* e);
void SetBeamLocked(TScoreElement* e, bool on);
bool IsSlurLocked(const TScoreElement* e);
void SetSlurLocked(TScoreElement* e, bool on);
bool GetAbbreviation(const TScoreElement* e);
void SetAbbreviation(TScoreElement* e, bool on);
bool IsHeadMirrored(const TScoreElement* e);
void SetHeadMirrored(TScoreElement* e, bool on);
int GetStemLengthWhole(const TScoreElement* e);
void SetStemLengthWhole(TScoreElement* e, int v);
int GetStemLengthEighths(const TScoreElement* e);
void SetStemLengthEighths(TScoreElement* e, int v);
double GetStemLength(const TScoreElement* e);
void SetStemLength(TScoreElement* e, double x);
int GetAccidentalBracket(const TScoreElement* e);
void SetAccidentalBracket(TScoreElement* e, int v);
int GetAccidental(TScoreElement* e);
void SetAccidental(TScoreElement* e, int code);
void SetSpaceBeforeHighBits(TScoreElement* e, int v);
int GetNoteHeadType(TScoreElement* e);
void SetNoteHeadType(TScoreElement* e, int v);
int GetSpaceBefore(const TScoreElement* e);
void SetSpaceBefore(TScoreElement* e, int v);
int GetSpaceAfter(const TScoreElement* e);
void SetSpaceAfter(TScoreElement* e, int v);
double GetSymbolVerticalPosition(TScoreElement* e, int layout);
void SetSymbolVerticalPosition(TScoreElement* e, double x);
int GetTupletNumber(const TScoreElement* e);
void SetTupletNumber(TScoreElement* e, int n);
double GetSymbolExtent(const TScoreElement* e);
// The letters a dynamic shows: bytes 6 to 9, up to a space, "`" or 0.
std::string GetDynamicsLetters(TScoreElement* e);
// Whether the letters make one of the music font's dynamics signs: p, m,
// f, r, s and z alone. Other letters draw nothing.
bool IsDynamicsSign(std::string_view letters);
void SetSymbolExtent(TScoreElement* e, double x);
int GetTupletBase(const TScoreElement* e);
void SetTupletBase(TScoreElement* e, int v);
bool IsReference(TScoreElement* e);
// The element a reference takes its content from; nullptr for any other.
TScoreElement* GetReferenceSource(TScoreElement* e);
// Turning the flag on for an element that is no reference yet also sets its
// octave shift (no shift unless told otherwise); later changes of the shift
// go through SetReferenceOctave.
void SetReferenceFlag(TScoreElement* e, bool on, int octave = 0);
bool IsReferenceTransposed(const TScoreElement* e);
void SetReferenceTransposed(TScoreElement* e, bool on);
int GetReferenceOctave(const TScoreElement* e);
void SetReferenceOctave(TScoreElement* e, int v);
bool IsLayoutSpecific(const TScoreElement* e);
void SetLayoutSpecific(TScoreElement* e, bool on);
bool IsSymbolAttached(const TScoreElement* e);
void SetSymbolAttached(TScoreElement* e, bool on);
int GetColorIndex(const TScoreElement* e);
void SetColorIndex(TScoreElement* e, int v);
int GetSymbolWordA(const TScoreElement* e);
void SetSymbolWordA(TScoreElement* e, int v);
int GetSymbolWordB(const TScoreElement* e);
void SetSymbolWordB(TScoreElement* e, int v);

// Kind tests
inline bool IsRestKind(int kind) { return kind == KindRest; }
inline bool IsNoteKind(int kind) { return kind >= KindFirstNote && kind <= KindLastNote; }
inline bool IsRestOrNoteKind(int kind) { return kind >= KindRest && kind <= KindLastNote; }
inline bool IsSymbolKind(int kind) { return kind >= KindFirstSymbol && kind <= KindLastSymbol; }

// Derived values
double GetTupletFactor(TScoreElement* e);
double GetElementDuration(TScoreElement* e);
int NoteValueDuration(int code); // 1024 for -1 ... 1 for 9, 0 for 10..14, else 32

// Chord symbols (kind 75) and figured bass (kind 106) as field records.
using TChordSymbolFields = std::array<uint8_t, 33>;
using TFiguredBassFields = std::array<uint8_t, 16>;
void UnpackChordSymbol(const TScoreElement* e, TChordSymbolFields& fields);
void PackChordSymbol(TScoreElement* e, const TChordSymbolFields& fields);
void UnpackFiguredBass(const TScoreElement* e, TFiguredBassFields& fields);
void PackFiguredBass(TScoreElement* e, const TFiguredBassFields& fields);

struct TBar;

// Turns a reference into an independent element that keeps what it showed:
// the pitch after transposition and octave shift, its source's value, dots,
// tuplet and head, its own place. A copy outside the work names the bar it
// is read in, which a transposed reference needs for its pitch.
void SyncReferenceCopy(TScoreElement* e, const TBar* bar = nullptr);

// Order of elements within a bar in the view shown: negative when a comes
// first. A layout that keeps its own offsets can order symbols of one time
// differently from the concept view.
int CompareElements(TScoreElement* a, TScoreElement* b);
// The order the view with that layout index (-1 the concept view) sorts by.
int CompareElementsInView(TScoreElement* a, TScoreElement* b, int layout);
// Puts elements in the order a stable sort by CompareElementsInView gives,
// reading each element's keys once. False when they stood in that order
// already (elements then stays as it was).
bool SortElementsInView(std::vector<TScoreElement*>& elements, int layout);

// The bar holding e (by identity) with its voice and bar index; nullptr and
// -1, -1 when no bar of the active work holds it.
TBar* FindElementLocation(const TScoreElement* e, int& voice, int& bar);
// The same for a given work, with the element's index in its bar.
struct TWork;
TBar* FindElementLocation(const TWork& work, const TScoreElement* e, int& voice, int& bar, int& index);
// Position of e counted from the start of an earlier bar of its voice.
double GetPositionFromBar(const TScoreElement* e, int firstBar);

} // namespace mvd
