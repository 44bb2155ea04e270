// Pasting into a work of 200 voices x 500 bars, eight elements a bar: an
// element paste before the first note of a voice (every following element
// of the voice moved, the whole-work undo entry, the touched bars
// formatted), ten bars pasted ten times after the first bar, and fifty
// bars pasted ten times into a voice that a layout shows bar by bar (the
// layout's lines refilled once per paste, not once per bar); a run of
// whole notes pasted from the second beat of a bar, each note split at the
// bar line and tied into the next bar, by the length of the run and by
// the bars the span-number search looks around itself; and notes pasted
// thousands of bars beyond a voice's end, which a layout shows.
//
// Run an optimised build for figures:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMVD_BUILD_TESTS=OFF
//   cmake --build build-bench --target mvd_paste_bench && build-bench/bench/mvd_paste_bench
#include "Bar.h"
#include "BufferList.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "Layout.h"
#include "LayoutItem.h"
#include "LineBreaking.h"
#include "PasteEngine.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Settings.h"
#include "Selection.h"
#include "Voice.h"
#include "Work.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mvd;

constexpr int Voices = 200;
constexpr int Bars = 500;
constexpr int ElementsPerBar = 8;

void BuildWork(TWork& work)
{
    FreeAllVoices(work);
    for (int v = 0; v < Voices; ++v) {
        TVoice* voice = work.VoiceList.Add(CreateVoice());
        for (int b = 0; b < Bars; ++b) {
            TBar* bar = voice->Bars.Add(CreateBar());
            ClearBar(bar);
            bar->Header.Numerator = 4;
            bar->Header.Denominator = 4;
            bar->Header.NominalLength = 129;
            for (int i = 0; i < ElementsPerBar; ++i) {
                TElementPtr e = NewElement();
                SetElementKind(e.get(), i % 2 ? KindStaccato : 10 + (i * 7 + b) % 30);
                SetElementPosition(e.get(), 1 + 32 * (i / 2));
                SetNoteValue(e.get(), 4);
                bar->Elements.Add(std::move(e));
            }
        }
    }
}

void Prepare(TWork& work)
{
    InstallEditingHooks();
    BuildWork(work);
    ProgramSettings.UndoMax = 2;
}

// The clipboard pasted with the code at the first element of the voice.
void PasteAtVoiceStart(int voice, int code)
{
    Cursor = TCursorState();
    Cursor.Stiak = voice;
    Cursor.Taak = 0;
    Cursor.Elak = 0;
    PasteBuffer(ClipboardList(), code);
}

// The paste taken back outside the measured time.
void UndoUntimed(benchmark::State& state)
{
    state.PauseTiming();
    Undo();
    ClearBufferList(RedoList(), true);
    state.ResumeTiming();
}

// One quarter note with its staccato, pasted before the first note of voice
// 100: every element of the voice moves a quarter on and one bar is added.
void BM_ElementPasteMovingAVoice(benchmark::State& state)
{
    TWork& work = CurrentWork();
    Prepare(work);
    ClearBufferList(ClipboardList(), true);
    AddToSelection(&ActiveBuffer(), 100, 3, 0, 0);
    AddToSelection(&ActiveBuffer(), 100, 3, 0, 1);
    RecordBufferEntry("Symbol", BufferElements, 2, 100, 3, 0, { .Selection = &ActiveBuffer() }, ClipboardList(), 305);
    for (auto _ : state) {
        PasteAtVoiceStart(100, 10);
        UndoUntimed(state);
    }
    ClearBufferList(UndoList(), true);
    FreeAllVoices(work);
}
BENCHMARK(BM_ElementPasteMovingAVoice)->Unit(benchmark::kMillisecond)->Iterations(10);

// Bars first .. first + count - 1 of the voice on the clipboard, pasted ten
// times after bar `at` of the same voice per iteration (undone between).
void PasteBarsTenTimes(benchmark::State& state, TWork& work, int voice, int first, int count, int at)
{
    ClearBufferList(ClipboardList(), true);
    std::vector<TBar*> bars;
    for (int b = first; b < first + count; ++b)
        bars.push_back(work.VoiceList[voice]->Bars[b]);
    RecordBufferEntry("Takte", BufferBars, count, voice, first, 0, { .BarList = &bars }, ClipboardList(), 652);
    DialogHooks().PasteSpecial = [](const TBufferList&, TPasteChoice& c) {
        c.Tab = PasteTabBars;
        c.Variant = 1;
        c.Count = 10;
        return 1;
    };
    for (auto _ : state) {
        Cursor = TCursorState();
        Cursor.Stiak = voice;
        Cursor.Taak = at;
        PasteBuffer(ClipboardList(), 0);
        UndoUntimed(state);
    }
    ClearBufferList(UndoList(), true);
}

