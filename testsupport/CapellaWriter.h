// Writes capella files ("cap3-v:") byte by byte for tests, benchmarks and
// fuzz seeds: the head with its staff templates, systems of staves, voices
// and objects. Every field the reader drops is written as a zero of its
// width, so a file is as small as the format allows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvd::test {

using TBytes = std::vector<uint8_t>;

class TCapBytes {
public:
    TBytes Bytes;

    void Byte(int v) { Bytes.push_back(static_cast<uint8_t>(v)); }
    void Zeros(int n) { Bytes.insert(Bytes.end(), static_cast<size_t>(n), 0); }
    void Word(uint32_t v)
    {
        Byte(v & 0xFF);
        Byte((v >> 8) & 0xFF);
    }
    void Long(uint32_t v)
    {
        Word(v & 0xFFFF);
        Word(v >> 16);
    }
    // count: 0..253 in one byte, 254 + 16 bits, 255 + 32 bits
    void Count(uint32_t v)
    {
        if (v <= 253) {
            Byte(static_cast<int>(v));
        } else if (v <= 0xFFFF) {
            Byte(254);
            Word(v);
        } else {
            Byte(255);
            Long(v);
        }
    }
    // int: one signed byte, -128 + 16 bits, 127 + 32 bits
    void Int(int32_t v)
    {
        if (v > -128 && v < 127) {
            Byte(v & 0xFF);
        } else if (v >= -32768 && v <= 32767) {
            Byte(0x80);
            Word(static_cast<uint16_t>(v));
        } else {
            Byte(0x7F);
            Long(static_cast<uint32_t>(v));
        }
    }
    void Text(const std::string& s)
    {
        Count(static_cast<uint32_t>(s.size()));
        Bytes.insert(Bytes.end(), s.begin(), s.end());
    }
    void Append(const TBytes& b) { Bytes.insert(Bytes.end(), b.begin(), b.end()); }
    // A font defined in place: count 0, height, width, escapement,
    // orientation, weight, italic, underline, 6 more bytes, colour, face.
    void FontDefinition(int32_t height, int32_t weight, bool italic, const std::string& face, int32_t width = 0,
        bool underline = false)
    {
        Count(0);
        Long(static_cast<uint32_t>(height));
        Long(static_cast<uint32_t>(width));
        Long(0);
        Long(0);
        Long(static_cast<uint32_t>(weight));
        Byte(italic ? 1 : 0);
        Byte(underline ? 1 : 0);
        Zeros(6);
        Byte(0); // colour index
        Text(face);
    }
};

// Clef bytes: form | line << 3 | octave << 6 (octave 1: none).
constexpr int CapTreble = 0 | 3 << 3 | 1 << 6;
constexpr int CapBass = 2 | 1 << 3 | 1 << 6;
constexpr int CapAlto = 1 | 2 << 3 | 1 << 6;

struct TCapTemplate {
    static TCapTemplate Named(const std::string& name)
    {
        TCapTemplate t;
        t.Name = name;
        return t;
    }

    std::string Name = "Stimme";
    std::string Instrument;
    std::string ShortName;
    int Clef = CapTreble;
    int Program = 0;
    int Volume = 100;
};

struct TCapSyllableSpec {
    std::string Text;
    int Flags = 0; // bit 0 aligned, bit 1 extender, bit 2 hyphen
};

struct TCapChordSpec {
    int Duration = 2; // 0 whole .. 7
    std::vector<std::pair<int, int>> Heads; // degree, alteration -2..2
    int Dots = 0;
    bool Grace = false;
    bool NoTime = false;
    int Tuplet = 0;
    int Articulation = 0;
    int TieFlags = 0; // bit 1 start
    std::vector<TCapSyllableSpec> Lyrics;
    std::vector<TBytes> Drawings;
    int Kind = 1;
};

