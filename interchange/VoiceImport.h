// "Importieren..." of the voice menu without its file dialog: one routine
// for single-voice files (".mvs"), capella files (".cap") and, when the MIDI
// import is there (MidiFileImportHooks), Standard MIDI Files (".mid"). It
// records the undo entry, imports, takes the new voices into the concept
// view (asked unless the work was empty) and removes an empty work's empty
// first voice. No Qt.
#pragma once

#include <functional>
#include <string>

namespace mvd {

struct TVoice;

// A task dialog: instruction, main icon (1 warning, 4 information), footer.
using TImportTaskDialog = std::function<void(const std::string& instruction, int icon, const std::string& footer)>;

enum class TVoiceImportResult {
    Imported,  // at least one voice came in
    Nothing,   // a cancelled choice, or every part rejected
    Failed,    // the file could not be read; the work is as it was
    Cancelled, // stopped while reading in; the work is as it was
};

// Told how far an import has come, as done parts of total; answers false to
// stop it. The import tells it done == total once before it asks anything.
using TImportProgress = std::function<bool(int done, int total)>;

inline constexpr char VoiceFileUnreadableText[] = "MELVARD-Stimmen-Datei kann nicht gelesen werden!";
inline constexpr char VoiceFileUnreadableFooter[]
    = "Bitte stellen Sie sicher, dass es sich um eine g\xFCltige Datei handelt!";
inline constexpr char UnknownExtensionText[] = "Datei-Endung konnte nicht zugeordnet werden!";
inline constexpr char MidiImportErrorFooter[] = "MIDI-Importfehler!";
inline constexpr char MidiTypeText[] = "Typ des MIDI-Files ist von Filter nicht erkannt worden!";
inline constexpr char MidiTrackText[] = "MIDI-Track ist von Filter nicht erkannt worden!";
inline constexpr char MidiTrackFooter[] = "MIDI-Import!";

// The open dialog's filter (Qt's syntax): ".mvs", ".mid" only while the MIDI
// import is there, ".cap", every file.
std::string VoiceImportFilter();

// A MIDI file's parts are read in and formatted with progress told, and
// stopping takes the work back to where it was (the undo step goes too).
TVoiceImportResult ImportVoiceFile(
    const std::string& path, const TImportTaskDialog& taskDialog, const TImportProgress& progress = {});

// The name a MIDI part's voice gets: the track's name cut so that the
// suffix (" Kanal " and the channel 0..15 in format 0 and for the drums
// that come apart from a format-1 track, else " IMPORT" in format 1) fits
// into the 40 characters of a voice name.
std::string MidiVoiceName(const std::string& trackName, int format, int channel);
// Gives the voice that name; a track name cut to make room for the suffix
// is counted in the import's report.
void NameMidiVoice(TVoice& voice, const std::string& trackName, int format, int channel);

// Index of the first entry whose id is the code; -1 when there is none.
template <typename List>
int FindCodeIndex(int code, const List& list)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Id == code)
            return static_cast<int>(i);
    return -1;
}

} // namespace mvd
