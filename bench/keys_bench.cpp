// Translation and dispatch of a mixed key stream over the full registry.
#include "KeyAction.h"
#include "KeyTranslation.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace mvd;

static void BM_TranslateAndDispatch(benchmark::State& state)
{
    TKeyActions keys;
    keys.Build(0, false);
    for (TKeyActionList& list : keys.Lists)
        list.Suspended = true;
    keys.Lists[CursorList].Suspended = false;
    keys.ApplyLayout(2);
    struct TKey {
        quint32 Scan;
        int QtKey;
        Qt::KeyboardModifiers Mods;
    };
    const std::vector<TKey> stream = {
        { 38, Qt::Key_A, Qt::NoModifier }, { 0, Qt::Key_Right, Qt::NoModifier },
        { 10, Qt::Key_Exclam, Qt::ShiftModifier }, { 0, Qt::Key_5, Qt::KeypadModifier },
        { 65, Qt::Key_Space, Qt::NoModifier }, { 0, Qt::Key_F5, Qt::ShiftModifier },
        { 34, Qt::Key_Udiaeresis, Qt::NoModifier }, { 0, Qt::Key_Backtab, Qt::ShiftModifier },
        { 200, Qt::Key_unknown, Qt::NoModifier }, { 52, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier },
    };
    size_t i = 0;
    for (auto _ : state) {
        const TKey& k = stream[i++ % stream.size()];
        benchmark::DoNotOptimize(keys.ActionForKey(TranslateKey(k.Scan, k.QtKey, k.Mods, 0)));
    }
}
BENCHMARK(BM_TranslateAndDispatch);

// What the menus' keys cost after each command: which desktop keys the live
// lists hold (one pass over the live lists), in note entry (arg 2) and in
// lyrics (arg 7), where the lists hold Ctrl+Y.
static void BM_StandardKeysTaken(benchmark::State& state)
{
    TKeyActions keys;
    keys.Build(0, false);
    keys.ApplyLayout(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(keys.StandardKeysTaken());
}
BENCHMARK(BM_StandardKeysTaken)->Arg(2)->Arg(7);

BENCHMARK_MAIN();
