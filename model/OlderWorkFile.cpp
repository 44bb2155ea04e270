/*
 * Converts work files of the older versions into the current model. LoadOlderWork reads, in file
 * order, the header, the voice headers, the concept sheet, the layout records, each layout's
 * items, the font table and, behind a marker record, the voices' fixed-size records. The readers
 * call Require before fixed-size parts, and any EReadError makes the load return false.
 * TOlderVoiceReader turns each voice's records into bars and elements: it holds the current bar,
 * the text line being collected and the last time signature.
 */
#include "OlderWorkFile.h"

#include "ElementIds.h"
#include "Hooks.h"
#include "LayoutItems.h"
#include "MemoryStream.h"
#include "OlderTextItems.h"
#include "Placeholders.h"
#include "ProcessState.h"
#include "RecordCodecs.h"
#include "Work.h"
#include "WorkFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

namespace mvd {

namespace {

// ---- header, voice header, layout record ------------------------------------

// Every field of the header zero or empty, the in-memory ones included.
TWorkHeader ClearedHeader()
{
    // Zeroes fields the default construction of the header leaves set, so no value from a previous
    // work or default survives into the converted one.
    TWorkHeader h;
    h.DisplayValue1 = 0;
    h.DisplayValue2 = 0;
    h.ViewSettings.Zoom = 0;
    h.WorkFileVersion = 0;
    h.FilePath.clear();
    return h;
}

// Copied into FixedWords for files before FirstVersionWithFixedWords.
constexpr uint16_t OldFixedWords[6] = { 185, 233, 55, 10, 2466, 0 };
constexpr int FirstVersionWithFixedWords = 8;
constexpr int FirstVersionWithFonts = 7;
constexpr int FirstVersionWithNotationByte = 11;
constexpr int FirstVersionWithLongPositions = 9;
constexpr int FirstVersionWithItemCounterHigh = 11;
constexpr int FirstSubVersionWithCursor = 5;
constexpr int FirstSubVersionWithItemCounter = 8;
// Every converted header gets this sub-version once reading is done.
constexpr uint8_t ConvertedSubVersion = 8;
// Upper bound of the seconds converted from stored minutes.
constexpr int32_t TimeValueLimit = 65535;

// ---- layout sheets -----------------------------------------------------------

constexpr size_t OlderSheetTailSize = 59;
constexpr int FirstTwelveSizes = 12;

// Bracket (first) and brace (second flag byte) codes of a staff by the
// older per-staff join setting: 1 starts here, 2 ends here, 3 this staff alone.
int BracketCodeOfJoin(int g)
{
    // Each comparison counts 0 or 1, so the result is 0..3. For example, g = 7 gives bracket 2 and
    // brace 2, g = 10 gives bracket 1 and brace 3, and any value not listed gives 0.
    return (g == 3 || g == 6 || g == 10) + 2 * (g == 5 || g == 7 || g == 12) + 3 * (g == 9 || g == 11);
}

int BraceCodeOfJoin(int g)
{
    return (g == 2 || g == 6 || g == 11) + 2 * (g == 4 || g == 7 || g == 13) + 3 * (g == 8 || g == 10 || g == 12);
}

// A join over the whole system: starts at the first staff, ends at the
// last; a system of one staff is enclosed alone.
int SystemJoinCode(int staff, int staves)
{
    if (staves == 1)
        return 3;
    // With four staves the codes are 1, 0, 0, 2.
    return staff == 0 ? 1 : (staff == staves - 1 ? 2 : 0);
}

constexpr uint8_t SystemBracketOld = 3; // the sheet's older bracket byte
constexpr uint8_t SystemBraceOld = 2;
constexpr uint8_t WholeSystemBrace = 3; // the older sixth setting byte
constexpr uint8_t WholeSystemBracket = 4;

// ---- layout items --------------------------------------------------------------

constexpr size_t DefaultPageSetupOffset = 1699;
constexpr size_t PageSetupSize = 27;
constexpr uint8_t BarEntriesEnd = 255;

// A zero-terminated text of the older item kinds: kept up to the limit, the
// rest skipped up to the terminator, which must lie in the stream.
std::string ReadOlderItemText(TMemoryStream& s)
{
    // Only the bytes Data holds from the position are searched. The position moves past the
    // terminator even when the text is cut to OlderItemTextLimit.
    const uint8_t* begin = s.Data.data() + s.Position;
    const uint8_t* end = begin + s.Remaining();
    const uint8_t* zero = std::find(begin, end, uint8_t { 0 });
    if (zero == end)
        throw EReadError();
    const size_t length = static_cast<size_t>(zero - begin);
    std::string text(reinterpret_cast<const char*>(begin), std::min(length, OlderItemTextLimit));
    s.Position += length + 1;
    return text;
}

std::unique_ptr<TLayoutItem> MakeItem(uint8_t kind, TLayoutItemPayload payload)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = kind;
    item->Payload = std::move(payload);
    return item;
}

TPageSetup DefaultPageSetupOf(const TParameterSet& set)
{
    // The page setup lies in bytes 1699..1725 of the standard set's stored block, which must
    // therefore hold at least 1726 bytes; it is read through a stream of its own.
    TMemoryStream s(std::vector<uint8_t>(set.Stored.begin() + DefaultPageSetupOffset,
        set.Stored.begin() + DefaultPageSetupOffset + PageSetupSize));
    TPageSetup page;
    ReadPageSetup(s, page);
    return page;
}

TSystemLine ReadSystemLineOld(TMemoryStream& s)
{
    TSystemLine line;
    line.LineEnd = ReadByte(s);
    for (;;) {
        // Entries of five bytes (sheet, bar word, width, bars covered) follow until a sheet byte
        // of 255.
        const uint8_t sheet = ReadByte(s);
        if (sheet == BarEntriesEnd)
            break;
        TBarEntry entry;
        entry.SheetId = sheet;
        // The bar is stored counting from 1 and kept counting from 0.
        entry.Bar = static_cast<int16_t>(ReadSmallInt(s) - 1);
        entry.NaturalWidth = ReadByte(s);
        entry.BarsCovered = ReadByte(s);
        entry.Values.emplace();
        line.BarEntries.push_back(std::move(entry));
    }
    line.BarEntryCount = static_cast<int32_t>(line.BarEntries.size());
    return line;
}

TTemplateHeader ReadTemplateHeaderOld(TMemoryStream& s)
{
    TTemplateHeader header;
    // Fields of 21 and 201 bytes hold at most 20 and 200 characters.
    header.Name = ReadShortString(s, 21);
    header.Description = ReadShortString(s, 201);
    return header;
}

// Each line of the text in its current placeholder form; line feeds go.
std::string ConvertTextBlockLines(const std::string& text)
{
    // For example, "a\r\nb" gives the converted "a", a carriage return and the converted "b".
    std::string result;
    std::string line;
    for (char c : text) {
        if (c == '\n')
            continue;
        if (c == '\r') {
            result += ConvertHeaderPlaceholders(line);
            result += '\r';
            line.clear();
        } else {
            line += c;
        }
    }
    return result + ConvertHeaderPlaceholders(line);
}

TTextBlockPlacement ReadTextBlockOld(TMemoryStream& s)
{
    TTextBlockItem item;
    ReadTextBlockRec(s, item.Block);
    item.Text = ConvertTextBlockLines(ReadOlderItemText(s));
    TTextBlockPlacement block = RichTextFromTextBlock(item);
    // A block without line spacing took no height of its own.
    if (item.Block.LineSpacing == 0)
        block.FixedHeightFlag = 1;
    return block;
}

void ClearSheetOptionBit(TSystemDef& sheet)
{
    // Clears bit 0x10 of option byte 12.
    sheet.SheetOptions[12] &= static_cast<uint8_t>(~0x10);
}

// ---- voices ------------------------------------------------------------------

enum : int {
    // Opcodes are the low seven bits of a record's first byte; any opcode not listed here is read
    // as a score element.
    RecordFiller = 0,
    RecordNewBar = 1,
    RecordBarAttributes = 2,
    RecordVoiceEnd = 4,
    RecordFiguredBassLink = 106,
    RecordFiller2 = 120,
    RecordTextLineStart = 121,
    RecordTextLineMore = 122,
    RecordRepeatFields = 123,
    RecordTimeSignature = 124,
    RecordNameStart = 125,
    RecordNameMore = 126,
    RecordBarValue = 127,
};

// The voices begin behind a record whose first byte is 0 and whose next five bytes are these
// characters.
constexpr char SyncMarker[] = "OV2St";
constexpr int StartBarlineLimit = 6;
constexpr int BarValueFields = 13;
// Element positions beyond this are moved to the end of the bar.
constexpr int LastPositionKept = 509;
constexpr int MaxConvertedLayer = 6;
constexpr int LastTupletBaseIndex = 12;

// Block byte n (1..20) of an element being converted.
uint8_t& B(TScoreElement* e, int n)
{
    // Counts from 1, so B(e, 1) is Packed[0].
    return e->Packed[static_cast<size_t>(n - 1)];
}

class TOlderVoiceReader {
public:
    TOlderVoiceReader(TWork& work, TVoice& voice, int version)
        : m_work(work)
        , m_voice(voice)
        , m_version(version)
    {
    }

