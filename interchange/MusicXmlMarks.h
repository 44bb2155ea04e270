// What a MusicXML score says around its notes, made into the work's signs
// as note entry makes them: directions (dynamics, hairpins, words, tempo,
// octave lines, pedal, rehearsal marks, segno and coda), chord symbols, the
// notations the note reader leaves over (fermatas, arpeggios, ornaments,
// fingering, bowing, breath marks) and the playback directives that make
// dynamics, hairpins, tempo and arpeggios heard; each sign stands where the
// file puts it, and TImportedSignPlacement then moves it clear of the notes
// and of the other signs. What the work cannot hold is counted in the
// import's loss report. Used by the MusicXML reader only. No Qt.
#pragma once

#include "ImportedSignPlacement.h"
#include "ScoreElement.h"

#include <pugixml.hpp>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mvd {

struct TBar;
struct TParameterSet;
struct TScoreElement;
struct TVoice;

// What one bar of an imported score holds at most: elements and text lines
// (a byte names them, 255 none); notes stand before the end-of-bar signs.
constexpr int MusicXmlMaxElementsPerBar = 60000;
constexpr size_t MusicXmlMaxTextLines = 255;
constexpr double MusicXmlLastNotePosition = EndOfBarPosition - 1;

// Text of the file in the model's code page, at most maxLength bytes:
// characters the code page lacks take their plain equivalent where they have
// one (a flat sign "b", a thin space a space); the others, and cut text, are
// counted as losses.
std::string ImportedText(const char* utf8, size_t maxLength);

// Whether a value the file writes for one of the standard's names (a clef
// sign, a note type, an accidental, a wedge or octave-shift type) is that
// name: files from some programs spell them in other cases.
bool IsValue(const char* value, const char* name);
// The step letter C, D, E, F, G, A, B in either case as 0 to 6; -1 for any
// other text.
int StepLetter(const char* text);

class TMusicXmlMarks {
public:
    explicit TMusicXmlMarks(TParameterSet& params);
    ~TMusicXmlMarks();
    TMusicXmlMarks(const TMusicXmlMarks&) = delete;
    TMusicXmlMarks& operator=(const TMusicXmlMarks&) = delete;

    // A part starts; staves are its voices by staff, which the reader grows.
    void BeginPart(const std::vector<TVoice*>& staves);
    // A measure starts (counted from 0 within the part).
    void BeginMeasure(int measure);
    // A direction, harmony or sound of the measure at the running position,
    // for its staff (which the reader has made); divisions for its offset.
    void ReadDirection(const pugi::xml_node& node, int staff, double position, double divisions);
    void ReadHarmony(const pugi::xml_node& node, int staff, double position, double divisions);
    void ReadSound(const pugi::xml_node& node, int staff, double position);
    // Steps by which a note of the staff at the position stands below its
    // sounding pitch under an octave line (7 per octave; negative below).
    int OctaveSteps(int staff, double position) const
    {
        return m_octaves.empty() ? 0 : OctaveStepsAt(staff, position);
    }
    // A child of a note's notations, or of its articulations, that the note
    // reader leaves to this class; true when it was taken or counted.
    bool ReadNotation(const pugi::xml_node& node, TScoreElement* note, int staff);
    bool ReadArticulation(const pugi::xml_node& node, TScoreElement* note);
    // The measure's notes are read: what waits for a note is placed.
    void EndMeasure();
    // What the part leaves open is closed or counted.
    void EndPart();
    // After every part: the work's tempo and the playback directives.
    void EndDocument(const std::vector<TVoice*>& voices);

private:
    struct TMark;
    struct TOctave {
        int Staff;
        int Number;
        int Steps;
        double From; // measure * MeasureSpan + position
        double To;   // open: infinity
        TScoreElement* Start = nullptr;
        int Span = 0;
        bool Dropped = false;
    };
    struct TWedge {
        TScoreElement* Start;
        int Staff;
        bool Crescendo;
        int Span;
        double From; // where the file starts it: measure * MeasureSpan + position
    };
    struct TPendingDirective {
        TScoreElement* Symbol; // the sign it belongs to; may be nullptr
        TVoice* Voice;
        int Bar;
        double Position;
        int Kind;
        std::array<uint8_t, 5> Params;
        // A hairpin's end: its bar (-1 for other directives) and position.
        int EndBar = -1;
        double EndPosition = 0;
    };

    int OctaveStepsAt(int staff, double position) const;
    double Time(double position) const;
    TBar* StaffBar(int staff) const;
    void Place(TMark& mark);
    void KeepWordsClearOfTheirNeighbours();
    TScoreElement* NoteFor(const TMark& mark, TBar*& bar);
    std::map<std::pair<int, int>, TWedge>::iterator OpenWedge(const TMark& mark);
    TScoreElement* Attach(int kind, TBar* bar, TScoreElement* note, double position, int layer);
    static void PlaceVertically(TScoreElement* e, int placement, double above, double below);
    void PlaceMark(TScoreElement* e, const TMark& mark, TScoreElement* note, double above, double below);
    static void ReadPlace(const pugi::xml_node& node, TMark& mark);
    void PlaceDynamics(TMark& mark, TBar* bar, TScoreElement* note);
    void PlaceWords(TMark& mark, TBar* bar, TScoreElement* note, bool framed);
    void PlaceTempo(TMark& mark, TBar* bar, TScoreElement* note);
    void PlaceWedge(TMark& mark, TBar* bar, TScoreElement* note);
    void PlaceOctave(TMark& mark, TBar* bar, TScoreElement* note);
    void DropHairpin(TScoreElement* start);
    void PlaceChord(TMark& mark, TBar* bar, TScoreElement* note);
    void AddDirective(TScoreElement* symbol, TBar* bar, double position, int kind, std::array<uint8_t, 5> params);
    void AddTempo(double bpm, TScoreElement* symbol, TBar* bar, double position);
    int FreeSpan(int staff, int kind);
    void SettleHairpinLevels();
    void ReleaseSpan(int staff, int kind, int span);
    void ReadOrnaments(const pugi::xml_node& node, TScoreElement* note);
    void ReadTechnical(const pugi::xml_node& node, TScoreElement* note);
    void ReadArpeggio(const pugi::xml_node& node, TScoreElement* note, int staff);
    void ReadFermata(const pugi::xml_node& node, TScoreElement* note);
    uint8_t WordFont(bool italic);

    TParameterSet& m_params;
    const std::vector<TVoice*>* m_staves = nullptr;
    int m_measure = 0;
    std::vector<std::unique_ptr<TMark>> m_waiting;
    std::vector<TOctave> m_octaves;
    std::map<std::pair<int, int>, TWedge> m_wedges; // by staff and number
    std::map<std::pair<int, int>, std::set<int>> m_spans; // open span numbers by staff and kind
    std::vector<TPendingDirective> m_directives;
    TImportedSignPlacement m_placement;
    std::map<int, std::vector<std::pair<double, TScoreElement*>>> m_staffNotes; // of the measure being ended
    // The arpeggio of the chord being read: its symbol, staff and onset.
    TScoreElement* m_arpeggio = nullptr;
    int m_arpeggioStaff = 0;
    int m_arpeggioLow = 0;
    int m_arpeggioHigh = 0;
    double m_workTempo = 0;
};

} // namespace mvd
