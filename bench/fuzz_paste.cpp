// libFuzzer target: the input, read as a buffer-entry stream (what memory
// slots and "Stream2Clipboard" read from files), is pasted with every
// direct code at a few cursors of a two-voice work with a layout and a
// few slurs. The search window of span numbers takes the whole voice, so
// that notes split over thousands of bars meet the widest search. Nothing
// may crash, hang or read outside a list, and the work must save and load
// again after each paste.
#include "Bar.h"
#include "BufferList.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "Layout.h"
#include "LayoutItem.h"
#include "MemoryStream.h"
#include "PageLayouts.h"
#include "PasteEngine.h"
#include "ProcessState.h"
#include "Settings.h"
#include "Selection.h"
#include "SystemDef.h"
#include "Voice.h"
#include "Work.h"
#include "WorkFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace mvd;

void InstallOnce()
{
    static const bool installed = [] {
        InstallEditingHooks();
        MainWindowHooks().AskYesNo = [](const std::string&) { return true; };
        DialogHooks().Stimmenparameter = [](TVoiceHeader&) { return true; };
        Settings.DeltaTaktePaarSuche = 1 << 20;
        return true;
    }();
    (void)installed;
}

void AddNote(TBar* bar, int kind, double position, int value)
{
    TElementPtr e = NewElement();
    SetElementKind(e.get(), kind);
    SetElementPosition(e.get(), position);
    SetNoteValue(e.get(), value);
    bar->Elements.Add(std::move(e));
}

constexpr int Bars = 12;

void AddSlurSign(TBar* bar, int kind, double position, int number)
{
    TElementPtr e = NewElement();
    SetElementKind(e.get(), kind);
    SetElementPosition(e.get(), position);
    SetElementByte(e.get(), 11, static_cast<uint8_t>(number));
    bar->Elements.Add(std::move(e));
}

void BuildWork(TWork& work)
{
    for (int v = 0; v < 2; ++v) {
        TVoice* voice = work.VoiceList.Add(CreateVoice());
        for (int b = 0; b < Bars; ++b) {
            TBar* bar = voice->Bars.Add(CreateBar());
            ClearBar(bar);
            bar->Header.Numerator = 4;
            bar->Header.Denominator = 4;
            bar->Header.NominalLength = 129;
            for (int q = 0; q < 4; ++q)
                AddNote(bar, 20 + q + v, 1 + 32 * q, 4);
        }
    }
    // Slurs 0 and 1 open over bar lines, one left open.
    AddSlurSign(work.VoiceList[0]->Bars[1], KindSlurStart, 65, 0);
    AddSlurSign(work.VoiceList[0]->Bars[2], KindSlurEnd, 33, 0);
    AddSlurSign(work.VoiceList[0]->Bars[4], KindSlurStart, 1, 1);
    AddSlurSign(work.VoiceList[1]->Bars[6], KindSlurStart, 97, 0);
    work.VoiceList[1]->Bars[8]->Header.SectionFlags = 1;
    test::AddOneLineLayout(work, 2, Bars);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InstallOnce();
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TBufferList list;
    try {
        ReadBufferList(list, stream);
    } catch (const EReadError&) {
        return 0;
    }
    if (list.Empty())
        return 0;
    const int codes[] = { -7, 1, 10, 11, 12, 20, 21, 22, 23, 30, 31, 32, 33, 40, 41, 55, 99, 110, 111, 120, 121, 122,
        123, 130, 131, 132, 133, 140, 141, 1234 };
    int n = 0;
    for (int code : codes) {
        // A fresh work for every code: a paste may append thousands of bars,
        // and thirty of those in one work only measure the memory limit.
        TWork work;
        TActiveWorkScope scope(work);
        BuildWork(work);
        Cursor = TCursorState();
        Cursor.Stiak = n % 2;
        Cursor.Taak = n % Bars;
        Cursor.Elak = n % 5 - 1;
        ++n;
        FreeListWithItems(&ActiveBuffer());
        PasteBuffer(list, code);
        TMemoryStream saved;
        if (!WriteWork(work, saved, false))
            std::abort();
        saved.Position = 0;
        TWork reread;
        if (!LoadWork(reread, saved, true))
            std::abort();
        FreeListWithItems(&ActiveBuffer());
        ClearBufferList(UndoList(), true);
        ClearBufferList(RedoList(), true);
    }
    return 0;
}