    // Records up to and including the end of the voice.
    void Read(TMemoryStream& s)
    {
        std::array<uint8_t, OlderVoiceRecordSize> r {};
        for (;;) {
            // ReadBlock throws at the end of the stream, so a voice without an end record makes
            // the load fail.
            ReadBlock(s, r);
            // The top bit is masked off the opcode, but for elements it stays in the copied byte.
            const int opcode = r[0] & 0x7F;
            switch (opcode) {
            case RecordFiller:
            case RecordFiller2:
                break;
            case RecordNewBar:
                NewBar(r);
                break;
            case RecordBarAttributes:
                BarAttributes(r);
                break;
            case RecordVoiceEnd:
                // The locks of the last bar are applied before returning; the next voice's reader
                // goes on at the following record.
                FinishBar();
                return;
            case RecordFiguredBassLink:
                FiguredBassLink(r);
                break;
            case RecordTextLineStart:
            case RecordTextLineMore:
                TextLine(r, opcode == RecordTextLineStart);
                break;
            case RecordRepeatFields:
                RepeatFields(r);
                break;
            case RecordTimeSignature:
                TimeSignature(r);
                break;
            case RecordNameStart:
            case RecordNameMore:
                NamePart(r, opcode == RecordNameStart);
                break;
            case RecordBarValue:
                BarValue(r);
                break;
            default:
                Element(r);
            }
        }
    }

private:
    using TRecord = std::array<uint8_t, OlderVoiceRecordSize>;

    void UseFont(int id)
    {
        // Counts one use on the first entry with the id; an id not in the table changes nothing.
        for (TFontTableEntry& entry : m_work.Header.FontTable)
            if (entry.Id == id) {
                ++entry.UseCount;
                return;
            }
    }

