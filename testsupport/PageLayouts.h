// Layouts built in code for the page-output tests: pages of a header that
// names its page number and a space, separated by manual page breaks.
#pragma once

#include "Layout.h"
#include "LayoutItem.h"
#include "SystemDef.h"
#include "Work.h"

#include <memory>
#include <string>

namespace mvd::test {

inline void AddLayoutItem(TLayout& layout, uint8_t kind, TLayoutItemPayload payload)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = kind;
    item->Payload = std::move(payload);
    layout.Items.Add(std::move(item));
}

inline void AddPageLayout(TWork& work, const std::string& name, int pages, uint16_t width = 595,
    uint16_t height = 842, uint16_t firstPage = 1)
{
    auto layout = std::make_unique<TLayout>();
    layout->LayoutName = name;
    auto add
        = [&](uint8_t kind, TLayoutItemPayload payload) { AddLayoutItem(*layout, kind, std::move(payload)); };
    TPageSetup setup;
    setup.PageWidth = width;
    setup.PageHeight = height;
    setup.TopMargin = setup.BottomMargin = setup.LeftMargin = setup.RightMargin = 40;
    setup.FirstPage = firstPage;
    add(ItemPageSetup, setup);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            add(ItemPageBreak, TPageBreakItem { 1, 0, 0 });
        TTextBlockPlacement header;
        const std::string rtf = "{\\rtf1\\ansi Seite <SEITE>\\par}";
        header.Document.assign(rtf.begin(), rtf.end());
        add(ItemRichText, std::move(header));
        TVerticalSpace space;
        space.Space = 400;
        add(ItemVerticalSpace, space);
    }
    work.LayoutList.Add(std::move(layout));
}

// A layout that appends new bars by itself, with one sheet showing voices
// 0 to staves - 1 and one system line of bars 0 to bars - 1.
inline TLayout* AddOneLineLayout(TWork& work, int staves, int bars)
{
    auto layout = std::make_unique<TLayout>();
    layout->Bytes417[1] = 1;
    auto sheet = CreateItemSystemDef();
    sheet->Id = 1;
    for (int v = 0; v < staves; ++v) {
        auto staff = std::make_unique<TStaffEntry>();
        staff->Voice = v;
        sheet->Staves.Add(std::move(staff));
    }
    AddLayoutItem(*layout, ItemSheetUse, std::move(sheet));
    TSystemLine line;
    for (int b = 0; b < bars; ++b) {
        TBarEntry entry;
        entry.SheetId = 1;
        entry.Bar = static_cast<int16_t>(b);
        line.BarEntries.push_back(entry);
    }
    line.BarEntryCount = bars;
    AddLayoutItem(*layout, ItemSystemLine, std::move(line));
    return work.LayoutList.Add(std::move(layout));
}

// Every entry of every system line with all its fields, a line of text per
// system line led by its stored count: layouts compared as text.
inline std::string LineEntriesText(const TLayout& layout)
{
    std::string text;
    for (const auto& item : layout.Items) {
        const TSystemLine* line = item->As<TSystemLine>();
        if (!line)
            continue;
        text += "[" + std::to_string(line->BarEntryCount) + "]";
        for (const TBarEntry& e : line->BarEntries) {
            text += " " + std::to_string(e.SheetId) + ":" + std::to_string(e.Bar) + "/" + std::to_string(e.NaturalWidth)
                + "/" + std::to_string(e.BarsCovered) + "/" + std::to_string(e.Value) + "/";
            if (e.Values)
                for (int32_t v : *e.Values)
                    text += std::to_string(v) + ",";
            else
                text += "-";
        }
        text += "\n";
    }
    return text;
}

} // namespace mvd::test
