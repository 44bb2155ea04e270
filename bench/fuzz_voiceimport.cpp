// libFuzzer target: any byte string as a single-voice file (".mvs") goes
// through the whole voice import into a small work with fonts, a layout, a
// voice with music and a reference: fonts mapped, references linked,
// adoption, and the checks of a damaged file. A refused file leaves the
// work as it was (same digest, same voice count); an accepted one is written
// as a work file. Without libFuzzer (MVD_FUZZ_STANDALONE) the target
// mutates a voice file of its own and the files it is given: truncations,
// flipped bytes, bytes set to 0 and 0xFF, runs of 0xFF over counts.
#include "ChangeDetection.h"
#include "DefaultParameterSet.h"
#include "ElementIds.h"
#include "FontRec.h"
#include "BufferList.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "MemoryStream.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "SystemDef.h"
#include "VoiceImport.h"
#include "Voice.h"
#include "Work.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#ifdef MVD_FUZZ_STANDALONE
#include "Layout.h"
#include "SideFiles.h"
#include <cstdio>
#include <iterator>
#include <vector>
#endif

namespace {

void BuildWork(mvd::TWork& work)
{
    using namespace mvd;
    work.ParameterSet = DefaultParameterSet();
    for (uint8_t id : { 1, 2, 7 }) {
        TFontTableEntry entry;
        entry.Id = id;
        entry.Font.Name = "Font" + std::to_string(id);
        entry.Font.Size = -10 - id;
        work.Header.FontTable.push_back(entry);
    }
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    for (int b = 0; b < 2; ++b) {
        TBar* bar = voice->Bars.Add(CreateBar());
        ClearBar(bar);
        bar->Header.Numerator = 4;
        bar->Header.Denominator = 4;
        bar->Header.NominalLength = 129;
        TElementPtr note = NewElement();
        SetElementKind(note.get(), KindFirstNote + 10);
        SetElementPosition(note.get(), 1);
        SetNoteValue(note.get(), 3);
        SetElementId(note.get(), NextElementId(work.Header));
        bar->Elements.Add(std::move(note));
    }
    work.ConceptSystemDef.Staves.Add(CreateNewVoiceStaff(0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz_voiceimport_" + std::to_string(getpid()) + ".mvs";
    static const bool hooks = [] {
        mvd::InstallEditingHooks();
        mvd::MainWindowHooks().AskYesNo = [](const std::string& text) { return text.size() % 2 == 0; };
        return true;
    }();
    (void)hooks;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    mvd::TWork work;
    mvd::TActiveWorkScope scope(work);
    BuildWork(work);
    mvd::Cursor = mvd::TCursorState();
    const uint64_t before = mvd::ComputeWorkDigest(work);
    const int voices = work.VoiceList.Count();
    const mvd::TVoiceImportResult result = mvd::ImportVoiceFile(path, {});
    if (result != mvd::TVoiceImportResult::Imported) {
        if (mvd::ComputeWorkDigest(work) != before || work.VoiceList.Count() != voices)
            std::abort();
    } else {
        mvd::TMemoryStream stream;
        mvd::WriteWork(work, stream, false);
    }
    mvd::UndoList().Clear();
    mvd::RedoList().Clear();
    return 0;
}

#ifdef MVD_FUZZ_STANDALONE

namespace {

// A voice with what the format carries: verses, a text line, a word in a
// font of its own, a reference within the voice, one symbol of a layout,
// directives.
std::vector<uint8_t> OwnSeed()
{
    using namespace mvd;
    TWork work;
    TActiveWorkScope scope(work);
    BuildWork(work);
    auto layout = std::make_unique<TLayout>();
    work.LayoutList.Add(std::move(layout));
    TVoice* voice = work.VoiceList[0];
    voice->Verses = { "Erste", "Zweite" };
    TBar* bar = voice->Bars[0];
    bar->TextLines = { "Wort" };
    TElementPtr word = NewElement();
    SetElementKind(word.get(), KindWord);
    SetElementPosition(word.get(), 1);
    SetElementByte(word.get(), 8, 7);
    bar->Elements.Add(std::move(word));
    TElementPtr reference = NewElement();
    SetElementKind(reference.get(), KindFirstNote);
    SetElementPosition(reference.get(), 33);
    SetElementSourceId(reference.get(), bar->Elements[0]->Id);
    SetReferenceFlag(reference.get(), true);
    voice->Bars[1]->Elements.Add(std::move(reference));
    TElementPtr symbol = NewElement();
    SetElementKind(symbol.get(), KindStaccato);
    SetElementPosition(symbol.get(), 1);
    SetLayoutSpecific(symbol.get(), true);
    symbol->LayoutIndex = 0;
    voice->Bars[1]->Elements.Add(std::move(symbol));
    bar->Directives.push_back({ bar->Elements[0], bar->Elements[0]->Id, 2, { 1, 2, 3, 4, 5 } });
    bar->Directives.push_back({ bar->Elements[1], bar->Elements[1]->Id, 4, { 5, 4, 3, 2, 1 } });
    TMemoryStream stream;
    WriteSingleVoiceFile(stream, work, 0);
    return stream.Data;
}

uint32_t Next(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace

// fuzz_voiceimport [RUNS] [FILE...]: the own seed and each file, each
// mutated RUNS times (default 2000).
int main(int argc, char** argv)
{
    std::vector<std::vector<uint8_t>> seeds { OwnSeed() };
    const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    uint32_t state = 2463534242u;
    long executions = 0;
    for (const std::vector<uint8_t>& seed : seeds) {
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        ++executions;
        for (long r = 0; r < runs; ++r) {
            std::vector<uint8_t> bytes = seed;
            const int edits = 1 + static_cast<int>(Next(state) % 4);
            for (int k = 0; k < edits && !bytes.empty(); ++k) {
                const size_t at = Next(state) % bytes.size();
                switch (Next(state) % 5) {
                case 0: bytes.resize(at); break;
                case 1: bytes[at] ^= static_cast<uint8_t>(1u << (Next(state) % 8)); break;
                case 2: bytes[at] = 0; break;
                case 3: bytes[at] = 0xFF; break;
                default:
                    for (size_t n = at; n < bytes.size() && n < at + 4; ++n)
                        bytes[n] = 0xFF;
                    break;
                }
            }
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++executions;
        }
    }
    std::printf("fuzz_voiceimport: %ld executions\n", executions);
    return 0;
}

#endif
