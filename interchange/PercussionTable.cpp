#include "PercussionTable.h"

#include "PitchArithmetic.h"
#include "WorkHeader.h"

#include <algorithm>
#include <array>

namespace mvd {

namespace {

struct TDrumPlace {
    int Key;
    TPercussionPlace Place;
};

// Bass drums on the bottom line and in the first space, snare drum in the
// third space, toms from the second line up, hi-hat and cymbals with cross
// heads on the top line and above, the hi-hat pedal below the staff.
constexpr int E4 = 16, F4 = 17, G4 = 18, A4 = 19, B4 = 20, C5 = 21, D5 = 22, E5 = 23, F5 = 24, G5 = 25,
              A5 = 26, B5 = 27, C6 = 28, D4 = 15;
constexpr int Normal = 0, Beat = 6, Tom = 10, Cross = 11, CircledCross = 12, Triangle = 13, Crash = 14;
// The look-alikes of the normal and the cross head, and the steps whose
// notes draw ledger lines on the five-line staff.
constexpr int XHead = 3, Psalm = 4, NoLedgerLines = 15;
constexpr int LastLowLedgerStep = 14, FirstHighLedgerStep = 26;

bool WithoutLedgerLines(int step)
{
    return step > LastLowLedgerStep && step < FirstHighLedgerStep;
}
constexpr TDrumPlace StandardKit[] = {
    { 35, { E4, Normal } }, // acoustic bass drum
    { 36, { F4, Normal } }, // bass drum 1
    { 37, { C5, Cross } }, // side stick
    { 38, { C5, Normal } }, // acoustic snare
    { 39, { B4, Cross } }, // hand clap
    { 40, { C5, CircledCross } }, // electric snare
    { 41, { G4, Normal } }, // low floor tom
    { 42, { G5, Cross } }, // closed hi-hat
    { 43, { A4, Normal } }, // high floor tom
    { 44, { D4, Cross } }, // pedal hi-hat
    { 45, { B4, Normal } }, // low tom
    { 46, { G5, CircledCross } }, // open hi-hat
    { 47, { D5, Normal } }, // low-mid tom
    { 48, { E5, Normal } }, // hi-mid tom
    { 49, { A5, Cross } }, // crash cymbal 1
    { 50, { F5, Normal } }, // high tom
    { 51, { F5, Cross } }, // ride cymbal 1
    { 52, { B5, Cross } }, // Chinese cymbal
    { 53, { F5, Crash } }, // ride bell
    { 54, { G5, Triangle } }, // tambourine
    { 55, { B5, Crash } }, // splash cymbal
    { 56, { E5, Triangle } }, // cowbell
    { 57, { C6, Cross } }, // crash cymbal 2
    { 58, { D5, Triangle } }, // vibraslap
    { 59, { E5, Cross } }, // ride cymbal 2
};

// The heads a drum may take, in the order a free one is looked for.
constexpr int DrumHeads[] = { Normal, Cross, CircledCross, Beat, Tom, Triangle, Crash };
// The cross heads of cymbals and hi-hats, and the heads that name no
// instrument of the kit, each in the order a moved instrument takes them.
constexpr int CrossHeads[] = { Cross, CircledCross, Crash };
constexpr int FreeHeads[] = { Tom, Beat };
// The staff steps a note may stand on.
constexpr int LowestStep = 1, HighestStep = 54;

bool IsOtherDrumsPlace(const TPercussionPlace& place, int key)
{
    return std::any_of(std::begin(StandardKit), std::end(StandardKit), [&](const TDrumPlace& d) {
        return d.Key != key && d.Place.Step == place.Step && d.Place.Head == place.Head;
    });
}

} // namespace

int PercussionTableKey(const TWorkHeader& header, const TPercussionPlace& place)
{
    const int row = FindPercussionRow(header, place);
    return row < 0 ? -1 : PercussionRowAt(header, row)->Key;
}

std::optional<TPercussionPlace> PercussionTablePlace(const TWorkHeader& header, int key)
{
    for (int row = 0; row < StoredPercussionRows; ++row) {
        const std::optional<TPercussionTableRow> r = PercussionRowAt(header, row);
        if (!r || r->Key != key)
            continue;
        // A row an earlier one shadows sounds nothing.
        if (FindPercussionRow(header, r->Place) == row)
            return r->Place;
    }
    return std::nullopt;
}

TPercussionRow AddPercussionRow(TWorkHeader& header, const TPercussionPlace& place, int key)
{
    if (const int given = PercussionTableKey(header, place); given >= 0)
        return given == key ? TPercussionRow::Present : TPercussionRow::Taken;
    const std::optional<std::array<uint8_t, 2>> bytes = PercussionRowBytes(place, key);
    if (!bytes)
        return TPercussionRow::Unstorable;
    for (int row = 0; row < PercussionTableRows; ++row) {
        if (PercussionRowAt(header, row))
            continue;
        header.PercussionEntries[static_cast<size_t>(2 * row)] = (*bytes)[0];
        header.PercussionEntries[static_cast<size_t>(2 * row + 1)] = (*bytes)[1];
        header.PercussionCount = static_cast<uint8_t>(std::max<int>(header.PercussionCount, row + 1));
        return TPercussionRow::Added;
    }
    return TPercussionRow::Full;
}

std::vector<TPercussionPlace> PercussionLookAlikes(const TPercussionPlace& place, bool percussionVoice)
{
    std::vector<TPercussionPlace> places;
    if (place.Head == Normal && WithoutLedgerLines(place.Step))
        places.push_back({ place.Step, NoLedgerLines });
    if (place.Head == Normal && percussionVoice)
        places.push_back({ place.Step, Psalm });
    if (place.Head == Cross)
        places.push_back({ place.Step, XHead });
    return places;
}

TPercussionPlace PercussionDrawnAs(const TPercussionPlace& place)
{
    if ((place.Head == NoLedgerLines && WithoutLedgerLines(place.Step)) || place.Head == Psalm)
        return { place.Step, Normal };
    if (place.Head == XHead)
        return { place.Step, Cross };
    return place;
}

void ClearPercussionTable(TWorkHeader& header)
{
    header.PercussionCount = 0;
    header.PercussionEntries.fill(0);
}

int PercussionPitchOfPlace(const TPercussionPlace& place, int keyByte)
{
    static constexpr int Scale[7] = { 0, 2, 4, 5, 7, 9, 11 };
    const int step = std::max(0, place.Step);
    return 12 * (step / 7 + 1) + Scale[step % 7] + KeyAccidentalForStep(step, keyByte - 8);
}

std::optional<TPercussionPlace> StandardDrumPlace(int key)
{
    for (const TDrumPlace& d : StandardKit)
        if (d.Key == key)
            return d.Place;
    return std::nullopt;
}

TPercussionPlace PitchDrumPlace(const TWorkHeader& header, int step, int key)
{
    for (const int head : DrumHeads) {
        const TPercussionPlace place { step, head };
        if (PercussionTableKey(header, place) < 0 && !IsOtherDrumsPlace(place, key))
            return place;
    }
    return { step, Normal };
}

std::vector<TPercussionPlace> PercussionPlacesNear(const TPercussionPlace& place)
{
    // The heads of its kind: a cymbal's crosses, else the heads that name
    // no instrument, so that a drum never reads as a cymbal or a triangle.
    const bool cross = std::find(std::begin(CrossHeads), std::end(CrossHeads), place.Head) != std::end(CrossHeads);
    const auto begin = cross ? std::begin(CrossHeads) : std::begin(FreeHeads);
    const auto end = cross ? std::end(CrossHeads) : std::end(FreeHeads);
    std::vector<TPercussionPlace> places;
    const auto add = [&](int step, bool ownHead) {
        if (step < LowestStep || step > HighestStep)
            return;
        if (ownHead)
            places.push_back({ step, place.Head });
        for (auto head = begin; head != end; ++head)
            if (*head != place.Head)
                places.push_back({ step, *head });
    };
    add(place.Step, false);
    const bool drawnHead = std::find(std::begin(DrumHeads), std::end(DrumHeads), place.Head) != std::end(DrumHeads);
    for (int d = 1; d <= HighestStep - LowestStep; ++d) {
        add(place.Step + d, drawnHead);
        add(place.Step - d, drawnHead);
    }
    return places;
}

} // namespace mvd
