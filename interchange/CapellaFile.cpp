/*
 * Parses a capella score held in memory into the plain TCapFile records and drops every other
 * field by reading past it. TCapReader walks the bytes in the file's fixed order: the head
 * (version letter, fonts, staff templates, head drawings and a chord record), then systems,
 * staves, voices and objects. Each helper consumes exactly its own record's bytes, so the calls
 * must keep that order. The fonts are shared state: an inline definition appends to f.Fonts, and a
 * later reference is a 1-based index into the fonts read so far. Counts and nesting are bounded
 * before use, and ReadCapellaFile turns any cursor overrun into ECapellaFormat, so a bad file ends
 * in that one exception.
 */
#include "CapellaFile.h"

#include "ByteCursor.h"

namespace mvd {

namespace {

// The template count is read with ReadCapCount rather than Items, so this cap is its only bound.
constexpr int MaxStaffTemplates = 100;
constexpr int MaxDrawingDepth = 16;
// A rest's bar count above this is refused in ReadVoice.
constexpr uint32_t MaxMultiBarRest = 10000;

// Every refusal in the reader goes through here, so callers see ECapellaFormat with a short
// reason.
[[noreturn]] void Refuse(const char* why) { throw ECapellaFormat(why); }

// Holds the cursor and the file it fills. Values the records do not keep are read and discarded
// only to move the cursor on.
class TCapReader {
public:
    TCapReader(TByteCursor& cursor, TCapFile& file)
        : c(cursor)
        , f(file)
    {
    }

    // The head comes first because it defines fonts that later font references index into. The
    // final Skip(4) demands the four closing bytes: without them the cursor overruns and the file
    // counts as cut short.
    void ReadFile()
    {
        ReadHead();
        const uint32_t systems = Items();
        for (uint32_t i = 0; i < systems; ++i)
            f.Systems.push_back(ReadSystem());
        c.Skip(4);
    }

private:
    // A count of items that each take at least one byte: one beyond the
    // bytes left is a count past the end.
    uint32_t Items()
    {
        const uint32_t n = ReadCapCount(c);
        if (n > c.Remaining())
            Refuse("count past the end");
        return n;
    }

    // A length-prefixed text whose length is checked against the bytes left before it is read.
    std::string String() { return c.Text(Items()); }
    void ByteBlock() { c.Skip(Items()); }
    void StringList()
    {
        const uint32_t n = Items();
        for (uint32_t i = 0; i < n; ++i)
            String();
    }
    // A first byte of 15 or less stands alone; a larger first byte is followed by three more
    // bytes.
    void Colour()
    {
        if (c.U8() > 15)
            c.Skip(3);
    }
    void Point()
    {
        ReadCapInt(c);
        ReadCapInt(c);
    }
    // A marker of 1 or 2 is the whole block; any other marker is followed by 11 bytes.
    void OptionalBlock()
    {
        const uint8_t marker = c.U8();
        if (marker != 1 && marker != 2)
            c.Skip(11);
    }
    void Ints(int n)
    {
        for (int i = 0; i < n; ++i)
            ReadCapInt(c);
    }

    // Index into the file's fonts of a reference or a definition.
    int Font()
    {
        // A count of 0 introduces an inline definition; any other count is a 1-based reference.
        // With three fonts read, n = 3 gives index 2, and n = 4 is refused.
        const uint32_t n = ReadCapCount(c);
        if (n > 0) {
            if (n > 255 || n > f.Fonts.size())
                Refuse("font reference");
            return static_cast<int>(n - 1);
        }
        TCapFont font;
        font.Height = static_cast<int32_t>(c.U32LE());
        font.Width = static_cast<int32_t>(c.U32LE());
        c.Skip(8);
        font.Weight = static_cast<int32_t>(c.U32LE());
        font.Italic = c.U8() != 0;
        font.Underline = c.U8() != 0;
        c.Skip(6);
        Colour();
        font.Face = String();
        f.Fonts.push_back(font);
        // The new font's index is its position in f.Fonts, so a later reference to it reads size()
        // at this point.
        return static_cast<int>(f.Fonts.size() - 1);
    }

