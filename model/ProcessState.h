// Process-wide cursor, modes and flags. The editing cursor and the mode
// switches are shared by every part of the program, as the commands,
// drawing and entry all move and read the same cursor.
#pragma once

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

// Note-entry state that the entry engine reads and the main window's
// commands set.
struct TEntryState {
    uint8_t EntryVariant = 1;        // 1 write, 0 insert, 2 set by the view and text modes
    uint8_t LayerClosed[13] = {};    // a set flag closes that layer of the cursor bar
    bool ChordEntry = false;         // notes of one position are stacked into chords
    bool ChordToggle = false;        // the space key's temporary parts toggle is on
    uint8_t SavedLayerCount = 0;     // parts per bar before the toggle
    bool NextNoteInNewBar = false;
    bool CloseBarIncomplete = false; // "Takt unvollständig abschließen" pending
};

inline TCursorState Cursor;
inline TEntryState Entry;
// MIDI keys down in step entry: raised and lowered on the input thread,
// reset by the main window.
inline std::atomic<int> MidiKeysHeld { 0 };
inline TProgramSettings ProgramSettings;
inline TModeState Modes;
inline TFormatSettings FormatSettings;
inline double ScreenFactor = 96.0 / 72.0 * 1.05; // display pixels per inch / 72 x 1.05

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
