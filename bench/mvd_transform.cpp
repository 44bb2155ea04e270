// mvd_transform IN.mvd OUT.mvd [--voice N] [--bars A-B] OP
//   OP: --to-key K | --interval SIZE QUALITY, with [--down] [--octave] [--keep-key]
//       --transcribe TYPE [--instrument I] [--force push|pull]
//           [--accompaniment A24,A44,A34,A68,A38] [--chord-height H]
//       --back-transcribe
//       --guitar [--tuning a,b,c,d,e,f] | --lute
// Transposes or transcribes a voice of a stored work into a new voice and
// writes the work. Journal lines print as "Takt n: text (k)"; a refusal
// prints its text and ends with status 1. The accordion instruments are the
// shipped ones. A tool for looking at results, not part of the program.
#include "AccordionInstrument.h"
#include "Bar.h"
#include "Cp1252.h"
#include "Hooks.h"
#include "MemoryStream.h"
#include "ProcessState.h"
#include "Transcription.h"
#include "Transposition.h"
#include "Voice.h"
#include "Work.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using namespace mvd;

// Prints the German usage text and returns 2, the status for every bad command line.
int Usage()
{
    std::cerr << "Aufruf: mvd_transform EIN.mvd AUS.mvd [--voice N] [--bars A-B] "
                 "(--to-key K | --interval GROESSE ART) [--down] [--octave] [--keep-key] | "
                 "--transcribe TYP [--instrument I] [--force push|pull] "
                 "[--accompaniment A24,A44,A34,A68,A38] [--chord-height H] | --back-transcribe | "
                 "--guitar [--tuning a,b,c,d,e,f] | --lute\n";
    return 2;
}

std::string Utf8(const std::string& cp1252)
{
    return Cp1252ToUtf8(cp1252);
}

