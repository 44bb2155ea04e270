/*
 * Builds the spots of the tablature edits, either from the selection or from a bar's note
 * positions, and runs each spot as one transcription job from the template voice of the spot's
 * voice through TranscribeVoiceRange. Before that engine changes anything it calls the record
 * callback, and that callback makes one undo entry that covers every voice with a job. The
 * alternative-button edit works differently: it records its entry first and then changes the
 * selected notes in place, one model at a time. The display change rewrites the marked notes over
 * a job's bar range and formats each of those bars again.
 */
#include "TablatureEdits.h"

#include "BarFormatting.h"
#include "BufferList.h"
#include "ElementIndex.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "Settings.h"
#include "StyrianTablature.h"
#include "TablatureReading.h"
#include "TransformPrefills.h"
#include "Work.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace mvd {

const char* const NoTemplateVoiceText = "Keine Vorlagenstimme f\xFCr die Tabulatur!";

namespace {

    // The bar edits that run with the default tablature format set. BarAnewKeepBellows is not
    // among them, so it keeps the format choice of its job.
    bool IsBarEdit(TTablatureEdit edit)
    {
        return edit == TTablatureEdit::BarPush || edit == TTablatureEdit::BarPull || edit == TTablatureEdit::BarAnew;
    }

    // The image of the undo entry. CountPush has one value and the three bar edits share another.
    // CountPull and BarAnewKeepBellows fall to the default value.
    int EditImage(TTablatureEdit edit)
    {
        switch (edit) {
        case TTablatureEdit::CountPush:
            return 105;
        case TTablatureEdit::BarPush:
        case TTablatureEdit::BarPull:
        case TTablatureEdit::BarAnew:
            return 103;
        default:
            return 99;
        }
    }

    // The voice a tablature voice was transcribed from; -1 when it names
    // none, a missing voice or itself (a voice is never its own source).
    int TemplateOf(int voice)
    {
        if (voice < 0 || voice >= VoiceList().Count())
            return -1;
        const int source = VoiceList()[voice]->Header.TemplateVoice;
        return source >= 0 && source < VoiceList().Count() && source != voice ? source : -1;
    }

    // One undo step for several voices: the first is recorded, the others
    // join its entry.
    void RecordVoicesEntry(const std::string& caption, const std::vector<int>& voices, int image)
    {
        // With no voice no entry is made, so an edit without any job leaves the undo list as it
        // was.
        if (voices.empty())
            return;
        TBufferSource source;
        source.Voice = VoiceList()[voices.front()];
        RecordBufferEntry(caption, BufferVoice, 1, voices.front(), Cursor.Taak, Cursor.Elak, source, UndoList(), image);
        // The entry just recorded is taken as the last one in the undo list. The other voices are
        // added to it, so one undo step restores them all.
        TBufferEntry& entry = *UndoList()[UndoList().Count() - 1];
        for (size_t i = 1; i < voices.size(); ++i)
            AddVoiceToEntry(entry, voices[i]);
    }

} // namespace

std::string TablatureEditCaption(TTablatureEdit edit)
{
    switch (edit) {
    case TTablatureEdit::CountPush:
        return "Transkription Z\xE4hlzeit Druck";
    case TTablatureEdit::CountPull:
        return "Transkription Z\xE4hlzeit Zug";
    case TTablatureEdit::BarPush:
        return "Transkription Takt Druck";
    case TTablatureEdit::BarPull:
        return "Transkription Takt Zug";
    case TTablatureEdit::BarAnew:
        return "Transkription Takt neu";
    case TTablatureEdit::BarAnewKeepBellows:
        return "Transkription Takt wiederholen";
    }
    // Reached only by a value outside the six named edits.
    return {};
}

