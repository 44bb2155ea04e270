/*
 * Prefills the transform job from the remembered settings before the transposition and accordion
 * dialogs, and writes the dialog's answers back afterwards. Club and Schwyzerörgeli keep their
 * tablature type and first accompaniment pattern as one code, type plus 100 times pattern. The
 * Steirische keeps its type, five patterns and bass form apart, the patterns in another metre
 * order that StoredPatternSlot maps both ways. MakeTargetVoice appends the target voice with a
 * unique " trans" name and a concept staff and makes it the job's target.
 */
#include "TransformPrefills.h"

#include "ProcessState.h"
#include "Settings.h"
#include "StyrianTablature.h"
#include "TextRoutines.h"
#include "Work.h"
#include "WorkSaving.h"

#include <algorithm>

namespace mvd {

namespace {

    // The job's patterns are 2/4, 4/4, 3/4, 6/8, 3/8; the settings keep
    // 3/4, 3/8, 2/4, 4/4, 6/8.
    constexpr int StoredPatternSlot[5] = { 2, 3, 0, 4, 1 };

    // Club accepts types 8 to 11 and Schwyz 18 to 21; every other model value, the Steirische
    // among them, accepts what FindStyrianVariant knows.
    bool IsModelType(TAccordionModel model, int type)
    {
        switch (model) {
        case TAccordionModel::Club:
            return type >= 8 && type <= 11;
        case TAccordionModel::Schwyz:
            return type >= 18 && type <= 21;
        default:
            return FindStyrianVariant(type) != nullptr;
        }
    }

    int FirstModelType(TAccordionModel model)
    {
        // The lowest type of each model's range: 8 for Club, 18 for Schwyz, 2 for any other model.
        return model == TAccordionModel::Club ? 8 : model == TAccordionModel::Schwyz ? 18 : 2;
    }

    // A remembered Club or Schwyzerörgeli code holds the type and 100 times
    // the first pattern; a code the model cannot use gives its first type.
    void SplitCombinedCode(int32_t code, TAccordionModel model, uint8_t& type, uint8_t& pattern)
    {
        // Example: Club code 308 gives type 8 and pattern 3; code 312 names type 12, outside 8 to
        // 11, so type 8 and pattern 0 follow. Negative codes and patterns above a byte fall back
        // too.
        if (code >= 0 && code / 100 <= 255 && IsModelType(model, code % 100)) {
            type = static_cast<uint8_t>(code % 100);
            pattern = static_cast<uint8_t>(code / 100);
            return;
        }
        type = static_cast<uint8_t>(FirstModelType(model));
        pattern = 0;
    }

    uint8_t StyrianType()
    {
        const int32_t type = Settings.DefaultTabCode;
        // A remembered type that is no Steirische variant falls back to type 2.
        return IsModelType(TAccordionModel::Steirische, type) ? static_cast<uint8_t>(type) : 2;
    }

    void PrefillStyrianPatterns(TTransformJob& job)
    {
        // Job slot 0 (2/4) reads stored slot 2 and job slot 4 (3/8) stored slot 1;
        // RememberStyrianPatterns writes through the same map, so a round trip keeps each pattern
        // in its metre.
        for (int slot = 0; slot < 5; ++slot)
            job.Accompaniment[static_cast<size_t>(slot)] = Settings.DefaultBCodes[static_cast<size_t>(StoredPatternSlot[slot])];
    }

    void RememberStyrianPatterns(const TTransformJob& job)
    {
        for (int slot = 0; slot < 5; ++slot)
            Settings.DefaultBCodes[static_cast<size_t>(StoredPatternSlot[slot])] = job.Accompaniment[static_cast<size_t>(slot)];
        // The bass form goes only to the in-memory StyrianBassForm, which TablatureEditJob hands
        // on.
        StyrianBassForm = job.BassForm;
    }

    int32_t& ChordHeightSetting(TAccordionModel model)
    {
        switch (model) {
        case TAccordionModel::Club:
            return Settings.DefaultAkkPosClub;
        case TAccordionModel::Schwyz:
            return Settings.DefaultAkkPosSchwyz;
        default:
            return Settings.DefaultAkkPosSteir;
        }
    }

    // The fields every range job of the accordion dialogs starts from.
    void PrefillVoiceRange(TTransformJob& job, int sourceVoice, int targetVoice)
    {
        // A whole-voice range (RangeMode 1) into a new voice (TargetMode 0); LastBar keeps the
        // job's value.
        job.FirstBar = 1;
        job.SourceVoice = sourceVoice;
        job.TargetVoice = targetVoice;
        job.TargetMode = 0;
        job.RangeMode = 1;
    }

