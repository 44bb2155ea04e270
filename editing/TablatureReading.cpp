/*
 * Reads accordion tablature back into notes. A note's row is recognised from its head type, its
 * accidental and whether its step is odd or even, and its button is derived from the step. The
 * instrument's tone for that row, bellows half and button then becomes the note's new step and
 * accidental. The Steirische, Club and Schwyz readers share this path; the reader is chosen from
 * the job's tablature type, and the matching instrument is taken from the three passed in.
 * TablatureBarToNotes reads one bar into a result bar, and BackTranscribeRange reads each bar of a
 * job's range on a copy and writes it to the target voice. The alternative-button edit reuses the
 * reader on a copy to find a button with the same tone on another row.
 */
#include "TablatureReading.h"

#include "Bar.h"
#include "BarFormatting.h"
#include "Delphi.h"
#include "PitchArithmetic.h"
#include "ScoreElement.h"
#include "StyrianTablature.h"
#include "Work.h"

#include <algorithm>
#include <cmath>

namespace mvd {

const char* const UnknownRowText = "Reihe der Griffschrift nicht erkannt";

namespace {

// The step of button 0 on rows 1 to 4. Each button moves the step by 2, as in the formula of
// ReadNote and SetSchwyzTablatureButton.
constexpr int RowSteps[4] = { 23, 22, 21, 20 };
constexpr int SchwyzRowConstant = 2;
constexpr int FlatCode = 4;
constexpr int SharpCode = 2;

enum class TReader { Steirische, Club, Schwyz };

TAccordionModel ModelOf(TReader reader)
{
    switch (reader) {
    case TReader::Club:
        return TAccordionModel::Club;
    case TReader::Schwyz:
        return TAccordionModel::Schwyz;
    default:
        return TAccordionModel::Steirische;
    }
}

// A plain head with no accidental is row 1 on an odd step and row 2 on an even one. A Steirische
// odd step with an accidental on head 0, or with a row-3 head and no accidental, is row 3, and
// anything else is row 4. Club falls back to row 4, while Schwyz gives 0, which means the row was
// not recognised.
int RecogniseRow(TReader reader, int head, int accidental, int step)
{
    const bool odd = step % 2 != 0;
    if (head == 0 && accidental == 0)
        return odd ? 1 : 2;
    if (reader == TReader::Steirische) {
        // Every head a variant uses on row 3 marks it, so that all variants read back.
        const bool row3Head = head == 1 || head == 3 || head == 7 || head == 9 || head == 11 || head == 12;
        if (odd && ((head == 0 && accidental != 0) || (row3Head && accidental == 0)))
            return 3;
        return 4;
    }
    const bool row3 = (head == 0 && accidental == 1) || (accidental == 0 && (head == 1 || head == 3 || head == 4));
    if (odd && row3)
        return 3;
    return reader == TReader::Club ? 4 : 0;
}

void ReadNote(TReader reader, const TAccordionInstrument& instrument, TBar* bar, TScoreElement* note, int& row,
    int& pullFlag)
{
    const int step = GetPitchStep(note);
    row = RecogniseRow(reader, GetNoteHeadType(note), GetAccidental(note), step);
    // pullFlag is 1 where no bellows mark stands at the note's position.
    pullFlag = IsFreeOfBellowsMarkAt(bar, GetElementPosition(note)) ? 1 : 0;
    if (row == 0)
        return;
    const int constant = reader == TReader::Steirische ? StyrianRowConstant(row) : SchwyzRowConstant;
    // For example, a Schwyz row-1 note on step 27 gives (27 - 23) / 2 = 2, plus the row offset and
    // 2, as its button.
    const int button = static_cast<int>(Round((step - RowSteps[row - 1]) / 2.0)) + instrument.RowOffset(row) + constant;
    const int push = PushHalf(ModelOf(reader));
    // On pull the other half, 1 - push, of the instrument's tone table is read.
    const double t = instrument.Tone(row, pullFlag ? 1 - push : push, button);
    // A button without tone leaves the note as written rather than a rest.
    if (!IsButtonTone(t))
        return;
    const double m = t - 7;
    int newStep = static_cast<int>(std::floor(m));
    int accidental = 0;
    // A fractional tone is a semitone. Where the row key is below 1 it is spelt as a flat on the
    // step above, otherwise as a sharp on the step below. For example, 30.5 becomes step 31 flat
    // or step 30 sharp.
    if (m != std::floor(m)) {
        if (instrument.RowKey(std::min(row, 4)) < 1) {
            newStep = static_cast<int>(std::floor(m + 1));
            accidental = FlatCode;
        } else {
            accidental = SharpCode;
        }
    }
    // Read before it is cleared, because a mirrored head on a note with a stem adds 5 to the space
    // before it.
    const bool mirrored = IsHeadMirrored(note);
    SetPitchStep(note, std::clamp(newStep, 1, 54));
    SetAccidental(note, accidental);
    // The bracket belonged to the row marking.
    SetAccidentalBracket(note, 0);
    SetHeadMirrored(note, false);
    // Only the Steirische reader clears the head here; ReadTablatureBar clears it for every note
    // it reads.
    if (reader == TReader::Steirische)
        SetNoteHeadType(note, 0);
    int space = accidental ? ParameterSet().SpaceTable(0, 26 + accidental) : 0;
    if (mirrored && GetStemLength(note) > 0)
        space += 5;
    SetSpaceBefore(note, space);
}

TReader ReaderOfType(int type)
{
    // Types 8 to 11 read as Club and 18 to 21 as Schwyz; every other type reads as Steirische.
    if (type >= 8 && type <= 11)
        return TReader::Club;
    if (type >= 18 && type <= 21)
        return TReader::Schwyz;
    return TReader::Steirische;
}

const TAccordionInstrument* InstrumentOf(TReader reader, const TAccordionInstrument* steirische,
    const TAccordionInstrument* club, const TAccordionInstrument* schwyz)
{
    switch (reader) {
    case TReader::Club:
        return club;
    case TReader::Schwyz:
        return schwyz;
    default:
        return steirische;
    }
}

// Bass and root button numbers of a Schwyzerörgeli chord symbol as letters.
void ChordButtonsToLetters(const TAccordionInstrument& instrument, TScoreElement* chord)
{
    TChordSymbolFields f;
    UnpackChordSymbol(chord, f);
    const auto letter = [&](int button, int add, uint8_t& code, uint8_t& accidental) {
        const double m = instrument.SchwyzBass(button);
        if (!IsButtonTone(m))
            return false;
        // Adding 0.4999 rounds a fractional tone up, so 3.5 gives 4 with accidental 2, while a
        // whole 3 stays 3 with accidental 0.
        const double rounded = static_cast<double>(Round(m + 0.4999));
        int c = static_cast<int>(rounded) + add;
        // Wraps the code into 1 to 7. For example, 6 + 3 = 9 becomes 2.
        while (c > 7)
            c -= 7;
        code = static_cast<uint8_t>(c);
        accidental = rounded > m ? 2 : rounded < m ? 1 : 0;
        return true;
    };
    // Runs only for a non-zero f[5] that has a tone. The letter goes to f[5] and its accidental to
    // f[6], f[11] is set to 1, and fields 10 and 12 to 14 are cleared.
    if (f[5] != 0 && letter(f[5], 3, f[5], f[6])) {
        f[10] = 0;
        f[11] = 1;
        f[12] = f[13] = f[14] = 0;
    }
    // Runs only for f[1] below 10 and may follow the f[5] branch. The letter and accidental go to
    // f[1] and f[2], f[11] is set to 1, and fields 10, 12 to 14, 17 and 18 are cleared.
    if (f[1] < 10 && letter(f[1], 2, f[1], f[2])) {
        f[10] = 0;
        f[11] = 1;
        f[12] = f[13] = f[14] = f[17] = f[18] = 0;
    }
    PackChordSymbol(chord, f);
}

// Steps 2 and 3 of the back-transcription on a bar copy.
void ReadTablatureBar(TReader reader, const TAccordionInstrument& instrument, TBar* bar, TTransJournal* journal,
    int barIndex)
{
    for (const auto& e : bar->Elements) {
        TScoreElement* note = e.get();
        if (!IsNoteKind(GetElementKind(note)))
            continue;
        const int head = GetNoteHeadType(note);
        // Heads of 15 and above are skipped unless they are Steirische row heads.
        if (head >= 15 && !IsStyrianRowHead(head))
            continue;
        // Club and Schwyz drop accidental codes 3 and 8 before the row is read.
        if (reader != TReader::Steirische && (GetAccidental(note) == 3 || GetAccidental(note) == 8))
            SetAccidental(note, 0);
        int row = 0;
        int pullFlag = 0;
        ReadNote(reader, instrument, bar, note, row, pullFlag);
        // An unrecognised row is reported only when a journal is given, with the bar index counted
        // from 0. The note stays as written.
        if (row == 0) {
            if (journal)
                ReportUntranscribable(0, barIndex, UnknownRowText, *journal);
            continue;
        }
        const int accidental = GetAccidental(note);
        // A note left with code 0, 3 or 8 gets code 3 where its alteration differs from the one in
        // force at that place in the bar.
        if ((accidental == 0 || accidental == 3 || accidental == 8)
            && AlterationOfAccidental(accidental) != GetAlterationInForce(bar, GetPitchStep(note), GetElementPosition(note)))
            SetAccidental(note, 3);
        SetNoteHeadType(note, 0);
        MoveAttachedMarks(bar, note, GetPitchStep(note));
    }
    // Chord symbols are turned into letters only after all notes of the bar have been read.
    if (reader == TReader::Schwyz)
        for (const auto& e : bar->Elements)
            if (GetElementKind(e.get()) == KindChordSymbol)
                ChordButtonsToLetters(instrument, e.get());
}

void FinishNoteBar(const TTransformJob& job, TBar* bar)
{
    // The job's carry-over mask and a fixed header are applied to the bar, which is formatted only
    // when the job asks for it.
    ApplyCarryOverMask(bar, job.CarryOverMask, false);
    bar->Header.StaffLines = 0;
    bar->Header.Key = 8;
    bar->Header.Clef = 0;
    if (job.AutoFormat)
        FormatBar(bar, JobFormatSet(job));
}

} // namespace

void ReadStyrianTablatureNote(const TAccordionInstrument& instrument, TBar* bar, TScoreElement* note, int& row,
    int& pullFlag)
{
    ReadNote(TReader::Steirische, instrument, bar, note, row, pullFlag);
}

void ReadClubTablatureNote(const TAccordionInstrument& instrument, TBar* bar, TScoreElement* note, int& row,
    int& pullFlag)
{
    ReadNote(TReader::Club, instrument, bar, note, row, pullFlag);
}

void ReadSchwyzTablatureNote(const TAccordionInstrument& instrument, TBar* bar, TScoreElement* note, int& row,
    int& pullFlag)
{
    ReadNote(TReader::Schwyz, instrument, bar, note, row, pullFlag);
}

void SetSchwyzTablatureButton(TScoreElement* note, int number, int row)
{
    // Rows outside 1 to 3 leave the note unchanged.
    if (row < 1 || row > 3)
        return;
    SetAccidental(note, 0);
    // The inverse of the button formula in ReadNote. For example, button 2 on row 1 gives step 2·2
    // + 23 = 27.
    SetPitchStep(note, std::clamp(2 * number + RowSteps[row - 1], 1, 54));
    SetNoteHeadType(note, 0);
    // Row 3 is marked by accidental 1 and gets at least the space of table column 27.
    if (row == 3) {
        SetAccidental(note, 1);
        SetSpaceBefore(note, std::max<int>(GetSpaceBefore(note), ParameterSet().SpaceTable(0, 27)));
    }
}

void UseAlternativeSchwyzButton(const TAccordionInstrument& instrument, TBar* bar, int index)
{
    if (!bar || index < 0 || index >= bar->Elements.Count() || !IsNoteKind(GetElementKind(bar->Elements[index])))
        return;
    std::unique_ptr<TBar> copy = CreateBar();
    // The note is read on a copy, so the real bar stays untouched until another button is found.
    AssignBarContent(copy.get(), bar);
    TScoreElement* note = copy->Elements[index];
    int row = 0;
    int pullFlag = 0;
    ReadSchwyzTablatureNote(instrument, copy.get(), note, row, pullFlag);
    if (row == 0)
        return;
    const int push = PushHalf(TAccordionModel::Schwyz);
    const int half = pullFlag ? 1 - push : push;
    const double tone = NoteToneValue(note, 0, 8) - 7;
    const int rows = std::min(instrument.RowCount(), 3);
    for (int step = 1; step <= rows; ++step) {
        // Visits the other rows in cyclic order after the note's row; from row 2 that is row 3,
        // then row 1.
        const int r = (row - 1 + step) % 3 + 1;
        if (r == row)
            continue;
        for (int b = 1; b <= MaxAccordionButtons; ++b) {
            // The first button with the same tone in the same bellows half is written to the real
            // note. When no button matches, the note stays as it was.
            if (SameTone(instrument.Tone(r, half, b), tone)) {
                SetSchwyzTablatureButton(bar->Elements[index], b - instrument.RowOffset(r) - SchwyzRowConstant, r);
                return;
            }
        }
    }
}

bool TablatureBarToNotes(const TTransformJob& job, TBar* tablature, TBar* result, bool withoutLinks,
    const TAccordionInstrument* steirische, const TAccordionInstrument* club, const TAccordionInstrument* schwyz)
{
    // With withoutLinks only the content is copied; otherwise the whole bar is assigned.
    if (withoutLinks)
        AssignBarContent(result, tablature);
    else
        AssignBar(result, tablature);
    const TReader reader = ReaderOfType(job.TablatureType);
    // With no instrument for the reader, the bar is copied and finished without being read. The
    // function still returns true.
    if (const TAccordionInstrument* instrument = InstrumentOf(reader, steirische, club, schwyz))
        ReadTablatureBar(reader, *instrument, result, nullptr, tablature->BarIndex);
    FinishNoteBar(job, result);
    return true;
}

void BackTranscribeRange(TTransformJob& job, const TAccordionInstrument* steirische, const TAccordionInstrument* club,
    const TAccordionInstrument* schwyz, TTransJournal* journal)
{
    const TReader reader = ReaderOfType(job.TablatureType);
    const TAccordionInstrument* instrument = InstrumentOf(reader, steirische, club, schwyz);
    // With no instrument for the reader, nothing is written and the target voice keeps its
    // notation kind.
    if (!instrument)
        return;
    TVoice* source = VoiceList().Get(job.SourceVoice);
    const int last = std::min(job.LastBar, source->Bars.Count());
    // FirstBar counts from 1, and LastBar is clipped to the source voice's bar count.
    for (int i = job.FirstBar - 1; i < last; ++i) {
        TBar* sourceBar = source->Bars[i];
        std::unique_ptr<TBar> bar = CreateBar();
        AssignBar(bar.get(), sourceBar);
        for (const auto& e : bar->Elements)
            if (IsReference(e.get()))
                SyncReferenceCopy(e.get(), sourceBar);
        // The copy is given the target voice before it is read and written.
        bar->VoiceIndex = job.TargetVoice;
        ReadTablatureBar(reader, *instrument, bar.get(), journal, i);
        FinishNoteBar(job, bar.get());
        WriteTranscribedBar(job, bar.get(), i, -1);
    }
    // Set after the loop, even when the range held no bar.
    VoiceList().Get(job.TargetVoice)->Header.NotationKind = 0;
}

} // namespace mvd
