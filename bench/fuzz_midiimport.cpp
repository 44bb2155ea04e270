// libFuzzer target: any byte string examined as a Standard MIDI File must be
// refused with a text or give its record and lists, never crash, hang or
// read outside the bytes; its analysis lists what it can; and every track
// (or every channel of a format-0 file) is imported into a small work,
// with and without polyphony and split, the first part or every part
// showing the tempo changes, and its first bars formatted; the import's
// report is worded.
#include "DefaultParameterSet.h"
#include "Hooks.h"
#include "ImportLosses.h"
#include "InstallEditingHooks.h"
#include "MidiFileAnalysis.h"
#include "MidiFileImport.h"
#include "Voice.h"
#include "Work.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool hooks = [] {
        mvd::InstallEditingHooks();
        return true;
    }();
    (void)hooks;
    const mvd::TMidiAnalysis analysis = mvd::AnalyseMidiBytes(data, size, "fuzz.mid");
    for (size_t row = 0; row < analysis.RowCount(); ++row)
        (void)analysis.Cells(row);

    mvd::Tmidifileinfostruk info;
    std::vector<mvd::TMidiMetreRecord> metres;
    std::vector<mvd::TMidiKeyRecord> keys;
    const bool checked = mvd::CheckMidiBytes(data, size, info);
    if (!mvd::ReadMidiInfoBytes(data, size, info, metres, keys)) {
        if (info.ErrorText.empty())
            std::abort();
        return 0;
    }
    (void)checked;
    // The last byte picks the choices a user could make.
    const uint8_t pick = size > 0 ? data[size - 1] : 0;
    info.SmallestValue = pick % 6;
    // Chosen parts: none recorded (every part shows the tempo changes) or
    // the first one with notes.
    if (pick & 4)
        info.Selected[info.Format == 1 ? 1 : 0] = 1;
    info.LeadInMode = (pick >> 3) % 3;
    if (info.Key > 9)
        info.Key = 0;
    mvd::TWork work;
    work.ParameterSet = mvd::DefaultParameterSet();
    mvd::TActiveWorkScope scope(work);
    const int parts = info.Format == 1 ? info.TrackCount : 16;
    for (int p = 0; p < parts && p < 16; ++p) {
        const int t = info.Format == 1 ? p : 0;
        const int channel = info.Format == 1 ? -1 : p;
        // The dialog offers the channels that hold notes.
        if (channel >= 0 && info.LowestNote[0][channel] == mvd::MidiNoLowestNote)
            continue;
        info.Polyphony[t] = (pick & 1) ? 1 : 0;
        info.SplitPoint[info.Format == 1 ? t : channel] = (pick & 2) ? 60 : 0;
        for (int part = 0; part < ((pick & 2) ? 2 : 1); ++part) {
            mvd::TVoice* voice = work.VoiceList.Add(mvd::CreateVoice());
            mvd::ResetVoice(voice);
            mvd::ImportMidiTrackBytes(work.VoiceList.Count() - 1, data, size, t, channel, part, keys, metres, info);
            // A few bytes may ask for thousands of empty bars; formatting
            // the first ones covers what the import wrote.
            for (int b = 0; b < voice->Bars.Count() && b < 64; ++b)
                mvd::EditingHooks().FormatBar(voice->Bars[b], work.ParameterSet.FormatSetBytes(0));
        }
    }
    (void)mvd::ImportLosses().Text();
    mvd::ImportLosses().Clear();
    return 0;
}
