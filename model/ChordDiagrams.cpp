/*
 * Looks up chord diagrams in GuitarChordDiagramList by comparing a diagram's key bytes with the
 * fields of an unpacked chord symbol, and loads or saves that list as fixed-size records.
 * FindGuitarChordDiagram builds on the index search, and the file functions replace or write the
 * whole list.
 */
#include "ChordDiagrams.h"

#include "ResourceFiles.h"

#include <algorithm>

namespace mvd {

namespace {

constexpr size_t InstrumentByte = 33;
constexpr int RootH = 1;

// Diagram bytes 7-18 hold three groups of four that must equal chord fields 17-28 (present,
// number, addition, modifier); when a group's present byte is 0 its other three bytes are not
// compared, so leftover bytes in an absent group do not block a match.
bool IntervalsMatch(const TGuitarChordDiagram& d, const TChordSymbolFields& chord)
{
    for (size_t group = 0; group < 3; ++group) {
        const size_t at = 7 + 4 * group;
        const size_t field = 17 + 4 * group;
        if (d[at] != chord[field])
            return false;
        if (d[at] != 0
            && (d[at + 1] != chord[field + 1] || d[at + 2] != chord[field + 2]
                || d[at + 3] != chord[field + 3]))
            return false;
    }
    return true;
}

bool Matches(const TGuitarChordDiagram& d, const TChordSymbolFields& chord, int instrument)
{
    // Bytes 0-4 must equal the root, root modifier, bass, bass modifier and type fields, and byte
    // 33 the instrument.
    if (d[InstrumentByte] != instrument || d[0] != chord[1] || d[1] != chord[2] || d[2] != chord[5]
        || d[3] != chord[6] || d[4] != chord[10])
        return false;
    // Only when the root equals RootH must bytes 5 and 6 also equal naming fields 11 and 12.
    if (chord[1] == RootH && (d[5] != chord[11] || d[6] != chord[12]))
        return false;
    return IntervalsMatch(d, chord);
}

} // namespace

int FindGuitarChordDiagramIndex(const TChordSymbolFields& chord, int n, int instrument)
{
    if (n < 0)
        return -1;
    for (size_t i = 0; i < GuitarChordDiagramList.size(); ++i)
        if (Matches(GuitarChordDiagramList[i], chord, instrument) && n-- == 0)
            return static_cast<int>(i);
    return -1;
}

bool FindGuitarChordDiagram(
    TGuitarChordDiagram*& diagram, const TChordSymbolFields& chord, int n, int instrument)
{
    const int index = FindGuitarChordDiagramIndex(chord, n, instrument);
    if (index < 0)
        return false;
    diagram = &GuitarChordDiagramList[static_cast<size_t>(index)];
    return true;
}

std::string ChordDiagramFilePath(const std::string& setting, const std::string& userDataFolder)
{
    if (!setting.empty())
        return setting;
    if (userDataFolder.empty())
        return {};
    const bool slash = userDataFolder.back() == '/';
    return userDataFolder + (slash ? "" : "/") + "gitgriffe.dat";
}

bool ReadChordDiagramFile(const std::string& path)
{
    // The list is cleared first, so a failed read leaves it empty.
    GuitarChordDiagramList.clear();
    TRecordList records;
    if (!ReadFixedRecords(path, ChordDiagramRecordSize, records))
        return false;
    GuitarChordDiagramList.reserve(records.size());
    for (const auto& record : records) {
        TGuitarChordDiagram d {};
        // A short record leaves the rest of the diagram zero, and a longer one is cut to 74 bytes.
        std::copy_n(record.begin(), std::min(record.size(), d.size()), d.begin());
        GuitarChordDiagramList.push_back(d);
    }
    return true;
}

bool WriteChordDiagramFile(const std::string& path)
{
    TRecordList records;
    records.reserve(GuitarChordDiagramList.size());
    for (const TGuitarChordDiagram& d : GuitarChordDiagramList)
        records.emplace_back(d.begin(), d.end());
    return WriteFixedRecords(path, records);
}

} // namespace mvd
