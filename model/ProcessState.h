// Process-wide cursor, modes and flags. The editing cursor and the mode
// switches are shared by every part of the program, as the commands,
// drawing and entry all move and read the same cursor.
#pragma once

#include "ScoreElement.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace mvd {

struct TCursorState {
    int32_t Stiak = 0;          // current voice
    int32_t Taak = 0;           // current bar
    int32_t Elak = -1;          // current element, -1 before the first
    int32_t aktzeile = 0;       // current item of the current layout
    int32_t Syzeizeiger = 0;    // current staff of the layout sheet
    int32_t LO_taktzeiger = 0;  // current bar entry of the current layout line
    int32_t CurrentLayout = -1; // layout shown, -1 the concept view
    int32_t LastLayout = -1;    // layout last shown
};

struct TModeState {
    uint8_t InputMode = 0;       // 0 note entry, 1 view and symbols, 2 chords, 3 lyrics ...
    uint8_t KeyLayout = 0;       // keyboard layout 0..12
    bool NoUpdate = false;       // suppresses painting and re-layout during bulk edits
    bool CommandBusy = false;    // a command runs; key handlers do nothing
    uint8_t WorkLocked = 0;      // the loaded work may not be edited
    uint8_t ShuttingDown = 0;    // closing has been agreed
    uint8_t ExtendSelection = 0; // a mouse press extends the selection
};

// Number formatting of the system the program runs on.
struct TFormatSettings {
    char DecimalSeparator = ',';
};

// Program settings that the model reads.
struct TProgramSettings {
    uint8_t RememberDialogPages = 0; // dialogs reopen on their last page
    uint8_t FileBackup = 1;          // a user save keeps the previous file as ".~mvd"
    std::string AutosaveFolder;      // folder of the autosave copy
    int32_t UndoMax = 50;            // entries a buffer list keeps
};


inline TCursorState Cursor;
inline TProgramSettings ProgramSettings;
inline TModeState Modes;
inline TFormatSettings FormatSettings;
inline double ScreenFactor = 96.0 / 72.0 * 1.05; // display pixels per inch / 72 x 1.05
// The switches and the template of note entry at the input cursor.
struct TEntryLayerEnd {
    double End = 0;    // end position of the layer, 0 when it holds nothing
    int32_t Index = -1; // its last rest or note
};

struct TEntryState {
    TScoreElement InputTemplate;        // attributes of the next note
    std::array<bool, 13> LayerClosed{}; // a layer of the cursor bar takes no further note
    int32_t EntryVariant = 0;           // 0 insert, 1 write, 2 view and text modes
    bool ChordEntry = false;            // each new note joins the chord at the cursor
    bool ChordToggle = false;           // one-shot chord/voice toggle
    int32_t SavedLayerCount = 0;        // layer count to restore after the toggle
    uint8_t CurrentVerse = 0;           // verse of the lyrics mode from 0, 255 none
    bool NextNoteInNewBar = false;      // the next note opens a bar inserted at the cursor
    bool CloseBarIncomplete = false;    // the cursor bar counts as full
    bool BarFull = false;               // the running entry found no room in the bar
    std::array<TEntryLayerEnd, 4> LayerEnds{};
    // Set while a pitch from the piano or a MIDI key is entered: the note
    // is not sounded a second time when entry selects it.
    bool SoundSuppressed = false;
    // Set while a MIDI key is entered that was pressed while other keys
    // were held: it joins their chord at the cursor.
    bool MidiKeyJoinsChord = false;
    // The tuplet the next notes entered take, last set by the note dialog.
    int32_t LastTupletNumber = 3;
    int32_t LastTupletBase = 2;
};

inline TEntryState Entry;
// The plain quarter note that templates and grace notes start from. Built
// through the setters so that offsets stored with a bias read 0.
inline const TScoreElement DefaultNote = [] {
    TScoreElement e;
    SetElementKind(&e, 25);
    SetNoteValue(&e, 4);
    SetElementPosition(&e, 1);
    SetElementLayer(&e, 0);
    SetBeamState(&e, 3);
    SetRelativeWidth(&e, 15);
    SetStemLength(&e, 7);
    SetTupletNumber(&e, 1);
    SetHorizontalOffset(&e, 0);
    SetAccidentalOffset(&e, 0);
    SetStaffShift(&e, 0);
    return e;
}();

// The number of MIDI keys down in step entry, written by the MIDI input
// thread; cleared where the keys held count no more.
inline std::atomic<int> MidiKeysHeld{0};

// Sets NoUpdate for a bulk edit and restores the previous value, also when
// the edit ends with an exception.
class TNoUpdateScope {
public:
    TNoUpdateScope()
        : m_previous(Modes.NoUpdate)
    {
        Modes.NoUpdate = true;
    }
    ~TNoUpdateScope() { Modes.NoUpdate = m_previous; }
    TNoUpdateScope(const TNoUpdateScope&) = delete;
    TNoUpdateScope& operator=(const TNoUpdateScope&) = delete;

private:
    bool m_previous;
};

} // namespace mvd
