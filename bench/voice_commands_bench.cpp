// The voice commands whose cost grows with the voice or the work:
// exporting and importing a voice of 500 bars (about 6000 elements) as a
// single-voice file, per element; doubling and halving the metre of that
// voice, per bar; and removing the empty first voice of a work of 200
// voices x 500 bars after an import, which renumbers every later voice.
//
// Run an optimised build for figures:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMVD_BUILD_TESTS=OFF
//   cmake --build build-bench --target mvd_voice_commands_bench && build-bench/bench/mvd_voice_commands_bench
#include "Bar.h"
#include "BufferList.h"
#include "DefaultParameterSet.h"
#include "FontRec.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "MemoryStream.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "SideFiles.h"
#include "SystemDef.h"
#include "VoiceDeletion.h"
#include "VoiceImport.h"
#include "VoiceMetre.h"
#include "Voice.h"
#include "Work.h"
#include "WorkSaving.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace mvd;

constexpr int Bars = 500;
constexpr int ElementsPerBar = 12;

// Notes, a word and a staccato per bar, a text line, a reference to the
// bar before.
void AddVoice(TWork& work, int bars, int elementsPerBar)
{
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    voice->Header.OwnIndex = static_cast<uint16_t>(voice->Place.Index);
    for (int b = 0; b < bars; ++b) {
        TBar* bar = voice->Bars.Add(CreateBar());
        ClearBar(bar);
        bar->Header.Numerator = 4;
        bar->Header.Denominator = 4;
        bar->Header.NominalLength = 129;
        bar->TextLines = { "la" };
        for (int i = 0; i < elementsPerBar; ++i) {
            TElementPtr e = NewElement();
            const int kind = i == 10 ? KindWord : i == 11 ? KindStaccato : KindFirstNote + (i * 5 + b) % 30;
            SetElementKind(e.get(), kind);
            SetElementPosition(e.get(), 1 + 12 * (i % 10));
            if (IsRestOrNoteKind(kind))
                SetNoteValue(e.get(), 5);
            if (kind == KindWord)
                SetElementByte(e.get(), 8, 2);
            if (i == 1 && b > 0) {
                SetElementSourceId(e.get(), voice->Bars[b - 1]->Elements[0]->Id);
                SetReferenceFlag(e.get(), true);
            }
            bar->Elements.Add(std::move(e));
        }
    }
    work.ConceptSystemDef.Staves.Add(CreateNewVoiceStaff(voice->Place.Index));
}

void AddFonts(TWork& work)
{
    for (uint8_t id : { 1, 2, 3 }) {
        TFontTableEntry entry;
        entry.Id = id;
        entry.Font.Name = "Schrift" + std::to_string(id);
        entry.Font.Size = -10;
        work.Header.FontTable.push_back(entry);
    }
}

void SetUp()
{
    static const bool done = [] {
        InstallEditingHooks();
        MainWindowHooks().AskYesNo = [](const std::string&) { return true; };
        return true;
    }();
    (void)done;
}

void BM_ExportVoice(benchmark::State& state)
{
    SetUp();
    TWork work;
    TActiveWorkScope scope(work);
    work.ParameterSet = DefaultParameterSet();
    AddFonts(work);
    AddVoice(work, Bars, ElementsPerBar);
    for (auto _ : state) {
        TMemoryStream stream;
        WriteSingleVoiceFile(stream, work, 0);
        benchmark::DoNotOptimize(stream.Data.data());
    }
    state.SetItemsProcessed(state.iterations() * Bars * ElementsPerBar);
}
BENCHMARK(BM_ExportVoice)->Unit(benchmark::kMillisecond);

// The whole command: the undo entry of the small work, reading, fonts,
// references, adoption.
void BM_ImportVoice(benchmark::State& state)
{
    SetUp();
    const std::string path = (std::filesystem::temp_directory_path() / "mvd_voice_commands_bench.mvs").string();
    {
        TWork source;
        TActiveWorkScope scope(source);
        AddFonts(source);
        AddVoice(source, Bars, ElementsPerBar);
        ExportVoice(path, source, 0);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto work = std::make_unique<TWork>();
        {
            TActiveWorkScope scope(*work);
            work->ParameterSet = DefaultParameterSet();
            AddFonts(*work);
            AddVoice(*work, 1, 1);
            Cursor = TCursorState();
            state.ResumeTiming();
            ImportVoiceFile(path, {});
            state.PauseTiming();
            UndoList().Clear();
        }
        work.reset();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * Bars * ElementsPerBar);
}
BENCHMARK(BM_ImportVoice)->Unit(benchmark::kMillisecond);

// Doubling and halving in turn, each with its voice undo entry and the
// formatting of every bar.
void BM_ChangeVoiceMetre(benchmark::State& state)
{
    SetUp();
    TWork work;
    TActiveWorkScope scope(work);
    work.ParameterSet = DefaultParameterSet();
    AddVoice(work, Bars, ElementsPerBar - 2);
    bool doubling = false;
    for (auto _ : state) {
        ChangeVoiceMetre(0, doubling);
        doubling = !doubling;
        UndoList().Clear();
    }
    state.SetItemsProcessed(state.iterations() * Bars);
}
BENCHMARK(BM_ChangeVoiceMetre)->Unit(benchmark::kMillisecond);

// The removal of an empty first voice before 200 voices x 500 bars.
void BM_RemoveEmptyFirstVoice(benchmark::State& state)
{
    SetUp();
    TWork work;
    TActiveWorkScope scope(work);
    work.ParameterSet = DefaultParameterSet();
    for (int v = 0; v < 200; ++v)
        AddVoice(work, Bars, 4);
    for (auto _ : state) {
        state.PauseTiming();
        TVoice* empty = work.VoiceList.Insert(0, CreateVoice());
        ClearBar(empty->Bars.Add(CreateBar()));
        for (const auto& staff : work.ConceptSystemDef.Staves)
            ++staff->Voice;
        work.ConceptSystemDef.Staves.Insert(0, CreateNewVoiceStaff(0));
        state.ResumeTiming();
        RemoveVoiceFromWork(0);
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_RemoveEmptyFirstVoice)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
