/*
 * Builds the import report: readers call Add to count each kind of loss, optionally keyed by a
 * name such as a sign or instrument, and after the import Lines and Text turn the counted rows
 * into German sentences for the user. Rows live in a vector in the order their kind and name first
 * arrived, and repeats add to the existing row instead of making a new one. WordsOf supplies the
 * singular and plural phrasing per kind, and Lines chooses between them by count and puts the
 * row's name into the "%" slot. One shared report, reached through ImportLosses, collects every
 * reader's additions between the caller's Clear and its reading of Text.
 */
#include "ImportLosses.h"

#include "RecordCodecs.h"

namespace mvd {

namespace {

// Two fixed phrasings of one loss kind; both point at string literals, so the pair can be returned
// by value without copying text.
struct TWords {
    const char* One;
    const char* Many;
};

// The words after the count, for one and for several; a name given with the
// loss stands in place of the "%".
TWords WordsOf(TImportLoss kind)
{
    // Every enumerator has its own case returning literals already encoded as Windows-1252 bytes,
    // so the report needs no conversion before it joins the model's texts.
    switch (kind) {
    case TImportLoss::ChordWithoutRoot:
        return { "Akkordsymbol ohne Grundton ausgelassen", "Akkordsymbole ohne Grundton ausgelassen" };
    case TImportLoss::ChordNoChord:
        return { "Akkordsymbol \x84kein Akkord\x93 (N.C.) ausgelassen",
            "Akkordsymbole \x84kein Akkord\x93 (N.C.) ausgelassen" };
    // The literal is split after "\xFC" because a hex escape swallows every following hex digit:
    // written as one literal, "\xFCbernommen" would read "\xFCb" as one out-of-range escape. The
    // same split protects the escapes before "e" and "c" further down.
    case TImportLoss::ChordUnknownKind:
        return { "Akkordsymbol mit unbekannter Akkordart als Dur-Akkord \xFC" "bernommen",
            "Akkordsymbole mit unbekannter Akkordart als Dur-Akkorde \xFC" "bernommen" };
    case TImportLoss::ChordDegree:
        return { "Akkordstufe ausgelassen (weggelassene Stufe oder mehr als drei Zus\xE4tze)",
            "Akkordstufen ausgelassen (weggelassene Stufen oder mehr als drei Zus\xE4tze)" };
    case TImportLoss::HairpinEndWithoutStart:
        return { "De/Crescendo-Ende ohne Anfang ausgelassen", "De/Crescendo-Enden ohne Anfang ausgelassen" };
    case TImportLoss::HairpinWithoutEnd:
        return { "De/Crescendo ohne Ende ausgelassen", "De/Crescendo ohne Ende ausgelassen" };
    case TImportLoss::TempoInvalid:
        return { "Tempoangabe ohne g\xFCltiges Tempo ausgelassen", "Tempoangaben ohne g\xFCltiges Tempo ausgelassen" };
    case TImportLoss::TempoLimited:
        return { "Tempo auf 10 bis 400 Schl\xE4ge pro Minute begrenzt",
            "Tempi auf 10 bis 400 Schl\xE4ge pro Minute begrenzt" };
    case TImportLoss::OctaveShiftSize:
        return { "Oktavierung \xFC" "ber mehr als zwei Oktaven ausgelassen",
            "Oktavierungen \xFC" "ber mehr als zwei Oktaven ausgelassen" };
    case TImportLoss::OctaveShiftUnknownSize:
        return { "Oktavierung unbekannter Gr\xF6\xDF" "e ausgelassen", "Oktavierungen unbekannter Gr\xF6\xDF" "e ausgelassen" };
    case TImportLoss::OctaveShiftNested:
        return { "verschachtelte Oktavierung ausgelassen", "verschachtelte Oktavierungen ausgelassen" };
    case TImportLoss::OctaveShiftEndWithoutStart:
        return { "Oktavierungsende ohne Anfang ausgelassen", "Oktavierungsenden ohne Anfang ausgelassen" };
    case TImportLoss::OctaveShiftWithoutEnd:
        return { "Oktavierung ohne Ende beim letzten Ton der Stimme beendet",
            "Oktavierungen ohne Ende beim letzten Ton der Stimme beendet" };
    case TImportLoss::FingeringWithoutDigit:
        return { "Fingersatz ohne Ziffer ausgelassen", "Fingers\xE4tze ohne Ziffer ausgelassen" };
    case TImportLoss::TextReplaced:
        return { "Textzeichen ohne Entsprechung im Zeichensatz wurde durch ? ersetzt",
            "Textzeichen ohne Entsprechung im Zeichensatz wurden durch ? ersetzt" };
    case TImportLoss::TextTooLong:
        return { "zu langer Text gek\xFCrzt", "zu lange Texte gek\xFCrzt" };
    case TImportLoss::TextsFull:
        return { "Text ausgelassen: zu viele Texte in einem Takt", "Texte ausgelassen: zu viele Texte in einem Takt" };
    case TImportLoss::RepeatPasses:
        return { "Wiederholung mit mehr als zwei Durchg\xE4ngen nur zweimal gespielt",
            "Wiederholungen mit mehr als zwei Durchg\xE4ngen nur zweimal gespielt" };
    case TImportLoss::EndingPasses:
        return { "Volta f\xFCr mehrere oder sp\xE4tere Durchg\xE4nge nur als Beschriftung \xFC" "bernommen",
            "Volten f\xFCr mehrere oder sp\xE4tere Durchg\xE4nge nur als Beschriftung \xFC" "bernommen" };
    case TImportLoss::BarsBeyondLimit:
        // Ties the number spelled out in the words to the stored-bar limit, so changing that limit
        // fails to compile until this text is updated too.
        static_assert(MaxStoredBars == 32767, "the words name the bars a work file holds");
        return { "Takt ausgelassen: mehr als 32767 Takte in einer Stimme",
            "Takte ausgelassen: mehr als 32767 Takte in einer Stimme" };
    case TImportLoss::MidiTempoZero:
        return { "Tempoereignis mit 0 \xB5s pro Viertel ausgelassen", "Tempoereignisse mit 0 \xB5s pro Viertel ausgelassen" };
    case TImportLoss::MidiStartMoved:
        return { "Notenanfang auf den kleinsten zugelassenen Notenwert verschoben",
            "Notenanf\xE4nge auf den kleinsten zugelassenen Notenwert verschoben" };
    case TImportLoss::MidiNoteLengthened:
        return { "Note k\xFCrzer als der kleinste zugelassene Notenwert verl\xE4ngert",
            "Noten k\xFCrzer als der kleinste zugelassene Notenwert verl\xE4ngert" };
    case TImportLoss::MidiNoteShortened:
        return { "\xFC" "berlappende Note gek\xFCrzt", "\xFC" "berlappende Noten gek\xFCrzt" };
    case TImportLoss::MidiNoteDropped:
        return { "Note ausgelassen: mehr als vier T\xF6ne zugleich", "Noten ausgelassen: mehr als vier T\xF6ne zugleich" };
    case TImportLoss::MidiNoteDoubled:
        return { "Note zugleich doppelt angeschlagen: einmal \xFC" "bernommen",
            "Noten zugleich doppelt angeschlagen: einmal \xFC" "bernommen" };
    case TImportLoss::MidiNoteCutAtBarLimit:
        return { "Note am Ende der Stimme gek\xFCrzt: h\xF6" "chstens 9999 Takte",
            "Noten am Ende der Stimme gek\xFCrzt: h\xF6" "chstens 9999 Takte" };
    case TImportLoss::MidiNoteBeyondBarLimit:
        return { "Note nach Takt 9999 ausgelassen", "Noten nach Takt 9999 ausgelassen" };
    case TImportLoss::MidiNoteCutAtElementLimit:
        return { "Note am Ende der Stimme gek\xFCrzt: h\xF6" "chstens % Elemente je Stimme",
            "Noten am Ende der Stimme gek\xFCrzt: h\xF6" "chstens % Elemente je Stimme" };
    case TImportLoss::MidiNoteBeyondElementLimit:
        return { "Note nach dem Ende der Stimme ausgelassen: h\xF6" "chstens % Elemente je Stimme",
            "Noten nach dem Ende der Stimme ausgelassen: h\xF6" "chstens % Elemente je Stimme" };
    case TImportLoss::MidiKeyBelowStaff:
        return { "Note unter dem Tonumfang der Notenzeile um % h\xF6her gesetzt",
            "Noten unter dem Tonumfang der Notenzeile um % h\xF6her gesetzt" };
    case TImportLoss::MidiKeyAboveStaff:
        return { "Note \xFC" "ber dem Tonumfang der Notenzeile um % tiefer gesetzt",
            "Noten \xFC" "ber dem Tonumfang der Notenzeile um % tiefer gesetzt" };
    case TImportLoss::ClefUnreadable:
        return { "Schl\xFCssel \x84%\x93 unbekannt: als Violinschl\xFCssel \xFC" "bernommen",
            "Schl\xFCssel \x84%\x93 unbekannt: als Violinschl\xFCssel \xFC" "bernommen" };
    case TImportLoss::PercussionUnkept:
        return { "Schlaginstrument \x84%\x93 ohne eigene Zeile, die Schlagwerktabelle ist voll: klingt nach "
                 "seiner Notenposition",
            "Schlaginstrumente \x84%\x93 ohne eigene Zeile, die Schlagwerktabelle ist voll: klingen nach "
            "ihrer Notenposition" };
    case TImportLoss::PercussionShared:
        return { "Schlaginstrument \x84%\x93 klingt wie das Instrument an seiner Notenposition in einer anderen "
                 "Stimme: die Schlagwerktabelle gilt f\xFCr alle Stimmen",
            "Schlaginstrumente \x84%\x93 klingen wie die Instrumente an ihrer Notenposition in einer anderen "
            "Stimme: die Schlagwerktabelle gilt f\xFCr alle Stimmen" };
    case TImportLoss::PitchOnDrumStaff:
        return { "Note mit Tonh\xF6he ohne Schlaginstrument in einer Schlagzeugstimme: klingt nach ihrer "
                 "Notenposition",
            "Noten mit Tonh\xF6he ohne Schlaginstrument in einer Schlagzeugstimme: klingen nach ihrer "
            "Notenposition" };
    case TImportLoss::UnpitchedAsPitch:
        return { "Note ohne Tonh\xF6he in einer Stimme mit Tonh\xF6hen: als Tonh\xF6he ihrer Notenposition "
                 "\xFC" "bernommen",
            "Noten ohne Tonh\xF6he in einer Stimme mit Tonh\xF6hen: als Tonh\xF6hen ihrer Notenposition "
            "\xFC" "bernommen" };
    case TImportLoss::Direction:
        return { "Vortragsangabe \x84%\x93 ausgelassen", "Vortragsangaben \x84%\x93 ausgelassen" };
    case TImportLoss::Notation:
        return { "Zeichen \x84%\x93 ausgelassen", "Zeichen \x84%\x93 ausgelassen" };
    }
    // Reached only for a value outside the enumerators; the empty phrasing then yields a line
    // holding just the count and a space.
    return { "", "" };
}

} // namespace

void TImportLosses::Add(TImportLoss kind, int count, const std::string& name)
{
    // A zero or negative count adds nothing, so it can neither open an empty row nor lower an
    // existing total.
    if (count <= 0)
        return;
    // Rows are matched on both kind and name, so one kind can hold several rows, for example one
    // per unknown clef sign. The search is linear, which is cheap while the number of distinct
    // rows stays small.
    for (TRow& row : m_rows)
        if (row.Kind == kind && row.Name == name) {
            row.Count += count;
            return;
        }
    // A new row goes at the end, which keeps the order of first arrival that Lines reports in.
    m_rows.push_back({ kind, name, count });
}

int TImportLosses::Count(TImportLoss kind, const std::string& name) const
{
    // Needs the exact name: asking for a kind without a name does not sum that kind's named rows.
    for (const TRow& row : m_rows)
        if (row.Kind == kind && row.Name == name)
            return row.Count;
    // A kind and name never added, or since cleared, counts as zero.
    return 0;
}

std::vector<std::string> TImportLosses::Lines() const
{
    std::vector<std::string> lines;
    for (const TRow& row : m_rows) {
        const TWords words = WordsOf(row.Kind);
        // Only a count of exactly 1 takes the singular; every other stored count, which is always
        // at least 1 here, takes the plural.
        std::string text = row.Count == 1 ? words.One : words.Many;
        // Only the first "%" is replaced. A phrase without one ignores the row's name, and a row
        // with an empty name simply drops the "%" from the phrase.
        if (const size_t at = text.find('%'); at != std::string::npos)
            text.replace(at, 1, row.Name);
        // The count is prefixed as a decimal number. For example, a ClefUnreadable row named "X"
        // with count 2 reads "2 Schl" followed by the plural phrase, with "X" between the quote
        // marks.
        lines.push_back(std::to_string(row.Count) + " " + text);
    }
    return lines;
}

std::string TImportLosses::Text() const
{
    // An empty report gives an empty string, which callers can take to mean that nothing should be
    // shown.
    if (m_rows.empty())
        return {};
    // The lead line is split after "\xFC" for the same hex-escape reason as in WordsOf; each row
    // line then follows on its own line.
    std::string text = "Nicht alles aus der Datei wurde \xFC" "bernommen:";
    for (const std::string& line : Lines())
        text += "\n" + line;
    return text;
}

TImportLosses& ImportLosses()
{
    // A function-local static is built once on the first call and shared by every reader
    // afterwards, so it keeps the last import's rows until someone clears it.
    static TImportLosses losses;
    return losses;
}

} // namespace mvd
