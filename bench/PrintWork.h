// A seeded orchestral score for the page-output benchmarks: 22 staves of 44
// bars of 4/4 (about 3000 notes and rests) and a layout of one system of
// four bars per A4 page, eleven pages.
#pragma once

#include "FontRec.h"
#include "LayoutItem.h"
#include "PageLayouts.h"
#include "SystemDef.h"
#include "ViewWorks.h"
#include "Work.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace mvd::bench {

// 44 bars at 4 a page give 11 system lines, one per page.
inline constexpr int PrintWorkStaves = 22;
inline constexpr int PrintWorkBars = 44;
inline constexpr int PrintWorkBarsPerPage = 4;

// Notes and rests made.
inline int BuildPrintWork(TWork& work, uint32_t seed = 19)
{
    // `std::mt19937` yields the same sequence for the same seed, so a seed always builds the same
    // work. Draws happen in the order pick, rest, pitch, so adding or moving a draw changes every
    // following event.
    std::mt19937 random(seed);
    work.Header.Title = "Orchesterprobe";
    work.Header.ViewSettings.Zoom = 100;
    work.ConceptSystemDef.NoteDensity = 120;
    test::AddArialFontTable(work);
    int events = 0;
    for (int s = 0; s < PrintWorkStaves; ++s) {
        TVoice* voice = test::AddViewVoice(work, "Stimme " + std::to_string(s + 1));
        for (int b = 0; b < PrintWorkBars; ++b) {
            // Staves 3, 6, 9 and so on (s = 2, 5, 8, …) pass 1 here, the others 0.
            TBar* bar = test::AddViewBar(voice, 4, 4, s % 3 == 2 ? 1 : 0);
            // Value codes 3 half, 4 quarter, 5 eighth; positions in 1/128.
            for (int position = 1; position < 129;) {
                // Pick 0 of 8 gives an eighth. Picks 1–4 give a half, but only at position 1 or
                // 65. The rest give a quarter.
                const int pick = int(random() % 8);
                int value = pick == 0 ? 5 : (pick < 5 && (position - 1) % 64 == 0 ? 3 : 4);
                int length = value == 3 ? 64 : (value == 4 ? 32 : 16);
                // Only a quarter at 113 can overrun the bar (113 + 32 = 145); it becomes an
                // eighth. Since every length is a multiple of 16 from position 1, each bar ends
                // exactly at 129.
                if (position + length > 129) {
                    value = 5;
                    length = 16;
                }
                // About one event in seven is a rest. Pitches run from 14 to 26, and the last
                // argument is 5 for rests and 6 for notes.
                const bool rest = random() % 7 == 0;
                test::AddViewNote(bar, position, value, 14 + int(random() % 13), rest ? 5 : 6);
                position += length;
                ++events;
            }
        }
    }
    auto layout = std::make_unique<TLayout>();
    layout->LayoutName = "Partitur";
    auto add = [&](uint8_t kind, TLayoutItemPayload payload) {
        test::AddLayoutItem(*layout, kind, std::move(payload));
    };
    TPageSetup setup;
    setup.PageWidth = 595;
    setup.PageHeight = 842;
    setup.TopMargin = setup.BottomMargin = 40;
    setup.LeftMargin = setup.RightMargin = 50;
    setup.FirstPage = 1;
    add(ItemPageSetup, setup);
    auto sheet = CreateItemSystemDef();
    AssignSystemDef(sheet.get(), &work.ConceptSystemDef);
    sheet->Id = 1;
    sheet->Name = "Layoutbogen 1";
    add(ItemSheetUse, std::move(sheet));
    // `first` runs 0, 4, …, 40, so there are 11 lines, with a page break before each but the
    // first.
    for (int first = 0; first < PrintWorkBars; first += PrintWorkBarsPerPage) {
        if (first > 0)
            add(ItemPageBreak, TPageBreakItem { 1, 0, 0 });
        TSystemLine line;
        for (int b = first; b < first + PrintWorkBarsPerPage; ++b)
            line.BarEntries.push_back(TBarEntry { 1, static_cast<int16_t>(b), 0, 0, 0, std::nullopt });
        line.BarEntryCount = static_cast<int32_t>(line.BarEntries.size());
        // 23 entries, one more than the staves.
        line.StaffEntries.resize(PrintWorkStaves + 1);
        add(ItemSystemLine, std::move(line));
    }
    work.LayoutList.Add(std::move(layout));
    // The count of notes and rests across all staves, about 3000 per the header.
    return events;
}

} // namespace mvd::bench
