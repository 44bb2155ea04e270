/*
 * Finds the voice a bar belongs to and pairs slur starts with their ends. VoiceOfBar trusts the
 * bar's indices only when the voice list really holds this bar at that place, so stale indices
 * give nullptr. TBarSlurs sorts a bar's slur signs once into pairings by key, each sign with a
 * running latest position. TurnOverEnd then finds the next sign by element index and ShapeEnd the
 * next sign by position, both with a binary search. Both fall back to a walk through the following
 * bars of the voice, made at most once per pairing and kind of walk.
 */
#include "FormatHelpers.h"

#include "ProcessState.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>

namespace mvd::fmt {

TVoice* VoiceOfBar(const TBar* bar)
{
    if (!bar || bar == EmptyBar)
        return nullptr;
    const TStimmenListe& voices = VoiceList();
    if (bar->VoiceIndex < 0 || bar->VoiceIndex >= voices.Count())
        return nullptr;
    TVoice* voice = voices[bar->VoiceIndex];
    // The back-check that the voice's bar at BarIndex is this very bar rejects a bar whose indices
    // no longer match the voice list.
    if (!voice || bar->BarIndex < 0 || bar->BarIndex >= voice->Bars.Count()
        || voice->Bars[bar->BarIndex] != bar)
        return nullptr;
    return voice;
}

TBar* NextBarOfVoice(const TBar* bar)
{
    TVoice* voice = VoiceOfBar(bar);
    if (!voice || bar->BarIndex + 1 >= voice->Bars.Count())
        return nullptr;
    return voice->Bars[bar->BarIndex + 1];
}

bool VoiceTakesNoBeams(const TBar* bar)
{
    const TVoice* voice = VoiceOfBar(bar);
    return voice && voice->Header.NotationKind == 4;
}

namespace {

// The pairing bits are at most 7, so layer times 8 keeps layers apart: layer 2 with bits 5 gives
// 21, and no other layer and bits give 21.
int PairingKey(TScoreElement* e) { return GetElementLayer(e) * 8 + SlurPairingBits(e); }

// As the walk for a shape's end takes a sign: later than `position`, not
// merely at it within the tolerance.
bool LaterThan(double p, double position) { return !(p <= position || SamePos(p, position)); }

} // namespace

TBarSlurs::TBarSlurs(TBar* bar)
    : m_bar(bar)
{
    for (int i = 0; i < bar->Elements.Count(); ++i) {
        TScoreElement* e = bar->Elements[i];
        const int kind = GetElementKind(e);
        if (kind != KindSlurStart && kind != KindSlurEnd)
            continue;
        std::vector<TSign>& signs = m_pairings[PairingKey(e)].Signs;
        const double position = Pos(e);
        // Latest carries the running maximum, so Signs is ordered by Latest even where positions
        // go back. Positions 10, 4 and 12 give latest values 10, 10 and 12, which lets ShapeEnd
        // use partition_point.
        signs.push_back({ i, signs.empty() ? position : std::max(signs.back().Latest, position) });
    }
}

TBarSlurs::TPairing& TBarSlurs::PairingOf(int index)
{
    return m_pairings[PairingKey(m_bar->Elements[index])];
}

TSlurEnd TBarSlurs::FollowingSign(TPairing& pairing, int index, bool stopAtSection)
{
    const size_t which = stopAtSection ? 1 : 0;
    // The result depends only on the pairing key and the bars after this one, so every start of
    // the pairing shares it; the first call walks and later calls reuse it.
    if (pairing.Walked[which])
        return pairing.Following[which];
    pairing.Walked[which] = true;
    const int key = PairingKey(m_bar->Elements[index]);
    TVoice* voice = VoiceOfBar(m_bar);
    for (int barIndex = m_bar->BarIndex + 1; voice && barIndex < voice->Bars.Count(); ++barIndex) {
        TBar* in = voice->Bars[barIndex];
        // Bit 0 of SectionFlags ends the turn-over walk before the bar that has it.
        if (stopAtSection && (in->Header.SectionFlags & 1))
            break;
        for (const TElementPtr& ptr : in->Elements) {
            TScoreElement* e = ptr.get();
            const int kind = GetElementKind(e);
            if ((kind != KindSlurStart && kind != KindSlurEnd) || PairingKey(e) != key)
                continue;
            // The first matching sign decides: an end is recorded, a start leaves Following empty,
            // and in both cases the walk stops there.
            if (kind == KindSlurEnd)
                pairing.Following[which] = { in, e };
            return pairing.Following[which];
        }
    }
    return pairing.Following[which];
}

TSlurEnd TBarSlurs::TurnOverEnd(int startIndex)
{
    TPairing& pairing = PairingOf(startIndex);
    // Signs are in element order, so upper_bound finds the first sign of the pairing after
    // startIndex, the start itself excluded.
    const auto next = std::upper_bound(pairing.Signs.begin(), pairing.Signs.end(), startIndex,
        [](int index, const TSign& sign) { return index < sign.Index; });
    if (next == pairing.Signs.end())
        return FollowingSign(pairing, startIndex, true);
    TScoreElement* e = m_bar->Elements[next->Index];
    return GetElementKind(e) == KindSlurEnd ? TSlurEnd { m_bar, e } : TSlurEnd {};
}

TSlurEnd TBarSlurs::ShapeEnd(int startIndex)
{
    TPairing& pairing = PairingOf(startIndex);
    const double position = Pos(m_bar->Elements[startIndex]);
    // The predicate holds for a prefix because Latest never decreases. For a start at 10 with
    // latest values 10, 10.05 and 12, the first two lie within the tolerance, so the sign with 12
    // is found.
    const auto later = std::partition_point(pairing.Signs.begin(), pairing.Signs.end(),
        [&](const TSign& sign) { return !LaterThan(sign.Latest, position); });
    if (later == pairing.Signs.end())
        return FollowingSign(pairing, startIndex, false);
    TScoreElement* e = m_bar->Elements[later->Index];
    return GetElementKind(e) == KindSlurEnd ? TSlurEnd { m_bar, e } : TSlurEnd {};
}

} // namespace mvd::fmt

namespace mvd::fmt {

bool OtherGraceColumn(TScoreElement* a, TScoreElement* b)
{
    // Both notes must be cue-size, and their offsets are read for the layout the cursor is in.
    return GetCueSize(a) && GetCueSize(b)
        && GetHorizontalOffset(a, Cursor.CurrentLayout) != GetHorizontalOffset(b, Cursor.CurrentLayout);
}

} // namespace mvd::fmt
