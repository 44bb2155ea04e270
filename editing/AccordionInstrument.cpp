/*
 * Reads and writes the fields of a fixed-size accordion instrument record directly in its byte
 * array, so every accessor works on the stored bytes and nothing is cached. Tone slots are 8-byte
 * little-endian doubles located by offset arithmetic, and row keys and offsets are single bytes.
 * Each model has one process-wide list, which LoadInstrumentFile refills from a file of fixed
 * records and SaveInstrumentFile writes back. Getters reject bad indices and non-tone values, and
 * setters ignore bad indices.
 */
#include "AccordionInstrument.h"

#include "ResourceFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace mvd {

namespace {

// Record layout: a length byte at 0, up to 80 name bytes after it, and the row count in byte 81,
// directly before the tone table.
constexpr int NameOffset = 0;
constexpr int NameLength = 80;
// The tone table holds 5 rows × 2 halves × 20 buttons × 8 bytes = 1600 bytes, so it ends at 1682,
// where the bass area starts. The two 160-byte bass rows end at 2002, where the row keys start.
constexpr int ToneTableOffset = 82;
constexpr int BassOffset = 1682;
constexpr int RowKeyOffset = 2002;
constexpr int RowOffsetOffset = 2008;
constexpr int ClubBassSlots = 10;
constexpr int SchwyzBassButtons = 9;
constexpr int RowKeyRows = 4;
constexpr int OffsetRows = 6;
// The h of octave 5.
constexpr double HighestTone = 41;

// Builds the 64-bit pattern with the byte at offset as the least significant, whatever the host
// byte order, then reinterprets the bits as a double. The caller must keep offset + 7 inside the
// record.
double ReadDouble(const std::array<uint8_t, AccordionInstrumentSize>& record, int offset)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | record[static_cast<size_t>(offset + i)];
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Inverse of ReadDouble: writes the low byte first, so a value written here reads back bit for
// bit.
void WriteDouble(std::array<uint8_t, AccordionInstrumentSize>& record, int offset, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        record[static_cast<size_t>(offset + i)] = static_cast<uint8_t>(bits >> (8 * i));
}

// Negative, NaN, infinite or too-high values, such as stray bytes in an unused slot, read as "no
// button".
double ValidTone(double tone)
{
    return IsButtonTone(tone) ? tone : NoButtonTone;
}

// Row and button are 1-based and half is 0-based. For example, row 2, half 1, button 3 gives 82 +
// 320 + 160 + 16 = 578.
int ToneOffset(int row, int half, int button)
{
    return ToneTableOffset + (row - 1) * 320 + half * 160 + (button - 1) * 8;
}

bool InRange(int v, int low, int high)
{
    return v >= low && v <= high;
}

} // namespace

// Index of the push half in the tone table: 0 for Club, 1 for every other model.
int PushHalf(TAccordionModel model)
{
    return model == TAccordionModel::Club ? 0 : 1;
}

std::string TAccordionInstrument::Name() const
{
    // The count byte is capped at 80, so a corrupt length never reads past the name field; bytes
    // are returned without any encoding conversion.
    const int length = std::min<int>(Record[NameOffset], NameLength);
    return std::string(Record.begin() + NameOffset + 1, Record.begin() + NameOffset + 1 + length);
}

// Names longer than 80 bytes are cut; the rest of the field is zeroed, so no tail of a longer
// earlier name stays in the record.
void TAccordionInstrument::SetName(const std::string& name)
{
    const size_t length = std::min<size_t>(name.size(), NameLength);
    Record[NameOffset] = static_cast<uint8_t>(length);
    std::copy_n(name.begin(), length, Record.begin() + NameOffset + 1);
    std::fill(Record.begin() + NameOffset + 1 + static_cast<ptrdiff_t>(length), Record.begin() + NameOffset + 1 + NameLength,
        uint8_t(0));
}

int TAccordionInstrument::RowCount() const
{
    // Any stored count outside 1..5, including 0, reads as 2, while StoredRowCount still returns
    // the raw byte.
    const int rows = Record[81];
    return InRange(rows, 1, MaxAccordionRows) ? rows : 2;
}

double TAccordionInstrument::Tone(int row, int half, int button) const
{
    if (!InRange(row, 1, MaxAccordionRows) || !InRange(half, 0, 1) || !InRange(button, 1, MaxAccordionButtons))
        return NoButtonTone;
    return ValidTone(ReadDouble(Record, ToneOffset(row, half, button)));
}

// The tone is stored unchecked, so a value outside the tone range reads back as NoButtonTone.
void TAccordionInstrument::SetTone(int row, int half, int button, double tone)
{
    if (InRange(row, 1, MaxAccordionRows) && InRange(half, 0, 1) && InRange(button, 1, MaxAccordionButtons))
        WriteDouble(Record, ToneOffset(row, half, button), tone);
}

double TAccordionInstrument::ClubBass(int row, int direction, int slot) const
{
    if (!InRange(row, 1, 2) || !InRange(direction, 0, 1) || !InRange(slot, 1, ClubBassSlots))
        return NoButtonTone;
    // Example: row 2, pull (1), slot 10 sits at 1682 + 160 + 80 + 72 = 1994, and its 8 bytes end
    // exactly at 2002.
    return ValidTone(ReadDouble(Record, BassOffset + (row - 1) * 160 + direction * 80 + (slot - 1) * 8));
}

void TAccordionInstrument::SetClubBass(int row, int direction, int slot, double tone)
{
    if (InRange(row, 1, 2) && InRange(direction, 0, 1) && InRange(slot, 1, ClubBassSlots))
        WriteDouble(Record, BassOffset + (row - 1) * 160 + direction * 80 + (slot - 1) * 8, tone);
}

