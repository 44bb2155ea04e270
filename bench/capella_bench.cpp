// Importing capella files: reading the file into records, and reading plus
// importing (the voices with their bars, notes and symbols), and the whole
// voice import with formatting, for generated files of 1000 to 10 000
// chords; items are the file's objects.
#include "CapellaImport.h"
#include "CapellaWriter.h"
#include "DefaultParameterSet.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "Voice.h"
#include "Work.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace mvd;
using namespace mvd::test;

// Two staves of two layers in systems of eight 4/4 bars: quarter chords of
// two heads with a tie, a slur and a syllable now and then, a barline after
// every fourth chord; the lower layer half notes and rests.
TBytes GeneratedFile(int chords, int& objects)
{
    // objects counts every chord, note, rest and barline written to the file.
    objects = 0;
    std::vector<TCapSystemSpec> systems;
    constexpr int ChordsPerSystem = 32;
    // Each system carries 32 chords on each of its two staves, so the count rounds up to a
    // multiple of 64: 1000 gives 16 systems (1024 chords), 10000 gives 157 (10048).
    for (int first = 0; first < chords; first += 2 * ChordsPerSystem) {
        TCapSystemSpec system;
        for (int staff = 0; staff < 2; ++staff) {
            std::vector<TBytes> upper;
            std::vector<TBytes> lower;
            for (int n = 0; n < ChordsPerSystem; ++n) {
                TCapChordSpec c;
                c.Heads = { { (n * 3) % 7 - 3, n % 5 == 0 ? 1 : 0 }, { (n * 3) % 7, 0 } };
                // Every eighth chord starts a slur, chords with n % 4 == 1 get tie flags, and even
                // chords get a syllable.
                if (n % 8 == 0)
                    c.Drawings = { CapSlur(3) };
                if (n % 4 == 1)
                    c.TieFlags = 2;
                if (n % 2 == 0)
                    c.Lyrics = { { "la", 4 } };
                upper.push_back(CapChord(c));
                // The lower layer gets one object per two chords, a note on every fourth and a
                // rest in between.
                if (n % 2 == 0)
                    lower.push_back(n % 4 == 0 ? CapNote(-7, 1) : CapRest(1));
                // A barline in both layers after each fourth chord: per staff and system, 40 upper
                // plus 24 lower objects, so 128 per system and 2048 for 1000 chords.
                if (n % 4 == 3) {
                    upper.push_back(CapBarline());
                    lower.push_back(CapBarline());
                }
            }
            objects += static_cast<int>(upper.size() + lower.size());
            system.push_back(TCapStaffSpec { staff, 4, 3, { upper, lower } });
        }
        systems.push_back(system);
    }
    return CapFile({ TCapTemplate::Named("Oben"), TCapTemplate::Named("Unten") }, systems);
}

void Read(benchmark::State& state, const TBytes& file, int objects)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadCapellaFile(file.data(), file.size()));
    // Items are the file's objects, so the rate is objects read per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * objects);
}

void Import(benchmark::State& state, const TBytes& file, int objects)
{
    for (auto _ : state) {
        TWork work;
        work.ParameterSet = DefaultParameterSet();
        // Makes the fresh work active, so the import fills it rather than the program's work.
        TActiveWorkScope scope(work);
        std::vector<int> voices;
        // Two staves must yield exactly two voices; anything else marks the run as failed.
        if (!ImportCapellaBytes(file.data(), file.size(), "bench.cap", voices) || voices.size() != 2)
            state.SkipWithError("refused");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * objects);
}

void ImportAndFormat(benchmark::State& state, const TBytes& file, int objects)
{
    // A static initialiser installs the editing hooks once per process, before the first
    // formatting.
    static const bool hooks = [] {
        InstallEditingHooks();
        return true;
    }();
    (void)hooks;
    for (auto _ : state) {
        TWork work;
        work.ParameterSet = DefaultParameterSet();
        TActiveWorkScope scope(work);
        std::vector<int> voices;
        if (!ImportCapellaBytes(file.data(), file.size(), "bench.cap", voices))
            state.SkipWithError("refused");
        for (int v : voices)
            for (const auto& bar : work.VoiceList[v]->Bars)
                EditingHooks().FormatBar(bar.get(), work.ParameterSet.FormatSetBytes(2));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * objects);
}

} // namespace

int main(int argc, char** argv)
{
    for (int chords : { 1000, 10000 }) {
        int objects = 0;
        const TBytes file = GeneratedFile(chords, objects);
        const std::string name = "Chords" + std::to_string(chords);
        // The lambdas copy the file bytes, so each benchmark owns them after the loop ends.
        benchmark::RegisterBenchmark((name + "/Read").c_str(), [file, objects](benchmark::State& s) { Read(s, file, objects); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/ReadAndImport").c_str(),
            [file, objects](benchmark::State& s) { Import(s, file, objects); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/ReadImportAndFormat").c_str(),
            [file, objects](benchmark::State& s) { ImportAndFormat(s, file, objects); })
            ->Unit(benchmark::kMillisecond);
    }
    // Registration comes first so that command-line filters apply to the generated names.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
