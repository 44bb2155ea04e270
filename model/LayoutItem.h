// The typed entries of a layout's item list: page set-up, system lines with
// their bar entries, indents, template headers, page texts, breaks, section
// markers, spaces, layout-sheet uses, text blocks, rich-text blocks and
// pictures.
#pragma once

#include "OwnedList.h"
#include "PageRecords.h"
#include "SystemDef.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mvd {

enum TLayoutItemKind : uint8_t {
    ItemPageSetup = 0,
    ItemPlainText = 1,
    ItemSystemLine = 2,
    ItemIndent = 4,
    ItemKind5 = 5,
    ItemTemplateHeader = 6,
    ItemPageText = 8,
    ItemPageBreak = 9,
    ItemSectionMarker = 10,
    ItemVerticalSpace = 12,
    ItemSheetUse = 13,
    ItemTextBlock = 14,
    ItemRichText = 15,
    ItemPicture = 16,
};

// One bar of a system line (also known as TSystemRef).
struct TBarEntry {
    uint8_t SheetId = 0;
    int16_t Bar = 0;
    uint16_t NaturalWidth = 0;
    uint16_t BarsCovered = 0;
    uint16_t Value = 0;
    std::optional<std::vector<int32_t>> Values; // none or a list of 32-bit values
};
using TSystemRef = TBarEntry;

// Per-staff state of a system line.
struct TLineStaffEntry {
    uint8_t HiddenByUser = 0;
    uint8_t HiddenEmpty = 0;
    int32_t DistanceCorrection = 0; // tenths of a point
};

struct TSystemLine {
    int32_t BarEntryCount = 0;
    uint8_t LineEnd = 10; // 10 normal, 13 fixed line end
    std::vector<TBarEntry> BarEntries;
    std::vector<TLineStaffEntry> StaffEntries;
};

struct TIndentItem {
    int16_t Left = 0;  // tenths of a point
    int16_t Right = 0;
    uint8_t Permanent = 0; // 1 from this line on, 0 this line only
    std::array<uint8_t, 9> Rest{};
};

struct TKind5Item {
    std::array<uint8_t, 8> Bytes{};
};

struct TTemplateHeader {
    int32_t Value = 0; // the item count of the template
    std::string Name;        // at most 20 characters
    std::string Description; // at most 200
    std::array<uint8_t, 500> Rest{};
};

struct TPageBreakItem {
    uint8_t Manual = 0;  // 1 manual, 0 automatic
    uint8_t Balance = 0; // 0 as the page set-up says, 1 on, 2 off
    uint8_t Third = 0;
};

// Marks where a section begins in a layout template.
struct TSectionMarker {
    uint16_t Bar = 0;
    uint8_t SheetId = 0;
    uint8_t Number = 0; // running number; 0 all sections
    std::array<uint8_t, 4> Rest{};
};

struct TVerticalSpace {
    int32_t Space = 0; // tenths of a point
    int32_t Value = 0;
    std::array<uint8_t, 10> Rest{};
};

struct TTextBlockItem {
    TTextBlockRec Block;
    std::string Text;
};

// Placement of a rich-text block and its document (RTF bytes).
struct TTextBlockPlacement {
    int32_t Flags = 0;       // bit 0 fixed vertical position, bit 1 odd pages, bit 2 even pages
    int32_t FixedHeight = 0; // points
    int32_t FirstPage = 0;
    int32_t LastPage = 0;
    int32_t VerticalPosition = 0;
    int32_t SecondPosition = 0;
    int32_t SpaceBefore = 0; // points
    int32_t SpaceAfter = 0;
    uint8_t FixedHeightFlag = 0;
    uint8_t InsertMode = 0;
    uint8_t UnitCodes = 0;
    std::vector<uint8_t> Document;
};

struct TPictureItem {
    int32_t SpaceBefore = 0; // points
    int32_t SpaceAfter = 0;
    int32_t Height = 0;
    uint8_t WholePage = 0;
    std::vector<uint8_t> Jpeg;
    uint16_t Value = 0; // unit codes
};

using TLayoutItemPayload = std::variant<TPageSetup, std::string, TSystemLine, TIndentItem, TKind5Item, TTemplateHeader,
                                        TPageTextRec, TPageBreakItem, TSectionMarker, TVerticalSpace,
                                        std::unique_ptr<TSystemDef>, TTextBlockItem, TTextBlockPlacement, TPictureItem>;

struct TLayoutItem {
    uint8_t Kind = 0;
    TLayoutItemPayload Payload;

    template <typename T>
    T* As()
    {
        return std::get_if<T>(&Payload);
    }
    template <typename T>
    const T* As() const
    {
        return std::get_if<T>(&Payload);
    }
    // The layout sheet of a kind-13 item, nullptr for other kinds.
    TSystemDef* Sheet() const
    {
        const auto* p = std::get_if<std::unique_ptr<TSystemDef>>(&Payload);
        return p ? p->get() : nullptr;
    }
};

using TLayoutItemList = TOwnedList<TLayoutItem>;

} // namespace mvd
