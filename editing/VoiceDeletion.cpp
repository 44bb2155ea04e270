#include "VoiceDeletion.h"

#include "Bar.h"
#include "BufferList.h"
#include "ElementIds.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutItem.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "SystemDef.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace mvd {

namespace {

constexpr char TemplateVoiceText[]
    = "Die Stimme kann nicht gel\xF6scht werden, da sie derzeit als Vorlagenstimme f\xFCr andere Stimmen dient!";
constexpr char LastVoiceQuestion[] = "Diese Stimme wirklich l\xF6schen?";
constexpr char VoiceQuestion[] = "Stimme wirklich l\xF6schen?";

// A voice or verse number of a macro with more digits than this is no
// macro: it could not name a voice, and reading it must not overflow.
constexpr int MaxMacroDigits = 9;

// Calls visit for every staff entry of a sheet that a layout uses.
template <typename Visit>
void ForEachLayoutStaff(Visit visit)
{
    const TLayoutList& layouts = LayoutList();
    for (int l = 0; l < layouts.Count(); ++l)
        for (const auto& item : layouts[l]->Items)
            if (item->Kind == ItemSheetUse)
                if (TSystemDef* sheet = item->Sheet())
                    for (const auto& staff : sheet->Staves)
                        visit(l, *staff);
}

// The refusal text when a layout sheet still shows the voice, naming the
// last such layout; empty when none does.
std::string LayoutUseText(int voice)
{
    int layout = -1;
    ForEachLayoutStaff([&](int l, const TStaffEntry& staff) {
        if (staff.Voice == voice)
            layout = l;
    });
    if (layout < 0)
        return {};
    return "Stimme wird noch in Layout \"" + LayoutList()[layout]->LayoutName + "\" (Nr." + std::to_string(layout)
        + ") verwendet! Sie muss zun\xE4" "chst dort gel\xF6scht werden!";
}

// References elsewhere whose source lies in the voice would fall back on
// their own stale block once the source is gone: they become plain copies
// of what they show.
void DetachReferencesInto(int voiceIndex)
{
    TVoice* voice = VoiceList()[voiceIndex];
    std::vector<TScoreElement*> referrers;
    std::vector<TReferenceRecord> records;
    for (const auto& bar : voice->Bars)
        for (const auto& e : bar->Elements) {
            // Ids of 0 and below name no element; asking for them walks the work.
            if (e->Id <= 0)
                continue;
            CollectReferencedElements(e->Id, records);
            for (const TReferenceRecord& r : records)
                if (r.Voice != voiceIndex)
                    referrers.push_back(r.Element);
        }
    for (TScoreElement* r : referrers) {
        if (!IsReference(r))
            continue;
        // With duplicated ids the reference may resolve to an element of
        // another voice, which stays.
        uint16_t v = 0;
        uint16_t b = 0;
        uint16_t i = 0;
        if (GetElementById(r->SourceId, v, b, i) && v == voiceIndex)
            SyncReferenceCopy(r);
    }
}

void RenumberSheets(int deleted)
{
    ForEachLayoutStaff([&](int, TStaffEntry& staff) {
        if (staff.Voice >= deleted)
            --staff.Voice;
    });
}

// Template links above the deleted voice move down with their voices; the
// deleted voice's own list entry goes with it.
void RenumberTemplateLinks(int deleted)
{
    for (const auto& voice : VoiceList())
        if (voice->Header.TemplateVoice >= deleted && voice.get() != VoiceList()[deleted])
            --voice->Header.TemplateVoice;
}

// Drops the concept staves of the deleted voice and renumbers the others;
// returns the last staff dropped.
std::optional<TStaffEntry> RenumberConceptStaves(int deleted)
{
    std::optional<TStaffEntry> removed;
    TSystemZeilenListe& staves = ConceptSystemDef().Staves;
    for (int s = 0; s < staves.Count();) {
        TStaffEntry* staff = staves[s];
        if (staff->Voice == deleted) {
            removed = *staff;
            staves.Delete(s);
            continue;
        }
        if (staff->Voice > deleted)
            --staff->Voice;
        ++s;
    }
    return removed;
}

void RenumberRichTextMacros(int deleted)
{
    for (const auto& layout : LayoutList())
        for (const auto& item : layout->Items)
            if (item->Kind == ItemRichText)
                if (auto* block = item->As<TTextBlockPlacement>())
                    RenumberVerseMacros(block->Document, deleted);
}

// The voice keeps its header, offsets and verses; its bars give way to one
// empty bar, which keeps the metre, clef and key the voice started with so
// that entry can go on at once.
void EmptyVoice(TVoice* voice)
{
    std::optional<TBarHeader> first;
    if (!voice->Bars.Empty())
        first = voice->Bars[0]->Header;
    {
        const TSelectionPurgeBatch batch;
        for (const auto& bar : voice->Bars)
            DestroyBar(bar.get());
        voice->Bars.Clear();
    }
    TBar* bar = voice->Bars.Add(CreateBar());
    ClearBar(bar);
    if (first) {
        bar->Header.Numerator = first->Numerator;
        bar->Header.Denominator = first->Denominator;
        bar->Header.NominalLength = first->NominalLength;
        bar->Header.Clef = first->Clef;
        bar->Header.Key = first->Key;
    }
}

int DeleteOneOfSeveral(int result)
{
    const int v = DialogHooks().GeheZuStimme(Cursor.Stiak, true).Voice;
    if (v < 0 || v >= VoiceList().Count())
        return result;
    TVoice* voice = VoiceList()[v];
    if (IsVoiceReferencedByOthers(voice)) {
        MainWindowHooks().ShowMessage(TemplateVoiceText);
        return result;
    }
    if (const std::string text = LayoutUseText(v); !text.empty()) {
        MainWindowHooks().ShowMessage(text);
        return result;
    }
    if (!MainWindowHooks().AskYesNo(VoiceQuestion))
        return result;
    RecordBufferEntry("Stimme " + GetVoiceDisplayName(voice) + " l\xF6schen", BufferWholeWork, 1, Cursor.Stiak,
        Cursor.Taak, Cursor.Elak, TBufferSource {}, UndoList(), 0);

    const std::optional<TStaffEntry> lastRemoved = RemoveVoiceFromWork(v);

    TSystemZeilenListe& staves = ConceptSystemDef().Staves;
    if (staves.Empty() && !VoiceList().Empty()) {
        auto staff = std::make_unique<TStaffEntry>();
        if (lastRemoved)
            *staff = *lastRemoved;
        else
            InitStaffEntryDefaults(*staff, 0);
        staff->Voice = 0;
        staves.Add(std::move(staff));
    }

    // The shown sheet of a layout lost no staff: only the concept view's
    // count can have shrunk.
    const bool wasCurrent = Cursor.Stiak == v;
    if (Cursor.Stiak > v)
        --Cursor.Stiak;
    if (wasCurrent)
        result = 0;
    else if (Cursor.CurrentLayout < 0)
        result = std::min(result, staves.Count() - 1);
    result = std::max(result, 0);
    if (Cursor.CurrentLayout < 0 && result < staves.Count())
        Cursor.Stiak = staves[result]->Voice;
    int lastBar = 0;
    if (Cursor.Stiak >= 0 && Cursor.Stiak < VoiceList().Count())
        lastBar = std::max(0, VoiceList()[Cursor.Stiak]->Bars.Count() - 1);
    Cursor.Taak = std::clamp(Cursor.Taak, 0, lastBar);
    Cursor.Elak = 0;
    return result;
}

} // namespace

