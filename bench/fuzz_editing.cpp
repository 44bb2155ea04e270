// libFuzzer target: bytes that load as a work are edited as a user would:
// span searches and symbol entry on every bar of voice 0, the change-symbol
// command and the keys of the text modes on the elements of its first bars
// (whatever bytes the file gave them), widening the selection, every element of
// the first bars removed with its dependants, a bar inserted into and
// removed from voice 0 with every layout kept in step, and voice 0 deleted
// (the questions answered Yes). Nothing may crash, hang, overflow or read
// outside a list.
#include "Bar.h"
#include "ChangeSymbol.h"
#include "BufferList.h"
#include "ElementRemoval.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "MemoryStream.h"
#include "ProcessState.h"
#include "Selection.h"
#include "SymbolEntry.h"
#include "TextEntryKeys.h"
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

// One command of each family of the change-symbol command and of the text
// keys, picked from the input per element.
constexpr std::array<int32_t, 24> ChangeTags = { 1001, 1016, 1020, 1021, 2001, 70001, 70003, 70012, 70019, 72005,
    72023, 74000, 76000, 76001, 76100, 84005, 86003, 87002, 90007, 97003, 99000, 102021, 103000, 104001 };
constexpr std::array<int32_t, 8> TextTags = { 201, 312, 351, 369, 510, 390, 330, 392 };
constexpr std::array<int32_t, 6> StepTags = { 360, 361, 460, 470, 561, 660 };
constexpr int KeyBars = 4;
constexpr int KeyElements = 16;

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

    // The selection and text keys, one element selected at a time.
    TTextKeyContext context;
    int32_t lineNumber = 0;
    context.FiguredBassLineNumber = &lineNumber;
    for (int b = 0; b < std::min(voice->Bars.Count(), KeyBars); ++b) {
        // A step drops empty bars at the voice's end and placeholders.
        for (int i = 0; b < voice->Bars.Count() && i < std::min(voice->Bars[b]->Elements.Count(), KeyElements); ++i) {
            FreeListWithItems(&ActiveBuffer());
            AddToSelection(&ActiveBuffer(), 0, b, 0, i);
            PlaceCursor(b, i);
            const size_t pick = data[(static_cast<size_t>(b) * KeyElements + static_cast<size_t>(i)) % size];
            ChangeSymbol(ChangeTags[pick % ChangeTags.size()]);
            const int32_t text = TextTags[pick % TextTags.size()];
            ChordSymbolKey(text, context);
            NumberKey(text);
            FiguredBassKey(text, context);
            Modes.InputMode = static_cast<uint8_t>(pick % 2 ? 3 : 1);
            LyricsKey(text, context);
            ParameterSet().SetChordStepChoice(static_cast<uint8_t>(pick % 7));
            StepKey(StepTags[pick % StepTags.size()], context);
            Modes.InputMode = 1;
        }
    }
    for (int k = 0; k < 4; ++k)
        WidenSelection();
    FreeListWithItems(&ActiveBuffer());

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