    // A bar's index is its place in the voice; the number the record
    // carries agrees with it in every file written whole.
    void NewBar(const TRecord& r)
    {
        // Applies the locks of the bar that ends here before the new bar becomes current.
        FinishBar();
        m_bar = m_voice.Bars.Add(CreateBar());
        TBarHeader& h = m_bar->Header;
        h.Clef = r[3];
        h.Key = r[4] & 0x0F;
        // For example, r[4] = 0x83 gives key 3 and transposition key 2.
        h.TranspositionKey = static_cast<int8_t>((r[4] >> 4) - 6);
        h.EndBarline = r[5] & 0x3F;
        h.EndBarlineSpacing[2] = r[6] & 0x3F;
        h.BarNumber = r[7] * 256 + r[8];
        h.TranspositionFlags = r[9] & 0x07;
        // The top two bits of r[5] and r[6] and the top five bits of r[9] make up the length. For
        // example, r[5] = 0x40, r[6] = 0x80 and r[9] = 0x18 give 128 + 64 + 3 = 195.
        h.NominalLength = static_cast<uint16_t>((r[5] >> 6) * 128 + (r[6] >> 6) * 32 + r[9] / 8);
        h.TextLineCount = 0;
        h.Volta = 0;
        h.VoltaHeight = 0;
        // Taken from the last time signature seen in this voice, or 0 before any.
        h.Numerator = m_numerator;
        h.Denominator = m_denominator;
        h.MetreDisplay = 128;
        h.DenominatorDisplay = 0;
    }

    void BarAttributes(const TRecord& r)
    {
        // Records that come before the first bar are dropped.
        if (!m_bar)
            return;
        TBarHeader& h = m_bar->Header;
        h.EndBarlineSpacing[0] = r[1];
        h.EndBarlineSpacing[1] = r[2];
        h.OutlineMark = r[3];
        // A start barline of 6 or more means none: its spacing is cleared and the record's locks
        // byte is not taken.
        if (r[5] < StartBarlineLimit) {
            h.StartBarline = r[5];
            h.StartBarlineSpacing[2] = r[6];
            h.StartBarlineSpacing[0] = r[7];
            h.StartBarlineSpacing[1] = r[8];
            h.LegacyLocks = r[9];
        } else {
            h.StartBarlineSpacing = {};
            h.StartBarline = 0;
        }
        // The low seven bits of r[4] give the staff line count and the top bit gives the section
        // flag.
        h.StaffLines = r[4] & 0x7F;
        h.SectionFlags = r[4] >> 7;
    }

    // The bar-wide locks go into the bar's elements once the bar is
    // complete, whichever order its records came in.
    void FinishBar()
    {
        // Also ends any text line being collected, so a continuation in the next bar refers to
        // nothing.
        m_lineLength = -1;
        if (!m_bar || m_bar->Header.LegacyLocks == 0)
            return;
        const uint8_t locks = m_bar->Header.LegacyLocks;
        for (const auto& item : m_bar->Elements) {
            TScoreElement* e = item.get();
            const int kind = GetElementKind(e);
            if (IsRestOrNoteKind(kind)) {
                // Lock bit 1 locks stems, 4 beams and 8 stem lengths on rests and notes; bit 2
                // locks slurs.
                SetStemDirectionLocked(e, locks & 1);
                SetBeamLocked(e, locks & 4);
                SetStemLengthLocked(e, locks & 8);
            } else if (kind == KindSlurStart || kind == KindSlurEnd) {
                SetSlurLocked(e, locks & 2);
            }
        }
    }

    void FiguredBassLink(const TRecord& r)
    {
        if (!m_bar)
            return;
        for (const auto& item : m_bar->Elements) {
            TScoreElement* e = item.get();
            // Only the first chord symbol whose byte 10 equals r[1] is changed.
            if (GetElementKind(e) != KindChordSymbol || B(e, 10) != r[1])
                continue;
            B(e, 11) = r[5];
            B(e, 12) = r[6];
            B(e, 13) = r[7];
            // The element's horizontal offset moves into the block field.
            SetHorizontalOffsetInBlock(e, GetHorizontalOffset(e, -1));
            B(e, 15) = r[8];
            B(e, 16) = r[9];
            B(e, 9) = 0;
            // A low nibble of 0x0F in byte 7 makes the symbol a figured bass, and bytes 7, 11 and
            // 13 then drop by one unless they are 0.
            if ((B(e, 7) & 0x0F) == 0x0F) {
                SetElementKind(e, KindFiguredBass);
                for (int n : { 7, 11, 13 })
                    if (B(e, n) > 0)
                        --B(e, n);
            }
            return;
        }
    }

    // A line is started with its length and its first eight characters and
    // continued nine characters at a time; a continuation without its start
    // refers to nothing.
    void TextLine(const TRecord& r, bool start)
    {
        if (!m_bar)
            return;
        if (start) {
            m_lineLength = r[1];
            m_line.assign(reinterpret_cast<const char*>(r.data() + 2), 8);
        } else {
            if (m_lineLength < 0)
                return;
            m_line.append(reinterpret_cast<const char*>(r.data() + 1), 9);
        }
        // For example, a length of 20 gets 8 characters from the start and 17 after one
        // continuation, so it is stored after the second continuation gives 26. A length of 8 or
        // less is stored from the start record alone.
        if (m_line.size() < static_cast<size_t>(m_lineLength))
            return;
        m_line.resize(std::min(static_cast<size_t>(m_lineLength), MaxBarTextLineLength));
        m_bar->TextLines.push_back(m_line);
        m_bar->Header.TextLineCount = static_cast<int32_t>(m_bar->TextLines.size());
        m_lineLength = -1;
    }

