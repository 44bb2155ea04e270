// What the imports of outside files share: accidentals settled by position
// once a bar's notes are read, clef changes, the lyric height, texts.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mvd {

struct TBar;
struct TScoreElement;
struct TParameterSet;
struct TVoice;

// A note whose accidental is settled once its bar is complete, with the
// alteration the file gives it.
struct TPendingAccidental {
    TScoreElement* Note;
    int Alter;
    // The note goes on from a tied note earlier in its bar: playback reads
    // it under the accidentals held at the tie's start.
    bool ContinuesTie = false;
};

// The accidental code of an alteration -2..2 (natural for 0).
int AccidentalForAlteration(int alter);
// Puts the bar's elements in position order; then every pending note of
// the bar shows an accidental where its alteration differs from what the
// key and the earlier notes of the bar give, read under the clef in force
// at the note; notes of one step at one position whose alterations differ
// each show their own, but a note that continues a tie shows none where
// the accidentals held before it in the bar give its alteration. Pending
// notes of other bars are left alone.
void SettleBarAccidentals(TBar* bar, std::vector<TPendingAccidental> pending);
// The same with the pending list filtered and sorted in place, so that a
// reader that settles bar after bar keeps the list's room.
void SettleBarAccidentalsInPlace(TBar* bar, std::vector<TPendingAccidental>& pending);
// Appends a clef change to the clef code at the position.
void AddClefChange(TBar* bar, double position, int code, int layer, const TParameterSet& params);
// Appends a change of the kind (key or metre) at the bar's end, where the
// program draws changes that take effect in the next bar.
TScoreElement* AddEndOfBarChange(TBar* bar, int kind, int layer, const TParameterSet& params);
// Quarters per minute an imported tempo is kept within.
constexpr int LowestImportTempo = 10;
constexpr int HighestImportTempo = 400;

// Adds a playback directive of the kind: to the sign when it stands at a
// note that sounds (its partner), else to the first such note of the voice
// from the position of the bar on, in that note's bar. Nothing when no note
// follows. The voice's bars must all be there.
void AddImportDirective(TScoreElement* sign, TVoice* voice, int bar, double position, int kind,
    const std::array<uint8_t, 5>& params);

// The same for the many directives of one import: the sounding notes of a
// bar are taken once, however many signs it holds. The elements of the bars
// must not change while it is in use.
class TImportDirectives {
public:
    void Add(TScoreElement* sign, TVoice* voice, int bar, double position, int kind,
        const std::array<uint8_t, 5>& params);

private:
    struct TBarNotes {
        std::vector<int32_t> Ids; // sorted
        std::vector<std::pair<double, int>> ByPosition; // (position, index in the bar), sorted
    };
    const TBarNotes& NotesOf(const TBar* bar);
    std::map<const TBar*, TBarNotes> m_bars;
};
// The height of a first-verse lyric: the word defaults' byte 9 in eighths
// plus the real number stored behind them.
double LyricDefaultHeight(const TParameterSet& params);

// A UTF-8 text of the file as the model keeps it (Windows-1252): signs the
// code page lacks become their plain equivalents (a sharp "#", a flat "b",
// typeset quotes, dashes and spaces), any other becomes "?"; `replaced`
// tells how many did, for the import's report.
std::string Utf8ToModelText(const std::string& utf8, int& replaced);

} // namespace mvd
