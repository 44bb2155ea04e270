/*
 * Checks the table that SymbolKindInfo returns entries from: it answers only for symbol kinds, a
 * sample of entries holds the expected names, masks, glyph codes, action tags and option masks,
 * and its entries can be written in place. The lookup hands back a mutable pointer into that one
 * table, so any test that writes through it has to restore the old values before it ends.
 */
#include "SymbolCatalogue.h"

#include "ScoreElement.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace mvd {
namespace {

TEST(SymbolCatalogue, CoversExactlyTheSymbolKinds)
{
    // Numbers outside the symbol kinds, including a negative one, give a null pointer, so callers
    // have to check the result.
    EXPECT_EQ(SymbolKindInfo(69), nullptr);
    EXPECT_EQ(SymbolKindInfo(108), nullptr);
    EXPECT_EQ(SymbolKindInfo(-1), nullptr);
    std::set<int32_t> tags;
    for (int kind = KindFirstSymbol; kind <= KindLastSymbol; ++kind) {
        const TSymbolKindInfo* info = SymbolKindInfo(kind);
        ASSERT_NE(info, nullptr) << kind;
        EXPECT_FALSE(info->Name.empty()) << kind;
        EXPECT_EQ(info->ImageIndex, 0) << kind;
        EXPECT_EQ(info->Shortcut, 0) << kind;
        tags.insert(info->ActionTag);
    }
    // A set keeps each tag once, so its size matches the kind count only when no two kinds share
    // an action tag.
    EXPECT_EQ(tags.size(), static_cast<size_t>(SymbolKindCount)); // one key action per kind
}

TEST(SymbolCatalogue, EntriesAsTheDialogsReadThem)
{
    const struct {
        int Kind;
        const char* Name;
        uint16_t Properties;
        uint8_t Class;
        std::vector<uint8_t> Glyphs;
        int32_t Tag;
        int32_t Options;
    } cases[] = {
        { 70, "Bogenanfang", 239, 0, {}, 217, 32 },
        { 77, "Akzent", 543, 0, { 62, 135, 136 }, 252, 48 },
        { 81, "Zahlen", 63, 2, { 49, 50, 51, 52, 53, 54, 55, 56, 57, 48 }, 263, -1 },
        { 100, "Wort", 7, 2, {}, 221, 6 },
        { 103, "Schl\xFCsselwechsel", 14, 3, {}, 250, -1 },
        { 106, "Generalba\xDFsymbol", 7, 2, {}, 265, 8 },
        { 107, "Balgstrich", 15, 2, {}, 266, -1 },
    };
    for (const auto& c : cases) {
        const TSymbolKindInfo* info = SymbolKindInfo(c.Kind);
        EXPECT_EQ(info->Name, c.Name) << c.Kind;
        EXPECT_EQ(info->PropertyMask, c.Properties) << c.Kind;
        EXPECT_EQ(info->ClassByte, c.Class) << c.Kind;
        EXPECT_EQ(info->GlyphCodes, c.Glyphs) << c.Kind;
        EXPECT_EQ(info->ActionTag, c.Tag) << c.Kind;
        EXPECT_EQ(info->OptionMask, c.Options) << c.Kind;
    }
}

TEST(SymbolCatalogue, StartUpFillsImageAndShortcutInPlace)
{
    // These writes go into the table entry itself, which later lookups return. Restoring zero at
    // the end keeps the zero image and shortcut that CoversExactlyTheSymbolKinds expects from
    // every entry.
    TSymbolKindInfo* info = SymbolKindInfo(KindAccent);
    info->ImageIndex = 12;
    info->Shortcut = 0x4041;
    EXPECT_EQ(SymbolKindInfo(KindAccent)->ImageIndex, 12);
    EXPECT_EQ(SymbolKindInfo(KindAccent)->Shortcut, 0x4041);
    info->ImageIndex = 0;
    info->Shortcut = 0;
}

} // namespace
} // namespace mvd