    void RepeatFields(const TRecord& r)
    {
        if (!m_bar)
            return;
        TBarHeader& h = m_bar->Header;
        h.Volta = r[4];
        h.VoltaHeight = r[3];
        // The volta text is stored one higher, and 0 stays 0.
        h.VoltaText = r[5] == 0 ? 0 : static_cast<uint8_t>(r[5] - 1);
        h.TextFont = std::max<uint16_t>(1, r[6]);
        h.VoltaHookHeight = r[7];
        // The font is counted by its stored id, even when the stored 0 was raised to 1 for
        // TextFont.
        UseFont(r[6]);
    }

    void TimeSignature(const TRecord& r)
    {
        // Remembered even before the first bar, so every later bar of this voice starts with it.
        m_numerator = r[5];
        m_denominator = r[6];
        if (!m_bar)
            return;
        TBarHeader& h = m_bar->Header;
        h.Numerator = r[5];
        h.Denominator = r[6];
        h.MetreDisplay = r[7];
        h.DenominatorDisplay = r[8];
    }

    // The bar's name, five characters and then eight at a time, up to a
    // zero byte.
    void NamePart(const TRecord& r, bool start)
    {
        if (!m_bar)
            return;
        // A start record carries its characters in bytes 4..8 and a continuation in bytes 1..8; a
        // zero byte ends the name early.
        const char* chars = reinterpret_cast<const char*>(r.data() + (start ? 4 : 1));
        const size_t count = start ? 5 : 8;
        std::string& marker = m_bar->Header.Marker;
        if (start)
            marker.clear();
        marker.append(chars, std::find(chars, chars + count, '\0'));
        if (marker.size() > static_cast<size_t>(MaxMarkerLength))
            marker.resize(MaxMarkerLength);
    }

    // The thirteen 32-bit fields from header offset 28: the twelve reserved
    // words and the directive count.
    void BarValue(const TRecord& r)
    {
        if (!m_bar || r[1] >= BarValueFields)
            return;
        // A 16-bit value, low byte first; for example, 0x34 and 0x12 give 0x1234.
        const uint32_t value = r[2] + 256u * r[3];
        // Indices below the size of Words1 go to the reserved words; the one left, index 12, is
        // the directive count.
        if (r[1] < m_bar->Header.Reserved.Get().Words1.size())
            m_bar->Header.Reserved.Edit([&](TBarReserved& kept) { kept.Words1[r[1]] = value; });
        else
            m_bar->Header.DirectiveCount = static_cast<int32_t>(value);
    }

    void ConvertRestOrNote(TScoreElement* e, bool f0, bool f1)
    {
        // Bit 4 of byte 8 moves into bit 2 of byte 13.
        B(e, 13) = static_cast<uint8_t>((B(e, 13) & ~0x04) | (((B(e, 8) >> 4) & 1) << 2));
        // The tuplet field holds the number less one.
        const int d = ((B(e, 9) & 0x80) ? 1 : 2) * ((B(e, 9) & 0x40) ? 1 : -1);
        const int baseIndex = std::clamp(GetTupletNumber(e) - 1 + d, 0, LastTupletBaseIndex);
        B(e, 14) = static_cast<uint8_t>((B(e, 14) & 0xF0) | baseIndex);
        SetNoteValue(e, B(e, 4) & 0x0F);
        const int head = GetNoteHeadType(e);
        const uint8_t notation = m_voice.Header.NotationKind;
        if (notation == 1 && head >= 1 && head <= 7) {
            static constexpr int Percussion[8] = { 0, 3, 12, 6, 11, 2, 13, 14 };
            SetNoteHeadType(e, Percussion[head]);
        } else if (notation == 3 && (head == 3 || head == 4 || head == 7)) {
            // Heads 3, 4 and 7 become 7, 9 and 15.
            SetNoteHeadType(e, head == 3 ? 7 : head == 4 ? 9 : 15);
        }
        const int offset = GetHorizontalOffset(e, -1);
        // The element's offset moves to the accidental when f0 is set and to the block when f1 is
        // set; each target is 0 otherwise.
        SetAccidentalOffset(e, f0 ? offset : 0);
        SetHorizontalOffsetInBlock(e, f1 ? offset : 0);
    }

