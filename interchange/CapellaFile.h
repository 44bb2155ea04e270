// capella score files ("cap3-v:") read into plain records: the staff
// templates, and per system the staves with their voices and objects, with
// the fields an import needs. Everything else is read and dropped. No Qt.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace mvd {

class TByteCursor;

// A file that is not capella, is cut short or holds values beyond the
// reader's limits.
class ECapellaFormat : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCapFont {
    int32_t Height = 0;
    int32_t Width = 0;
    int32_t Weight = 0;
    bool Italic = false;
    bool Underline = false;
    std::string Face;
};

struct TCapStaffTemplate {
    int Clef = 0;
    int Program = 0;
    int Volume = 0;
    std::string Name;
    std::string Instrument;
    std::string ShortName;
};

// A drawing object kept by the import: 3 text, 9 slur, 11 hairpin.
struct TCapDrawing {
    int Kind = 0;
    int Span = 1;
    bool Decrescendo = false;
    int Alignment = 0;
    int FontIndex = 0; // into TCapFile::Fonts
    std::string Text;
    // Texts: their point; hairpins: start and end point.
    int32_t First = 0;
    int32_t Second = 0;
    int32_t EndFirst = 0;
    int32_t EndSecond = 0;
};

struct TCapHead {
    int Degree = 0;
    int Alteration = 0; // -2..2
};

struct TCapSyllable {
    std::string Text;
    bool Hyphen = false;
    bool Extender = false;
    bool Aligned = false;
};

// Kinds: 0 rest, 1 and 7 chord, 2 clef, 3 key, 4 metre, 5 barline.
struct TCapObject {
    int Kind = 0;
    int Dots = 0;
    bool Grace = false;
    bool NoTime = false;
    bool Invisible = false;
    int Duration = 0;  // 0 whole .. 7 128th
    int Tuplet = 0;    // 0 none
    int MultiBarRest = 1;
    int Articulation = 0;
    int TieFlags = 0;  // bit 0 end, bit 1 start
    std::vector<TCapHead> Heads;
    std::vector<TCapSyllable> Lyrics;
    std::vector<TCapDrawing> Drawings;
    int Value = 0;     // clef byte, key byte, barline byte, metre numerator
    int Value2 = 0;    // metre denominator byte
};

struct TCapVoice {
    std::vector<TCapObject> Objects;
};

struct TCapStaff {
    int MetreNumerator = 0;
    int MetreDenominator = 0;
    int Template = 0;
    std::vector<TCapVoice> Voices;
};

struct TCapSystem {
    std::vector<TCapStaff> Staves;
};

struct TCapFile {
    char Version = 0;
    std::vector<TCapStaffTemplate> Templates;
    std::vector<TCapFont> Fonts;
    std::vector<TCapSystem> Systems;
};

// Primitive readers, public for their tests.
uint32_t ReadCapCount(TByteCursor& c);
int32_t ReadCapInt(TByteCursor& c);
// The degree of a head byte: 7-bit signed, a byte whose bits 6 and 7 differ
// taken as its value - 128.
int CapHeadDegree(uint8_t p);
// The model's clef code for a capella clef byte; previous when the byte
// names no clef.
int CapClefCode(uint8_t clef, int previous);

// Reads the whole file, which must reach its 4 closing bytes; later bytes
// are ignored. Throws ECapellaFormat.
TCapFile ReadCapellaFile(const uint8_t* data, size_t size);

} // namespace mvd
