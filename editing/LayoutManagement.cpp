/*
 * Implements the layout operations declared in the header, with no state of its own beyond the
 * global Cursor that DeleteLayout adjusts. DeleteLayout removes the list entry, then walks every
 * bar of every voice. In each bar it drops or renumbers the layout-specific elements and the
 * per-layout offsets, so that later layouts keep their own. The two copy functions write a layout
 * through the record or item writer into a memory stream and read it back. The remaining functions
 * read a layout's items to build the counts and texts that the dialogs show.
 */
#include "LayoutManagement.h"

#include "ElementRemoval.h"
#include "Layout.h"
#include "LayoutItems.h"
#include "MemoryStream.h"
#include "ProcessState.h"
#include "RecordCodecs.h"
#include "ScoreElement.h"
#include "SystemDef.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <cstdio>

namespace mvd {

bool DeleteLayout(TWork& work, int index)
{
    if (index < 0 || index >= work.LayoutList.Count())
        return false;
    // The entry goes first, so every later use of LayoutList.Count(), the clamp included, sees the
    // shortened list.
    work.LayoutList.Delete(index);
    for (int v = 0; v < work.VoiceList.Count(); ++v) {
        TVoice* voice = work.VoiceList[v];
        for (int b = 0; b < voice->Bars.Count(); ++b) {
            TBar* bar = voice->Bars[b];
            // Backwards, so that a removal with dependants leaves the
            // indices still to visit in place.
            for (int e = bar->Elements.Count() - 1; e >= 0; --e) {
                // A removal that also took dependants before index e can shrink the bar below the
                // next index visited; such indices are skipped.
                if (e >= bar->Elements.Count())
                    continue;
                TScoreElement* element = bar->Elements[e];
                if (!IsLayoutSpecific(element))
                    continue;
                if (element->LayoutIndex == index)
                    RemoveElementWithDependants(bar, e);
                else if (element->LayoutIndex > index)
                    --element->LayoutIndex;
            }
        }
        // The offsets follow their layout like the elements do.
        auto& offsets = voice->Offsets;
        // Erase-remove drops every offset of the deleted layout; the loop after it shifts the
        // offsets of later layouts down by one.
        offsets.erase(std::remove_if(offsets.begin(), offsets.end(),
                                     [index](const TLayoutOffset& o) { return o.LayoutIndex == index; }),
                      offsets.end());
        for (TLayoutOffset& o : offsets)
            if (o.LayoutIndex > index)
                --o.LayoutIndex;
    }
    // The last layout shown keeps naming the same layout; when that was the
    // deleted one, the layout now at its place (the one before it at the
    // end of the list).
    if (Cursor.LastLayout > index)
        --Cursor.LastLayout;
    // With three layouts, LastLayout 2 and layout 2 deleted, LastLayout stays 2 and is clamped to
    // 1; deleting the only layout leaves -1.
    Cursor.LastLayout = std::clamp<int32_t>(Cursor.LastLayout, -1, work.LayoutList.Count() - 1);
    return true;
}

std::string PageFileName(const std::string& layoutName)
{
    if (layoutName.empty())
        return "Seite";
    std::string name = layoutName;
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Only single bytes are tested, so bytes from 0x80 up pass unchanged.
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            c = '_';
    }
    return name;
}

void CopyLayoutRecord(const TLayout& from, TLayout& to)
{
    TMemoryStream bytes;
    // The record reader takes its fields from this serialized form, so only what the writer stores
    // is copied.
    WriteLayoutRecord(bytes, from, false);
    // Rewound so that the reader starts at the first byte written.
    bytes.Position = 0;
    ReadLayoutRecord(bytes, to);
}

std::unique_ptr<TLayout> CopyLayout(const TLayout& record, const TLayout& itemsOf)
{
    auto copy = std::make_unique<TLayout>();
    CopyLayoutRecord(record, *copy);
    TMemoryStream items;
    WriteLayoutItems(items, itemsOf.Items);
    items.Position = 0;
    // The items come back through the reader at the work's file version, with the source's item
    // count passed along and the copy's PageBreakCount handed to the reader.
    ReadLayoutItems(items, itemsOf.Items.Count(), copy->Items, WorkHeader().WorkFileVersion, copy->PageBreakCount);
    return copy;
}

TLayoutCounts CountLayoutItems(const TLayout& layout)
{
    TLayoutCounts counts;
    for (const auto& item : layout.Items) {
        if (const auto* line = item->As<TSystemLine>()) {
            ++counts.SystemLines;
            // Each system line adds the number of its bar entries, not the bars they span.
            counts.Bars += static_cast<int>(line->BarEntries.size());
        } else if (item->Kind == ItemTextBlock) {
            ++counts.TextBlocks;
        } else if (const auto* block = item->As<TTextBlockPlacement>()) {
            // A rich-text placement counts only while bit 0 of its flags is clear.
            if (item->Kind == ItemRichText && (block->Flags & 1) == 0)
                ++counts.TextBlocks;
        }
    }
    return counts;
}

std::string LayoutStaffCountsText(const TLayout& layout)
{
    std::vector<int> seen;
    // Starts with a blank and puts one after each count, so a layout without sheets gives " ".
    std::string text = " ";
    for (const auto& item : layout.Items) {
        const TSystemDef* sheet = item->Sheet();
        if (!sheet)
            continue;
        const int count = sheet->Staves.Count();
        if (std::find(seen.begin(), seen.end(), count) != seen.end())
            continue;
        seen.push_back(count);
        text += std::to_string(count) + " ";
    }
    return text;
}

std::string WorkingTimeText(int32_t seconds)
{
    // Negative input becomes 0; seconds past the last full minute are dropped, so 3725 gives
    // "01:02".
    const int64_t total = std::max<int64_t>(0, seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(total / 3600),
                  static_cast<long long>(total / 60 % 60));
    return text;
}

} // namespace mvd
