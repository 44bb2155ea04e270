// Opening MusicXML: the bare XML parse against the whole import (parse and
// building the voices) and against the open as the program does it (import
// and formatting every bar with "Eingabe"), for generated scores per 1000
// notes, a score of 22 parts, a bar of 20 000 and of 40 000 dynamics and
// one of as many metronome marks, the
// largest file of the test data and each real score of the samples (the
// files named .musicxml there).
#include "DefaultParameterSet.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "MusicXmlImport.h"
#include "TestData.h"
#include "Voice.h"
#include "Work.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace mvd;

// Parts of 4/4 measures of eighth notes with the attributes a notation
// program writes (layout positions, stems, beams, a slur per measure).
std::string GeneratedScore(int parts, int notesPerPart)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\"><part-list>";
    for (int p = 0; p < parts; ++p)
        xml += "<score-part id=\"P" + std::to_string(p + 1) + "\"><part-name>Stimme " + std::to_string(p + 1)
            + "</part-name></score-part>";
    xml += "</part-list>";
    static const char* steps[] = { "C", "D", "E", "F", "G", "A", "B" };
    for (int p = 0; p < parts; ++p) {
        xml += "<part id=\"P" + std::to_string(p + 1) + "\">";
        for (int n = 0; n < notesPerPart; ++n) {
            if (n % 8 == 0) {
                if (n)
                    xml += "</measure>";
                xml += "<measure number=\"" + std::to_string(n / 8 + 1) + "\" width=\"312.5\">";
                if (n == 0)
                    xml += "<attributes><divisions>2</divisions><key><fifths>-2</fifths><mode>major</mode></key>"
                           "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";
            }
            xml += "<note default-x=\"" + std::to_string(20 + (n % 8) * 35) + "\" default-y=\"-15\"><pitch><step>"
                + steps[(n * 3) % 7] + "</step>" + (n % 5 == 0 ? "<alter>1</alter>" : "") + "<octave>" + std::to_string(4 + (n % 2))
                + "</octave></pitch><duration>1</duration><voice>1</voice><type>eighth</type><stem>up</stem>"
                + "<beam number=\"1\">" + (n % 2 ? "end" : "begin") + "</beam>";
            if (n % 8 == 0)
                xml += "<notations><slur number=\"1\" type=\"start\"/></notations>";
            if (n % 8 == 7)
                xml += "<notations><slur number=\"1\" type=\"stop\"/></notations>";
            xml += "</note>";
        }
        xml += "</measure></part>";
    }
    return xml + "</score-partwise>";
}

// One 4/4 measure of 32nd notes, each with a share of the dynamics (or
// metronome marks) before it: the signs of a bar are placed clear of its
// notes, and tempo marks whose figures meet go apart.
std::string DynamicsInOneBar(int dynamics, bool tempoMarks = false)
{
    constexpr int Notes = 32;
    std::string xml
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\"><part-list>"
          "<score-part id=\"P1\"><part-name>Stimme</part-name></score-part></part-list><part id=\"P1\">"
          "<measure number=\"1\"><attributes><divisions>8</divisions><time><beats>4</beats>"
          "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";
    static const char* marks[] = { "p", "f", "mf", "pp" };
    for (int n = 0; n < Notes; ++n) {
        for (int d = n * dynamics / Notes; d < (n + 1) * dynamics / Notes; ++d)
            xml += tempoMarks ? std::string("<direction placement=\"above\"><direction-type><metronome><beat-unit>"
                                            "quarter</beat-unit><per-minute>")
                    + std::to_string(60 + d % 60) + "</per-minute></metronome></direction-type></direction>"
                              : std::string("<direction placement=\"below\"><direction-type><dynamics><")
                    + marks[d % 4] + "/></dynamics></direction-type></direction>";
        xml += "<note><pitch><step>" + std::string(1, "CDEFGAB"[n % 7]) + "</step><octave>"
            + std::to_string(4 + n % 2)
            + "</octave></pitch><duration>1</duration><voice>1</voice><type>32nd</type></note>";
    }
    return xml + "</measure></part></score-partwise>";
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string LargestTestFile()
{
    std::string best;
    std::uintmax_t size = 0;
    const auto dir = test::TestDataDir() / "musicxml";
    std::error_code ec;
    for (const char* folder : { "suite", "samples" })
        for (const auto& e : std::filesystem::directory_iterator(dir / folder, ec))
            if (e.file_size() > size) {
                size = e.file_size();
                best = e.path().string();
            }
    return best.empty() ? std::string() : ReadFile(best);
}

// Whole pieces as notation programs write them, sorted by name so that the
// report keeps its order.
std::vector<std::filesystem::path> RealScores()
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(test::TestDataDir() / "musicxml" / "samples", ec))
        if (e.path().extension() == ".musicxml")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

void BareParse(benchmark::State& state, const std::string& xml)
{
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(xml.data(), xml.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}

void Open(benchmark::State& state, const std::string& xml, bool format)
{
    static const bool hooks = [] {
        InstallEditingHooks();
        return true;
    }();
    (void)hooks;
    for (auto _ : state) {
        TWork work;
        work.ParameterSet = DefaultParameterSet();
        TActiveWorkScope scope(work);
        if (!ImportMusicXmlBytes(xml.data(), xml.size()))
            state.SkipWithError("refused");
        if (format)
            for (const auto& voice : work.VoiceList)
                for (const auto& bar : voice->Bars)
                    EditingHooks().FormatBar(bar.get(), work.ParameterSet.FormatSetBytes(2));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}

void Register(const std::string& name, const std::string& xml)
{
    if (xml.empty())
        return;
    benchmark::RegisterBenchmark((name + "/BareParse").c_str(), [xml](benchmark::State& s) { BareParse(s, xml); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/Import").c_str(), [xml](benchmark::State& s) { Open(s, xml, false); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/ImportAndFormat").c_str(), [xml](benchmark::State& s) { Open(s, xml, true); })
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    for (int notes : { 1000, 4000, 16000 })
        Register("Notes" + std::to_string(notes), GeneratedScore(1, notes));
    Register("Parts22", GeneratedScore(22, 136));
    for (int dynamics : { 20000, 40000 })
        Register("DynamicsInOneBar" + std::to_string(dynamics), DynamicsInOneBar(dynamics));
    for (int marks : { 20000, 40000 })
        Register("TempoMarksInOneBar" + std::to_string(marks), DynamicsInOneBar(marks, true));
    Register("LargestTestFile", LargestTestFile());
    for (const auto& file : RealScores())
        Register("Score/" + file.stem().string(), ReadFile(file));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
