// What the benchmarks of the real window on a large work share: the work
// built in code in place of the open one, and milliseconds of a stretch.
#pragma once

#include "BenchWindow.h"
#include "BufferList.h"
#include "Selection.h"
#include "Work.h"

#include "ViewWorks.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace mvd::bench {

// Voices x bars in place of the open work, every voice on the concept
// sheet.
inline void ReplaceWithLargeWork(int voices, int bars)
{
    TWork& work = CurrentWork();
    FreeAllVoices(work);
    while (work.ConceptSystemDef.Staves.Count() > 0)
        work.ConceptSystemDef.Staves.Extract(0);
    test::BuildLargeWork(work, voices, bars);
}

// Closes a window on the large work: the selection, the undo and redo
// steps and the voices freed first, so that closing writes nothing back
// of them, then the window's own shut-down, and its file tree removed.
inline void CloseLargeWorkWindow(std::unique_ptr<Tgrundwindow>& window, const std::filesystem::path& root)
{
    FreeListWithItems(&ActiveBuffer());
    ClearBufferList(UndoList(), true);
    ClearBufferList(RedoList(), true);
    FreeAllVoices(CurrentWork());
    window->FormClose();
    window.reset();
    std::filesystem::remove_all(root);
}

inline double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace mvd::bench
