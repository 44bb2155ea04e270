// libFuzzer target: bytes become a parameter set's formatting tables, a
// format set and a small voice of bars with any element blocks; formatting
// them, and the bar services beside it, must never crash, hang or read
// outside a table.
#include "BarFormatting.h"
#include "BarSpaces.h"
#include "StemsAndBeams.h"
#include "Voice.h"
#include "Work.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace mvd;

// Reads the input front to back; past its end every byte is 0.
class TBytes {
public:
    TBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Next() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    bool Done() const { return m_pos >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    // Only grows, and stops at m_size, so Next never reads beyond the input.
    size_t m_pos = 0;
};

// Consumes a fixed 364 bytes: 224 space entries, 12 stem steps, 4 masks, 36 rest heights, 80
// beam-group fields, two two-byte stem lengths, three symbol defaults and the dot distance.
void FillTables(TParameterSet& p, TBytes& in)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 56; ++column)
            p.SetSpaceTable(row, column, in.Next());
    for (int i = 0; i < 12; ++i)
        p.SetStemReferenceSteps(i, in.Next());
    for (int i = 0; i < 4; ++i)
        p.SetStemUpMasks(i, in.Next());
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 6; ++column)
            p.SetRestHeights(row, column, in.Next());
    for (int entry = 0; entry < 20; ++entry)
        for (int field = 0; field < 4; ++field)
            p.SetBeamGroupTable(entry, field, in.Next());
    p.SetDefaultStemLengthA(in.Next() | in.Next() << 8);
    p.SetDefaultStemLengthB(in.Next() | in.Next() << 8);
    for (int kind = 76; kind <= 78; ++kind)
        p.SetSymbolDefaultByte(kind, 1, in.Next());
    p.DotDistance = in.Next();
}

// Header fields take one byte each and the nominal length takes two. Then 0 to 47 elements follow,
// each reading its whole packed block from the input plus two selector bytes.
void FillBar(TBar* bar, TBytes& in)
{
    TBarHeader& h = bar->Header;
    h.Numerator = in.Next();
    h.Denominator = in.Next();
    h.MetreDisplay = in.Next();
    h.Incomplete = in.Next();
    h.NominalLength = static_cast<uint16_t>(in.Next() | in.Next() << 8);
    h.Key = in.Next();
    h.Clef = in.Next();
    h.EndBarline = in.Next();
    h.StartBarline = in.Next();
    h.SectionFlags = in.Next();
    const int count = in.Next() % 48;
    for (int i = 0; i < count; ++i) {
        TElementPtr e = NewElement();
        for (auto& b : e->Packed)
            b = in.Next();
        // A selector byte is 0 modulo 8 for 32 of 256 values. Past the end Next gives 0, so on
        // short inputs every element gets the partner Id-1 and a directive.
        e->PartnerId = in.Next() % 8 == 0 ? e->Id - 1 : -1;
        if (in.Next() % 8 == 0)
            bar->Directives.push_back({ e.get(), e->Id, 0, {} });
        bar->Elements.Add(std::move(e));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TBytes in(data, size);
    TWork work;
    TActiveWorkScope scope(work);
    // The format set's stored bytes come first, so even the shortest input decides them.
    TFormatSet set;
    for (auto& b : set.Stored)
        b = in.Next();
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    voice->Header.NotationKind = in.Next() % 6;
    // Voice 0 names itself as its template when the byte is odd.
    voice->Header.TemplateVoice = in.Next() % 2 ? 0 : -1;
    // The second voice follows voice 0 bar for bar with empty bars, giving CopyBarAttributes and
    // CopyVoiceSettingsToDependants a dependant to write into.
    TVoice* dependant = work.VoiceList.Add(CreateVoice());
    dependant->Header.TemplateVoice = 0;
    const int bars = 1 + in.Next() % 4;
    for (int b = 0; b < bars; ++b) {
        TBar* bar = voice->Bars.Add(CreateBar());
        bar->BarIndex = b;
        bar->VoiceIndex = 0;
        FillBar(bar, in);
        TBar* copy = dependant->Bars.Add(CreateBar());
        copy->BarIndex = b;
        copy->VoiceIndex = 1;
    }
    // The tables come last, so that short inputs still hold bars.
    FillTables(work.ParameterSet, in);
    for (int b = 0; b < bars; ++b) {
        TBar* bar = voice->Bars[b];
        BarsFormattingMayChange(bar, set);
        // Formatting runs twice, so the second pass starts from what the first left in the bar.
        FormatBar(bar, set);
        FormatBar(bar, set);
        // Read as signed, the index and direction span -128 to 127, so negative and out-of-range
        // positions reach the stem and beam services.
        const int index = static_cast<int8_t>(in.Next());
        const int direction = static_cast<int8_t>(in.Next());
        FormatStemDirections(bar, index, direction);
        ApplyBeamGrouping(bar, index, index);
        for (const auto& e : bar->Elements)
            DefaultElementSpace(e.get());
        RecalcBarEndSpace(bar);
        CopyBarAttributes(dependant->Bars[b], 0, b);
        CopyVoiceSettingsToDependants(0, b);
    }
    // The position runs from 0 to 5 while voice 0 holds 1 to 4 bars, so positions past the last
    // bar are tried as well.
    InsertEmptyBar(0, in.Next() % 6);
    return 0;
}