double TAccordionInstrument::SchwyzBass(int button) const
{
    if (!InRange(button, 1, SchwyzBassButtons))
        return NoButtonTone;
    // Schwyz bass buttons use the first 72 bytes of the same bass area the Club model reads as row
    // 1 push.
    return ValidTone(ReadDouble(Record, BassOffset + (button - 1) * 8));
}

void TAccordionInstrument::SetSchwyzBass(int button, double tone)
{
    if (InRange(button, 1, SchwyzBassButtons))
        WriteDouble(Record, BassOffset + (button - 1) * 8, tone);
}

int TAccordionInstrument::StoredRowKey(int row) const
{
    if (!InRange(row, 1, RowKeyRows))
        return 0;
    // The byte is read as signed, so a stored 255 reads as -1.
    return static_cast<int8_t>(Record[static_cast<size_t>(RowKeyOffset + row - 1)]);
}

int TAccordionInstrument::RowKey(int row) const
{
    const int key = StoredRowKey(row);
    return InRange(key, -6, 6) ? key : 0;
}

void TAccordionInstrument::SetRowKey(int row, int key)
{
    if (InRange(row, 1, RowKeyRows))
        Record[static_cast<size_t>(RowKeyOffset + row - 1)] = static_cast<uint8_t>(static_cast<int8_t>(key));
}

int TAccordionInstrument::RowOffset(int row) const
{
    return InRange(row, 1, OffsetRows) ? Record[static_cast<size_t>(RowOffsetOffset + row - 1)] : 0;
}

void TAccordionInstrument::SetRowOffset(int row, int offset)
{
    if (InRange(row, 1, OffsetRows))
        Record[static_cast<size_t>(RowOffsetOffset + row - 1)] = static_cast<uint8_t>(offset);
}

TInstrumentList& SteirInstrumentList()
{
    // The function-local static gives each model one list, created on first use and kept for the
    // rest of the program.
    static TInstrumentList list;
    return list;
}

TInstrumentList& ClubInstrumentList()
{
    static TInstrumentList list;
    return list;
}

TInstrumentList& SchwyzInstrumentList()
{
    static TInstrumentList list;
    return list;
}

TInstrumentList& InstrumentList(TAccordionModel model)
{
    switch (model) {
    case TAccordionModel::Club:
        return ClubInstrumentList();
    case TAccordionModel::Schwyz:
        return SchwyzInstrumentList();
    default:
        return SteirInstrumentList();
    }
}

std::string AccordionModelName(TAccordionModel model)
{
    switch (model) {
    case TAccordionModel::Club:
        return "Clubmodell";
    case TAccordionModel::Schwyz:
        return "Schwyzer\xF6rgeli";
    default:
        return "Steirische Harmonika";
    }
}

std::string ButtonPitchName(int signSelector, double tone)
{
    static const char* const Sharp[12] = { "c", "cis", "d", "dis", "e", "f", "fis", "g", "gis", "a", "ais", "h" };
    static const char* const Flat[12] = { "c", "des", "d", "es", "e", "f", "ges", "g", "as", "a", "b", "h" };
    static constexpr double Classes[12] = { 0, 0.5, 1, 1.5, 2, 3, 3.5, 4, 4.5, 5, 5.5, 6 };
    // Tones count seven whole steps per octave, with sharps at half values. 17.5 = 2 × 7 + 3.5
    // matches class "fis" in octave 2 and gives "fis0". The match is exact, so a tone equal to no
    // octave × 7 + class value returns an empty string.
    for (int octave = 0; octave <= 5; ++octave) {
        for (int c = 0; c < 12; ++c) {
            if (octave * 7 + Classes[c] != tone)
                continue;
            std::string name = signSelector < 0 ? Flat[c] : Sharp[c];
            if (octave < 2)
                name[0] = static_cast<char>(name[0] - 'a' + 'A');
            else
                name += std::to_string(octave - 2);
            return name;
        }
    }
    return {};
}

std::string RowKeyName(int key)
{
    static const char* const Names[13] = { "Ges", "Des", "As", "Es", "B", "F", "C", "G", "D", "A", "E", "H", "Fis" };
    // Index is key + 6, so 0 gives "C" and -1 gives "F".
    return key >= -6 && key <= 6 ? Names[key + 6] : std::string();
}

bool SameTone(double a, double b)
{
    // Compares to a tenth: 3.04 and 2.96 both become 30 and count as the same tone.
    return std::nearbyint(a * 10) == std::nearbyint(b * 10);
}

bool IsButtonTone(double tone)
{
    return std::isfinite(tone) && tone >= 0 && tone <= HighestTone;
}

bool LoadInstrumentFile(TAccordionModel model, const std::string& path)
{
    TInstrumentList& list = InstrumentList(model);
    // The list is cleared first, so it is left empty when reading fails. The error_code overload
    // of exists does not throw, and any error counts as a missing file.
    list.clear();
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error))
        return true;
    TRecordList records;
    if (!ReadFixedRecords(path, AccordionInstrumentSize, records))
        return false;
    list.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        std::copy(records[i].begin(), records[i].end(), list[i].Record.begin());
    return true;
}

bool SaveInstrumentFile(TAccordionModel model, const std::string& path)
{
    TRecordList records;
    for (const TAccordionInstrument& instrument : InstrumentList(model))
        records.emplace_back(instrument.Record.begin(), instrument.Record.end());
    return WriteFixedRecords(path, records);
}

int ClampInstrumentIndex(TAccordionModel model, int index)
{
    const int count = static_cast<int>(InstrumentList(model).size());
    // For an empty list the upper bound is max(0, -1) = 0, so the result is 0. An index of 7 with
    // 3 instruments gives 2.
    return std::clamp(index, 0, std::max(0, count - 1));
}

} // namespace mvd
