// What the accordion instrument editors change in a record and how an
// edited list reaches its file: the name written over its field, a row's
// tones shifted by one button, the name rule for new instruments, and the
// place the list is saved to (the user's copy once the shipped file would
// have to change).
#pragma once

#include "AccordionInstrument.h"

#include <string>

namespace mvd {

constexpr int InstrumentNameLength = 80;

// The length byte and the characters, cut to 80; the bytes of the field
// after the new length stay as they were.
void WriteInstrumentName(TAccordionInstrument& instrument, const std::string& name);

// "nach oben" (up) or "nach unten" of row 1..5 on both halves: up moves
// every tone one button higher and empties button 1, down moves buttons
// 2..17 one lower (button 17 keeps its tone).
void ShiftRowTones(TAccordionInstrument& instrument, int row, bool up);

// True while no instrument of the model's list carries exactly this name,
// so a new instrument never repeats one.
bool InstrumentNameIsNew(TAccordionModel model, const std::string& name);

// The installation folder (which an installed program cannot write and the
// build refreshes) and the user's data folder, set at start-up.
struct TInstrumentFolders {
    std::string InstallFolder;
    std::string UserDataFolder;
};
TInstrumentFolders& InstrumentFolders();

// The settings field and key naming the model's file.
std::string& InstrumentFileSetting(TAccordionModel model);
const char* InstrumentFileKey(TAccordionModel model);

// Where the list goes: the file the key names, or for a file of the
// installation folder <user data folder>/instruments/<file name>.
std::string InstrumentSavePath(const std::string& keyPath, const TInstrumentFolders& folders);

// Writes the model's list; when it went to the user's copy the key names
// that copy from now on (also in the settings file). False with the path
// that could not be written; the old file is then unchanged.
bool StoreInstrumentList(TAccordionModel model, std::string& path);

} // namespace mvd
