// Works built in code for the score view's tests, benchmark and fixtures:
// widths and spaces as note entry would give them, so that the concept line
// shows music a musician can read.
#pragma once

#include "Bar.h"
#include "ScoreElement.h"
#include "SystemDef.h"
#include "Voice.h"
#include "Work.h"

#include <memory>
#include <string>

namespace mvd::test {

// Relative widths by value code: whole, half, quarter, eighth, sixteenth.
inline int EntryWidth(int value)
{
    switch (value) {
    case 2:
        return 30;
    case 3:
        return 20;
    case 4:
        return 13;
    case 5:
        return 9;
    default:
        return 7;
    }
}

// Fonts 1 to 9 of the work's font table: Arial at 12 points.
inline void AddArialFontTable(TWork& work)
{
    TFontTableEntry font;
    font.Font.Name = "Arial";
    font.Font.Size = -12;
    for (int i = 0; i < 9; ++i) {
        font.Id = static_cast<uint8_t>(i + 1);
        work.Header.FontTable.push_back(font);
    }
}

inline TVoice* AddViewVoice(TWork& work, const std::string& name)
{
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    voice->Header.Name = name;
    voice->Header.ShortName = name.substr(0, 5);
    voice->Header.InstrumentName = name;
    auto staff = std::make_unique<TStaffEntry>();
    staff->Voice = work.VoiceList.IndexOf(voice);
    staff->Setting2 = 0;
    staff->Distance = 700;
    staff->Byte6 = 1;
    staff->LineHeight = 20;
    std::fill(staff->Sizes.begin(), staff->Sizes.begin() + 12, uint16_t(100));
    staff->CueSize = 60;
    work.ConceptSystemDef.Staves.Add(std::move(staff));
    return voice;
}

inline TBar* AddViewBar(TVoice* voice, int numerator = 4, int denominator = 4, int clef = 0, int key = 8)
{
    auto bar = CreateBar();
    bar->Header.Numerator = static_cast<uint8_t>(numerator);
    bar->Header.Denominator = static_cast<uint8_t>(denominator);
    bar->Header.NominalLength = static_cast<uint16_t>(NominalBarLength(numerator, denominator));
    bar->Header.Clef = static_cast<uint8_t>(clef);
    bar->Header.Key = static_cast<uint8_t>(key);
    bar->Header.EndBarline = 1;
    bar->Header.BarNumber = voice->Bars.Count() + 1;
    bar->Header.VoltaText = 255;
    bar->Header.StartBarlineSpacing = { 0, 3, 0 };
    bar->Header.EndBarlineSpacing = { 1, 0, 0 };
    return voice->Bars.Add(std::move(bar));
}

// A note (or rest, kind 5) at position with value code and staff step;
// beamState 1 unbeamed.
inline TScoreElement* AddViewNote(TBar* bar, double position, int value, int step, int kind = 6,
    int beamState = 1, int layer = 0)
{
    TElementPtr e = NewElement();
    SetElementKind(e.get(), kind);
    SetElementPosition(e.get(), position);
    SetNoteValue(e.get(), value);
    SetPitchStep(e.get(), step);
    SetRelativeWidth(e.get(), EntryWidth(value));
    SetElementLayer(e.get(), layer);
    SetBeamState(e.get(), beamState);
    SetAccidentalOffset(e.get(), 0);
    if (kind != KindRest)
        SetStemLength(e.get(), step >= 20 ? 7.0 : -7.0);
    TScoreElement* raw = e.get();
    bar->Elements.Add(std::move(e));
    return raw;
}

inline TScoreElement* AddViewSymbol(TBar* bar, double position, int kind, double verticalPosition)
{
    TElementPtr e = NewElement();
    SetElementKind(e.get(), kind);
    SetElementPosition(e.get(), position);
    SetSymbolVerticalPosition(e.get(), verticalPosition);
    SetSymbolExtent(e.get(), 0);
    TScoreElement* raw = e.get();
    bar->Elements.Add(std::move(e));
    return raw;
}

// A lyric syllable of verse 1 at position.
inline TScoreElement* AddViewSyllable(TBar* bar, double position, const std::string& text, int verse = 1)
{
    bar->TextLines.push_back(text);
    TScoreElement* e = AddViewSymbol(bar, position, KindWord, 8);
    SetElementByte(e, 7, static_cast<uint8_t>(bar->TextLines.size() - 1));
    SetElementByte(e, 9, static_cast<uint8_t>(verse));
    SetElementByte(e, 6, 1);
    return e;
}

inline void SetSpan(TScoreElement* e, int spanNumber)
{
    SetElementByte(e, 11, static_cast<uint8_t>(spanNumber));
    SetElementByte(e, 6, static_cast<uint8_t>(GetElementByte(e, 6) | 0x40));
}

// Two voices under a bracket: a slur across a barline, lyrics with "-",
// "--" and "_", a volta pair with repeats, a key change, a tempo mark, a cue
// clef and an invisible note; the cursor on a note of bar 1.
inline void BuildShowcaseWork(TWork& work)
{
    work.Header.ViewSettings.Zoom = 100;
    work.ConceptSystemDef.NoteDensity = 130;
    work.ConceptSystemDef.Byte11 = 60;
    work.ConceptSystemDef.KeyAtLineStart = 1;
    work.ConceptSystemDef.ClefAtLineStart = 1;
    TVoice* upper = AddViewVoice(work, "Sopran");
    TVoice* lower = AddViewVoice(work, "Bass");
    work.ConceptSystemDef.Staves[0]->Flags[0] = 1;
    work.ConceptSystemDef.Staves[1]->Flags[0] = 2;
    work.ConceptSystemDef.Staves[1]->Setting2 = 1;

    for (int b = 0; b < 6; ++b) {
        const int key = b >= 4 ? 10 : 9;
        TBar* u = AddViewBar(upper, 4, 4, 0, key);
        TBar* l = AddViewBar(lower, 4, 4, 1, key);
        if (b == 1) {
            u->Header.StartBarline = 1;
            l->Header.StartBarline = 1;
            u->Header.StartBarlineSpacing = { 0, 9, 0 };
        }
        if (b == 2 || b == 3) {
            u->Header.VoltaHeight = 4;
            u->Header.VoltaHookHeight = 2;
            u->Header.Volta = b == 2 ? (1 | 2 | 4 | 8) : (1 | 2 | 16);
        }
        if (b == 2) {
            u->Header.EndBarline = 3;
            l->Header.EndBarline = 3;
        }
        switch (b) {
        case 0: {
            TScoreElement* tempo = AddViewSymbol(u, 1, KindTempo, 32);
            SetElementByte(tempo, 6, 2);
            SetElementByte(tempo, 7, 96);
            SetElementByte(tempo, 8, 80);
            AddViewNote(u, 1, 4, 20);
            AddViewSyllable(u, 1, "Al-");
            AddViewNote(u, 33, 4, 22);
            AddViewSyllable(u, 33, "le");
            AddViewNote(u, 65, 5, 23, 6, 2);
            AddViewNote(u, 81, 5, 21, 6, 4);
            AddViewSyllable(u, 65, "mei--");
            TScoreElement* slur = AddViewSymbol(u, 97, KindSlurStart, 26);
            SetSpan(slur, 1);
            AddViewNote(u, 97, 4, 24);
            AddViewSyllable(u, 97, "ne");
            AddViewNote(l, 1, 3, 18);
            AddViewNote(l, 65, 3, 16);
            break;
        }
        case 1: {
            AddViewNote(u, 1, 3, 23);
            TScoreElement* slurEnd = AddViewSymbol(u, 1, KindSlurEnd, 26);
            SetSpan(slurEnd, 1);
            AddViewSyllable(u, 1, "Ent_");
            AddViewNote(u, 65, 4, 21);
            AddViewSyllable(u, 65, "_");
            TScoreElement* hidden = AddViewNote(u, 97, 4, 19);
            SetInvisible(hidden, true);
            AddViewNote(l, 1, 2, 17);
            break;
        }
        case 3: {
            TScoreElement* clef = AddViewSymbol(l, 65, KindClefChange, 16);
            SetElementByte(clef, 6, 0);
            SetCueSize(clef, true);
            AddViewNote(u, 1, 2, 18);
            AddViewNote(l, 1, 3, 16);
            AddViewNote(l, 65, 3, 22);
            break;
        }
        case 4: {
            TScoreElement* change = AddViewSymbol(u, 1, KindKeyChange, 16);
            SetElementByte(change, 6, 9);
            SetElementByte(change, 7, 10);
            // The note stands behind the new key's signs.
            SetHorizontalOffset(AddViewNote(u, 1, 3, 17), 45);
            AddViewNote(u, 65, 3, 19);
            AddViewNote(l, 1, 2, 18);
            break;
        }
        default:
            AddViewNote(u, 1, 2, 16);
            AddViewNote(l, 1, 2, 20);
            break;
        }
    }
    work.Header.CursorBar = 1;
}

// The work's voices replaced by `voices` voices of `bars` bars of four
// quarter notes on the steps 18 to 21, all shown on the concept sheet.
inline void ReplaceWithQuarterVoices(TWork& work, int voices, int bars)
{
    FreeAllVoices(work);
    while (work.ConceptSystemDef.Staves.Count() > 0)
        work.ConceptSystemDef.Staves.Extract(0);
    for (int v = 0; v < voices; ++v) {
        TVoice* voice = AddViewVoice(work, "");
        for (int b = 0; b < bars; ++b) {
            TBar* bar = AddViewBar(voice);
            for (int n = 0; n < 4; ++n)
                AddViewNote(bar, 1 + 32 * n, 4, 18 + n);
        }
    }
}

// voices x bars of 4/4: beamed eighths and quarters, a slur in every other
// bar, a dynamic mark at each fourth bar, lyrics in every tenth voice.
inline void BuildLargeWork(TWork& work, int voices, int bars)
{
    work.Header.ViewSettings.Zoom = 100;
    work.ConceptSystemDef.NoteDensity = 130;
    for (int v = 0; v < voices; ++v) {
        TVoice* voice = AddViewVoice(work, "Stimme " + std::to_string(v + 1));
        for (int b = 0; b < bars; ++b) {
            TBar* bar = AddViewBar(voice, 4, 4, v % 2 ? 1 : 0, 8);
            const int step = 16 + (b + v) % 7;
            AddViewNote(bar, 1, 5, step, 6, 2);
            AddViewNote(bar, 17, 5, step + 1, 6, 3);
            AddViewNote(bar, 33, 5, step + 2, 6, 3);
            AddViewNote(bar, 49, 5, step + 1, 6, 4);
            AddViewNote(bar, 65, 4, step);
            AddViewNote(bar, 97, 4, step + 2);
            if (b % 2 == 0) {
                SetSpan(AddViewSymbol(bar, 1, KindSlurStart, 26), 1);
                SetSpan(AddViewSymbol(bar, 97, KindSlurEnd, 26), 1);
            }
            if (b % 4 == 0) {
                TScoreElement* dynamic = AddViewSymbol(bar, 1, KindDynamics, 10);
                SetElementByte(dynamic, 6, 'm');
                SetElementByte(dynamic, 7, 'f');
                SetElementByte(dynamic, 8, ' ');
            }
            if (v % 10 == 0) {
                AddViewSyllable(bar, 1, "la-");
                AddViewSyllable(bar, 65, "la");
            }
        }
    }
}

} // namespace mvd::test