    void ReadHead()
    {
        // Checking the length first makes short input fail as "not a capella file" instead of as a
        // cut-short file.
        if (c.Remaining() < 7 || c.Text(7) != "cap3-v:")
            Refuse("not a capella file");
        // The version byte must be a lowercase letter.
        f.Version = static_cast<char>(c.U8());
        if (f.Version < 'a' || f.Version > 'z')
            Refuse("version");
        for (int i = 0; i < 3; ++i)
            String();
        ReadCapCount(c);
        ReadCapCount(c);
        c.Skip(1);
        Ints(4);
        c.Skip(4);
        ReadCapInt(c);
        Font();
        const uint32_t templates = ReadCapCount(c);
        if (templates > MaxStaffTemplates)
            Refuse("too many staff templates");
        for (uint32_t i = 0; i < templates; ++i)
            f.Templates.push_back(ReadStaffTemplate());
        const uint32_t brackets = Items();
        for (uint32_t i = 0; i < brackets; ++i) {
            Ints(2);
            c.Skip(1);
        }
        c.Skip(4);
        ByteBlock();
        // The head's drawing list is parsed only to pass its bytes; what it keeps is thrown away.
        std::vector<TCapDrawing> dropped;
        DrawingList(dropped, 0);
        StringList();
        // A scratch object takes the head's chord record so that its variable length is consumed;
        // nothing from it is kept.
        TCapObject chord;
        ObjectHead(chord);
        ChordRecord(chord);
        c.Skip(4);
        Font();
        for (int i = 0; i < 5; ++i)
            ReadCapCount(c);
    }

    // Program and volume are later stored in single bytes, so values outside 0..255 are refused
    // here rather than truncated.
    static int Byte255(int32_t v, const char* what)
    {
        if (v < 0 || v > 255)
            Refuse(what);
        return v;
    }

    TCapStaffTemplate ReadStaffTemplate()
    {
        TCapStaffTemplate t;
        c.Skip(1);
        OptionalBlock();
        c.Skip(1);
        Ints(3);
        c.Skip(2);
        t.Clef = c.U8();
        const uint8_t flags = c.U8();
        // Flag bits 2 and 4 each add one fixed byte, then a length byte and that many bytes.
        for (int bit : { 2, 4 })
            if (flags & bit) {
                c.Skip(1);
                c.Skip(c.U8());
            }
        t.Program = Byte255(ReadCapInt(c), "program");
        t.Volume = Byte255(ReadCapInt(c), "volume");
        ReadCapInt(c);
        t.Name = String();
        t.Instrument = String();
        t.ShortName = String();
        String();
        String();
        return t;
    }

    // Object base: returns the span count of slurs and hairpins.
    int Base()
    {
        c.Skip(4);
        ReadCapInt(c);
        // The span is the low 12 bits of a 16-bit word, with 0 read as 1; 0x3005 gives 5.
        const int span = c.U16LE() & 0xFFF;
        return span == 0 ? 1 : span;
    }
    // Reads an object base plus a start and an end coordinate pair. Only callers that pass a
    // drawing keep those four values; all callers get the span back.
    int LineHead(TCapDrawing* kept = nullptr)
    {
        const int span = Base();
        const int32_t first = ReadCapInt(c);
        const int32_t second = ReadCapInt(c);
        const int32_t endFirst = ReadCapInt(c);
        const int32_t endSecond = ReadCapInt(c);
        if (kept) {
            kept->First = first;
            kept->Second = second;
            kept->EndFirst = endFirst;
            kept->EndSecond = endSecond;
        }
        Colour();
        c.Skip(1);
        return span;
    }