bool IsVoiceShownInLayout(int voice)
{
    return !LayoutUseText(voice).empty();
}

std::optional<TStaffEntry> RemoveVoiceFromWork(int v)
{
    TVoice* voice = VoiceList()[v];
    DetachReferencesInto(v);
    RenumberSheets(v);
    RenumberTemplateLinks(v);
    std::optional<TStaffEntry> lastRemoved = RenumberConceptStaves(v);
    RenumberRichTextMacros(v);
    {
        const TSelectionPurgeBatch batch;
        DestroyVoice(voice);
        // Removing the voice renumbers the voice fields of the later bars.
        VoiceList().Delete(v);
    }
    // Voice undo entries find their voice by the header's own index.
    for (int i = v; i < VoiceList().Count(); ++i)
        VoiceList()[i]->Header.OwnIndex = static_cast<uint16_t>(i);
    // Selection entries name voices by index; the later ones moved.
    FreeListWithItems(&ActiveBuffer());
    return lastRemoved;
}

int DeleteVoice()
{
    const int result = Cursor.Syzeizeiger;
    TStimmenListe& voices = VoiceList();
    if (voices.Empty())
        return result;
    if (voices.Count() == 1) {
        if (!MainWindowHooks().AskYesNo(LastVoiceQuestion))
            return result;
        RecordBufferEntry("Stimme l\xF6schen", BufferWholeWork, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak,
            TBufferSource {}, UndoList(), 0);
        EmptyVoice(voices[0]);
        return result;
    }
    return DeleteOneOfSeveral(result);
}

void RenumberVerseMacros(std::vector<uint8_t>& document, int deletedVoice)
{
    static constexpr char Start[] = "<STR";
    constexpr size_t StartLength = sizeof(Start) - 1;
    const size_t size = document.size();
    const auto digitsAt = [&](size_t at) {
        size_t n = 0;
        while (at + n < size && document[at + n] >= '0' && document[at + n] <= '9')
            ++n;
        return n;
    };
    for (size_t at = 0; at + StartLength <= size; ++at) {
        if (!std::equal(Start, Start + StartLength, document.begin() + static_cast<std::ptrdiff_t>(at)))
            continue;
        const size_t voiceAt = at + StartLength;
        const size_t voiceDigits = digitsAt(voiceAt);
        if (voiceDigits == 0 || voiceDigits > MaxMacroDigits)
            continue;
        const size_t commaAt = voiceAt + voiceDigits;
        if (commaAt >= size || document[commaAt] != ',')
            continue;
        const size_t verseDigits = digitsAt(commaAt + 1);
        const size_t closeAt = commaAt + 1 + verseDigits;
        if (verseDigits == 0 || verseDigits > MaxMacroDigits || closeAt >= size || document[closeAt] != '>')
            continue;
        int64_t number = 0;
        for (size_t i = 0; i < voiceDigits; ++i)
            number = number * 10 + (document[voiceAt + i] - '0');
        const int64_t index = number - 1;
        if (index < deletedVoice)
            continue;
        // A macro of the deleted voice names no voice rather than the
        // lyrics of the voice that takes its place.
        int64_t renumbered = index == deletedVoice ? 0 : number - 1;
        for (size_t i = voiceDigits; i-- > 0;) {
            document[voiceAt + i] = static_cast<uint8_t>('0' + renumbered % 10);
            renumbered /= 10;
        }
        at = closeAt;
    }
}

} // namespace mvd
