// Accordion tablature transcription: the entry point that carries out a
// transcription or back-transcription job, the journal of what could not be
// transcribed, and the steps the three accordion engines share.
#pragma once

#include "AccordionInstrument.h"
#include "TransformJob.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mvd {

struct TBar;
struct TScoreElement;
struct TVoice;

struct TTransJournalEntry {
    uint8_t Kind = 0;
    int32_t Bar = 0;   // from 0
    int32_t Count = 0; // how often the bar was reported
    std::string Message;
};
using TTransJournal = std::vector<TTransJournalEntry>;

// Tablature clefs of the three models.
enum : int { SteirischeClef = 13, ClubClef = 14, SchwyzClef = 15 };

extern const char* const ToneNotAvailableText; // "Ton nicht verfügbar"

// Carries out a transcription job (tablature types 0 to 25, or the
// back-transcription); position -1 writes whole bars, any other value only
// the count time at that position of each bar; forcedDirection -1 free, 1
// push, 0 pull. False when the model the type needs has no instrument or
// the source voice is missing: the work is then unchanged.
bool TranscribeVoiceRange(TTransformJob& job, const TAccordionInstrument* steirische,
    const TAccordionInstrument* club, TTransJournal& journal, double position, int forcedDirection,
    const TAccordionInstrument* schwyz, const TTransformStart& beforeFirstChange = {});

// Adds an entry, or counts the bar once more when it has one of that kind.
void ReportUntranscribable(int kind, int bar, const std::string& message, TTransJournal& journal);

bool IsFreeOfBellowsMarkAt(const TBar* bar, double position);
bool HasBellowsMarkAt(const TBar* bar, double position);
// A bellows line at the position when no note or rest stands there and the
// last note or rest before it (the bar's first element included) has one.
void ExtendBellowsMarkAt(TBar* bar, double position);
// Adds a bellows line of the parameter set's thickness at the position.
TScoreElement* AddBellowsLine(TBar* bar, double position, double symbolPosition);
// The symbol position of Steirische bellows lines.
double StyrianBellowsHeight();

// Tone value of a pitch (clef applied) with an alteration in half steps:
// octave x 7 + step, + 0.5 for a black key, E sharp read as F and C flat as
// B. The value an instrument tone t sounds is t + 7.
double ToneValueOfPitch(int pitch, int alteration);
// The tone value of a note in its clef and key (a key byte), its own
// accidental first.
double NoteToneValue(TScoreElement* note, int clef, int keyByte);

// The steps every engine runs on a source bar: the copy with references made
// plain, every accidental in force written out, the target voice index and
// the carry-over mask (chord symbols always kept with keepChords).
std::unique_ptr<TBar> PrepareTranscriptionBar(const TTransformJob& job, TBar* source, bool keepChords);

// Deletes every element but notes, rests and the symbols the mask keeps.
void ApplyCarryOverMask(TBar* bar, int mask, bool keepChords);

// Sorts the bar's elements in their order of positions.
void SortBarElements(TBar* bar);

// Writes a finished bar into the target voice at the source bar's index
// shifted to the target start: the whole bar, or with position >= 0 only the
// elements at that position.
void WriteTranscribedBar(const TTransformJob& job, TBar* finished, int sourceIndex, double position);

// Marks of the note moved with it: slur ends and articulation marks at the
// note's position in its layer take the step as symbol position; with a
// former step only the marks that stood on it, so the notes of a chord keep
// their own.
void MoveAttachedMarks(TBar* bar, TScoreElement* note, int step, std::optional<int> formerStep = std::nullopt);

} // namespace mvd
