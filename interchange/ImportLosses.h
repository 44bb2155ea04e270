// What an import of another program's file could not take into the work,
// counted by kind, and the one message that names it afterwards. The
// readers add to the report of the import running now; the caller clears
// it before the import and shows it after. No Qt.
#pragma once

#include <string>
#include <vector>

namespace mvd {

// The kinds of loss, each with the words that follow its count.
enum class TImportLoss {
    ChordWithoutRoot,
    ChordNoChord,
    ChordUnknownKind,
    ChordDegree,
    HairpinEndWithoutStart,
    HairpinWithoutEnd,
    TempoInvalid,
    TempoLimited,
    OctaveShiftSize,
    OctaveShiftUnknownSize,
    OctaveShiftNested,
    OctaveShiftEndWithoutStart,
    OctaveShiftWithoutEnd,
    FingeringWithoutDigit,
    TextReplaced,
    TextTooLong,
    TextsFull,
    RepeatPasses,
    EndingPasses,
    BarsBeyondLimit,
    MidiTempoZero,
    MidiStartMoved,
    MidiNoteLengthened,
    MidiNoteShortened,
    MidiNoteDropped,
    MidiNoteDoubled,
    MidiNoteCutAtBarLimit,
    MidiNoteBeyondBarLimit,
    MidiNoteCutAtElementLimit, // named by the elements a voice may take
    MidiNoteBeyondElementLimit, // named by the elements a voice may take
    MidiKeyBelowStaff, // named by the octaves it moved
    MidiKeyAboveStaff, // named by the octaves it moved
    ClefUnreadable, // named by the sign
    PercussionUnkept, // named by the instrument
    PercussionShared, // named by the instrument
    PitchOnDrumStaff,
    UnpitchedAsPitch,
    Direction,  // named by the element
    Notation,   // named by the element
};

class TImportLosses {
public:
    void Clear() { m_rows.clear(); }
    bool Empty() const { return m_rows.empty(); }
    void Add(TImportLoss kind, int count = 1, const std::string& name = {});
    // How many of the kind (and name) were counted.
    int Count(TImportLoss kind, const std::string& name = {}) const;
    // One line per kind in the order first met, e.g. "12 Akkordsymbole ohne
    // Grundton ausgelassen"; Windows-1252 like every model text.
    std::vector<std::string> Lines() const;
    // The message: a lead line and the lines above; empty when nothing was
    // lost.
    std::string Text() const;

private:
    struct TRow {
        TImportLoss Kind;
        std::string Name;
        int Count;
    };
    std::vector<TRow> m_rows;
};

// The report of the import running now (or run last).
TImportLosses& ImportLosses();

} // namespace mvd
