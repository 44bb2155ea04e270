// Rich-text documents grow to the 64 KB a block stores: reading the RTF,
// laying it out at 576 dpi, filling in fields and writing it back, by
// document size (paragraphs of about 60 characters with a format change
// each).
#include "RichText.h"
#include "RtfCodec.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds an RTF document with the given number of paragraphs. Each paragraph centres, switches
// font and size, puts one placeholder in bold and the line number in colour 1, so every paragraph
// holds several format changes and two angle-bracket placeholders.
std::string Document(int paragraphs)
{
    // The colour table begins with an empty entry, so the red it defines is colour 1, the colour
    // that \cf1 selects in each paragraph.
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}{\\colortbl;\\red200\\green0\\blue0;}";
    for (int i = 0; i < paragraphs; ++i)
        rtf += "\\pard\\qc\\f1\\fs24 Seite <SEITE> von {\\b <WERK>} \\'e4\\'f6\\'fc {\\cf1 Zeile " + std::to_string(i)
            + "} und etwas Text dazu\\par\n";
    // The closing brace ends the group that {\rtf1 opened.
    return rtf + "}";
}

void ReadRtf(benchmark::State& state)
{
    const std::string rtf = Document(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(mvd::RtfToDocument(rtf));
    // Throughput is counted in bytes of RTF input per iteration, so the three sizes can be
    // compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rtf.size()));
}

void ReadAndLayOut(benchmark::State& state)
{
    const std::string rtf = Document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The document is parsed inside the timed loop, so this figure is parsing plus layout.
        const auto document = mvd::RtfToDocument(rtf);
        benchmark::DoNotOptimize(mvd::LayoutRichText(*document, 4000));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rtf.size()));
}

void ExpandAndWrite(benchmark::State& state)
{
    const std::string rtf = Document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The copy is made inside the timed loop, so copying the input counts in the figure.
        std::vector<uint8_t> stream(rtf.begin(), rtf.end());
        mvd::ExpandMacrosInStream(stream, -1, 3);
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rtf.size()));
}

} // namespace

// Each size is given in paragraphs: 10, 100 and 500.
BENCHMARK(ReadRtf)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAndLayOut)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(ExpandAndWrite)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