std::vector<TTablatureSpot> SpotsOfSelection(TTablatureEdit edit, const TActiveBuffer& selection)
{
    std::vector<TTablatureSpot> spots;
    std::set<std::pair<int, int>> bars;
    // Elements that cannot be located, or that lie outside the active work, give no spot.
    for (const TSelectionEntry& entry : selection.Entries) {
        TElementLocation at;
        if (!entry.Element || !LocateElement(entry.Element, at) || at.Work != &ActiveWork())
            continue;
        TTablatureSpot spot;
        spot.Voice = at.Voice;
        spot.Bar = at.BarIndex;
        switch (edit) {
        case TTablatureEdit::CountPush:
        case TTablatureEdit::CountPull:
            // The exact position: the engine writes only what stands within
            // a hair of it, so a whole-numbered one would miss a triplet.
            spot.Position = GetElementPosition(entry.Element);
            spot.Direction = edit == TTablatureEdit::CountPush ? 1 : 0;
            break;
        case TTablatureEdit::BarPush:
        case TTablatureEdit::BarPull:
        case TTablatureEdit::BarAnew:
            // Position stays -1, which means the whole bar. The first selected element of a bar
            // makes its spot, and later elements of the same voice and bar are dropped.
            if (!bars.insert({ spot.Voice, spot.Bar }).second)
                continue;
            spot.Direction = edit == TTablatureEdit::BarPush ? 1 : edit == TTablatureEdit::BarPull ? 0 : -1;
            break;
        case TTablatureEdit::BarAnewKeepBellows:
            // This edit makes no spot from the selection; its spots come from SpotsKeepingBellows.
            continue;
        }
        spots.push_back(spot);
    }
    return spots;
}

std::vector<TTablatureSpot> SpotsKeepingBellows(int voice, int barIndex)
{
    std::vector<TTablatureSpot> spots;
    const TBar* bar = GetBar(voice, barIndex);
    if (bar == EmptyBar)
        return spots;
    // Starts far from the positions in use, so that the first note is taken.
    double last = 999;
    for (const auto& e : bar->Elements) {
        if (!IsNoteKind(GetElementKind(e.get())))
            continue;
        const double position = GetElementPosition(e.get());
        // The distance is measured from the last position taken, not from the previous note. Notes
        // at 24, 24.8 and 25.6 therefore give spots at 24 and 25.6, and two chord notes at 24 give
        // one spot.
        if (std::abs(position - last) <= 1)
            continue;
        last = position;
        // A bar with a bellows mark at the position gives direction 1 (push); a bar free of one
        // there gives 0 (pull).
        spots.push_back({ voice, barIndex, position, IsFreeOfBellowsMarkAt(bar, position) ? 0 : 1 });
    }
    return spots;
}

TTablatureEditResult RunTablatureEdit(TTablatureEdit edit, TAccordionModel model, const std::vector<TTablatureSpot>& spots)
{
    TTablatureEditResult result;
    struct TRunnable {
        TTablatureSpot Spot;
        int Source;
    };
    std::vector<TRunnable> runnable;
    std::vector<int> voices;
    // A spot on a voice without a template voice counts as skipped. A bar missing from either
    // voice is dropped without being counted.
    for (const TTablatureSpot& spot : spots) {
        const int source = TemplateOf(spot.Voice);
        if (source < 0) {
            ++result.Skipped;
            continue;
        }
        // A bar the template voice lacks has nothing to be transcribed from.
        if (spot.Bar < 0 || spot.Bar >= VoiceList()[source]->Bars.Count()
            || spot.Bar >= VoiceList()[spot.Voice]->Bars.Count())
            continue;
        runnable.push_back({ spot, source });
        // Keeps each voice that has a job once, in the order of its first spot, for the undo
        // entry.
        if (std::find(voices.begin(), voices.end(), spot.Voice) == voices.end())
            voices.push_back(spot.Voice);
    }
    // The three default instruments are fetched once and handed to every job.
    const TAccordionInstrument* steirische = DefaultInstrumentOf(TAccordionModel::Steirische);
    const TAccordionInstrument* club = DefaultInstrumentOf(TAccordionModel::Club);
    const TAccordionInstrument* schwyz = DefaultInstrumentOf(TAccordionModel::Schwyz);
    bool recorded = false;
    // The flag makes sure only one entry is made for the whole run, even when several jobs call
    // this.
    const auto record = [&](TTransformJob&) {
        if (recorded)
            return;
        recorded = true;
        RecordVoicesEntry(TablatureEditCaption(edit), voices, EditImage(edit));
    };
    for (const TRunnable& r : runnable) {
        TTransformJob job = TablatureEditJob(model, r.Spot.Bar, r.Source, r.Spot.Voice);
        if (IsBarEdit(edit))
            job.FormatSetChoice = Settings.DefaultTabFormat;
        // Counts only the jobs the engine reports as carried out. The journal gathers the messages
        // of every job.
        if (TranscribeVoiceRange(job, steirische, club, result.Journal, r.Spot.Position, r.Spot.Direction, schwyz, record))
            ++result.Jobs;
    }
    return result;
}