inline void CapObjectHead(TCapBytes& b, int dots, bool grace, bool noTime, int duration, int tuplet,
    const std::vector<TBytes>& drawings)
{
    b.Byte(dots | (grace ? 4 : 0) | (noTime ? 8 : 0));
    b.Byte(duration | (tuplet ? 32 : 0) | (drawings.empty() ? 0 : 64));
    if (tuplet)
        b.Byte(tuplet);
    if (!drawings.empty()) {
        b.Count(static_cast<uint32_t>(drawings.size()));
        for (const TBytes& d : drawings)
            b.Append(d);
    }
}

// Degrees are 7-bit signed: a negative degree d is the byte d + 128.
inline int CapDegreeByte(int degree) { return degree < 0 ? degree + 128 : degree; }

inline TBytes CapChord(const TCapChordSpec& c)
{
    TCapBytes b;
    b.Byte(c.Kind);
    b.Count(0); // byte block
    CapObjectHead(b, c.Dots, c.Grace, c.NoTime, c.Duration, c.Tuplet, c.Drawings);
    b.Byte((c.Articulation ? 8 : 0) | (c.TieFlags ? 16 : 0) | (c.Lyrics.empty() ? 0 : 64));
    if (c.Articulation) {
        b.Byte(0);
        b.Byte(c.Articulation);
    }
    if (c.TieFlags)
        b.Byte(c.TieFlags);
    if (!c.Lyrics.empty()) {
        b.Count(static_cast<uint32_t>(c.Lyrics.size()));
        for (const TCapSyllableSpec& s : c.Lyrics) {
            b.Byte(s.Text.empty() ? 0 : 1);
            if (s.Text.empty())
                continue;
            b.Byte(0x10 | s.Flags);
            b.Text(s.Text);
        }
    }
    b.Count(static_cast<uint32_t>(c.Heads.size()));
    for (const auto& [degree, alteration] : c.Heads) {
        b.Byte(CapDegreeByte(degree));
        b.Byte((alteration + 2) << 3);
    }
    return b.Bytes;
}

inline TBytes CapNote(int degree, int duration = 2, int alteration = 0)
{
    TCapChordSpec c;
    c.Duration = duration;
    c.Heads = { { degree, alteration } };
    return CapChord(c);
}

inline TBytes CapRest(int duration = 2, int bars = 0, int dots = 0)
{
    TCapBytes b;
    b.Byte(0);
    b.Count(0);
    CapObjectHead(b, dots, false, false, duration, 0, {});
    b.Byte(bars ? 1 : 0);
    if (bars)
        b.Count(static_cast<uint32_t>(bars));
    return b.Bytes;
}

// Clef (2), key (3: 7 + sharps), barline (5): block, colour, one byte.
inline TBytes CapSimple(int kind, int value)
{
    return { static_cast<uint8_t>(kind), 0, 0, static_cast<uint8_t>(value) };
}
inline TBytes CapClef(int clef) { return CapSimple(2, clef); }
inline TBytes CapKey(int sharps) { return CapSimple(3, 7 + sharps); }
inline TBytes CapBarline(int code = 0) { return CapSimple(5, code); }
// Metre: numerator, exponent + 1 of the denominator, bit 7 shown as symbol.
inline TBytes CapMetre(int numerator, int exponent, bool symbol = false)
{
    return { 4, 0, 0, static_cast<uint8_t>(numerator), static_cast<uint8_t>((exponent + 1) | (symbol ? 0x80 : 0)) };
}

inline void CapObjectBase(TCapBytes& b, int span)
{
    b.Zeros(4);
    b.Int(0);
    b.Word(static_cast<uint16_t>(span));
}

inline TBytes CapSlur(int span)
{
    TCapBytes b;
    b.Byte(9);
    CapObjectBase(b, span);
    b.Zeros(8); // 4 points
    b.Byte(0);  // colour
    b.Zeros(4);
    return b.Bytes;
}

inline TBytes CapHairpin(int span, bool decrescendo, int first = 0, int second = 0, int endFirst = 0,
    int endSecond = 0)
{
    TCapBytes b;
    b.Byte(11);
    CapObjectBase(b, span);
    b.Int(first);
    b.Int(second);
    b.Int(endFirst);
    b.Int(endSecond);
    b.Byte(0); // colour
    b.Byte(0);
    b.Byte(decrescendo ? 0x80 : 0);
    return b.Bytes;
}

