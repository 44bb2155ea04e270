// Writes work files of the versions before 14 byte by byte for tests,
// benchmarks and fuzz seeds: the 1005-byte header, 185-byte voice headers,
// layout sheets with their 39 staff slots, 409-byte layout records, item
// lists counted in bytes, font entries and the voices as 10-byte records.
// Every field is written at the offset its comment names; Check() stops a
// writer whose record has drifted from its stored size.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace mvd::test {

class TOldBytes {
public:
    std::vector<uint8_t> Data;

    size_t Size() const { return Data.size(); }
    void Byte(int v) { Data.push_back(static_cast<uint8_t>(v)); }
    void Zeros(size_t n) { Data.insert(Data.end(), n, 0); }
    void Word(int v)
    {
        Byte(v & 0xFF);
        Byte((v >> 8) & 0xFF);
    }
    void SmallInt(int v) { Word(v & 0xFFFF); }
    void Long(int64_t v)
    {
        Word(static_cast<int>(v & 0xFFFF));
        Word(static_cast<int>((v >> 16) & 0xFFFF));
    }
    void Append(const std::vector<uint8_t>& bytes) { Data.insert(Data.end(), bytes.begin(), bytes.end()); }
    // A length byte and n - 1 character positions.
    void ShortString(const std::string& text, size_t n)
    {
        const size_t length = std::min(text.size(), n - 1);
        Byte(static_cast<int>(length));
        Data.insert(Data.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
        Zeros(n - 1 - length);
    }
    // A text ended by a zero byte in a field of n bytes.
    void ZeroText(const std::string& text, size_t n)
    {
        const size_t length = std::min(text.size(), n - 1);
        Data.insert(Data.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
        Zeros(n - length);
    }
    // A zero-terminated text of any length.
    void Terminated(const std::string& text)
    {
        Data.insert(Data.end(), text.begin(), text.end());
        Byte(0);
    }
    // Throws unless the record begun at start has reached offset.
    void Check(size_t start, size_t offset) const
    {
        if (Data.size() - start != offset)
            throw std::logic_error("older record at " + std::to_string(Data.size() - start) + ", expected "
                + std::to_string(offset));
    }
};

struct TOldFont {
    int Size = -12;
    std::string Name = "Arial";
    bool Italic = false;
    bool Bold = false;
    bool Underline = false;
};

// The 50-byte font description.
inline void AppendOldFontRec(TOldBytes& b, const TOldFont& f)
{
    const size_t start = b.Size();
    b.SmallInt(f.Size);                     // 0 size
    b.SmallInt(0);                          // 2 the word after the size
    b.Zeros(6);                             // 4
    b.Byte(f.Italic ? 100 : 0);             // 10
    b.Byte(f.Underline ? 100 : 0);          // 11
    b.Zeros(3);                             // 12
    b.Byte(f.Bold ? 100 : 0);               // 15
    b.Zeros(2);                             // 16
    b.ZeroText(f.Name, 32);                 // 18 name
    b.Check(start, 50);
}

struct TOldHeader {
    std::string Title = "Altes Werk";
    std::string Composer = "Anonymus";
    std::string MusicFont = "Orvillo";
    std::array<uint16_t, 6> FixedWords { 1, 2, 3, 4, 5, 6 };
    int Layouts = 0;
    int Voices = 0;
    int PercussionCount = 0;
    int PlayRepeats = 0;
    int RememberDialogPages = 0;
    int SaveCounter = 3;
    int HeaderValue15 = 0;
    int HeaderValue16 = 0;
    int Zoom = 100;
    int SubVersion = 7;
    int CursorVoice = 0;
    int LastLayout = 0;
    int CursorElement = 0;
    int Version = 12;
    int Fonts = 0;
};

// The 1005-byte header at file offset 0.
inline void AppendOldHeader(TOldBytes& b, const TOldHeader& h)
{
    const size_t start = b.Size();
    b.ShortString(h.Title, 41);             // 0 title
    b.ShortString(h.Composer, 41);          // 41 composer
    b.ShortString("Bearbeiter", 41);        // 82 arranger
    b.ShortString("Setzer", 41);            // 123 setter
    b.Long(30000);                          // 164 creation date (a day in 1982)
    b.Long(30001);                          // 168 save date
    b.Check(start, 172);
    b.ShortString("Nr. 7", 35);             // 172 number
    b.ZeroText("Chor", 144);                // 207 instrumentation
    b.ZeroText("Kommentar", 162);           // 351 comment
    b.ShortString(h.MusicFont, 28);         // 513 music font
    b.Check(start, 541);
    for (uint16_t w : h.FixedWords)         // 541 six fixed words
        b.Word(w);
    b.Word(h.Layouts);                      // 553 layout count word
    b.Word(h.Voices);                       // 555 voice count word
    b.Zeros(43);                            // 557 skipped
    b.Byte(h.PercussionCount);              // 600 percussion entry count
    for (int i = 0; i < 40; ++i)            // 601 twenty percussion entries
        b.Byte(i + 1);
    b.Zeros(32);                            // 641 eight longs, skipped
    b.Check(start, 673);
    b.Byte(h.PlayRepeats);                  // 673 play repeats
    b.Byte(0);                              // 674 write-protected
    b.Byte(5);                              // 675 header byte
    b.Byte(6);                              // 676 header byte
    b.Word(0);                              // 677 skipped
    b.Word(700);                            // 679 header value
    b.Word(701);                            // 681 header value
    b.Byte(7); b.Byte(8); b.Byte(9);        // 683 three header bytes
    b.Byte(h.RememberDialogPages);          // 686 remember dialog pages
    b.Byte(0);                              // 687 skipped
    b.Zeros(100);                           // 688 25 x (smallint, word), skipped
    b.Zeros(13);                            // 788 byte, 11 bytes, byte, skipped
    b.Check(start, 801);
    b.Byte(h.Layouts);                      // 801 layout count
    b.Byte(0);                              // 802 skipped
    b.Byte(h.Voices);                       // 803 voice count
    b.Long(123456);                         // 804 header value
    b.Word(h.SaveCounter);                  // 808 save counter
    b.SmallInt(2);                          // 810 settings value 1
    b.SmallInt(3);                          // 812 settings value 2
    for (int i = 0; i < 70; ++i)            // 814 seventy header values
        b.SmallInt(i == 14 ? h.HeaderValue15 : i == 15 ? h.HeaderValue16 : i);
    b.Check(start, 954);
    b.SmallInt(h.Zoom);                     // 954 view settings: zoom
    b.Byte(1); b.Byte(0); b.Byte(1); b.Byte(0); // 956 four display switches
    b.Byte(0);                              // 960
    b.Zeros(33);                            // 961
    b.Byte(0);                              // 994 skipped
    b.Byte(h.SubVersion);                   // 995 header sub-version
    b.Byte(h.CursorVoice);                  // 996 cursor voice
    b.Byte(h.LastLayout);                   // 997 last layout
    b.Byte(h.CursorElement);                // 998 cursor element
    b.SmallInt(17);                         // 999 skipped
    b.Byte(h.Version);                      // 1001 work-file version
    b.SmallInt(h.Fonts);                    // 1002 font count
    b.Byte(0);                              // 1004 skipped
    b.Check(start, 1005);
}

struct TOldVoice {
    std::string Name = "Stimme";
    int Notation = 0;
    int BarCount = 0;
    int TemplatePlusOne = 0; // the template voice, stored one higher; 0 none
    int Program = 1;
    std::array<int32_t, 3> Minutes { 2, 3, 4 };
    int32_t DateCreated = 40000;
};

// The 185-byte voice header.
inline void AppendOldVoiceHeader(TOldBytes& b, const TOldVoice& v)
{
    const size_t start = b.Size();
    b.ShortString(v.Name, 41);              // 0 name
    b.ShortString("Komponist", 26);         // 41 composer
    b.Byte(0);                              // 67 the byte after the composer
    b.ShortString("Setzer", 21);            // 68 setter
    b.Byte(v.Notation);                     // 89 notation kind
    b.Byte(100);                            // 90 volume
    b.Byte(64);                             // 91 pan
    b.SmallInt(11); b.SmallInt(12);         // 92 two settings
    b.Long(v.DateCreated);                  // 96 date created
    b.Long(v.DateCreated + 1);              // 100 date changed
    b.ShortString("St.", 14);               // 104 short name
    b.SmallInt(v.BarCount);                 // 118 number of bars
    b.SmallInt(1);                          // 120 setting with default 1
    b.Byte(v.TemplatePlusOne);              // 122 template voice, one byte
    b.Byte(9);                              // 123 the voice byte
    b.Word(21); b.Word(22); b.Word(23);     // 124 three 16-bit values
    b.Word(77);                             // 130 the voice's own index
    b.ShortString("Instrument", 38);        // 132 instrument name
    b.Byte(1);                              // 170 playback state
    b.Byte(v.Program);                      // 171 MIDI program
    b.Byte(13);                             // 172 the byte with default 13
    for (int32_t m : v.Minutes)             // 173 three times in minutes
        b.Long(m);
    b.Check(start, 185);
}

struct TOldStaff {
    int VoicePlusOne = 1; // the voice, stored one higher
    int Distance = 600;   // towards the next staff
    int LineHeight = 20;
    int Join = 0;         // the older per-staff bracket and brace setting
    std::array<uint16_t, 13> Sizes { 100, 100, 100, 100, 60, 60, 100, 100, 100, 100, 100, 100, 100 };
};

struct TOldSheet {
    int Id = 1;
    std::string Name = "Bogen";
    int StaffCountOverride = -1; // the stored count; -1: the staves given
    std::vector<TOldStaff> Staves;
    int DistanceAbove = 550;
    int RestStaves = 0;
    int BarNumberValue1 = 100;
    int BarNumberValue2 = 200;
    int Setting55 = 10;
    int Density = 100;
    int JoinByte = 0;     // the older bracket byte at offset 65
    int FifthSetting = 0; // offset 95
    int SixthSetting = 0; // offset 96
    int NameAlignment = 1; // offset 99
    std::string Closing = "Schluss";
};

// A layout sheet: 106 bytes, 39 staff slots of 59 bytes, a 59-byte name.
inline void AppendOldSheet(TOldBytes& b, const TOldSheet& s)
{
    const size_t start = b.Size();
    b.Byte(s.Id);                           // 0 sheet id
    b.ShortString(s.Name, 41);              // 1 name
    b.SmallInt(s.DistanceAbove);            // 42 distance above
    b.Byte(s.StaffCountOverride >= 0 ? s.StaffCountOverride : static_cast<int>(s.Staves.size())); // 44 staff count
    b.Byte(s.RestStaves);                   // 45 rest staves
    b.Byte(0);                              // 46 multi-bar rests
    b.Byte(1); b.Byte(0);                   // 47 bar numbers: where, frame
    b.SmallInt(s.BarNumberValue1);          // 49 bar-number value 1
    b.SmallInt(s.BarNumberValue2);          // 51 bar-number value 2
    b.Byte(8); b.Byte(0);                   // 53 two bar-number bytes
    b.SmallInt(s.Setting55);                // 55 the setting with default 30
    b.Byte(s.Density);                      // 57 note density
    b.Byte(0);                              // 58 repeat barline form
    b.Byte(60);                             // 59 the byte with default 60
    b.SmallInt(0); b.SmallInt(70);          // 60 two settings
    b.Byte(1);                              // 64 key signature at line starts
    b.Byte(s.JoinByte);                     // 65 the older bracket byte
    for (int i = 0; i < 17; ++i)            // 66 chord-diagram options (25 bytes)
        b.Byte(i == 12 ? 0x16 : 0);
    for (int i = 0; i < 8; ++i)
        b.Byte(0);
    b.Check(start, 91);
    b.Byte(0); b.Byte(1); b.Byte(0); b.Byte(0); // 91 bar line form, labels, separators, outline marks
    b.Byte(s.FifthSetting);                 // 95
    b.Byte(s.SixthSetting);                 // 96
    b.SmallInt(5);                          // 97 32-bit setting
    b.Byte(s.NameAlignment);                // 99 name alignments
    b.SmallInt(6);                          // 100 32-bit setting
    b.Byte(0); b.Byte(0); b.Byte(7); b.Byte(0); // 102 options byte and three settings
    b.Check(start, 106);
    for (int i = 0; i < 39; ++i) {          // 106 thirty-nine staff slots
        const TOldStaff t = i < static_cast<int>(s.Staves.size()) ? s.Staves[static_cast<size_t>(i)] : TOldStaff {};
        const size_t at = b.Size();
        b.SmallInt(t.VoicePlusOne);         // 0 voice
        b.SmallInt(1);                      // 2 setting with default 1
        b.SmallInt(t.Distance);             // 4 distance
        b.Zeros(5);                         // 6 joins and labels
        b.Word(0);                          // 11 16-bit field
        b.Byte(1);                          // 13 the byte with default 1
        b.SmallInt(t.LineHeight);           // 14 line height
        b.SmallInt(0);                      // 16 setting with default 0
        b.SmallInt(t.Join);                 // 18 the join setting
        for (uint16_t size : t.Sizes)       // 20 thirteen sizes
            b.Word(size);
        b.Zeros(2);                         // 46
        b.SmallInt(60);                     // 48 cue size
        b.Byte(9); b.Byte(9); b.Byte(0); b.Byte(0); b.Byte(0); b.Byte(9); // 50 six flag bytes
        b.Zeros(3);                         // 56
        b.Check(at, 59);
    }
    b.ZeroText(s.Closing, 59);              // 2407 closing text
    b.Check(start, 2466);
}

struct TOldLayout {
    std::string Name = "Altes Layout";
    int Zoom = 90;
    size_t ItemBytes = 0; // the item counter word and its high byte
    int ScrollX = 40;
};

// The 409-byte layout record.
inline void AppendOldLayoutRecord(TOldBytes& b, const TOldLayout& l)
{
    const size_t start = b.Size();
    b.ShortString(l.Name, 81);              // 0 name
    b.SmallInt(l.Zoom);                     // 81 zoom
    b.SmallInt(0); b.SmallInt(0); b.SmallInt(0); b.SmallInt(0); // 83 four smallints
    b.Long(3600);                           // 91 working time
    b.Long(1); b.Long(2);                   // 95 two older dates
    b.ShortString("Kommentar", 112);        // 103 comment
    b.Check(start, 215);
    b.Word(static_cast<int>(l.ItemBytes & 0xFFFF)); // 215 item counter
    b.Byte(static_cast<int>(l.ItemBytes >> 16));    // 217 its high byte
    b.Byte(0);                              // 218 layout byte
    b.SmallInt(80);                         // 219 note density
    b.SmallInt(0);                          // 221 current item
    b.Zeros(2);                             // 223
    b.Byte(0);                              // 225
    b.SmallInt(0);                          // 226
    b.Zeros(2);                             // 228
    b.Word(l.ScrollX);                      // 230 horizontal scroll
    b.Word(50);                             // 232 vertical scroll
    b.Byte(0);                              // 234
    b.Byte(0);                              // 235 separate offsets
    b.ShortString("Text", 33);              // 236 layout text
    b.Zeros(90);                            // 269
    b.Zeros(50);                            // 359
    b.Check(start, 409);
}

// Font-table entry: id, value, font description (55 bytes).
inline void AppendOldFontEntry(TOldBytes& b, int id, const TOldFont& font)
{
    b.Byte(id);
    b.Long(0);
    AppendOldFontRec(b, font);
}

// Older items: one kind byte and the payload.
inline void AppendOldIndent(TOldBytes& b, int left, int right, bool permanent)
{
    b.Byte(4);
    b.SmallInt(left);
    b.SmallInt(right);
    b.Byte(permanent ? 1 : 0);
    b.Zeros(9);
}

inline void AppendOldPageSetup(TOldBytes& b, int width, int height, int firstPage)
{
    b.Byte(0);
    b.Word(height);                         // 0 page height
    b.Word(width);                          // 2 page width
    b.Word(50); b.Word(50); b.Word(40); b.Word(40); // 4 margins: top, bottom, right, left
    b.Zeros(2);                             // 12
    b.Byte(0); b.Byte(0); b.Byte(0); b.Byte(0); // 14 format, byte, balance, double-sided
    b.Word(firstPage);                      // 18 first page
    b.Zeros(7);                             // 20
}

struct TOldBarEntry {
    int Sheet = 1;
    int Bar = 0; // stored one higher
    int Width = 40;
    int Covered = 0; // a bar of notes covers no others
};

inline void AppendOldSystemLine(TOldBytes& b, int lineEnd, const std::vector<TOldBarEntry>& bars)
{
    b.Byte(2);
    b.Byte(lineEnd);
    for (const TOldBarEntry& e : bars) {
        b.Byte(e.Sheet);
        b.SmallInt(e.Bar + 1);
        b.Byte(e.Width);
        b.Byte(e.Covered);
    }
    b.Byte(255);
}

// Kind 1: a zero-terminated text.
inline void AppendOldPlainText(TOldBytes& b, const std::string& text)
{
    b.Byte(1);
    b.Terminated(text);
}

inline void AppendOldPageBreak(TOldBytes& b)
{
    b.Byte(9);
    b.Byte(1); // manual
    b.Byte(0); // balance as the page set-up says
    b.Byte(0);
}

inline void AppendOldTemplateHeader(TOldBytes& b, const std::string& name, const std::string& description)
{
    b.Byte(6);
    b.ShortString(name, 21);
    b.ShortString(description, 201);
}

struct TOldTextBlock {
    TOldFont Font;
    int Alignment = 2;
    int LineSpacing = 100;
    int SpaceBefore = 0; // tenths of a point
    int SpaceAfter = 0;
    std::string Text;
};

// Kind 14: the 82-byte text-block record and the zero-terminated text.
inline void AppendOldTextBlock(TOldBytes& b, const TOldTextBlock& t)
{
    b.Byte(14);
    const size_t start = b.Size();
    b.Long(0);                              // 0 text reference
    AppendOldFontRec(b, t.Font);            // 4 font
    b.Long(0);                              // 54 value
    b.Byte(t.Alignment);                    // 58 alignment
    b.SmallInt(t.LineSpacing);              // 59 line spacing
    b.SmallInt(0); b.SmallInt(0); b.SmallInt(0); // 61 indents
    b.SmallInt(t.SpaceBefore);              // 67 space before
    b.SmallInt(t.SpaceAfter);               // 69 space after
    b.Zeros(11);                            // 71
    b.Check(start, 82);
    b.Terminated(t.Text);
}

// Kind 8: a page text (173 bytes).
inline void AppendOldPageText(TOldBytes& b, const std::string& text, int alignment, int firstPage, int lastPage,
    int pageBits, const TOldFont& font)
{
    b.Byte(8);
    const size_t start = b.Size();
    b.SmallInt(0);                          // 0 value
    b.SmallInt(firstPage);                  // 2 first page
    b.Byte(alignment);                      // 4 alignment
    b.SmallInt(lastPage);                   // 5 last page
    b.ShortString(text, 100);               // 7 text
    b.Word(300);                            // 107 vertical position
    b.Word(0);                              // 109 second position
    b.Byte(pageBits);                       // 111 odd and even pages
    AppendOldFontRec(b, font);              // 112 font
    b.Zeros(11);                            // 162
    b.Check(start, 173);
}

inline void AppendOldSheetItem(TOldBytes& b, const TOldSheet& sheet)
{
    b.Byte(13);
    AppendOldSheet(b, sheet);
}

// Pads to the next multiple of ten and writes the block that opens the voices.
inline void AppendOldVoicesMarker(TOldBytes& b)
{
    b.Zeros((10 - b.Size() % 10) % 10);
    b.Byte(0);
    for (char c : std::string("OV2Stimme"))
        b.Byte(c);
}

// One 10-byte record: the opcode byte and b1..b9.
inline void AppendOldRecord(TOldBytes& b, std::array<int, 10> bytes)
{
    for (int v : bytes)
        b.Byte(v);
}

// A new bar: clef, key (low nibble), end barline, number, nominal length.
inline void AppendOldBar(
    TOldBytes& b, int index, int clef = 0, int key = 8, int endBarline = 1, int number = -1, int nominal = 129)
{
    const int n = number < 0 ? index + 1 : number;
    // b1 b2 index + 1; b3 clef; b4 key, transposition 0 (6 in the high nibble);
    // b5 end barline; b6 end spacing; b7 b8 number; b9 transposition flags 4.
    // The nominal length: 128s in the top bits of b5, 32s in those of b6,
    // the rest in b9 above the flags.
    AppendOldRecord(b, { 1, (index + 1) >> 8, (index + 1) & 0xFF, clef, (6 << 4) | key,
                           endBarline | (nominal / 128) << 6, 5 | (nominal % 128 / 32) << 6, n >> 8, n & 0xFF,
                           (nominal % 32) << 3 | 4 });
}

// A time signature remembered for the bars that follow.
inline void AppendOldTimeSignature(TOldBytes& b, int numerator, int denominator)
{
    AppendOldRecord(b, { 124, 0, 0, 0, 0, numerator, denominator, 0, 0, 0 });
}

// A note or rest: kind, position (below 256), value nibble (the note value
// code), layer, stem byte, accidental code; its relative width that of a
// quarter.
inline void AppendOldNote(TOldBytes& b, int kind, int position, int valueNibble, int layer = 0,
    int stemByte = 32, int accidental = 0)
{
    AppendOldRecord(b, { kind, position, 128, valueNibble, 20 * layer, 22, stemByte, accidental, 0, 0 });
}

inline void AppendOldVoiceEnd(TOldBytes& b)
{
    AppendOldRecord(b, { 4, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
}

} // namespace mvd::test
