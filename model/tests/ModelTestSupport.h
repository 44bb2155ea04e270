// Helpers shared by the model tests: a clean process-wide state per test and
// small builders for works, bars and elements.
#pragma once

#include "Bar.h"
#include "BufferList.h"
#include "Hooks.h"
#include "MemoryStream.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "Voice.h"
#include "Work.h"
#include "WorkFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mvd::test {

// Puts the current work, cursor, modes, selection, buffer lists and hooks
// back to a fresh start-up state.
inline void ResetModelForTest()
{
    FreeListWithItems(&ActiveBuffer());
    UndoList().Clear();
    RedoList().Clear();
    ClipboardList().Clear();
    TWork& w = CurrentWork();
    w.VoiceList.Clear();
    w.LayoutList.Clear();
    w.ConceptSystemDef = TSystemDef();
    w.Header = TWorkHeader();
    w.ParameterSet = TParameterSet();
    w.MemorySlots = TMemorySlots();
    w.BaselineDigest.reset();
    Cursor = TCursorState();
    Modes = TModeState();
    FormatSettings = TFormatSettings();
    ProgramSettings = TProgramSettings();
    ResetHooks();
    ResetDummyElement();
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { ResetModelForTest(); }
    void TearDown() override { ResetModelForTest(); }
};

// Appends a voice with the given number of cleared bars to the current work.
inline TVoice* AddVoice(int bars, int numerator = 4, int denominator = 4)
{
    TVoice* v = CurrentWork().VoiceList.Add(CreateVoice());
    const int voiceIndex = CurrentWork().VoiceList.Count() - 1;
    for (int i = 0; i < bars; ++i) {
        TBar* b = v->Bars.Add(CreateBar());
        ClearBar(b);
        b->Header.Numerator = static_cast<uint8_t>(numerator);
        b->Header.Denominator = static_cast<uint8_t>(denominator);
        if (denominator > 0)
            b->Header.NominalLength = static_cast<uint16_t>(NominalBarLength(numerator, denominator));
        b->BarIndex = i;
        b->VoiceIndex = voiceIndex;
    }
    return v;
}

// Appends a new element of the kind at the position; value code 4 (quarter)
// for rests and notes.
inline TScoreElement* AddElement(TBar* bar, int kind, double position, int valueCode = 4)
{
    TElementPtr e = NewElement();
    SetElementKind(e.get(), kind);
    SetElementPosition(e.get(), position);
    if (IsRestOrNoteKind(kind))
        SetNoteValue(e.get(), valueCode);
    TScoreElement* raw = e.get();
    bar->Elements.Add(std::move(e));
    return raw;
}

// The work as a full work file.
inline std::vector<uint8_t> WrittenWork(TWork& work)
{
    TMemoryStream s;
    WriteWork(work, s, false);
    return std::move(s.Data);
}

// Index of the first byte where the two streams differ; -1 when equal.
inline long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return (ia == a.end() && ib == b.end()) ? -1 : static_cast<long>(ia - a.begin());
}

} // namespace mvd::test
