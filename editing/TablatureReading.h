// Reading accordion tablature back: a tablature note holds a button (step,
// parity and marking give the row) and a bellows line gives the direction;
// the readers turn it into the pitch the instrument sounds. Serves the
// back-transcription, playback of tablature bars and the alternative
// buttons.
#pragma once

#include "Transcription.h"

namespace mvd {

// Rewrite the note in place as the pitch it sounds (treble clef). row is the
// recognised row (0: no row, the note is left as it was); pullFlag is 1 when
// no bellows line stands at the note.
void ReadStyrianTablatureNote(const TAccordionInstrument& instrument, TBar* bar, TScoreElement* note, int& row,
    int& pullFlag);
void ReadClubTablatureNote(const TAccordionInstrument& instrument, TBar* bar, TScoreElement* note, int& row,
    int& pullFlag);
void ReadSchwyzTablatureNote(const TAccordionInstrument& instrument, TBar* bar, TScoreElement* note, int& row,
    int& pullFlag);

// The melody encoding of the Club model and the Schwyzerörgeli for rows 1 to 3.
void SetSchwyzTablatureButton(TScoreElement* note, int number, int row);
void UseAlternativeSchwyzButton(const TAccordionInstrument& instrument, TBar* bar, int index);

// The tablature bar as notes in result (without its links with
// withoutLinks); a model without instrument leaves its notes as they are.
bool TablatureBarToNotes(const TTransformJob& job, TBar* tablature, TBar* result, bool withoutLinks,
    const TAccordionInstrument* steirische, const TAccordionInstrument* club, const TAccordionInstrument* schwyz);

// The back-transcription of the job's range into the target voice. Notes
// whose marking names no row are left and reported.
void BackTranscribeRange(TTransformJob& job, const TAccordionInstrument* steirische, const TAccordionInstrument* club,
    const TAccordionInstrument* schwyz, TTransJournal* journal = nullptr);

extern const char* const UnknownRowText;

} // namespace mvd
