// libFuzzer target: bytes that load as a work are edited as a user would:
// span searches and symbol entry on every bar of voice 0, every element of
// the first bars removed with its dependants, a bar inserted into and
// removed from voice 0 with every layout kept in step, and voice 0 deleted
// (the questions answered Yes). Nothing may crash, hang, overflow or read
// outside a list.
#include "Bar.h"
#include "BufferList.h"
#include "ElementRemoval.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "MemoryStream.h"
#include "ProcessState.h"
#include "SymbolEntry.h"
#include "Voice.h"
#include "VoiceDeletion.h"
#include "Work.h"
#include "WorkFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace mvd;

// Every symbol command of the entry table, spans first.
constexpr std::array<int, 40> SymbolCodes = { 217, 225, 223, 224, 202, 214, 203, 204, 207, 222, 232, 253, 201, 228,
    252, 205, 206, 213, 216, 218, 219, 226, 208, 210, 212, 215, 220, 221, 229, 230, 231, 233, 234, 235, 236, 237, 239,
    240, 250, 260 };

// The voice bars of the first voices are few in a fuzzed work, but a loaded
// work can be large: the walk stays bounded.
constexpr int MaxBars = 48;
constexpr int RemovalBars = 3;

void InstallOnce()
{
    static const bool installed = [] {
        InstallEditingHooks();
        MainWindowHooks().AskYesNo = [](const std::string&) { return true; };
        DialogHooks().GeheZuStimme = [](int, bool) { return 0; };
        return true;
    }();
    (void)installed;
}

void PlaceCursor(int bar, int element)
{
    Cursor.Stiak = 0;
    Cursor.Taak = bar;
    Cursor.Elak = element;
    Cursor.CurrentLayout = -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InstallOnce();
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TWork work;
    if (!LoadWork(work, stream, true) || work.VoiceList.Count() == 0)
        return 0;
    TActiveWorkScope scope(work);
    Cursor = TCursorState {};
    Modes.InputMode = 1;
    TVoice* voice = work.VoiceList[0];

    // Span searches and symbol entry, a code per bar picked from the input.
    const int bars = std::min(voice->Bars.Count(), MaxBars);
    for (int b = 0; b < bars; ++b) {
        TBar* bar = voice->Bars[b];
        const int count = bar->Elements.Count();
        PlaceCursor(b, count > 0 ? 0 : -1);
        for (int layer = 0; layer < 4; ++layer) {
            int index = 0;
            int found = 0;
            GetFreeSpanNumber(70, 71, layer);
            FindOpenSpanStart(79, 80, layer, index, found);
        }
        if (count == 0)
            continue;
        for (int k = 0; k < 2; ++k) {
            const uint8_t pick = data[(static_cast<size_t>(b) * 2 + static_cast<size_t>(k)) % size];
            int p = pick % bar->Elements.Count();
            int q = 0;
            PlaceCursor(b, p);
            EnterSymbol(bar, SymbolCodes[pick % SymbolCodes.size()], p, -1, q);
        }
    }

    // Removal of every element of the first bars, last first.
    for (int b = 0; b < std::min(voice->Bars.Count(), RemovalBars); ++b) {
        TBar* bar = voice->Bars[b];
        for (int guard = 0; bar->Elements.Count() > 0 && guard < 4096; ++guard) {
            PlaceCursor(b, 0);
            RemoveElementWithDependants(bar, bar->Elements.Count() - 1);
        }
    }

    // A bar in and out again, with every layout in step.
    const int at = std::min(voice->Bars.Count(), 1);
    if (CreateBarFromPrevious(voice, at) && at < voice->Bars.Count()) {
        TBar* inserted = voice->Bars[at];
        ClearBar(inserted);
        EditingHooks().RemoveBarFromLayouts(0, at);
        DestroyBar(inserted);
        voice->Bars.Delete(at);
    }

    PlaceCursor(0, voice->Bars.Count() > 0 && voice->Bars[0]->Elements.Count() > 0 ? 0 : -1);
    DeleteVoice();
    ClearBufferList(UndoList(), true);
    ClearBufferList(RedoList(), true);
    return 0;
}

#ifdef MVD_FUZZ_STANDALONE
#include <cstdio>
#include <fstream>
#include <iterator>

// Without libFuzzer: feeds each file named on the command line once.
int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
        if (!bytes.empty())
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%d inputs\n", argc - 1);
    return 0;
}
#endif
