// A layout of the current work built item by item, and a short text form of
// its item list for comparing whole lists in one expectation.
#pragma once

#include "../../model/tests/ModelTestSupport.h"
#include "Layout.h"
#include "LayoutItem.h"
#include "SystemDef.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace mvd::test {

// A bar entry of sheet 1 unless said otherwise.
inline TBarEntry E(int bar, int width = 10, int covered = 0, int sheet = 1)
{
    TBarEntry e;
    e.SheetId = static_cast<uint8_t>(sheet);
    e.Bar = static_cast<int16_t>(bar);
    e.NaturalWidth = static_cast<uint16_t>(width);
    e.BarsCovered = static_cast<uint16_t>(covered);
    e.Values.emplace();
    return e;
}

class LayoutTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        CurrentWork().LayoutList.Add(std::make_unique<TLayout>());
        Cursor.CurrentLayout = 0;
    }

public:
    // Public, so that tables of cases can build through lambdas.
    TLayout& Layout() { return *LayoutList()[0]; }
    TLayoutItemList& Items() { return Layout().Items; }

    template <typename T>
    T& Add(uint8_t kind, T payload)
    {
        auto item = std::make_unique<TLayoutItem>();
        item->Kind = kind;
        item->Payload = std::move(payload);
        return *Items().Add(std::move(item))->template As<T>();
    }

    // Page set-up of height x width points without margins.
    TPageSetup& AddSetup(int height, int width = 500, int firstPage = 1)
    {
        TPageSetup setup;
        setup.PageHeight = static_cast<uint16_t>(height);
        setup.PageWidth = static_cast<uint16_t>(width);
        setup.FirstPage = static_cast<uint16_t>(firstPage);
        return Add(ItemPageSetup, setup);
    }

    // A sheet item with one staff per voice (voices are made as needed).
    TSystemDef& AddSheet(int id, std::vector<int> voices, int distanceAbove = 0, int staffDistance = 0, int bars = 0)
    {
        auto sheet = CreateItemSystemDef();
        sheet->Id = static_cast<uint8_t>(id);
        sheet->DistanceAbove = distanceAbove;
        for (int v : voices) {
            while (VoiceList().Count() <= v)
                AddVoice(bars);
            auto staff = std::make_unique<TStaffEntry>();
            staff->Voice = v;
            staff->Distance = staffDistance;
            staff->LineHeight = 20;
            sheet->Staves.Add(std::move(staff));
        }
        sheet->StaffCount = static_cast<uint8_t>(sheet->Staves.Count());
        auto item = std::make_unique<TLayoutItem>();
        item->Kind = ItemSheetUse;
        TSystemDef* raw = sheet.get();
        item->Payload = std::move(sheet);
        Items().Add(std::move(item));
        return *raw;
    }

    TSystemLine& AddLine(std::vector<TBarEntry> entries, uint8_t lineEnd = 10)
    {
        TSystemLine line;
        line.LineEnd = lineEnd;
        line.BarEntries = std::move(entries);
        line.BarEntryCount = static_cast<int32_t>(line.BarEntries.size());
        return Add(ItemSystemLine, std::move(line));
    }

    void AddBreak(bool manual) { Add(ItemPageBreak, TPageBreakItem { static_cast<uint8_t>(manual ? 1 : 0), 0, 0 }); }
    void AddSpace(int tenths) { Add(ItemVerticalSpace, TVerticalSpace { tenths, 0, {} }); }
    void AddIndent(int left, int right, bool permanent)
    {
        Add(ItemIndent, TIndentItem { static_cast<int16_t>(left), static_cast<int16_t>(right),
                            static_cast<uint8_t>(permanent ? 1 : 0), {} });
    }

    // Appends items written as Describe writes them; entries are of sheet 1
    // with the given width, "3*1" covers one bar, "3" none. "S" is a sheet
    // of id 1 over voice 0.
    void Build(const std::string& text, int width = 10)
    {
        std::istringstream in(text);
        std::string token;
        std::vector<TBarEntry> entries;
        bool inLine = false;
        while (in >> token) {
            if (token[0] == '[') {
                inLine = true;
                token.erase(0, 1);
            }
            if (!inLine) {
                if (token == "S")
                    AddSheet(1, { 0 });
                else if (token == "/" || token == "//")
                    AddBreak(token == "//");
                else if (token == "I")
                    AddIndent(0, 0, true);
                else
                    ADD_FAILURE() << "unknown token " << token;
                continue;
            }
            const size_t close = token.find(']');
            const std::string bar = token.substr(0, close);
            if (!bar.empty()) {
                const size_t star = bar.find('*');
                entries.push_back(E(std::stoi(bar.substr(0, star)), width,
                    star == std::string::npos ? 0 : std::stoi(bar.substr(star + 1))));
            }
            if (close != std::string::npos) {
                AddLine(std::move(entries), token.back() == '!' ? 13 : 10);
                entries.clear();
                inLine = false;
            }
        }
    }

    // Lines as "[0 1 2]" ("!" after a fixed end, "3*5" for an entry covering
    // five bars, "w" and the width when asked), breaks "/" and manual "//",
    // set-up "P", sheet "S", indent "I", space "V", rich text "R", picture "G".
    std::string Describe(bool widths = false)
    {
        std::string s;
        for (const auto& item : Items()) {
            if (!s.empty())
                s += ' ';
            if (const TSystemLine* line = item->As<TSystemLine>()) {
                s += '[';
                for (size_t k = 0; k < line->BarEntries.size(); ++k) {
                    const TBarEntry& e = line->BarEntries[k];
                    s += (k ? " " : "") + std::to_string(e.Bar);
                    if (e.BarsCovered > 1)
                        s += '*' + std::to_string(e.BarsCovered);
                    if (widths)
                        s += 'w' + std::to_string(e.NaturalWidth);
                }
                s += line->LineEnd > 12 ? "]!" : "]";
            } else if (const TPageBreakItem* b = item->As<TPageBreakItem>()) {
                s += b->Manual ? "//" : "/";
            } else {
                switch (item->Kind) {
                case ItemPageSetup: s += 'P'; break;
                case ItemSheetUse: s += 'S'; break;
                case ItemIndent: s += 'I'; break;
                case ItemVerticalSpace: s += 'V'; break;
                case ItemRichText: s += 'R'; break;
                case ItemPicture: s += 'G'; break;
                default: s += '?'; break;
                }
            }
        }
        return s;
    }
};

} // namespace mvd::test
