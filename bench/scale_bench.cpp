// How the model's whole-work paths scale: writing and loading the work file
// (1.4 to 35 MB, and converting one saved before version 14), sorting
// the bars at opening, change detection, resolving references after an
// edit elsewhere, the upkeep of one element insert, and opening and saving
// a work with a bar of many dynamics, and comparing an autosave copy with
// its work file at start-up. Works of 20 x 200
// to 200 x 500 voices x bars with mixed content: notes and rests, about
// 10 % references within and across voices (some transposed), attached
// slurs and articulation marks, and playback directives.
//
// Run an optimised build for figures:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMVD_BUILD_TESTS=OFF
//   cmake --build build-bench --target mvd_scale_bench && build-bench/bench/mvd_scale_bench
// mvd_scale_bench --write-work VOICES BARS OUT.mvd writes such a work as a
// file (bench/open_save_bench.sh opens and saves them as whole processes).
#include "Bar.h"
#include "ChangeDetection.h"
#include "ElementIds.h"
#include "Layout.h"
#include "MemoryStream.h"
#include "OlderWorkBytes.h"
#include "OlderWorkFile.h"
#include "ScoreElement.h"
#include "Voice.h"
#include "Work.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include <unistd.h>

namespace {

using namespace mvd;

TScoreElement* Add(TBar* bar, int kind, double position)
{
    TElementPtr e = NewElement();
    SetElementKind(e.get(), kind);
    SetElementPosition(e.get(), position);
    TScoreElement* raw = e.get();
    bar->Elements.Add(std::move(e));
    return raw;
}

// A bar of four quarters (one a rest), a staccato, an accent and a slur
// attached to notes, a directive on the accent, and now and then a
// reference to a note of an earlier bar in this or another voice.
void FillBar(TWork& work, TBar* bar, int v, int b, std::mt19937& rng)
{
    bar->Header.Numerator = 4;
    bar->Header.Denominator = 4;
    TScoreElement* notes[4] = {};
    for (int q = 0; q < 4; ++q) {
        const bool rest = q == 3 && b % 2 == 1;
        TScoreElement* n = Add(bar, rest ? KindRest : KindFirstNote + (b + q) % 40, 1 + 32 * q);
        SetNoteValue(n, 4);
        if (!rest)
            SetPitchStep(n, 14 + static_cast<int>(rng() % 14));
        notes[q] = n;
    }
    const auto attach = [&](int kind, TScoreElement* partner, double position) {
        TScoreElement* s = Add(bar, kind, position);
        SetSymbolAttached(s, true);
        s->PartnerId = partner->Id;
        return s;
    };
    attach(KindStaccato, notes[0], 1);
    TScoreElement* accent = attach(KindAccent, notes[1], 33);
    attach(KindSlurStart, notes[0], 1);
    bar->Directives.push_back({ accent, accent->Id, 0, {} });

    if (rng() % 10 < 4 && b > 0) {
        // Two or three of ten elements of such bars refer: ~10 % overall.
        const int sourceVoice = rng() % 2 ? v : static_cast<int>(rng() % (v + 1));
        TBar* from = work.VoiceList[sourceVoice]->Bars[static_cast<int>(rng() % b)];
        for (int k = 0; k < 2; ++k) {
            TScoreElement* source = from->Elements[k];
            TScoreElement* ref = Add(bar, GetElementKind(source), 65 + 16 * k);
            SetElementSourceId(ref, source->Id);
            SetReferenceFlag(ref, true);
            if (sourceVoice != v && rng() % 2) {
                SetReferenceTransposed(ref, true);
                SetReferenceOctave(ref, 0);
            }
        }
    }
}

TWork& LargeWork(int voices, int bars)
{
    static std::map<std::pair<int, int>, std::unique_ptr<TWork>> works;
    auto& slot = works[{ voices, bars }];
    if (slot)
        return *slot;
    slot = std::make_unique<TWork>();
    TWork& work = *slot;
    TActiveWorkScope scope(work);
    std::mt19937 rng(7);
    for (int v = 0; v < voices; ++v) {
        TVoice* voice = work.VoiceList.Add(CreateVoice());
        for (int b = 0; b < bars; ++b) {
            TBar* bar = voice->Bars.Add(CreateBar());
            ClearBar(bar);
            FillBar(work, bar, v, b, rng);
        }
    }
    return work;
}

int VoicesArg(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
int BarsArg(const benchmark::State& state) { return static_cast<int>(state.range(1)); }

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Args({ 20, 200 })->Args({ 200, 500 })->Unit(benchmark::kMillisecond);
}

// The file sizes of the work file: 1.4, 8.9, 17.8 and 35.5 MB.
void FileSizes(benchmark::internal::Benchmark* b)
{
    b->Args({ 20, 200 })->Args({ 50, 500 })->Args({ 100, 500 })->Args({ 200, 500 })->Unit(benchmark::kMillisecond);
}

void BM_WriteWork(benchmark::State& state)
{
    TWork& work = LargeWork(VoicesArg(state), BarsArg(state));
    TActiveWorkScope scope(work);
    size_t bytes = 0;
    for (auto _ : state) {
        TMemoryStream stream;
        WriteWork(work, stream, false);
        bytes = stream.Size();
        benchmark::DoNotOptimize(stream.Data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_WriteWork)->Apply(FileSizes);

// Loads the file into a new work again and again; freeing is not loading.
void MeasureLoading(benchmark::State& state, TMemoryStream& file)
{
    // One load untimed: the first touches of the memory a work of this size
    // takes belong to the whole process (bench/open_save_bench.sh).
    {
        TWork warmUp;
        file.Position = 0;
        LoadWork(warmUp, file, true);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<TWork>();
        file.Position = 0;
        state.ResumeTiming();
        if (!LoadWork(*loaded, file, true))
            state.SkipWithError("load failed");
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Size()));
    state.counters["MB"] = static_cast<double>(file.Size()) / 1e6;
}

void BM_LoadWork(benchmark::State& state)
{
    TWork& work = LargeWork(VoicesArg(state), BarsArg(state));
    TMemoryStream file;
    {
        TActiveWorkScope scope(work);
        WriteWork(work, file, false);
    }
    MeasureLoading(state, file);
}
BENCHMARK(BM_LoadWork)->Apply(FileSizes);

// A work saved before version 14 of the same size: per bar four quarters
// (one a rest), a staccato, an accent and a slur, as 10-byte records, and
// a layout whose sheet shows every voice.
std::vector<uint8_t> OlderWorkBytes(int voices, int bars)
{
    using namespace mvd::test;
    TOldBytes b;
    TOldHeader header;
    header.Voices = voices;
    header.Layouts = 1;
    header.SubVersion = 8;
    TOldSheet sheet;
    for (int v = 0; v < std::min(voices, OlderSheetStaffSlots); ++v)
        sheet.Staves.push_back(TOldStaff { .VoicePlusOne = v + 1 });
    TOldBytes items;
    AppendOldSheetItem(items, sheet);
    AppendOldHeader(b, header);
    for (int v = 0; v < voices; ++v)
        AppendOldVoiceHeader(b, TOldVoice {});
    AppendOldSheet(b, sheet);
    AppendOldLayoutRecord(b, TOldLayout { .ItemBytes = items.Size() });
    b.Append(items.Data);
    AppendOldVoicesMarker(b);
    for (int v = 0; v < voices; ++v) {
        AppendOldTimeSignature(b, 4, 4);
        for (int bar = 0; bar < bars; ++bar) {
            AppendOldBar(b, bar);
            for (int q = 0; q < 4; ++q)
                AppendOldNote(b, q == 3 && bar % 2 ? KindRest : KindFirstNote + 14 + (bar + q) % 14, 1 + 32 * q, 4);
            AppendOldRecord(b, { KindStaccato, 1, 128, 30, 0, 1, 0x7E, 9, 0, 0 });
            AppendOldRecord(b, { KindAccent, 33, 128, 30, 0, 1, 0x7E, 9, 0, 0 });
            AppendOldRecord(b, { KindSlurStart, 1, 128, 30, 0, 0x10, 0x80, 0, 0, 0 });
        }
        AppendOldVoiceEnd(b);
    }
    return b.Data;
}

void BM_LoadOlderWork(benchmark::State& state)
{
    TMemoryStream file(OlderWorkBytes(VoicesArg(state), BarsArg(state)));
    MeasureLoading(state, file);
}
BENCHMARK(BM_LoadOlderWork)->Apply(Sizes);

// The third argument 1 adds a layout that keeps its own offsets: such a work
// is checked in the concept view's order (opening has sorted its bars so).
void BM_IsWorkUnchanged(benchmark::State& state)
{
    TWork& large = LargeWork(VoicesArg(state), BarsArg(state));
    const bool ownOffsets = state.range(2) != 0;
    // The shared large work stays as it is: the variant checks a copy.
    std::unique_ptr<TWork> copy;
    if (ownOffsets) {
        TMemoryStream file;
        {
            TActiveWorkScope scope(large);
            WriteWork(large, file, false);
        }
        copy = std::make_unique<TWork>();
        file.Position = 0;
        TActiveWorkScope scope(*copy);
        if (!LoadWork(*copy, file, true))
            state.SkipWithError("load failed");
        SortBarsInConceptOrder(*copy);
        copy->LayoutList.Add(std::make_unique<TLayout>())->SeparateOffsets = 1;
    }
    TWork& work = ownOffsets ? *copy : large;
    TActiveWorkScope scope(work);
    TakeChangeBaseline(work);
    TMemoryStream reduced;
    WriteWork(work, reduced, true);
    bool unchanged = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(unchanged = IsWorkUnchanged(work));
    if (!unchanged)
        state.SkipWithError("work reads as changed");
    // Seconds per megabyte of the reduced form ("m" = milliseconds).
    state.counters["s_per_MB"] = benchmark::Counter(static_cast<double>(reduced.Size()) / 1e6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["MB"] = static_cast<double>(reduced.Size()) / 1e6;
}
BENCHMARK(BM_IsWorkUnchanged)
    ->Args({ 20, 200, 0 })
    ->Args({ 20, 200, 1 })
    ->Args({ 200, 500, 0 })
    ->Args({ 200, 500, 1 })
    ->Unit(benchmark::kMillisecond);

// Opening sorts every bar for the concept view: a work in stored order
// (the large work adds its symbols after the notes) and one sorted already.
void BM_SortBarsAtOpen(benchmark::State& state)
{
    TWork& work = LargeWork(VoicesArg(state), BarsArg(state));
    TMemoryStream file;
    {
        TActiveWorkScope scope(work);
        WriteWork(work, file, false);
    }
    const bool sorted = state.range(2) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<TWork>();
        file.Position = 0;
        TActiveWorkScope scope(*loaded);
        if (!LoadWork(*loaded, file, true))
            state.SkipWithError("load failed");
        if (sorted)
            SortBarsInConceptOrder(*loaded);
        state.ResumeTiming();
        SortBarsInConceptOrder(*loaded);
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SortBarsAtOpen)
    ->Args({ 20, 200, 0 })
    ->Args({ 20, 200, 1 })
    ->Args({ 200, 500, 0 })
    ->Args({ 200, 500, 1 })
    ->Unit(benchmark::kMillisecond);

// After one element elsewhere was deleted every cached source is suspect;
// resolving all references again must cost O(1) each.
void BM_ResolveReferencesAfterDelete(benchmark::State& state)
{
    TWork& work = LargeWork(VoicesArg(state), BarsArg(state));
    TActiveWorkScope scope(work);
    std::vector<TScoreElement*> references;
    for (const auto& voice : work.VoiceList)
        for (const auto& bar : voice->Bars)
            for (const auto& e : bar->Elements)
                if (IsReference(e.get()))
                    references.push_back(e.get());
    TBar* scratch = work.VoiceList[0]->Bars[0];
    for (auto _ : state) {
        state.PauseTiming();
        Add(scratch, KindStaccato, 100);
        DeleteElementAt(scratch, scratch->Elements.Count() - 1);
        state.ResumeTiming();
        int found = 0;
        for (TScoreElement* e : references)
            found += IsReference(e) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * references.size()));
    state.counters["references"] = static_cast<double>(references.size());
}
BENCHMARK(BM_ResolveReferencesAfterDelete)->Apply(Sizes);

// One note inserted in the middle of a bar and taken out again, with the
// places and the id index kept: independent of the work's size.
void BM_InsertElement(benchmark::State& state)
{
    TWork& work = LargeWork(VoicesArg(state), BarsArg(state));
    TActiveWorkScope scope(work);
    TBar* bar = work.VoiceList[work.VoiceList.Count() / 2]->Bars[BarsArg(state) / 2];
    for (auto _ : state) {
        TElementPtr e = NewElement();
        SetElementKind(e.get(), KindFirstNote);
        TScoreElement* raw = e.get();
        bar->Elements.Insert(2, std::move(e));
        uint16_t v = 0, b = 0, i = 0;
        benchmark::DoNotOptimize(GetElementById(raw->Id, v, b, i));
        DeleteElementAt(bar, 2);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_InsertElement)->Args({ 20, 200 })->Args({ 200, 500 })->Unit(benchmark::kNanosecond);

// Taking the change baseline of a work just loaded, from the bytes read
// (as opening does) and by writing the reduced stream (as after edits).
void BM_BaselineAfterLoad(benchmark::State& state)
{
    TWork& work = LargeWork(VoicesArg(state), BarsArg(state));
    TMemoryStream file;
    {
        TActiveWorkScope scope(work);
        WriteWork(work, file, false);
    }
    auto loaded = std::make_unique<TWork>();
    TStoredBars bars;
    if (!LoadWork(*loaded, file, true, nullptr, &bars) || bars.Voices.empty())
        state.SkipWithError("load failed or its bars are not as written");
    const bool fromBytes = state.range(2) != 0;
    for (auto _ : state) {
        if (fromBytes)
            TakeChangeBaseline(*loaded, file.Data, bars);
        else
            TakeChangeBaseline(*loaded);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Size()));
}
BENCHMARK(BM_BaselineAfterLoad)
    ->ArgNames({ "voices", "bars", "from_bytes" })
    ->Args({ 200, 500, 1 })
    ->Args({ 200, 500, 0 })
    ->Unit(benchmark::kMillisecond);

// One bar with many dynamics and hairpins, each with a playback directive
// (the dynamics attached to the bar's notes), as an import of many
// directions in one measure gives: opening (as "Öffnen..." does) and saving
// such a work cost the same per sign whatever their number. Second
// argument: 0 opening, 1 saving.
void BM_OpenSaveBarOfDynamics(benchmark::State& state)
{
    const int signs = static_cast<int>(state.range(0));
    const bool saving = state.range(1) != 0;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string stem = "mvd_dynamics_bench_" + std::to_string(getpid());
    const std::string path = (folder / (stem + ".mvd")).string();
    const std::string saved = (folder / (stem + "_saved.mvd")).string();
    {
        TWork built;
        TActiveWorkScope building(built);
        TBar* bar = built.VoiceList.Add(CreateVoice())->Bars.Add(CreateBar());
        ClearBar(bar);
        bar->Header.Numerator = 4;
        bar->Header.Denominator = 4;
        constexpr int Notes = 16;
        TScoreElement* notes[Notes] = {};
        for (int q = 0; q < Notes; ++q) {
            notes[q] = Add(bar, KindFirstNote + 14 + q % 8, 1 + 8 * q);
            SetNoteValue(notes[q], 5);
        }
        for (int k = 0; k < signs; ++k) {
            const int kind = k % 8 == 6 ? KindHairpinStart : (k % 8 == 7 ? KindHairpinEnd : KindDynamics);
            TScoreElement* sign = Add(bar, kind, 1 + 8 * (k % Notes));
            if (kind == KindDynamics) {
                SetSymbolAttached(sign, true);
                sign->PartnerId = notes[k % Notes]->Id;
            }
            bar->Directives.push_back({ sign, sign->Id, 3, { 0, 0, 0, 0, static_cast<uint8_t>(k % 128) } });
        }
        std::string problem;
        if (!SaveWorkToNamedFile(built, path, problem))
            state.SkipWithError(problem.c_str());
    }
    if (saving && !OpenWorkWhole(path, false))
        state.SkipWithError("open failed");
    for (auto _ : state) {
        if (saving) {
            std::string problem;
            if (!SaveWorkToNamedFile(CurrentWork(), saved, problem))
                state.SkipWithError(problem.c_str());
        } else if (!OpenWorkWhole(path, false)) {
            state.SkipWithError("open failed");
        }
    }
    // Seconds per sign ("u" = microseconds).
    state.counters["s_per_sign"] = benchmark::Counter(static_cast<double>(signs),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::filesystem::remove(path);
    std::filesystem::remove(saved);
    FreeAllVoices(CurrentWork());
}
BENCHMARK(BM_OpenSaveBarOfDynamics)
    ->ArgNames({ "signs", "saving" })
    ->ArgsProduct({ { 10000, 20000, 40000 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond);

// The start-up look at an autosave copy whose save counter equals its
// work file's, the case that reads both files whole and compares the
// works: both hold the same work here, so the copy goes unasked.
void BM_AutosaveCopyAgainstItsWorkFile(benchmark::State& state)
{
    TWork& work = LargeWork(VoicesArg(state), BarsArg(state));
    TMemoryStream stream;
    {
        TActiveWorkScope scope(work);
        WriteWork(work, stream, false);
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string stem = "mvd_autosave_bench_" + std::to_string(getpid());
    const std::string workFile = (folder / (stem + ".mvd")).string();
    const std::string copy = (folder / (stem + "_copy.mvd")).string();
    std::string problem;
    if (!SaveWorkStreamToFile(stream, workFile, problem) || !SaveWorkStreamToFile(stream, copy, problem))
        state.SkipWithError(problem.c_str());
    for (auto _ : state)
        if (!WorkFileHoldsAutosaveCopy(copy, workFile))
            state.SkipWithError("the same work reads as different");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * stream.Size()));
    state.counters["MB"] = static_cast<double>(stream.Size()) / 1e6;
    std::filesystem::remove(workFile);
    std::filesystem::remove(copy);
}
BENCHMARK(BM_AutosaveCopyAgainstItsWorkFile)->Apply(FileSizes);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--write-work") {
        TWork& work = LargeWork(std::atoi(argv[2]), std::atoi(argv[3]));
        TMemoryStream stream;
        std::string problem;
        if (!WriteWork(work, stream, false) || !SaveWorkStreamToFile(stream, argv[4], problem)) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            return 1;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