    // Nested lists keep nothing; their depth is limited so that a crafted
    // file cannot recurse without end.
    void DrawingList(std::vector<TCapDrawing>& kept, int depth)
    {
        // The top level enters with depth 0 and each nested list adds 1, so at most 17 levels are
        // read.
        if (depth > MaxDrawingDepth)
            Refuse("drawing lists nested too deep");
        const uint32_t n = Items();
        for (uint32_t i = 0; i < n; ++i) {
            TCapDrawing d;
            d.Kind = c.U8();
            std::vector<TCapDrawing> nested;
            // Only kinds 3 (text), 9 (slur) and 11 (hairpin) are pushed to the caller's list; the
            // other kinds are read only for their byte lengths.
            switch (d.Kind) {
            // Kinds 0 and 1 hold a nested list of their own; its contents go into a local vector
            // and are dropped.
            case 0: Base(); Point(); DrawingList(nested, depth + 1); break;
            case 1: Base(); Point(); c.Skip(1); DrawingList(nested, depth + 1); ReadCapInt(c); break;
            case 2:
            case 4: Base(); Point(); Ints(2); ByteBlock(); break;
            case 3:
                Base();
                d.First = ReadCapInt(c);
                d.Second = ReadCapInt(c);
                d.Alignment = c.U8();
                d.FontIndex = Font();
                d.Text = String();
                kept.push_back(d);
                break;
            case 5: LineHead(); ReadCapInt(c); c.Skip(1); Colour(); break;
            case 6: LineHead(); break;
            case 7: {
                Base();
                const uint32_t points = Items();
                for (uint32_t k = 0; k < points; ++k)
                    Point();
                c.Skip(2);
                Colour();
                Colour();
                break;
            }
            case 8: LineHead(); c.Skip(2); break;
            case 9:
                d.Span = Base();
                for (int k = 0; k < 4; ++k)
                    Point();
                Colour();
                c.Skip(4);
                kept.push_back(d);
                break;
            case 10: Base(); Ints(3); Colour(); OptionalBlock(); break;
            case 11:
                // Top bit of the byte after the line head marks a decrescendo.
                d.Span = LineHead(&d);
                d.Decrescendo = (c.U8() & 0x80) != 0;
                kept.push_back(d);
                break;
            case 12: Base(); Ints(3); Colour(); c.Skip(2); break;
            case 13: LineHead(); c.Skip(2); break;
            case 14: Base(); Point(); Colour(); c.Skip(6); break;
            case 15: Base(); Ints(3); Colour(); c.Skip(1); break;
            default: break;
            }
        }
    }

    // Only the staves are kept from a system; its leading fields are skipped in their fixed order.
    TCapSystem ReadSystem()
    {
        TCapSystem s;
        c.Skip(1);
        ReadCapInt(c);
        c.Skip(3);
        ReadCapCount(c);
        Colour();
        ByteBlock();
        c.Skip(1);
        const uint32_t staves = Items();
        for (uint32_t i = 0; i < staves; ++i)
            s.Staves.push_back(ReadStaff());
        return s;
    }

    // Metre and template bytes are kept as read; the import checks their ranges.
    TCapStaff ReadStaff()
    {
        TCapStaff s;
        c.Skip(1);
        s.MetreNumerator = c.U8();
        s.MetreDenominator = c.U8();
        s.Template = c.U8();
        Ints(2);
        Colour();
        ByteBlock();
        const uint32_t voices = Items();
        for (uint32_t i = 0; i < voices; ++i)
            s.Voices.push_back(ReadVoice());
        return s;
    }

    TCapVoice ReadVoice()
    {
        TCapVoice v;
        c.Skip(3);
        Font();
        c.Skip(1);
        ByteBlock();
        const uint32_t objects = Items();
        for (uint32_t i = 0; i < objects; ++i) {
            TCapObject o;
            // Every object opens with its kind and a byte block. Kinds other than 0, 1 and 7 then
            // carry a colour before their body.
            o.Kind = c.U8();
            ByteBlock();
            if (o.Kind != 0 && o.Kind != 1 && o.Kind != 7)
                Colour();
            switch (o.Kind) {
            case 0: {
                ObjectHead(o);
                const uint8_t g = c.U8();
                if (g & 1) {
                    const uint32_t bars = ReadCapCount(c);
                    if (bars > MaxMultiBarRest)
                        Refuse("multi-bar rest");
                    // A stated count of 0 is taken as a single bar.
                    o.MultiBarRest = bars == 0 ? 1 : static_cast<int>(bars);
                }
                if (g & 4)
                    ReadCapInt(c);
                break;
            }
            case 1:
            case 7: ObjectHead(o); ChordRecord(o); break;
            case 2:
            case 3:
            // Clefs, keys and barlines carry one value byte; a metre carries numerator and
            // denominator bytes.
            case 5: o.Value = c.U8(); break;
            case 4: o.Value = c.U8(); o.Value2 = c.U8(); break;
            default: break;
            }
            v.Objects.push_back(std::move(o));
        }
        return v;
    }

    void ObjectHead(TCapObject& o)
    {
        // First byte: bits 0-1 dots, bit 2 grace, bit 3 no time, bit 5 invisible, bit 6 a colour
        // follows. Second byte: low 4 bits duration, bit 4 an extra integer, bit 5 a tuplet byte,
        // bit 6 a drawing list.
        const uint8_t a = c.U8();
        o.Dots = a & 3;
        o.Grace = (a & 4) != 0;
        o.NoTime = (a & 8) != 0;
        o.Invisible = (a & 32) != 0;
        if (a & 64)
            Colour();
        const uint8_t b = c.U8();
        o.Duration = b & 15;
        if (b & 16)
            ReadCapInt(c);
        if (b & 32)
            o.Tuplet = c.U8() & 15;
        if (b & 64)
            DrawingList(o.Drawings, 0);
    }