// A text in the font the head defines (reference 1), or in a font it
// defines itself.
inline TBytes CapTextDrawing(const std::string& text, int first = 0, int second = 0, int alignment = 0,
    int weight = -1)
{
    TCapBytes b;
    b.Byte(3);
    CapObjectBase(b, 0);
    b.Int(first);
    b.Int(second);
    b.Byte(alignment);
    if (weight < 0)
        b.Count(1);
    else
        b.FontDefinition(-12000, weight, false, "Times");
    b.Text(text);
    return b.Bytes;
}

struct TCapStaffSpec {
    int Template = 0;
    int Numerator = 4;
    int DenominatorByte = 3; // exponent + 1, bit 7 symbol
    std::vector<std::vector<TBytes>> Voices;
};

using TCapSystemSpec = std::vector<TCapStaffSpec>;

inline TBytes CapFile(const std::vector<TCapTemplate>& templates, const std::vector<TCapSystemSpec>& systems)
{
    TCapBytes b;
    for (char ch : std::string("cap3-v:"))
        b.Byte(ch);
    b.Byte('e');       // version letter
    b.Text("Titel");   // 3 strings
    b.Text("");
    b.Text("");
    b.Zeros(3);        // 2 counts, 1 byte
    b.Zeros(4);        // 4 ints
    b.Zeros(4);        // 3 bytes, bool
    b.Int(0);
    b.FontDefinition(-1000, 400, false, "Arial"); // font 1
    b.Count(static_cast<uint32_t>(templates.size()));
    for (const TCapTemplate& t : templates) {
        b.Byte(0);
        b.Byte(1);     // optional block: marker 1 alone
        b.Byte(0);     // bool
        b.Zeros(3);    // 3 ints
        b.Zeros(2);
        b.Byte(t.Clef);
        b.Byte(0);     // no extra blocks
        b.Int(t.Program);
        b.Int(t.Volume);
        b.Int(0);
        b.Text(t.Name);
        b.Text(t.Instrument);
        b.Text(t.ShortName);
        b.Text("");
        b.Text("");
    }
    b.Count(0);        // brackets
    b.Zeros(4);
    b.Count(0);        // byte block
    b.Count(0);        // drawing list
    b.Count(0);        // string list
    b.Byte(0);         // chord: object head a, b; record flags; no heads
    b.Byte(2);
    b.Byte(0);
    b.Count(0);
    b.Zeros(4);        // bool, 3 bytes
    b.Count(1);        // font reference
    b.Zeros(5);        // 5 counts
    b.Count(static_cast<uint32_t>(systems.size()));
    for (const TCapSystemSpec& system : systems) {
        b.Zeros(1);
        b.Int(0);
        b.Zeros(3);    // bool, 2 bytes
        b.Count(0);
        b.Byte(0);     // colour
        b.Count(0);    // byte block
        b.Byte(0);
        b.Count(static_cast<uint32_t>(system.size()));
        for (const TCapStaffSpec& staff : system) {
            b.Byte(0);
            b.Byte(staff.Numerator);
            b.Byte(staff.DenominatorByte);
            b.Byte(staff.Template);
            b.Zeros(2);    // 2 ints
            b.Byte(0);     // colour
            b.Count(0);    // byte block
            b.Count(static_cast<uint32_t>(staff.Voices.size()));
            for (const std::vector<TBytes>& voice : staff.Voices) {
                b.Zeros(3);
                b.Count(1);    // font reference
                b.Byte(0);
                b.Count(0);    // byte block
                b.Count(static_cast<uint32_t>(voice.size()));
                for (const TBytes& o : voice)
                    b.Append(o);
            }
        }
    }
    b.Zeros(4);        // closing bytes
    return b.Bytes;
}

} // namespace mvd::test
