// Looks into bars that the import tests read back.
#pragma once

#include "Bar.h"
#include "MemoryStream.h"
#include "MidiSystem.h"
#include "MidiTrackStream.h"
#include "ParameterSet.h"
#include "PlaybackBuild.h"
#include "ProcessState.h"
#include "Voice.h"
#include "Work.h"
#include "WorkFile.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace mvd::test {

inline std::vector<TScoreElement*> ElementsOfKind(TBar* bar, int kind)
{
    std::vector<TScoreElement*> out;
    for (const TElementPtr& e : bar->Elements)
        if (GetElementKind(e.get()) == kind)
            out.push_back(e.get());
    return out;
}

// The style bytes (italic, underline, bold) of every entry of the work's
// font table, as the work holds them and then as its work file stores them:
// the table is the last thing before the parameter set and the sync block
// that end the file's head.
inline std::vector<int> FontStyleValues(TWork& work)
{
    std::vector<int> values;
    for (const TFontTableEntry& entry : work.Header.FontTable)
        values.insert(values.end(), { entry.Font.Italic, entry.Font.Underline, entry.Font.Bold });
    std::vector<uint8_t> bytes;
    size_t head = 0;
    TMemoryStream stream;
    WriteWork(
        work, stream, true,
        [&](TMemoryStream& written) {
            bytes.insert(bytes.end(), written.Data.begin(), written.Data.end());
            written.Clear();
            return true;
        },
        &head);
    constexpr size_t EntrySize = 55;
    constexpr size_t StylesAt[] = { 5 + 10, 5 + 11, 5 + 15 };
    const size_t count = work.Header.FontTable.size();
    const size_t end = head - static_cast<size_t>(SyncBlockSize + ParameterSetStoredSize);
    for (size_t k = 0; k < count; ++k)
        for (size_t at : StylesAt)
            values.push_back(bytes.at(end - EntrySize * (count - k) + at));
    return values;
}

// The channel and key of every note the active work's voices sound, all
// of them played, in the order of the export's tracks.
inline std::vector<std::pair<int, int>> SoundedNotes()
{
    for (const auto& voice : VoiceList())
        voice->Header.PlaybackState = 1;
    TMidiSystem system;
    EXPECT_TRUE(BuildPlaybackMidiData(system, MidiExportRequest()));
    std::vector<std::pair<int, int>> notes;
    for (int t = 0; t < system.MidiData2.GetTrackCount(); ++t)
        for (int i = 0; i < system.MidiData2.GetTrack(t)->Count(); ++i)
            if (const TMidiEventRecord* e = system.MidiData2.GetTrack(t)->GetEvent(i); e->IsNoteOn())
                notes.emplace_back(e->Status & 0x0F, e->Data1);
    return notes;
}

} // namespace mvd::test