    void ChordRecord(TCapObject& o)
    {
        // Each flag bit adds its field in this order; bits 3, 4 and 6 are the only ones whose
        // contents are kept.
        const uint8_t flags = c.U8();
        if (flags & 1)
            c.Skip(1);
        if (flags & 2)
            c.Skip(1);
        if (flags & 4)
            c.Skip(2);
        if (flags & 8) {
            c.Skip(1);
            o.Articulation = c.U8();
        }
        if (flags & 16)
            o.TieFlags = c.U8();
        if (flags & 32)
            c.Skip(2);
        if (flags & 64) {
            const uint32_t verses = Items();
            for (uint32_t i = 0; i < verses; ++i) {
                TCapSyllable s;
                // A zero byte is an empty verse. It is still pushed, so each later syllable keeps
                // its verse index.
                if (c.U8() != 0) {
                    const uint8_t e = c.U8();
                    if (e & 8)
                        String();
                    if (e & 16)
                        s.Text = String();
                    s.Hyphen = (e & 4) != 0;
                    // The hyphen wins when both bits are set.
                    s.Extender = !s.Hyphen && (e & 2) != 0;
                    s.Aligned = (e & 1) != 0;
                }
                o.Lyrics.push_back(std::move(s));
            }
        }
        const uint32_t heads = Items();
        for (uint32_t i = 0; i < heads; ++i) {
            TCapHead h;
            h.Degree = CapHeadDegree(c.U8());
            // Bits 3-5 of the second byte, less 2: a byte of 0x18 gives 3 - 2 = 1.
            h.Alteration = ((c.U8() >> 3) & 7) - 2;
            o.Heads.push_back(h);
        }
    }

    TByteCursor& c;
    TCapFile& f;
};

} // namespace

// Bytes 0..253 are the count. 254 is followed by a 16-bit little-endian count and 255 by a 32-bit
// one, so the bytes FE 2C 01 give 300.
uint32_t ReadCapCount(TByteCursor& c)
{
    const uint8_t b = c.U8();
    if (b <= 253)
        return b;
    return b == 254 ? c.U16LE() : c.U32LE();
}

// A signed byte is the value itself. -128 introduces a 16-bit signed value and 127 a 32-bit one,
// so those two numbers need the longer form.
int32_t ReadCapInt(TByteCursor& c)
{
    const auto s = static_cast<int8_t>(c.U8());
    if (s == -128)
        return static_cast<int16_t>(c.U16LE());
    if (s == 127)
        return static_cast<int32_t>(c.U32LE());
    return s;
}

// Bit 7 carries no meaning of its own: 0x05 gives 5, and 0x85 has bits 6 and 7 different, so it
// gives 133 - 128 = 5 as well.
int CapHeadDegree(uint8_t p)
{
    const bool bit6 = (p & 0x40) != 0;
    const bool bit7 = (p & 0x80) != 0;
    return bit6 != bit7 ? int(p) - 128 : int(static_cast<int8_t>(p));
}

int CapClefCode(uint8_t clef, int previous)
{
    const int form = clef & 7;
    const int line = (clef >> 3) & 7;
    const int octave = clef >> 6;
    if (form > 4 || line > 4)
        return previous;
    static const int table[3][5] = { { 11, 11, 11, 0, 5 }, { 7, 3, 2, 6, 4 }, { 9, 1, 8, 11, 11 } };
    int code = form == 3 ? 12 : form == 4 ? 11 : table[form][line];
    if (octave == 0)
        code |= 0x40;
    else if (octave == 2)
        code |= 0x80;
    return code;
}

TCapFile ReadCapellaFile(const uint8_t* data, size_t size)
{
    TCapFile file;
    TByteCursor cursor(data, size);
    // A read past the end throws EByteCursor from the cursor; it is reported as a cut-short
    // capella file so that callers catch a single type.
    try {
        TCapReader(cursor, file).ReadFile();
    } catch (const EByteCursor&) {
        throw ECapellaFormat("file cut short");
    }
    return file;
}

} // namespace mvd
