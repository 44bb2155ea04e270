// Deleting one voice of a work of 200 voices x 500 bars, eight elements a
// bar, with references across voices, a layout whose sheet shows half the
// voices and a verse text: the whole-work undo entry, detaching the
// references into the voice, renumbering sheets, staves and macros.
//
// Run an optimised build for figures:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMVD_BUILD_TESTS=OFF
//   cmake --build build-bench --target mvd_voice_deletion_bench && build-bench/bench/mvd_voice_deletion_bench
#include "Bar.h"
#include "BufferList.h"
#include "Hooks.h"
#include "Layout.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "SystemDef.h"
#include "VoiceDeletion.h"
#include "Voice.h"
#include "Work.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace mvd;

constexpr int Voices = 200;
constexpr int Bars = 500;
constexpr int ElementsPerBar = 8;

// A voice whose second note of every bar refers to the first note of the
// same bar of the voice before, as doubled parts do.
void AddFilledVoice(TWork& work)
{
    const int v = work.VoiceList.Count();
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    for (int b = 0; b < Bars; ++b) {
        TBar* bar = voice->Bars.Add(CreateBar());
        ClearBar(bar);
        bar->Header.Numerator = 4;
        bar->Header.Denominator = 4;
        for (int i = 0; i < ElementsPerBar; ++i) {
            TElementPtr e = NewElement();
            SetElementKind(e.get(), i % 4 == 3 ? KindStaccato : 10 + (i * 7 + b) % 30);
            SetElementPosition(e.get(), 1 + 16 * (i / 2));
            SetNoteValue(e.get(), 5);
            if (i == 1 && v > 0) {
                SetElementSourceId(e.get(), work.VoiceList[v - 1]->Bars[b]->Elements[0]->Id);
                SetReferenceFlag(e.get(), true);
            }
            bar->Elements.Add(std::move(e));
        }
    }
    auto staff = std::make_unique<TStaffEntry>();
    InitStaffEntryDefaults(*staff, v);
    work.ConceptSystemDef.Staves.Add(std::move(staff));
}

void BuildWork(TWork& work)
{
    FreeAllVoices(work);
    for (int v = 0; v < Voices; ++v)
        AddFilledVoice(work);
    auto layout = std::make_unique<TLayout>();
    layout->LayoutName = "Partitur";
    auto sheetItem = std::make_unique<TLayoutItem>();
    sheetItem->Kind = ItemSheetUse;
    std::unique_ptr<TSystemDef> sheet = CreateItemSystemDef();
    for (int v = Voices / 2; v < Voices; ++v) {
        auto staff = std::make_unique<TStaffEntry>();
        InitStaffEntryDefaults(*staff, v);
        sheet->Staves.Add(std::move(staff));
    }
    sheetItem->Payload = std::move(sheet);
    layout->Items.Add(std::move(sheetItem));
    auto verses = std::make_unique<TLayoutItem>();
    verses->Kind = ItemRichText;
    TTextBlockPlacement text;
    std::string rtf = "{\\rtf1\\ansi ";
    for (int v = 1; v <= Voices; ++v)
        rtf += "<STR" + std::to_string(v) + ",1>\\par ";
    rtf += "}";
    text.Document.assign(rtf.begin(), rtf.end());
    verses->Payload = std::move(text);
    layout->Items.Add(std::move(verses));
    work.LayoutList.Add(std::move(layout));
}

// Voice 0 (shown by no layout, source of voice 1's references) goes; a
// fresh voice at the end keeps the work's size for the next round. The
// layout shows the second half, which stays out of reach in ten rounds.
void BM_DeleteVoice(benchmark::State& state)
{
    TWork& work = CurrentWork();
    BuildWork(work);
    MainWindowHooks().AskYesNo = [](const std::string&) { return true; };
    DialogHooks().GeheZuStimme = [](int, bool) { return 0; };
    size_t undoBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearBufferList(UndoList(), true);
        Cursor = TCursorState();
        state.ResumeTiming();
        const TVoice* first = work.VoiceList[0];
        benchmark::DoNotOptimize(DeleteVoice());
        if (work.VoiceList[0] == first) {
            state.SkipWithError("nothing deleted");
            break;
        }
        state.PauseTiming();
        undoBytes = UndoList().Empty() ? 0 : UndoList()[0]->Stream.Size();
        AddFilledVoice(work);
        state.ResumeTiming();
    }
    // The whole-work undo entry, which dominates.
    state.counters["undo MB"] = static_cast<double>(undoBytes) / 1e6;
    ClearBufferList(UndoList(), true);
    FreeAllVoices(work);
}
BENCHMARK(BM_DeleteVoice)->Unit(benchmark::kMillisecond)->Iterations(10);

// The whole-work undo entry alone, for the share of the deletion it takes.
void BM_RecordWholeWorkEntry(benchmark::State& state)
{
    TWork& work = CurrentWork();
    BuildWork(work);
    for (auto _ : state) {
        RecordBufferEntry("Stimme l\xF6schen", BufferWholeWork, 1, 0, 0, 0, TBufferSource {}, UndoList(), 0);
        state.PauseTiming();
        ClearBufferList(UndoList(), true);
        state.ResumeTiming();
    }
    FreeAllVoices(work);
}
BENCHMARK(BM_RecordWholeWorkEntry)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