// Maps the clef of the first source bar to the tablature type used for back transcription. Any
// clef other than 13, 14 and 15 gives 10.
int BackTranscriptionType(int clef)
{
    switch (clef) {
    case 13:
        return 2;
    case 14:
        return 8;
    case 15:
        return 18;
    default:
        return 10;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // At least the input file, the output file and one option are needed.
    if (argc < 4)
        return Usage();
    TTransformJob job;
    job.TargetVoice = -1;
    // Range mode 1 is the default. --bars switches to mode 2 with FirstBar and LastBar.
    job.RangeMode = 1;
    job.TargetStartBar = 1;
    job.ContentMask = 255;
    job.ChangeKeySignature = 1;
    job.Direction = 1;
    job.Clef = -1;
    job.CarryOverMask = 255;
    job.LowestFretPlusOne = 1;
    // Six string tunings, which --tuning overrides in order.
    job.StringTunings = { 16, 19, 22, 25, 27, 30 };
    // The dialogs' default height of the accompaniment: below the staff.
    job.ChordHeight = -20;
    enum class TOp { None, Key, Interval, Transcribe, Back, Guitar, Lute } op = TOp::None;
    int targetKey = 0;
    int instrumentIndex = 0;
    int forced = -1;
    // argv[1] and argv[2] are the input and output files. Later options overwrite earlier ones,
    // and the last operation option decides the operation.
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options that take a value need one to follow. Otherwise they fall through to the final
        // branch and get the usage text.
        const bool more = i + 1 < argc;
        if (arg == "--voice" && more) {
            job.SourceVoice = std::atoi(argv[++i]);
        } else if (arg == "--bars" && more) {
            // "3-7" gives bars 3 to 7, and "5" gives 5 to 5. atoi turns text that is not a number
            // into 0. The new voice starts at the range's first bar.
            const std::string range = argv[++i];
            const size_t dash = range.find('-');
            job.RangeMode = 2;
            job.FirstBar = std::atoi(range.substr(0, dash).c_str());
            job.LastBar = dash == std::string::npos ? job.FirstBar : std::atoi(range.substr(dash + 1).c_str());
            job.TargetStartBar = job.FirstBar;
        } else if (arg == "--to-key" && more) {
            op = TOp::Key;
            targetKey = std::atoi(argv[++i]);
            // Keys run from -7 to 7. The Key case below stores them offset by 8.
            if (targetKey < -7 || targetKey > 7)
                return Usage();
        } else if (arg == "--interval" && i + 2 < argc) {
            op = TOp::Interval;
            job.IntervalSize = std::atoi(argv[++i]);
            job.IntervalQuality = std::atoi(argv[++i]);
        } else if (arg == "--down") {
            job.Direction = 2;
        } else if (arg == "--octave") {
            job.Octave = 1;
        } else if (arg == "--keep-key") {
            job.ChangeKeySignature = 0;
        } else if (arg == "--transcribe" && more) {
            op = TOp::Transcribe;
            job.TablatureType = static_cast<uint8_t>(std::atoi(argv[++i]));
        } else if (arg == "--instrument" && more) {
            instrumentIndex = std::atoi(argv[++i]);
        } else if (arg == "--force" && more) {
            const std::string f = argv[++i];
            // Any word other than push or pull leaves -1.
            forced = f == "push" ? 1 : f == "pull" ? 0 : -1;
        } else if (arg == "--accompaniment" && more) {
            // Patterns for 2/4, 4/4, 3/4, 6/8, 3/8; the Club model and the
            // Schwyzerörgeli read the first as letters (0) or numbers (1).
            std::stringstream list(argv[++i]);
            std::string value;
            // Values fill the slots in order. Extra values are ignored, and slots without a value
            // keep their defaults.
            for (size_t s = 0; s < job.Accompaniment.size() && std::getline(list, value, ','); ++s)
                job.Accompaniment[s] = static_cast<uint8_t>(std::atoi(value.c_str()));
        } else if (arg == "--chord-height" && more) {
            job.ChordHeight = std::atoi(argv[++i]);
        } else if (arg == "--back-transcribe") {
            op = TOp::Back;
        } else if (arg == "--guitar") {
            op = TOp::Guitar;
        } else if (arg == "--lute") {
            op = TOp::Lute;
        } else if (arg == "--tuning" && more) {
            std::stringstream list(argv[++i]);
            std::string value;
            // Up to six values. Strings without one keep the default tuning.
            for (int s = 0; s < 6 && std::getline(list, value, ','); ++s)
                job.StringTunings[static_cast<size_t>(s)] = std::atoi(value.c_str());
        } else {
            return Usage();
        }
    }
    // Without an operation option there is nothing to do.
    if (op == TOp::None)
        return Usage();

    TMemoryStream stream;
    // The problem text is Windows-1252 and is converted before printing.
    if (std::string problem; !LoadNamedFile(argv[1], stream, problem)) {
        std::cerr << Cp1252ToUtf8(problem) << "\n";
        return 1;
    }
    TWork& work = CurrentWork();
    if (!LoadWork(work, stream, true)) {
        std::cerr << "Datei ist kein lesbares Werk: " << argv[1] << "\n";
        return 1;
    }
    Cursor.CurrentLayout = -1;
    bool refused = false;
    // Any message shown during the operation is printed and marks the run as refused, so it ends
    // with status 1 and nothing is written, whatever the operation returned.
    MainWindowHooks().ShowMessage = [&](const std::string& text) {
        std::cerr << Utf8(text) << "\n";
        refused = true;
    };
    // Questions are printed with " Ja" and answered yes, so the run never waits for input.
    MainWindowHooks().AskYesNo = [](const std::string& text) {
        std::cerr << Utf8(text) << " Ja\n";
        return true;
    };
    // The voice index is zero-based and is checked before its first bar is fetched.
    if (job.SourceVoice < 0 || job.SourceVoice >= work.VoiceList.Count()) {
        std::cerr << "Stimme " << job.SourceVoice << " gibt es nicht.\n";
        return 1;
    }
    // With --bars, bar numbers on the command line count from 1, so the range's first bar is
    // FirstBar - 1. Otherwise it is bar 0. Its key and clef feed the Key and Back cases.
    TBar* first = GetBar(job.SourceVoice, job.RangeMode == 2 ? job.FirstBar - 1 : 0);
    // The shipped instrument files are read from the folder given by MVD_INSTRUMENT_DIR.
    const std::string folder = MVD_INSTRUMENT_DIR;
    LoadInstrumentFile(TAccordionModel::Steirische, folder + "/steirische.ins");
    LoadInstrumentFile(TAccordionModel::Club, folder + "/clubmodell.ins");
    LoadInstrumentFile(TAccordionModel::Schwyz, folder + "/schwyzeroergeli.ins");
    // Returns the instrument at the --instrument index for the model, or nullptr when the index is
    // out of range for that model's list.
    const auto pick = [&](TAccordionModel model) -> const TAccordionInstrument* {
        const TInstrumentList& list = InstrumentList(model);
        return instrumentIndex >= 0 && instrumentIndex < static_cast<int>(list.size())
            ? &list[static_cast<size_t>(instrumentIndex)]
            : nullptr;
    };

    bool done = false;
    TTransJournal journal;
    switch (op) {
    case TOp::Key:
        job.Kind = 0;
        job.SourceKey = static_cast<int8_t>(first->Header.Key);
        // A key from -7 to 7 is stored as 1 to 15. For example, -2 becomes 6 and 0 becomes 8.
        job.TargetKey = static_cast<int8_t>(targetKey + 8);
        done = TransposeVoiceRange(job);
        break;
    case TOp::Interval:
        job.Kind = 1;
        done = TransposeVoiceRange(job);
        break;
    case TOp::Back:
        // Back transcription takes its type from the clef, then shares the transcription call
        // below.
        job.BackTranscription = 1;
        job.TablatureType = static_cast<uint8_t>(BackTranscriptionType(first->Header.Clef));
        [[fallthrough]];
    case TOp::Transcribe:
    case TOp::Guitar:
    case TOp::Lute:
        // Guitar sets type 0 and lute sets type 1. Transcribe keeps its --transcribe type, and
        // Back keeps the type from the clef.
        if (op == TOp::Guitar || op == TOp::Lute)
            job.TablatureType = op == TOp::Lute ? 1 : 0;
        done = TranscribeVoiceRange(job, pick(TAccordionModel::Steirische), pick(TAccordionModel::Club), journal, -1,
            forced, pick(TAccordionModel::Schwyz));
        // Every failed transcription prints the same "instrument definition not available"
        // message.
        if (!done)
            std::cerr << "Instrumentendefinition nicht verf\xC3\xBCgbar!\n";
        break;
    default:
        break;
    }
    // The journal is printed even on failure. Bars count from 0 internally and are shown from 1.
    for (const TTransJournalEntry& entry : journal)
        std::cout << "Takt " << entry.Bar + 1 << ": " << Utf8(entry.Message) << " (" << entry.Count << ")\n";
    // Nothing is written after a failure or after any shown message.
    if (!done || refused)
        return 1;
    // The current layout was -1 while transforming and is set to 0 before writing.
    Cursor.CurrentLayout = 0;
    TMemoryStream outStream;
    WriteWork(work, outStream, false);
    if (std::string problem; !SaveWorkStreamToFile(outStream, argv[2], problem)) {
        std::cerr << Cp1252ToUtf8(problem) << "\n";
        return 1;
    }
    // Prints the TargetVoice value as the job holds it after the operation.
    std::cout << "Neue Stimme " << job.TargetVoice << "\n";
    return 0;
}
