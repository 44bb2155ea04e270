/*
 * Tests the system sheet routines: creation, destruction, deep assignment, defaults, and the staff
 * list accessors. Sheets are compared by the bytes WriteSystemDef stores for them. Sheets built
 * from a patterned record carry values that differ from field to field, so a field that an
 * operation skips or mixes up shows as a byte difference.
 */
#include "SystemDef.h"

#include "MemoryStream.h"
#include "RecordCodecs.h"

#include <gtest/gtest.h>

#include <vector>

namespace mvd {
namespace {

// Serialises a sheet so that one equality compares all of its stored fields.
std::vector<uint8_t> Stored(TSystemDef& sheet)
{
    TMemoryStream s;
    WriteSystemDef(s, sheet);
    return s.Data;
}

// A sheet with a different value in every stored field, made by reading a
// patterned record.
std::unique_ptr<TSystemDef> PatternedSheet(int staves)
{
    // The record is 165 fixed bytes plus 59 per staff. Since 13 is odd, i * 13 + 5 runs through
    // all 256 byte values before any repeats.
    std::vector<uint8_t> bytes(165 + 59 * staves);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    bytes[1] = 10; // name length
    // The staff count is put in so the reader takes the number of entries that the size was built
    // for.
    bytes[44] = static_cast<uint8_t>(staves);
    // The description length sits 55 bytes from the end. With 2 staves the record is 283 bytes, so
    // this is byte 228.
    bytes[bytes.size() - 55] = 20; // description length
    auto sheet = CreateSystemDef();
    TMemoryStream s(bytes);
    ReadSystemDef(s, *sheet);
    // SheetSettings is set after reading, so its values do not come from the record.
    sheet->SheetSettings = { 1, 2, 3, 4, 5, 6, 7 };
    return sheet;
}

TEST(SystemDefTest, CreatedSheetIsZeroFilled)
{
    auto sheet = CreateSystemDef();
    EXPECT_TRUE(sheet->Staves.Empty());
    EXPECT_TRUE(sheet->Name.empty());
    // An empty sheet stores as 165 zero bytes, with a staff count of zero and no staff entries
    // after it.
    EXPECT_EQ(Stored(*sheet), std::vector<uint8_t>(165, 0));
    auto item = CreateItemSystemDef();
    EXPECT_EQ(Stored(*item), std::vector<uint8_t>(165, 0));
}

TEST(SystemDefTest, DestroyFreesTheStaves)
{
    auto sheet = PatternedSheet(3);
    // The unique_ptr still owns the sheet and destroys it later, so Destroy must leave an object
    // that can still be destroyed. Here only the emptied staff list is checked.
    DestroySystemDef(sheet.get());
    EXPECT_TRUE(sheet->Staves.Empty());
    auto item = PatternedSheet(2);
    DestroyItemSystemDef(item.get());
    EXPECT_TRUE(item->Staves.Empty());
}

TEST(SystemDefTest, AssignCopiesEveryFieldAndTheStavesDeeply)
{
    auto source = PatternedSheet(2);
    auto target = PatternedSheet(0);
    // Four staves in the target show that assignment drops the surplus entries rather than
    // overwriting only the first two.
    for (int i = 0; i < 4; ++i)
        target->Staves.Add(std::make_unique<TStaffEntry>());
    AssignSystemDef(target.get(), source.get());

    EXPECT_EQ(Stored(*target), Stored(*source));
    EXPECT_EQ(target->SheetSettings, source->SheetSettings);
    ASSERT_EQ(target->Staves.Count(), 2);
    // Distinct pointers, and a Voice change in the source that does not reach the target, show
    // that the staves are not shared.
    EXPECT_NE(target->Staves[0], source->Staves[0]);
    source->Staves[0]->Voice = 42;
    EXPECT_NE(target->Staves[0]->Voice, 42);

    // Self-assignment must keep both staves. Clearing the target before reading from the same list
    // would leave it empty.
    AssignSystemDef(target.get(), target.get());
    EXPECT_EQ(target->Staves.Count(), 2);
}

TEST(SystemDefTest, DefaultsChangeOnlyTheListedFieldsAndTheFirstStaff)
{
    auto sheet = PatternedSheet(3);
    const TStaffEntry second = *sheet->Staves[1];
    const TStaffEntry third = *sheet->Staves[2];
    const TStaffEntry firstBefore = *sheet->Staves[0];
    const std::string name = sheet->Name;
    const uint8_t restStaves = sheet->RestStaves;

    InitSystemDefDefaults(sheet.get());

    EXPECT_EQ(sheet->DistanceAbove, 550);
    EXPECT_EQ(sheet->BarNumberWhere, 0);
    EXPECT_EQ(sheet->BarNumberFrame, 0);
    EXPECT_EQ(sheet->BarNumberValue1, 0);
    EXPECT_EQ(sheet->BarNumberValue2, 0);
    EXPECT_EQ(sheet->BarNumberByte1, 8);
    EXPECT_EQ(sheet->Setting8, 30);
    EXPECT_EQ(sheet->NoteDensity, 130);
    EXPECT_EQ(sheet->Byte11, 60);
    EXPECT_EQ(sheet->Setting12a, 0);
    EXPECT_EQ(sheet->Setting12b, 70);
    EXPECT_EQ(sheet->KeyAtLineStart, 1);
    EXPECT_EQ(sheet->ClefAtLineStart, 1);
    TSheetOptions options {};
    options[2] = 2;
    options[12] = 6;
    options[13] = 2;
    EXPECT_EQ(sheet->SheetOptions, options);
    EXPECT_EQ(sheet->BarLineForm, 0);
    EXPECT_EQ(sheet->OutlineMarks, 0);
    EXPECT_EQ(sheet->SettingBytesB[1], 7);
    EXPECT_EQ(sheet->Name, name);
    // Name and RestStaves lie outside the defaults and keep their patterned values.
    EXPECT_EQ(sheet->RestStaves, restStaves);

    const TStaffEntry& first = *sheet->Staves[0];
    EXPECT_EQ(first.Voice, 0);
    EXPECT_EQ(first.Setting2, 1);
    EXPECT_EQ(first.Distance, 600);
    EXPECT_EQ(first.Byte6, 1);
    EXPECT_EQ(first.LineHeight, 20);
    EXPECT_EQ(first.Setting8, 0);
    EXPECT_EQ(first.Setting9, 1);
    const std::array<uint16_t, 13> sizes = { 100, 100, 100, 100, 60, 60, 100, 100, 100, 100, 100, 100, 100 };
    EXPECT_EQ(first.Sizes, sizes);
    EXPECT_EQ(first.TwoBytes, (std::array<uint8_t, 2> {}));
    // The defaults leave CueSize and Flags of the first staff as they were.
    EXPECT_EQ(first.CueSize, firstBefore.CueSize);
    EXPECT_EQ(first.Flags, firstBefore.Flags);

    auto stored = [](const TStaffEntry& e) {
        TMemoryStream s;
        WriteStaffEntry(s, e);
        return s.Data;
    };
    // Only the first staff is reset. The later staves match, byte for byte, the copies taken
    // before.
    EXPECT_EQ(stored(*sheet->Staves[1]), stored(second));
    EXPECT_EQ(stored(*sheet->Staves[2]), stored(third));
}

TEST(SystemDefTest, DefaultsOnASheetWithoutStavesAddNone)
{
    auto sheet = CreateSystemDef();
    // Without staves, the sheet fields still get their defaults, but no first staff is created.
    InitSystemDefDefaults(sheet.get());
    EXPECT_TRUE(sheet->Staves.Empty());
    EXPECT_EQ(sheet->NoteDensity, 130);
}

TEST(SystemDefTest, PutReplacesAnEntryInRange)
{
    auto sheet = PatternedSheet(2);
    TStaffEntry entry;
    // In a list of two, index 1 is the last valid slot. Put replaces the entry there without
    // growing the list, while index 2 and index -1 throw EListError.
    InitStaffEntryDefaults(entry, 7);
    SystemLineListPut(sheet->Staves, 1, entry);
    EXPECT_EQ(SystemLineListGet(sheet->Staves, 1)->Voice, 7);
    EXPECT_EQ(SystemLineListGet(sheet->Staves, 1)->LineHeight, 20);
    EXPECT_EQ(sheet->Staves.Count(), 2);
    EXPECT_THROW(SystemLineListPut(sheet->Staves, 2, entry), EListError);
    EXPECT_THROW(SystemLineListGet(sheet->Staves, -1), EListError);
}

} // namespace
} // namespace mvd