    void ConvertSymbol(TScoreElement* e, int kind, const TRecord& r, uint8_t o6, uint8_t o7)
    {
        switch (kind) {
        case KindSlurStart:
        case KindSlurEnd: {
            // The extent is 15 less the sum of 8 for bit 7 of o7, bits 3..5 of o6 and 16 for bit 7
            // of byte 9; with all of them clear it is 15.
            const int extent = 15 - (((o7 >> 7) & 1) * 8 + ((o6 >> 3) & 7) + ((B(e, 9) >> 7) & 1) * 16);
            B(e, 12) = o6 & 0x07;
            B(e, 7) = o6 & 0xF8;
            B(e, 8) = o7;
            // Written last: byte 12 is also the low byte of a slur's extent.
            SetSymbolExtent(e, extent);
            break;
        }
        case KindBracketStart:
        case KindBracketEnd: {
            B(e, 12) = B(e, 7) & 0x07;
            B(e, 7) &= static_cast<uint8_t>(~0x07);
            // For example, o7 = 120 gives x = 64: byte 8 holds 64 and byte 13 holds 128, the high
            // byte of x + 32768.
            const int x = (128 - o7) * 8;
            B(e, 8) = static_cast<uint8_t>(x & 0xFF);
            B(e, 13) = static_cast<uint8_t>(((x + 32768) >> 8) & 0xFF);
            // Overwrites byte 7 after its low bits have been moved to byte 12.
            B(e, 7) = static_cast<uint8_t>(r[5] + 64);
            // The stored value is one higher; 0 stays 0.
            B(e, 10) = static_cast<uint8_t>(std::max(0, r[8] - 1));
            UseFont(r[9]);
            // The word x is the symbol's extent, which lives in bytes 7 and 12.
            SetSymbolExtent(e, x / 8.0);
            break;
        }
        case KindStaccato:
        case KindAccent:
        case KindPortato: {
            const int x = (128 - o7) * 8;
            B(e, 8) = static_cast<uint8_t>(x & 0xFF);
            B(e, 13) = static_cast<uint8_t>(((x + 32768) >> 8) & 0xFF);
            SetSymbolExtent(e, x / 8.0);
            break;
        }
        case KindHairpinStart:
        case KindHairpinEnd:
        case KindLineStart:
        case KindLineEnd:
            B(e, 12) = B(e, 7);
            B(e, 7) = 0;
            B(e, 8) = o7;
            break;
        case KindNumbers:
            // The font table is read before the voices, so this takes the id of the file's first
            // font, or 0 when the table is empty.
            B(e, 12) = m_work.Header.FontTable.empty() ? 0 : m_work.Header.FontTable.front().Id;
            B(e, 8) = o7;
            break;
        case KindDynamics:
        case KindArrow:
        case KindSquareBracket:
        case KindLines:
        case KindAccordionRegister:
        case KindParenthesis:
        case KindHatching:
        case KindSingleAccidental:
            B(e, 8) = o7;
            break;
        case KindOrnament:
            // The high nibble of o7 goes to byte 9 and the low nibble to byte 8.
            B(e, 9) = o7 >> 4;
            B(e, 8) = o7 & 0x0F;
            break;
        case KindLetter:
            B(e, 12) = 0;
            B(e, 8) = o7;
            UseFont(r[7]);
            break;
        case KindWord:
            B(e, 12) = B(e, 10);
            B(e, 7) = static_cast<uint8_t>(o7 - 1);
            UseFont(r[7]);
            break;
        default:
            break;
        }
    }

    // Record byte k becomes block byte k + 1.
    void Element(const TRecord& r)
    {
        if (!m_bar)
            return; // nothing to belong to before the first bar
        TElementPtr fresh(new TScoreElement);
        TScoreElement* e = fresh.get();
        // The packed block takes the whole record, so it must be at least OlderVoiceRecordSize
        // bytes long.
        std::copy(r.begin(), r.end(), e->Packed.begin());
        // Before version 9 the position was byte 2 alone: the top bit of
        // the kind byte, which later versions read as position bit 8, goes.
        if (m_version < FirstVersionWithLongPositions)
            B(e, 1) &= 0x7F;
        // Bytes 6 and 7 are kept before byte 7 loses its top two bits; for rests and notes those
        // bits become f0 and f1.
        const uint8_t o6 = B(e, 6);
        const uint8_t o7 = B(e, 7);
        B(e, 7) &= 0x3F;
        // LoadOlderWork resets the counter before the voices are read, so ids count up from there
        // in reading order.
        SetElementId(e, NextElementId(m_work.Header));
        SetElementSourceId(e, -1);
        e->LayoutIndex = -1;
        e->PartnerId = -1;
        // Layers above 6 become 6.
        SetElementLayer(e, std::min(GetElementLayer(e), MaxConvertedLayer));
        SetLayoutSpecific(e, false);
        const int kind = GetElementKind(e);
        if (kind < KindFirstSymbol)
            ConvertRestOrNote(e, (o7 >> 6) & 1, (o7 >> 7) & 1);
        else
            ConvertSymbol(e, kind, r, o6, o7);
        // Position bit 8 is the top bit of byte 1. For example, that bit set with byte 2 at 254
        // gives 510, which is moved to the end of the bar.
        if (B(e, 2) + 256 * (B(e, 1) >> 7) > LastPositionKept)
            SetElementPosition(e, EndOfBarPosition);
        m_bar->Elements.Add(std::move(fresh));
    }

    TWork& m_work;
    TVoice& m_voice;
    int m_version;
    TBar* m_bar = nullptr;
    std::string m_line;
    int m_lineLength = -1; // of the line being collected; -1 none
    uint8_t m_numerator = 0;
    uint8_t m_denominator = 0;
};

// Moves the stream behind the block that opens the voices; false when the
// stream ends before it.
bool FindVoicesMarker(TMemoryStream& s)
{
    // The scan starts at the record boundary at or before the position, counted from the start of
    // Data, and looks only at whole records held in Data.
    size_t at = s.Position / OlderVoiceRecordSize * OlderVoiceRecordSize;
    for (; at + OlderVoiceRecordSize <= s.Size(); at += OlderVoiceRecordSize) {
        if (s.Data[at] == 0 && std::memcmp(s.Data.data() + at + 1, SyncMarker, 5) == 0) {
            s.Position = at + OlderVoiceRecordSize;
            return true;
        }
    }
    return false;
}

void PrepareConceptSheet(TSystemDef& sheet)
{
    // The density is raised to at least 50; the bar-number values set here replace those
    // ReadSystemDefOld computed.
    sheet.NoteDensity = std::max<uint8_t>(sheet.NoteDensity, 50);
    sheet.BarNumberValue1 = 50;
    sheet.BarNumberValue2 = 65;
    sheet.BarNumberByte1 = 0;
    if (sheet.Staves.Count() > 0) {
        TStaffEntry* first = sheet.Staves[0];
        std::fill(first->Sizes.begin(), first->Sizes.begin() + FirstTwelveSizes, uint16_t(100));
        first->CueSize = 60;
        first->Flags[5] = 0;
        // The concept view starts its first staff at that staff's distance;
        // the older sheet kept the room above its first staff as the
        // distance above the system. Without it the converted staff (ten
        // line heights) stands so high that its top is cut off.
        first->Distance = std::max(first->Distance, sheet.DistanceAbove);
    }
    ClearSheetOptionBit(sheet);
}

void ClampHeaderValues(TWorkHeader& h)
{
    // Value 14 is clamped to 0..6; the low seven bits of value 15 are clamped to 0..2 and its
    // higher bits are kept. For example, 0x85 becomes 0x82.
    h.HeaderValues[14] = std::clamp<int16_t>(h.HeaderValues[14], 0, 6);
    const int16_t flags16 = h.HeaderValues[15];
    h.HeaderValues[15]
        = static_cast<int16_t>((flags16 & ~0x7F) | std::clamp<int16_t>(static_cast<int16_t>(flags16 & 0x7F), 0, 2));
    h.WorkType = std::min<uint8_t>(h.WorkType, 1);
    // A zoom outside 30..450 becomes 100.
    if (h.ViewSettings.Zoom < 30 || h.ViewSettings.Zoom > 450)
        h.ViewSettings.Zoom = 100;
    std::fill(h.ViewBlock.end() - 4, h.ViewBlock.end(), uint8_t { 0 });
}

} // namespace

