#include "FormatHelpers.h"

#include "ProcessState.h"
#include "Voice.h"
#include "Work.h"

namespace mvd::fmt {

TVoice* VoiceOfBar(const TBar* bar)
{
    if (!bar || bar == EmptyBar)
        return nullptr;
    const TStimmenListe& voices = VoiceList();
    if (bar->VoiceIndex < 0 || bar->VoiceIndex >= voices.Count())
        return nullptr;
    TVoice* voice = voices[bar->VoiceIndex];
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

bool SlurPairsWith(TScoreElement* start, TScoreElement* other)
{
    const int kind = GetElementKind(other);
    return (kind == KindSlurStart || kind == KindSlurEnd) && other != start
        && GetElementLayer(other) == GetElementLayer(start) && SlurPairingBits(other) == SlurPairingBits(start);
}

namespace {

// Walks the bar from index `from` and then the following bars of its voice;
// `visit` answers 1 to take the element, -1 to give up, 0 to go on.
template <typename Visit>
TSlurEnd WalkForSlurEnd(TBar* bar, int from, bool stopAtSection, Visit visit)
{
    TVoice* voice = VoiceOfBar(bar);
    TBar* current = bar;
    int barIndex = bar->BarIndex;
    int index = from;
    while (true) {
        for (; index < current->Elements.Count(); ++index) {
            TScoreElement* e = current->Elements[index];
            const int answer = visit(current, e);
            if (answer > 0)
                return { current, e };
            if (answer < 0)
                return {};
        }
        if (!voice || ++barIndex >= voice->Bars.Count())
            return {};
        current = voice->Bars[barIndex];
        if (stopAtSection && (current->Header.SectionFlags & 1))
            return {};
        index = 0;
    }
}

} // namespace

TSlurEnd FindTurnOverSlurEnd(TBar* bar, int startIndex)
{
    TScoreElement* start = bar->Elements[startIndex];
    return WalkForSlurEnd(bar, startIndex + 1, true, [&](TBar*, TScoreElement* e) {
        if (!SlurPairsWith(start, e))
            return 0;
        return GetElementKind(e) == KindSlurEnd ? 1 : -1;
    });
}

TSlurEnd FindShapeSlurEnd(TBar* bar, int startIndex)
{
    TScoreElement* start = bar->Elements[startIndex];
    const double position = Pos(start);
    return WalkForSlurEnd(bar, 0, false, [&](TBar* in, TScoreElement* e) {
        // The kind first: most elements are no slur, and reading a
        // position costs more.
        if (!SlurPairsWith(start, e))
            return 0;
        if (in == bar && (Pos(e) <= position || SamePos(Pos(e), position)))
            return 0;
        return GetElementKind(e) == KindSlurEnd ? 1 : -1;
    });
}

} // namespace mvd::fmt

namespace mvd::fmt {

bool OtherGraceColumn(TScoreElement* a, TScoreElement* b)
{
    return GetCueSize(a) && GetCueSize(b)
        && GetHorizontalOffset(a, Cursor.CurrentLayout) != GetHorizontalOffset(b, Cursor.CurrentLayout);
}

} // namespace mvd::fmt