std::vector<int> UseAlternativeButtons(TAccordionModel model, const TActiveBuffer& selection, int currentVoice)
{
    struct TNote {
        TBar* Bar;
        int BarIndex;
        int Index;
    };
    std::vector<TNote> notes;
    std::vector<int> voices;
    // The current voice comes first, so the entry is recorded on it even when no note is selected.
    if (currentVoice >= 0 && currentVoice < VoiceList().Count())
        voices.push_back(currentVoice);
    for (const TSelectionEntry& entry : selection.Entries) {
        TElementLocation at;
        if (!entry.Element || !IsNoteKind(GetElementKind(entry.Element)) || !LocateElement(entry.Element, at)
            || at.Work != &ActiveWork())
            continue;
        notes.push_back({ at.Bar, at.BarIndex, at.Index });
        if (std::find(voices.begin(), voices.end(), at.Voice) == voices.end())
            voices.push_back(at.Voice);
    }
    // Recorded before the model is checked, so a Club model or a missing instrument still leaves
    // an entry with nothing changed.
    RecordVoicesEntry("Transkription alternativer Ton", voices, 101);
    std::vector<int> bars;
    const TAccordionInstrument* instrument = DefaultInstrumentOf(model);
    if (model == TAccordionModel::Club || !instrument)
        return bars;
    for (const TNote& note : notes) {
        if (model == TAccordionModel::Steirische)
            UseAlternativeStyrianButton(*instrument, note.Bar, note.Index);
        else
            UseAlternativeSchwyzButton(*instrument, note.Bar, note.Index);
        // Each bar index is listed once, in the order of its first changed note.
        if (std::find(bars.begin(), bars.end(), note.BarIndex) == bars.end())
            bars.push_back(note.BarIndex);
    }
    return bars;
}

void ChangeTablatureDisplay(TTransformJob& job)
{
    if (job.SourceVoice < 0 || job.SourceVoice >= VoiceList().Count())
        return;
    TVoice* voice = VoiceList()[job.SourceVoice];
    CopyChosenFormatSet(job);
    const TFormatSet set = JobFormatSet(job);
    // FirstBar and LastBar count from 1, and the range is clipped to the voice. For example,
    // FirstBar 3 and LastBar 5 visit indices 2 to 4.
    const int first = std::max(1, job.FirstBar) - 1;
    const int last = std::min(job.LastBar, voice->Bars.Count());
    const TParameterSet& parameters = ParameterSet();
    for (int b = first; b < last; ++b) {
        TBar* bar = voice->Bars[b];
        for (const auto& element : bar->Elements) {
            TScoreElement* e = element.get();
            if (!IsRestOrNoteKind(GetElementKind(e)))
                continue;
            const int accidental = GetAccidental(e);
            // Only notes and rests that carry one of these accidental codes, or a non-zero head
            // type, are rewritten.
            if (accidental != 1 && accidental != 9 && accidental != 10 && GetNoteHeadType(e) == 0)
                continue;
            // The row argument is 4 for an even step and 3 for an odd one.
            SetTablatureButton(e, -100, 4 - (GetPitchStep(e) & 1), job.TablatureType);
            const int now = GetAccidental(e);
            // The space table has a column for each accidental code it knows.
            if (now >= 0 && now < 30)
                SetSpaceBefore(e, parameters.AccidentalSpaceBefore(now));
        }
        // Each bar in the range is formatted, whether or not any of its notes changed.
        FormatBar(bar, set);
    }
}

int FirstNoteNear(const TBar* bar, double position)
{
    if (!bar || bar == EmptyBar)
        return -1;
    // Scans in list order, so of several notes near the position the first in the list is
    // returned.
    for (int i = 0; i < bar->Elements.Count(); ++i) {
        TScoreElement* e = bar->Elements[i];
        if (IsNoteKind(GetElementKind(e)) && std::abs(GetElementPosition(e) - position) < 1)
            return i;
    }
    return -1;
}

} // namespace mvd
