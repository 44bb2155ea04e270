// What the transposition and transcription commands do around their
// dialogs: the job prefilled from the remembered settings, the settings
// remembered after the dialog, the target voice "<name> trans" and the
// instruments the engines are given.
#pragma once

#include "AccordionInstrument.h"
#include "TransformJob.h"

#include <string>

namespace mvd {

// The dialogs' answers.
enum : int { TransformOk = 1, TransformCancel = 2, TransformKeepSettings = 6 };

// The Steirische bass form: only in memory, updated with the five patterns
// and handed to the tablature edits.
inline uint8_t StyrianBassForm = 0;

// The accordion model a tablature bar's clef names: bits 0-5 of the clef, 13
// Steirische Harmonika, 14 Club model, 15 and 16 Schwyzerörgeli; -1 for any
// other clef.
int TablatureModelOfClef(int clef);

// The instrument at the model's remembered index; null when the index is
// not below the list's length.
const TAccordionInstrument* DefaultInstrumentOf(TAccordionModel model);
uint8_t& DefaultInstrumentIndex(TAccordionModel model);

// The id of the font-table entry that holds the tablature font (position
// 10); 0 when the table is shorter.
uint32_t TablatureFontId();

// Transposition: the whole voice into a new voice when at most one element
// is selected, else the selection in place.
void PrefillTransposition(TTransformJob& job, int sourceVoice, int selectedCount);

// The model's transcription dialog. A remembered type outside the model's
// variants gives the model's first variant.
void PrefillAccordionTranscription(TTransformJob& job, TAccordionModel model, int sourceVoice);
// After the dialog answered OK or "Schließen"; newVoice: OK with the target
// a voice still to be made.
void RememberAccordionSettings(const TTransformJob& job, TAccordionModel model, int result, bool newVoice);

// The back-transcription type of a tablature clef: 2, 8 or 18; -1 when the
// clef is no accordion tablature clef.
int BackTranscriptionType(int clef);
void PrefillBackTranscription(TTransformJob& job, int sourceVoice);

void PrefillDisplayChange(TTransformJob& job, int sourceVoice);

// The zeroed job of a tablature edit on one bar (from 0) of the target voice,
// transcribed from the source voice, for the model of the cursor bar.
TTransformJob TablatureEditJob(TAccordionModel model, int bar, int sourceVoice, int targetVoice);

// The name of a voice made from the source: the name cut so that " trans"
// and a number in brackets fit into a voice name, then made unique.
std::string TargetVoiceName(const std::string& sourceName);

enum class TTargetVoiceKind { Transposition, Transcription, BackTranscription };

// Appends the target voice of a job whose target is -1 (header, name,
// template link, concept staff) and makes it the job's target; returns its
// index. instrumentModel names the transcription's instrument list.
int MakeTargetVoice(TTransformJob& job, TTargetVoiceKind kind, int currentVoice,
    TAccordionModel instrumentModel = TAccordionModel::Steirische);

} // namespace mvd
