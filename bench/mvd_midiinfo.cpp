// mvd_midiinfo IN [--analyse]
// Without --analyse: examines a Standard MIDI File as "Importieren..." does
// and prints what it found, one UTF-8 line per item: check=0|1,
// error=TEXT (when the examination failed and says why), format, tracks,
// division, key (10 when none at tick 0), metre (0/0 when none), then per
// examined track "track=I<TAB>NAME<TAB>INSTRUMENT<TAB>CLEF<TAB>L0,...,L15"
// (lowest note per channel, 65535 none), per metre-list record
// "metrelist=N<TAB>D<TAB>BAR" and per key-list record "keylist=K<TAB>BAR".
// Exit 0 when the examination succeeded, else 1 with the text on stderr.
// With --analyse: the rows of the analysis window, cells tab-separated, the
// header row first, then events=N and tracks=N, or "error"; exit 0.
#include "Cp1252.h"
#include "MidiFileAnalysis.h"
#include "MidiFileImport.h"

#include <cstdio>
#include <string>

using namespace mvd;

namespace {

int Analyse(const std::string& path)
{
    const TMidiAnalysis a = AnalyseMidiFile(path);
    for (size_t row = 0; row < a.RowCount(); ++row) {
        const auto cells = a.Cells(row);
        std::printf("%s\t%s\t%s\n", cells[0].c_str(), cells[1].c_str(), cells[2].c_str());
    }
    if (a.Error)
        std::printf("error\n");
    else
        std::printf("events=%lld\ntracks=%d\n", static_cast<long long>(a.Events), a.Tracks);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && std::string(argv[2]) != "--analyse")) {
        std::fprintf(stderr, "Aufruf: mvd_midiinfo EIN.mid [--analyse]\n");
        return 2;
    }
    const std::string path = argv[1];
    if (argc == 3)
        return Analyse(path);
    Tmidifileinfostruk info;
    info.FileName = path;
    std::vector<TMidiMetreRecord> metres;
    std::vector<TMidiKeyRecord> keys;
    const bool ok = CheckMidiFile(path, info) && ReadMidiFileInfo(path, info, metres, keys);
    std::printf("check=%d\n", ok ? 1 : 0);
    if (!ok && !info.ErrorText.empty())
        std::printf("error=%s\n", Cp1252ToUtf8(info.ErrorText).c_str());
    std::printf("format=%d\ntracks=%d\ndivision=%d\nkey=%d\nmetre=%d/%d\n", info.Format, info.TrackCount,
        info.Division, info.Key, info.MetreNumerator, info.MetreDenominator);
    if (ok) {
        for (int t = 0; t < info.TrackCount; ++t) {
            std::string lowest;
            for (int ch = 0; ch < 16; ++ch)
                lowest += (ch ? "," : "") + std::to_string(info.LowestNote[t][ch]);
            std::printf("track=%d\t%s\t%s\t%d\t%s\n", t, Cp1252ToUtf8(info.TrackNames[t]).c_str(),
                Cp1252ToUtf8(info.InstrumentNames[t]).c_str(), info.Clef[t], lowest.c_str());
        }
        for (const TMidiMetreRecord& m : metres)
            std::printf("metrelist=%d\t%d\t%lld\n", m.Numerator, m.Denominator, static_cast<long long>(m.Bar));
        for (const TMidiKeyRecord& k : keys)
            std::printf("keylist=%d\t%lld\n", k.Key, static_cast<long long>(k.Bar));
    }
    if (!ok) {
        std::fprintf(stderr, "%s\n", Cp1252ToUtf8(info.ErrorText).c_str());
        return 1;
    }
    return 0;
}
