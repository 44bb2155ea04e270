// Where the signs an import makes at the notes of a measure stand: clear of
// the heads, stems and rests at their note and under their letters, of the
// fermatas and slurs there; signs of one side at one note stacked; words
// and tempo marks whose letters meet a line apart; words after a dynamic on
// its line; hairpins clear of the notes they span and of the dynamics and
// words at their ends; octave lines over the notes under them. The reader
// makes each sign where the file puts it and hands it here. Heights are
// staff steps (bottom line 16, top line 24). No Qt.
#pragma once

#include <map>
#include <utility>
#include <vector>

namespace mvd {

struct TBar;
struct TScoreElement;

// Heights of signs above and below the staff where the parameter set puts a
// kind on the other side than the file.
constexpr double SignAboveStaff = 29;
constexpr double SignBelowStaff = 10;
// Chord symbols stand over the signs at the staff, words and tempo marks
// over the chord symbols; words below keep clear of lyrics.
constexpr double ChordsAboveStaff = 30;
constexpr double TextAboveStaff = 34;
constexpr double WordsBelowStaff = 11;
// A character of words takes about this much room (half model units).
constexpr int WordCharacterWidth = 22;
// A tempo mark over words stands this many steps over them: its figures are
// small.
constexpr double TempoRaiseOverWords = 5;

class TImportedSignPlacement {
public:
    // Signs stacked at one note, nearest the staff first.
    enum class TStackRank { Dynamics = 0, Words = 1, Pedal = 2 };

    // Moves a sign above its note over the highest ink sounding there, one
    // below it under the lowest.
    void KeepClearOfNotes(TScoreElement* e, TScoreElement* note);
    // Words that would touch the staff move off it, to their side (below
    // where the file says so or sets them low), clear of the notes.
    void KeepWordsOffTheStaff(TScoreElement* words, TScoreElement* note, int placement);

    // The signs of the measure being ended are placed between these two:
    // the notes' ink of each bar is then taken once (placing signs adds no
    // note and moves none, and a bar may hold thousands of signs), and the
    // signs noted below are settled at the end.
    void BeginMeasureSigns();
    void EndMeasureSigns();

    // Signs to settle at the end of the measure, noted as they are made
    // (also while its notes are read).
    void NoteStacked(TScoreElement* sign, TStackRank rank);
    void NoteDynamic(TScoreElement* dynamic) { m_measureDynamics.push_back(dynamic); }
    void NoteWords(TScoreElement* words) { m_measureWords.push_back(words); }
    // Words and tempo marks, with their notes.
    void NoteText(TScoreElement* text, TScoreElement* note) { m_measureTexts.emplace_back(text, note); }
    void NoteChord(TScoreElement* chord) { m_measureChords.push_back(chord); }
    void NoteHairpin(TScoreElement* startOrEnd) { m_measureHairpins.push_back(startOrEnd); }
    // A hairpin the file starts and stops within one note: at least a short
    // wedge long.
    void NoteShortHairpin(TScoreElement* start, TScoreElement* end) { m_shortHairpins.emplace_back(start, end); }
    // A hairpin start taken out again.
    void ForgetHairpin(TScoreElement* start);
    // The piece ends with the measure ended last: words at its last note
    // end before its final barline.
    void KeepClosingWordsInTheLastBar();

    // Whether a hairpin the file stops this many units after its start is
    // drawn at least a short wedge long.
    static bool IsShortHairpin(double units);
    // A hairpin from its start to its end clears the heads, stems and
    // tuplet numbers of its staff over its whole length, away from the staff.
    static void KeepHairpinClear(TScoreElement* start, TScoreElement* end);
    // The height of an octave line from its start to its end over (under)
    // the notes of its staff.
    static double OctaveLineHeight(TScoreElement* start, TScoreElement* end, bool up);

private:
    struct TNoteInk {
        double Position;
        double Low;
        double High;
    };
    struct TStacked {
        TScoreElement* Sign;
        TStackRank Rank;
    };
    static std::vector<TNoteInk> InkByPosition(const TBar& bar, bool withSigns);
    const std::vector<TNoteInk>& InkAtPositions(const TBar* bar);
    void StackSignsAtOneNote();
    void KeepWordsAfterDynamics();
    void KeepTextsApart();
    void KeepHairpinsClearOfTheirEnds();
    void KeepTempoMarksOffChordSymbols();
    int ColumnOf(const TBar* bar, double position);

    // While the signs of the measure being ended are placed: the notes of
    // the bars they go to, taken once per bar.
    bool m_placingSigns = false;
    std::map<const TBar*, std::vector<TNoteInk>> m_inkByPosition;
    std::map<const TBar*, std::vector<double>> m_columns; // the onsets of each bar's note columns
    std::vector<TScoreElement*> m_measureHairpins; // placed in the measure being ended
    // Hairpins within one note of the measure being ended: start and end.
    std::vector<std::pair<TScoreElement*, TScoreElement*>> m_shortHairpins;
    std::vector<TScoreElement*> m_measureWords;
    std::vector<TScoreElement*> m_measureDynamics;
    // Words and tempo marks placed in the measure being ended, with their
    // notes.
    std::vector<std::pair<TScoreElement*, TScoreElement*>> m_measureTexts;
    std::vector<TScoreElement*> m_measureChords;
    // The same of the last measure that had any, until the part ends.
    std::vector<std::pair<TScoreElement*, TScoreElement*>> m_lastMeasureTexts;
    // Dynamics, words and pedal marks placed in the measure being ended,
    // with the rank of their kind among signs stacked at one note.
    std::vector<TStacked> m_measureStack;
};

} // namespace mvd