// Ten bars of voice 50 pasted ten times after bar 0: a hundred bars
// inserted, the whole-work undo entry, the target bars formatted.
void BM_TenBarsTenTimes(benchmark::State& state)
{
    TWork& work = CurrentWork();
    Prepare(work);
    PasteBarsTenTimes(state, work, 50, 10, 10, 0);
    FreeAllVoices(work);
}
BENCHMARK(BM_TenBarsTenTimes)->Unit(benchmark::kMillisecond)->Iterations(10);

// A layout over voice 0 with every bar in lines of ten, new bars added.
void AddLayoutOverVoiceZero(TWork& work, int bars = Bars)
{
    auto layout = std::make_unique<TLayout>();
    layout->Bytes417[1] = 1;
    auto setupItem = std::make_unique<TLayoutItem>();
    setupItem->Kind = ItemPageSetup;
    TPageSetup setup;
    setup.PageHeight = 800;
    setup.PageWidth = 500;
    setupItem->Payload = setup;
    layout->Items.Add(std::move(setupItem));
    auto sheet = CreateItemSystemDef();
    sheet->Id = 1;
    sheet->Options |= 2; // rest bars kept apart
    auto staff = std::make_unique<TStaffEntry>();
    staff->Voice = 0;
    staff->LineHeight = 20;
    sheet->Staves.Add(std::move(staff));
    sheet->StaffCount = 1;
    auto sheetItem = std::make_unique<TLayoutItem>();
    sheetItem->Kind = ItemSheetUse;
    sheetItem->Payload = std::move(sheet);
    layout->Items.Add(std::move(sheetItem));
    for (int first = 0; first < bars; first += 10) {
        TSystemLine line;
        for (int b = first; b < first + 10; ++b) {
            TBarEntry e;
            e.SheetId = 1;
            e.Bar = static_cast<int16_t>(b);
            e.NaturalWidth = 45;
            e.Values.emplace();
            line.BarEntries.push_back(e);
        }
        line.BarEntryCount = 10;
        auto item = std::make_unique<TLayoutItem>();
        item->Kind = ItemSystemLine;
        item->Payload = std::move(line);
        layout->Items.Add(std::move(item));
    }
    work.LayoutList.Add(std::move(layout));
}

// Five bars of voice 0 pasted ten times after bar 100 of voice 0, which a
// layout shows: fifty bars inserted into the voice and the layout.
void BM_FiftyBarsIntoALayout(benchmark::State& state)
{
    TWork& work = CurrentWork();
    Prepare(work);
    InstallLineBreakingHooks();
    work.LayoutList.Clear();
    AddLayoutOverVoiceZero(work);
    PasteBarsTenTimes(state, work, 0, 10, 5, 100);
    work.LayoutList.Clear();
    FreeAllVoices(work);
}
BENCHMARK(BM_FiftyBarsIntoALayout)->Unit(benchmark::kMillisecond)->Iterations(10);

// An empty bar of numerator quarters appended to the voice.
TBar* AddBar(TVoice* voice, int numerator)
{
    TBar* bar = voice->Bars.Add(CreateBar());
    ClearBar(bar);
    bar->Header.Numerator = static_cast<uint8_t>(numerator);
    bar->Header.Denominator = 4;
    bar->Header.NominalLength = static_cast<uint16_t>(32 * numerator + 1);
    return bar;
}

// A note of the value at the start of the bar.
void AddNote(TBar* bar, int value)
{
    TElementPtr e = NewElement();
    SetElementKind(e.get(), 20);
    SetElementPosition(e.get(), 1);
    SetNoteValue(e.get(), value);
    bar->Elements.Add(std::move(e));
}