void ReadWorkHeaderOld(TMemoryStream& s, TWorkHeader& header)
{
    // The whole header is required at once, so the fixed skips and reads that follow cannot run
    // out halfway. The result goes into header only at the end.
    s.Require(OlderWorkHeaderSize);
    TWorkHeader h = ClearedHeader();
    ReadWorkHeaderTitles(s, h);
    s.Skip(8); // the older dates are not taken over
    // Both dates become today's day number.
    h.DateCreated = DayNumberOf(PlaceholderNow());
    h.DateSaved = h.DateCreated;
    ReadWorkHeaderTexts(s, h);
    s.Skip(43);
    h.PercussionCount = ReadByte(s);
    ReadBlock(s, h.PercussionEntries);
    s.Skip(32);
    for (uint8_t* b : { &h.PlayRepeats, &h.WriteProtected, &h.HeaderBytesA[0], &h.HeaderBytesA[1] })
        *b = ReadByte(s);
    s.Skip(2);
    for (uint16_t& w : h.HeaderValuesA)
        w = ReadWord(s);
    ReadBlock(s, h.HeaderBytesB);
    h.RememberDialogPages = ReadByte(s);
    s.Skip(1 + 100 + 13);
    h.LayoutCountByte = ReadByte(s);
    s.Skip(1);
    h.VoiceCountByte = ReadByte(s);
    ReadWorkHeaderSettings(s, h);
    s.Skip(1);
    for (uint8_t* b : { &h.SubVersion, &h.CursorVoice, &h.LastLayout, &h.CursorElement })
        *b = ReadByte(s);
    s.Skip(2);
    h.WorkFileVersion = ReadByte(s);
    // A negative font count becomes 0.
    h.FontCount = static_cast<uint16_t>(std::max<int16_t>(0, ReadSmallInt(s)));
    s.Skip(1);
    header = std::move(h);
}

void ReadVoiceHeaderOld(TMemoryStream& s, TVoice& voice)
{
    s.Require(OlderVoiceHeaderSize);
    ReadVoiceHeaderFront(s, voice, true);
    TVoiceHeader& h = voice.Header;
    --h.TemplateVoice; // stored one higher, 0 for none
    // Minutes then, seconds now.
    for (int32_t* seconds : { &h.NoteEntrySeconds, &h.OtherModeSeconds, &h.PauseSeconds })
        *seconds = static_cast<int32_t>(std::clamp<int64_t>(int64_t { ReadLong(s) } * 60, 0, TimeValueLimit));
    h.Colours = {};
    h.Further = {};
}

void ReadLayoutRecordOld(TMemoryStream& s, TLayout& layout)
{
    s.Require(OlderLayoutRecordSize);
    ReadLayoutRecordFront(s, layout);
    s.Skip(8); // the older dates
    // Both times become now, since the older dates are skipped.
    layout.CreatedTime = DateTimeOf(PlaceholderNow());
    layout.ChangedTime = layout.CreatedTime;
    ReadLayoutRecordMiddle(s, layout);
    // Older layouts kept their own offsets and added no bars by themselves.
    layout.SeparateOffsets = 1;
    layout.Bytes417 = { 0, 0, 1, 6, 0, 1 };
}

