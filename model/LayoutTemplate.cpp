/*
 * Converts a layout's item list in place into template form. Sheets are first indexed by id. Then
 * each system line is judged by its bar entries: the first entry at bar 0, or at a bar whose
 * header has bit 0 of SectionFlags set, gives the bar and sheet of a numbered section marker. That
 * marker replaces the line's kind and payload, and the bar is read from the first staff's voice of
 * the entry's sheet. Lines without such an entry are deleted, other items stay, and a new header
 * item leads the list.
 */
#include "LayoutTemplate.h"

#include "Bar.h"
#include "ProcessState.h"
#include "SystemDef.h"
#include "Work.h"

#include <array>
#include <memory>

namespace mvd {

namespace {

// Longer texts are cut to these lengths by substr, not refused.
constexpr size_t MaxTemplateNameLength = 20;
constexpr size_t MaxTemplateDescriptionLength = 200;

using TSheetTable = std::array<const TSystemDef*, 256>;

TSheetTable SheetsById(const TLayoutItemList& items)
{
    // A later definition with the same id overwrites an earlier one in the table.
    TSheetTable sheets {};
    for (const auto& item : items)
        if (const TSystemDef* sheet = item->Sheet())
            sheets[sheet->Id] = sheet;
    return sheets;
}

bool StartsSection(const TSheetTable& sheets, const TBarEntry& entry)
{
    // Bar 0 counts as a start without a sheet lookup, even when the entry's sheet id has no
    // definition.
    if (entry.Bar == 0)
        return true;
    const TSystemDef* sheet = sheets[entry.SheetId];
    // An unknown sheet, or one without staves, has no voice to read a section flag from.
    if (!sheet || sheet->Staves.Empty())
        return false;
    return GetBar(sheet->Staves[0]->Voice, entry.Bar)->Header.SectionFlags & 1;
}

const TBarEntry* SectionStartOfLine(const TSheetTable& sheets, const TSystemLine& line)
{
    for (const TBarEntry& entry : line.BarEntries)
        if (StartsSection(sheets, entry))
            return &entry;
    return nullptr;
}

void RemoveHeaders(TLayoutItemList& items)
{
    // Walking backwards keeps Delete from shifting indices that are still to be visited.
    for (int i = items.Count() - 1; i >= 0; --i)
        if (items[i]->Kind == ItemTemplateHeader)
            items.Delete(i);
}

TTemplateHeader* InsertHeader(TLayoutItemList& items, const std::string& name, const std::string& description)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = ItemTemplateHeader;
    TTemplateHeader header;
    header.Name = name.substr(0, MaxTemplateNameLength);
    header.Description = description.substr(0, MaxTemplateDescriptionLength);
    item->Payload = std::move(header);
    // Inserting at index 0 moves every other item one place down.
    return items.Insert(0, std::move(item))->As<TTemplateHeader>();
}

} // namespace

void SetLayoutTemplateHeader(TLayoutItemList& items, const std::string& name, const std::string& description)
{
    RemoveHeaders(items);
    TTemplateHeader* header = InsertHeader(items, name, description);
    // The current item moves with the shift caused by the header at index 0.
    ++Cursor.aktzeile;
    const TSheetTable sheets = SheetsById(items);
    uint8_t markers = 0;
    for (int i = 0; i < items.Count();) {
        const TSystemLine* line = items[i]->As<TSystemLine>();
        if (!line) {
            ++i;
            continue;
        }
        const TBarEntry* start = SectionStartOfLine(sheets, *line);
        if (!start) {
            // No increment here: the next item has moved into index i.
            items.Delete(i);
            continue;
        }
        TSectionMarker marker;
        marker.Bar = static_cast<uint16_t>(start->Bar);
        marker.SheetId = start->SheetId;
        // Markers are numbered from 1 in list order.
        marker.Number = ++markers;
        items[i]->Kind = ItemSectionMarker;
        items[i]->Payload = marker;
        ++i;
    }
    // The count is taken after deletions and includes the header itself.
    header->Value = items.Count();
}

} // namespace mvd
