// Applies input command codes to a new one-voice work in 4/4 and saves it:
// mvd_enter OUT.mvd CODE... A code may carry a prefix that switches the
// entry state first: "i" insert mode, "w" write mode, "v" view mode with
// the cursor element selected, "c" the chord/voice toggle.
#include "Bar.h"
#include "BufferList.h"
#include "Cp1252.h"
#include "InputCommands.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "ProcessState.h"
#include "Selection.h"
#include "Voice.h"
#include "Work.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace mvd;

namespace {

// Puts one voice named "Stimme 1" with one cleared 4/4 bar into the current work, and leaves the
// entry state in write mode with one entry layer and the default note as the input template, ready
// for the first code.
void NewWork()
{
    TWork& work = CurrentWork();
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    voice->Header.Name = "Stimme 1";
    TBar* bar = voice->Bars.Add(CreateBar());
    ClearBar(bar);
    bar->Header.Numerator = 4;
    bar->Header.Denominator = 4;
    bar->Header.NominalLength = 129;
    bar->Header.BarNumber = 1;
    bar->Header.Key = 8;
    bar->Header.StaffLines = 5;
    work.ParameterSet.SetEntryLayerCount(1);
    Modes.KeyLayout = 2;
    Modes.InputMode = 0;
    Entry.EntryVariant = 1;
    Entry.InputTemplate = DefaultNote;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: mvd_enter OUT.mvd CODE...\n");
        return 2;
    }
    InstallEditingHooks();
    NewWork();
    // Status messages are printed to stdout so they appear between the per-code lines; empty texts
    // are skipped.
    MainWindowHooks().warnung = [](const std::string& text) {
        if (!text.empty())
            std::printf("status: %s\n", text.c_str());
    };
    // The hook receives element before staff, but AddToSelection takes staff before element, so
    // the two are passed in swapped order.
    MainWindowHooks().SelectSymbol = [](int voice, int bar, int element, int staff, bool) {
        AddToSelection(&ActiveBuffer(), voice, bar, staff, element);
    };
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // Leading letters are consumed one by one, so prefixes stack: "iv12" switches to insert
        // mode, then to view mode, and applies code 12.
        while (!arg.empty() && std::isalpha(static_cast<unsigned char>(arg[0]))) {
            switch (arg[0]) {
            case 'i': Entry.EntryVariant = 0; Modes.InputMode = 0; break;
            case 'w': Entry.EntryVariant = 1; Modes.InputMode = 0; break;
            case 'v': Entry.EntryVariant = 2; Modes.InputMode = 1; break;
            // The chord toggle keeps the current entry layer count in SavedLayerCount before
            // setting the count to 0.
            case 'c': Entry.ChordToggle = true; Entry.SavedLayerCount = ParameterSet().EntryLayerCount();
                ParameterSet().SetEntryLayerCount(0); Entry.ChordEntry = true; break;
            default: break;
            }
            arg.erase(0, 1);
        }
        if (arg == "u") {
            Undo();
            continue;
        }
        if (arg == "r") {
            Redo();
            continue;
        }
        // std::atoi reads what is left after the prefixes, so an empty or non-numeric rest becomes
        // code 0.
        const TInputCommandResult r = ApplyInputCommand(std::atoi(arg.c_str()), -1, 0, -1);
        // Bar numbers are printed one-based from Cursor.Taak, while the element index is printed
        // as stored.
        std::printf("%s: bar %d element %d%s\n", argv[i], Cursor.Taak + 1, Cursor.Elak, r.Changed ? " changed" : "");
    }
    TMemoryStream stream;
    // The work is written into memory first and then saved, and the problem text is converted from
    // CP1252 to UTF-8 for the terminal.
    WriteWork(CurrentWork(), stream, false);
    if (std::string problem; !SaveWorkStreamToFile(stream, argv[1], problem)) {
        std::fprintf(stderr, "mvd_enter: %s\n", Cp1252ToUtf8(problem).c_str());
        return 1;
    }
    return 0;
}