void ReadSystemDefOld(TMemoryStream& s, TSystemDef& sheet, int layoutIndex, TOlderSheetSizeTable& sizeTable)
{
    // The staves are cleared first because every staff slot read is appended.
    sheet.Staves.Clear();
    ReadSystemDefHead(s, sheet);
    sheet.BarNumberValue1 /= 10;
    sheet.BarNumberValue2 /= 10;
    sheet.Setting8 += 30;
    // The cast wraps past 255; for example, 3 gives 51 but 16 gives 272, stored as 16.
    sheet.SettingByte1 = static_cast<uint8_t>(sheet.SettingByte1 * 17);
    sheet.SettingBytesB[0] = sheet.RestStaves != 0 ? 0 : 2;
    sheet.RestStaves = 0;

    // The byte that now says where clefs stand held the system's bracket;
    // the clef then stood at every line start.
    const uint8_t joinByte = sheet.ClefAtLineStart;
    sheet.ClefAtLineStart = 1;
    // Every slot is read so that the stream passes them all, but slots beyond the staff count are
    // dropped.
    const int staves = std::min<int>(sheet.StaffCount, OlderSheetStaffSlots);
    int32_t carried = 0; // the distance the previous slot stored
    for (int i = 0; i < OlderSheetStaffSlots; ++i) {
        auto staff = std::make_unique<TStaffEntry>();
        ReadStaffEntry(s, *staff);
        if (i >= staves)
            continue;
        TStaffEntry& t = *staff;
        // The voice is stored one higher.
        --t.Voice;
        const int g = t.Setting9;
        // The system's join wins only on the staves whose code is nonzero (the first and last, or
        // a lone staff); the staves between keep their own setting.
        if (joinByte == SystemBracketOld && SystemJoinCode(i, staves) != 0)
            t.Flags[0] = static_cast<uint8_t>(SystemJoinCode(i, staves));
        else
            t.Flags[0] = static_cast<uint8_t>(BracketCodeOfJoin(g));
        if (joinByte == SystemBraceOld && SystemJoinCode(i, staves) != 0)
            t.Flags[1] = static_cast<uint8_t>(SystemJoinCode(i, staves));
        else
            t.Flags[1] = static_cast<uint8_t>(BraceCodeOfJoin(g));
        // The first staff's line height is added to the value divided by ten above.
        if (i == 0)
            sheet.BarNumberValue2 += t.LineHeight;
        if (joinByte != 0)
            t.Flags[2] = 1;
        if (sheet.SettingBytesA[0] != 0)
            t.Flags[3] = 1;
        // Older entries stored the distance towards the next staff.
        const int32_t stored = t.Distance;
        // Distances shift down one staff. For example, stored 30, 40 and 50 with line height 4
        // give 40 (0 + 10 × 4), 30 and 40.
        t.Distance = carried > 0 ? carried : carried + 10 * t.LineHeight;
        carried = stored;
        t.Flags[5] = 0;
        // The concept sheet passes -1 and records nothing; a layer whose size is negative as a
        // 16-bit value gets this layout's index, and a later layout overwrites an earlier one.
        if (layoutIndex >= 0)
            for (size_t k = 0; k < sizeTable.size(); ++k)
                if (static_cast<int16_t>(t.Sizes[k]) < 0)
                    sizeTable[k] = layoutIndex;
        sheet.Staves.Add(std::move(staff));
    }
    const uint8_t whole = sheet.SettingBytesA[1];
    // Setting 3 puts a brace and setting 4 a bracket over the whole system, on top of the codes
    // set per staff.
    if (staves > 0 && (whole == WholeSystemBrace || whole == WholeSystemBracket)) {
        const size_t flag = whole == WholeSystemBrace ? 1 : 0;
        for (int i = 0; i < staves; ++i)
            if (const int code = SystemJoinCode(i, staves))
                sheet.Staves[i]->Flags[flag] = static_cast<uint8_t>(code);
    }
    // Cleared only after the loop has read SettingBytesA[0] for every staff.
    sheet.SettingBytesA = {};
    sheet.StaffCount = static_cast<uint8_t>(staves);
    std::string closing = ReadZeroText(s, OlderSheetTailSize);
    // At most 53 bytes of the tail text are kept as the description.
    closing.resize(std::min<size_t>(closing.size(), 53));
    sheet.Description = closing;
    sheet.DescriptionByte = 0;
    sheet.Margin1 = 0;
    sheet.Margin2 = 0;
}

void ReadLayoutItemsOld(TMemoryStream& s, size_t byteCount, TLayoutItemList& list, const TParameterSet& standardSet,
    int layoutIndex, uint16_t& pageBreakCounter, TOlderSheetSizeTable& sizeTable)
{
    TNoUpdateScope noUpdate;
    pageBreakCounter = 0;
    // The whole item block is required at once, and end marks where this layout's items stop.
    s.Require(byteCount);
    const size_t end = s.Position + byteCount;
    const int first = list.Count();
    // Every list starts with a default page setup and a permanent indent. When the file brings its
    // own page setup, the default at index first is deleted at the end.
    list.Add(MakeItem(ItemPageSetup, DefaultPageSetupOf(standardSet)));
    TIndentItem indent;
    indent.Permanent = 1;
    list.Add(MakeItem(ItemIndent, indent));
    bool pageSetupRead = false;
    while (s.Position < end) {
        const uint8_t kind = ReadByte(s);
        std::unique_ptr<TLayoutItem> item;
        switch (kind) {
        case ItemPageSetup:
            // These kinds are stored in the current form, so the current reader handles them.
            item = ReadLayoutItemOfKind(s, kind, CurrentWorkFileVersion);
            pageSetupRead = true;
            break;
        case ItemPlainText:
            item = MakeItem(ItemPlainText, ReadOlderItemText(s));
            break;
        case ItemSystemLine:
            item = MakeItem(ItemSystemLine, ReadSystemLineOld(s));
            break;
        case ItemIndent:
        case ItemKind5:
        case ItemPageText:
        case ItemPageBreak:
        case ItemSectionMarker:
        case ItemVerticalSpace:
            item = ReadLayoutItemOfKind(s, kind, CurrentWorkFileVersion);
            break;
        case ItemTemplateHeader:
            item = MakeItem(ItemTemplateHeader, ReadTemplateHeaderOld(s));
            break;
        case ItemSheetUse: {
            std::unique_ptr<TSystemDef> sheet = CreateItemSystemDef();
            ReadSystemDefOld(s, *sheet, layoutIndex, sizeTable);
            ClearSheetOptionBit(*sheet);
            item = MakeItem(ItemSheetUse, std::move(sheet));
            break;
        }
        case ItemTextBlock:
            item = MakeItem(ItemRichText, ReadTextBlockOld(s));
            break;
        default:
            // The kind byte alone is consumed.
            break; // one byte of nothing the list knows
        }
        // An item that reads past the layout's byte count fails the whole load.
        if (s.Position > end)
            throw EReadError();
        if (!item)
            continue;
        if (item->Kind == ItemPageBreak)
            ++pageBreakCounter;
        list.Add(std::move(item));
    }
    if (pageSetupRead)
        list.Delete(first);
    // Keeps the cursor line inside the list; with an empty list it becomes 0.
    Cursor.aktzeile = std::clamp(Cursor.aktzeile, 0, std::max(0, list.Count() - 1));
}

