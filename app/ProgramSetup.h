// What the program sets up before its main window: the program's signal,
// file-size and session handlers, the application's names
// and translations, the music font and the hooks through which the lower
// layers reach editing, import, the MIDI system and the dialogs. The program
// and the script driver start the same program through it.
#pragma once

class QApplication;

namespace mvd {

void SetUpProgram(QApplication& app);

} // namespace mvd
