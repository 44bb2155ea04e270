// The MIDI-file side of "Importieren...": the voice import loop asks these
// members to choose what to import from a file and to read one track or
// channel into a voice. The MIDI import fills them at program start.
// Neutral (empty): there is no MIDI import; the open filter offers no MIDI
// entry and "MIDI-File-Analyse" is not shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace mvd {

// One voice-to-be: a track (format 1) or a channel (format 0) of the file.
struct TMidiImportPart {
    int Track = 0;
    int Channel = -1; // -1: every channel of the track
    int Parts = 1;    // 2: split into an upper and a lower voice
    std::string Name; // the track's name, bytes as stored in the model
};

struct TMidiImportChoice {
    enum class TResult { Chosen, Cancelled, Rejected };
    TResult Result = TResult::Cancelled;
    int Format = 1;
    int FormatSetChoice = -1; // the format set to format with; -1 none
    std::vector<TMidiImportPart> Parts;
    std::string Text;   // Rejected: the message
    std::string Footer; // Rejected: its caption/footer
};

struct TMidiFileImportHooks {
    // Examines the file and lets the user choose (the import dialogs).
    std::function<TMidiImportChoice(const std::string& path)> Choose;
    // Reads one part of the file chosen last into the voice `voice`
    // (part 1 upper, 2 lower when split), telling `progress` now and then
    // how far it has come (0..999 per mille); false from it stops the
    // reading. False: the track was not read, or was stopped.
    std::function<bool(int voice, const std::string& path, int track, int channel, int part,
        const std::function<bool(int perMille)>& progress)>
        ImportTrack;
    // The analysis window ("MIDI-File-Analyse").
    std::function<void()> ShowAnalysis;

    bool Present() const { return static_cast<bool>(Choose) && static_cast<bool>(ImportTrack); }
};

inline TMidiFileImportHooks& MidiFileImportHooks()
{
    static TMidiFileImportHooks hooks;
    return hooks;
}

} // namespace mvd