bool LoadOlderWork(TWork& work, TMemoryStream& s, int version, bool quiet, const TParameterSet& standardSet)
{
    TActiveWorkScope scope(work);
    TWorkHeader& header = work.Header;
    TOlderSheetSizeTable sizeTable;
    sizeTable.fill(-1);
    try {
        s.Position = 0;
        // Version 13 already had the current header.
        TWorkHeader read = ClearedHeader();
        // Version 13 reads the current header over a copy of the work's header, so any field the
        // reader does not set keeps the work's value.
        if (version == 13) {
            read = header;
            ReadWorkHeader(s, read);
        } else {
            ReadWorkHeaderOld(s, read);
            // These headers have no byte for the choice: their works were
            // written, and read on their pages, with an accidental holding
            // for the rest of its bar.
            read.AccidentalsRestOfBar = 1;
        }
        // The font table is rebuilt from the file, element ids start again, and the checksum
        // baseline stays the work's own.
        read.FontTable.clear();
        read.NextElementId = 0;
        read.ChecksumBaseline = header.ChecksumBaseline;
        header = std::move(read);
        header.WorkFileVersion = static_cast<uint8_t>(version);
        if (version < FirstVersionWithFixedWords)
            std::copy(std::begin(OldFixedWords), std::end(OldFixedWords), header.FixedWords.begin());
        ClampHeaderValues(header);

        for (int v = 0; v < header.VoiceCountByte; ++v) {
            TVoice* voice = work.VoiceList.Add(CreateVoice());
            ReadVoiceHeaderOld(s, *voice);
            if (version < FirstVersionWithNotationByte)
                voice->Header.NotationKind = 0;
            voice->Header.OwnIndex = static_cast<uint16_t>(v);
        }

        // The concept sheet gets -1, so it records no sizes in the table.
        ReadSystemDefOld(s, work.ConceptSystemDef, -1, sizeTable);
        PrepareConceptSheet(work.ConceptSystemDef);

        for (int l = 0; l < header.LayoutCountByte; ++l) {
            auto layout = std::make_unique<TLayout>();
            ReadLayoutRecordOld(s, *layout);
            work.LayoutList.Add(std::move(layout));
        }

        if (header.SubVersion < FirstSubVersionWithCursor) {
            header.CursorVoice = 0;
            header.LastLayout = 0;
            header.CursorBar = 0;
        }

        // Sub-versions before 8 with a single layout whose item counter is 0 store no item blocks,
        // and the layout keeps an empty list.
        const bool withoutItems = header.SubVersion < FirstSubVersionWithItemCounter && work.LayoutList.Count() == 1
            && work.LayoutList[0]->ItemCounterLow == 0 && work.LayoutList[0]->ItemCounterHigh == 0;
        if (!withoutItems) {
            for (int l = 0; l < work.LayoutList.Count(); ++l) {
                TLayout& layout = *work.LayoutList[l];
                if (version < FirstVersionWithItemCounterHigh)
                    layout.ItemCounterHigh = 0;
                // Versions before 11 use the low counter alone; for example, low 1000 and high 2
                // give 132072 bytes.
                const size_t bytes = layout.ItemCounterLow + size_t { 65536 } * layout.ItemCounterHigh;
                ReadLayoutItemsOld(s, bytes, layout.Items, standardSet, l, layout.PageBreakCount, sizeTable);
                layout.ScrollX = 0;
                layout.ScrollY = 0;
            }
        }

        // Files before version 7 have no font table; they are marked version 7 and read no
        // entries.
        if (version < FirstVersionWithFonts) {
            header.WorkFileVersion = FirstVersionWithFonts;
            header.FontCount = 0;
        }
        header.SubVersion = ConvertedSubVersion;

        for (int n = header.FontCount; n > 0; --n) {
            TFontTableEntry entry;
            ReadFontTableEntry(s, entry);
            header.FontTable.push_back(entry);
        }
        AppendFirstFontEntryCopy(header.FontTable);
        if (!quiet)
            MainWindowHooks().FontTableRead(header);

        // A stream without the marker, or whose voices do not all end, is
        // not a work of these versions.
        if (!FindVoicesMarker(s))
            return false;
        // A fresh reader for each voice, so no bar, text line or time signature carries from one
        // voice to the next.
        for (const auto& voice : work.VoiceList)
            TOlderVoiceReader(work, *voice, version).Read(s);
    } catch (const EReadError&) {
        return false;
    }

    // The standard set as it is stored; fields that files never carry keep
    // their values.
    work.ParameterSet.Stored = standardSet.Stored;
    work.ParameterSet.ConceptDensity = standardSet.ConceptDensity;
    work.ParameterSet.ConceptSheetOptions = standardSet.ConceptSheetOptions;
    return true;
}

} // namespace mvd