    void PrefillModel(TTransformJob& job, TAccordionModel model)
    {
        // Club and Schwyz unpack their combined code into the type and the first accompaniment
        // pattern; the Steirische takes its type and all five patterns.
        switch (model) {
        case TAccordionModel::Club:
            SplitCombinedCode(Settings.DefaultTabCodeClub, model, job.TablatureType, job.Accompaniment[0]);
            break;
        case TAccordionModel::Schwyz:
            SplitCombinedCode(Settings.DefaultTabCodeSchwyz, model, job.TablatureType, job.Accompaniment[0]);
            break;
        default:
            job.TablatureType = StyrianType();
            PrefillStyrianPatterns(job);
            break;
        }
        job.ChordHeight = ChordHeightSetting(model);
    }

    std::string Cut(const std::string& text, size_t length)
    {
        return text.size() > length ? text.substr(0, length) : text;
    }

    bool VoiceNameInUse(const std::string& name)
    {
        for (const auto& voice : VoiceList())
            if (voice->Header.Name == name)
                return true;
        return false;
    }

} // namespace

int TablatureModelOfClef(int clef)
{
    // Only bits 0-5 count: clef 0x4E (78) masks to 14 and gives the Club model.
    switch (clef & 0x3F) {
    case 13:
        return static_cast<int>(TAccordionModel::Steirische);
    case 14:
        return static_cast<int>(TAccordionModel::Club);
    case 15:
    case 16:
        return static_cast<int>(TAccordionModel::Schwyz);
    default:
        return -1;
    }
}

uint8_t& DefaultInstrumentIndex(TAccordionModel model)
{
    switch (model) {
    case TAccordionModel::Club:
        return Settings.DefaultTabInstrClub;
    case TAccordionModel::Schwyz:
        return Settings.DefaultTabInstrSchwyz;
    default:
        return Settings.DefaultTabInstr;
    }
}

const TAccordionInstrument* DefaultInstrumentOf(TAccordionModel model)
{
    const TInstrumentList& list = InstrumentList(model);
    const size_t index = DefaultInstrumentIndex(model);
    return index < list.size() ? &list[index] : nullptr;
}

uint32_t TablatureFontId()
{
    const auto& table = WorkHeader().FontTable;
    return table.size() > 10 ? table[10].Id : 0;
}

void PrefillTransposition(TTransformJob& job, int sourceVoice, int selectedCount)
{
    job.FirstBar = 1;
    job.SourceVoice = sourceVoice;
    job.TargetVoice = 1;
    job.Clef = -1;
    // A selection of 0 or 1 element counts as none: the whole voice goes into a new voice; a
    // larger one is transposed in place as the selection.
    const bool whole = selectedCount <= 1;
    job.RangeMode = whole ? 1 : 0;
    job.TargetMode = whole ? 0 : 1;
    job.ChangeKeySignature = 1;
    job.ContentMask = 255;
    job.AutoFormat = 1;
    job.FormatSetChoice = Settings.DefaultFormat;
}

void PrefillAccordionTranscription(TTransformJob& job, TAccordionModel model, int sourceVoice)
{
    // The Steirische target starts as voice 0, the other models as voice 1.
    PrefillVoiceRange(job, sourceVoice, model == TAccordionModel::Steirische ? 0 : 1);
    job.BackTranscription = 0;
    job.FormatSetChoice = Settings.DefaultTabFormat;
    job.CarryOverMask = Settings.DefaultTabUmfang;
    job.TablatureFont = TablatureFontId();
    PrefillModel(job, model);
}

void RememberAccordionSettings(const TTransformJob& job, TAccordionModel model, int result, bool newVoice)
{
    const bool ok = result == TransformOk;
    // Only OK and TransformKeepSettings remember anything; cancel and any other answer leave every
    // setting as it was.
    if (!ok && result != TransformKeepSettings)
        return;
    switch (model) {
    case TAccordionModel::Steirische:
        Settings.DefaultTabFormat = job.FormatSetChoice;
        Settings.DefaultTabCode = job.TablatureType;
        RememberStyrianPatterns(job);
        Settings.DefaultTabUmfang = job.CarryOverMask;
        Settings.DefaultAkkPosSteir = job.ChordHeight;
        break;
    case TAccordionModel::Club:
    case TAccordionModel::Schwyz:
        // On OK, Club and Schwyz store format, carry-over mask and chord height but not type and
        // pattern; on TransformKeepSettings they store only the combined code and the chord
        // height.
        if (ok) {
            Settings.DefaultTabFormat = job.FormatSetChoice;
            Settings.DefaultTabUmfang = job.CarryOverMask;
            // The Club model keeps its chord height only for a voice of its own.
            if (model == TAccordionModel::Schwyz || newVoice)
                ChordHeightSetting(model) = job.ChordHeight;
        } else {
            // Packs the way SplitCombinedCode unpacks: type 9 with first pattern 2 gives 209.
            const int32_t code = job.TablatureType + 100 * job.Accompaniment[0];
            (model == TAccordionModel::Club ? Settings.DefaultTabCodeClub : Settings.DefaultTabCodeSchwyz) = code;
            ChordHeightSetting(model) = job.ChordHeight;
        }
        break;
    }
}

int BackTranscriptionType(int clef)
{
    switch (TablatureModelOfClef(clef)) {
    case static_cast<int>(TAccordionModel::Steirische):
        return 2;
    case static_cast<int>(TAccordionModel::Club):
        return 8;
    case static_cast<int>(TAccordionModel::Schwyz):
        return 18;
    default:
        return -1;
    }
}

void PrefillBackTranscription(TTransformJob& job, int sourceVoice)
{
    PrefillVoiceRange(job, sourceVoice, 0);
    job.TablatureType = StyrianType();
    PrefillStyrianPatterns(job);
    job.TablatureFont = TablatureFontId();
    job.BackTranscription = 1;
}

void PrefillDisplayChange(TTransformJob& job, int sourceVoice)
{
    PrefillVoiceRange(job, sourceVoice, 0);
    job.TablatureType = StyrianType();
    job.BackTranscription = 0;
    job.FormatSetChoice = Settings.DefaultTabFormat;
}

TTransformJob TablatureEditJob(TAccordionModel model, int bar, int sourceVoice, int targetVoice)
{
    // A fresh job rather than the process-wide one, so every field not set here keeps its default;
    // Clef 0 replaces the default -1.
    TTransformJob job;
    job.Clef = 0;
    // The bar argument counts from 0 and the job's bars from 1: bar 4 gives first, last and target
    // start bar 5.
    job.FirstBar = bar + 1;
    job.LastBar = bar + 1;
    job.TargetStartBar = bar + 1;
    job.SourceVoice = sourceVoice;
    job.TargetVoice = targetVoice;
    job.CarryOverMask = Settings.DefaultTabUmfang;
    job.TablatureFont = TablatureFontId();
    PrefillModel(job, model);
    if (model == TAccordionModel::Steirische)
        job.BassForm = StyrianBassForm;
    return job;
}

std::string TargetVoiceName(const std::string& sourceName)
{
    static const std::string suffix = " trans";
    // Tries n = 0, 1, 2, ... and returns the first candidate no voice holds; the loop ends only on
    // such a free name.
    for (int n = 0;; ++n) {
        const std::string number = NumberInBrackets(n);
        const size_t room = static_cast<size_t>(MaxVoiceNameLength) - suffix.size() - number.size();
        std::string candidate = Cut(sourceName, room) + suffix + number;
        if (!VoiceNameInUse(candidate))
            return candidate;
    }
}

int MakeTargetVoice(TTransformJob& job, TTargetVoiceKind kind, int currentVoice, TAccordionModel instrumentModel)
{
    TWork& work = ActiveWork();
    // An out-of-range source gives no source voice: the name is then built from an empty string
    // and no header fields are copied from it.
    const TVoice* source = job.SourceVoice >= 0 && job.SourceVoice < work.VoiceList.Count()
        ? work.VoiceList[job.SourceVoice]
        : nullptr;
    const std::string name = TargetVoiceName(source ? source->Header.Name : std::string());
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    const int index = work.VoiceList.IndexOf(voice);
    job.TargetVoice = index;
    ResetVoice(voice);
    TVoiceHeader& h = voice->Header;
    h.PlaybackState = 0;
    h.Composer = Cut(work.Header.Composer, 25);
    h.Setter = Cut(work.Header.Setter, 20);
    h.Name = name;
    h.OwnIndex = static_cast<uint16_t>(index);
    switch (kind) {
    case TTargetVoiceKind::Transposition:
        h.TemplateVoice = currentVoice;
        if (source) {
            h.InstrumentName = source->Header.InstrumentName;
            h.Volume = source->Header.Volume;
            h.Pan = source->Header.Pan;
            h.Colours = source->Header.Colours;
        }
        h.DateCreated = TodayDayNumber();
        h.DateChanged = h.DateCreated;
        break;
    case TTargetVoiceKind::Transcription:
        h.TemplateVoice = job.SourceVoice;
        // The instrument name is cut to 37 bytes; with no instrument at the remembered index only
        // the index is set.
        h.InstrumentIndex = DefaultInstrumentIndex(instrumentModel);
        if (const TAccordionInstrument* instrument = DefaultInstrumentOf(instrumentModel))
            h.InstrumentName = Cut(instrument->Name(), 37);
        break;
    case TTargetVoiceKind::BackTranscription:
        h.TemplateVoice = -1;
        break;
    }
    auto& staves = work.ConceptSystemDef.Staves;
    // The new staff copies the last concept-system staff when there is one, else a new staff for
    // the voice is made; either way it then points at the new voice.
    auto staff = staves.Count() > 0 ? std::make_unique<TStaffEntry>(*staves[staves.Count() - 1]) : CreateNewVoiceStaff(index);
    staff->Voice = index;
    staves.Add(std::move(staff));
    // Cursor.Syzeizeiger is set to the appended staff, the last in the list.
    Cursor.Syzeizeiger = staves.Count() - 1;
    return index;
}

} // namespace mvd