// Voice 1 holds `bars` bars of one whole note each, all on the clipboard;
// voice 0 holds one bar with a quarter note. Pasted after that quarter,
// every whole note crosses a bar line: `bars` ties, `bars` bars appended.
void BM_TiedRunOverManyBars(benchmark::State& state)
{
    const int bars = static_cast<int>(state.range(0));
    const int window = Settings.DeltaTaktePaarSuche;
    Settings.DeltaTaktePaarSuche = static_cast<int>(state.range(1));
    InstallEditingHooks();
    TWork& work = CurrentWork();
    FreeAllVoices(work);
    ProgramSettings.UndoMax = 2;
    AddNote(AddBar(work.VoiceList.Add(CreateVoice()), 4), 4);
    TVoice* source = work.VoiceList.Add(CreateVoice());
    for (int b = 0; b < bars; ++b)
        AddNote(AddBar(source, 4), 2);
    FreeListWithItems(&ActiveBuffer());
    for (int b = 0; b < bars; ++b)
        AddToSelection(&ActiveBuffer(), 1, b, 0, 0);
    ClearBufferList(ClipboardList(), true);
    RecordBufferEntry("Elemente", BufferElements, bars, 1, 0, 0, { .Selection = &ActiveBuffer() }, ClipboardList(),
        305);
    for (auto _ : state) {
        PasteAtVoiceStart(0, 11);
        if (work.VoiceList[0]->Bars.Count() != bars + 1)
            state.SkipWithError("the run was not pasted over its bars");
        UndoUntimed(state);
    }
    ClearBufferList(UndoList(), true);
    ClearBufferList(ClipboardList(), true);
    FreeAllVoices(work);
    Settings.DeltaTaktePaarSuche = window;
}
BENCHMARK(BM_TiedRunOverManyBars)
    ->Args({ 500, 5 })
    ->Args({ 2000, 5 })
    ->Args({ 500, 100000 })
    ->Args({ 2000, 100000 })
    ->Args({ 8000, 100000 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Two quarter notes `bars` bars apart on the clipboard, pasted at the last
// note of a voice of a hundred bars that a layout shows in lines of ten:
// the paste appends the bars up to the second note, each with its layout
// entry, and with `refill` 1 the layout's lines are refilled once, by the
// program's line breaking (0: the editing hooks alone, as in fuzz_paste).
void BM_NotesFarBeyondTheEnd(benchmark::State& state)
{
    const int bars = static_cast<int>(state.range(0));
    constexpr int VoiceBars = 100;
    ResetHooks();
    InstallEditingHooks();
    if (state.range(1) != 0)
        InstallLineBreakingHooks();
    TWork& work = CurrentWork();
    FreeAllVoices(work);
    work.LayoutList.Clear();
    ProgramSettings.UndoMax = 2;
    // Bars of 1/4, each full with its quarter note: the second voice's first
    // and last notes lie `bars` bars apart, and a paste reaches 32,768 bars
    // out before its limit in count time.
    for (int voice = 0; voice < 2; ++voice) {
        TVoice* v = work.VoiceList.Add(CreateVoice());
        for (int b = 0; b < (voice == 0 ? VoiceBars : bars + 1); ++b)
            AddNote(AddBar(v, 1), 4);
    }
    FreeListWithItems(&ActiveBuffer());
    AddToSelection(&ActiveBuffer(), 1, 0, 0, 0);
    AddToSelection(&ActiveBuffer(), 1, bars, 0, 0);
    ClearBufferList(ClipboardList(), true);
    RecordBufferEntry("Elemente", BufferElements, 2, 1, 0, 0, { .Selection = &ActiveBuffer() }, ClipboardList(), 305);
    AddLayoutOverVoiceZero(work, VoiceBars);
    // Added to the notes there, the gap between the two kept.
    DialogHooks().PasteSpecial = [](const TBufferList&, TPasteChoice& c) {
        c.Tab = PasteTabElements;
        c.Variant = 2;
        c.CloseGaps = false;
        c.Count = 1;
        return 1;
    };
    for (auto _ : state) {
        Cursor = TCursorState();
        Cursor.Stiak = 0;
        Cursor.Taak = VoiceBars - 1;
        Cursor.Elak = 0;
        PasteBuffer(ClipboardList(), 0);
        if (work.VoiceList[0]->Bars.Count() < VoiceBars + bars) {
            state.SkipWithError("the notes were not pasted beyond the end");
            break;
        }
        UndoUntimed(state);
    }
    ClearBufferList(UndoList(), true);
    ClearBufferList(ClipboardList(), true);
    work.LayoutList.Clear();
    FreeAllVoices(work);
}
BENCHMARK(BM_NotesFarBeyondTheEnd)
    ->ArgsProduct({ { 1000, 5000, 20000 }, { 0, 1 } })
    ->ArgNames({ "bars", "refill" })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
