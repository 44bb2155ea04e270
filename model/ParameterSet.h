// The program-wide parameter set, held in its stored byte layout with named
// accessors for the fields the model reads.
#pragma once

#include <array>
#include <cstdint>

namespace mvd {

constexpr int ParameterSetStoredSize = 2756;

struct TParameterSet {
    std::array<uint8_t, ParameterSetStoredSize> Stored{};

    // Held in memory only; reading a parameter set keeps them.
    uint8_t TemplateVoiceCopyActive = 0; // the template-voice copy switch
    uint8_t DotDistance = 0;
    std::array<uint8_t, 73> Unstored{}; // after the 32 bytes at 2459

    // The concept sheet's density byte and sheet options as the stored set
    // carried them (formats 3 to 8); the new-work command takes them over.
    uint8_t ConceptDensity = 0;
    std::array<uint8_t, 18> ConceptSheetOptions{};
    std::array<uint8_t, 7> ConceptSheetSettings{};

    // SpaceTable: four rows of 56 spacing values at offset 1098.
    uint8_t SpaceTable(int row, int column) const { return Stored[1098 + row * 56 + column]; }
    void SetSpaceTable(int row, int column, uint8_t v) { Stored[1098 + row * 56 + column] = v; }
    // End barline type a new bar gets.
    uint8_t DefaultEndBarline() const { return Stored[2033]; }
    void SetDefaultEndBarline(uint8_t v) { Stored[2033] = v; }
};

// The three spacing bytes of a bar header (fixed before, fixed after,
// scaled) for end barline type b and start barline type b.
inline std::array<uint8_t, 3> EndBarlineSpacing(const TParameterSet& p, int b)
{
    return {p.SpaceTable(1, 16 + b), p.SpaceTable(2, 16 + b), p.SpaceTable(0, 16 + b)};
}
inline std::array<uint8_t, 3> StartBarlineSpacing(const TParameterSet& p, int b)
{
    return {p.SpaceTable(1, 36 + b), p.SpaceTable(2, 36 + b), p.SpaceTable(0, 36 + b)};
}

} // namespace mvd
