// mvd_format IN.mvd OUT.mvd [--set N] [--dump]
// Loads a work file, formats every bar of every voice with format set N of
// the work's parameter set (default 2, "Eingabe") and writes the result;
// --dump prints every element of every bar after formatting. A tool for
// looking at formatting results, not part of the program.
#include "BarFormatting.h"
#include "Cp1252.h"
#include "MemoryStream.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Voice.h"
#include "Work.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

using namespace mvd;

void DumpElement(std::ostream& out, int voice, int bar, int index, TScoreElement* e)
{
    const int kind = GetElementKind(e);
    out << "v" << voice << " b" << bar << " e" << index << " kind " << kind;
    if (IsRestOrNoteKind(kind)) {
        out << " step " << GetPitchStep(e) << " pos " << GetElementPosition(e) << " value " << GetNoteValue(e)
            << " dots " << GetDots(e) % 4 << " layer " << GetElementLayer(e) << " stem " << GetStemLength(e)
            << " beam " << GetBeamState(e) << " mirrored " << IsHeadMirrored(e) << " acc " << GetAccidental(e)
            << " accoff " << GetAccidentalOffset(e) << " before " << GetSpaceBefore(e) << " width "
            << GetRelativeWidth(e);
    } else {
        out << " pos " << GetElementPosition(e) << " layer " << GetElementLayer(e) << " anchor "
            << GetSymbolVerticalPosition(e, -1) << " extent " << GetSymbolExtent(e) << " variant "
            << int(GetElementByte(e, 6));
    }
    out << "\n";
}

int Usage()
{
    std::cerr << "Aufruf: mvd_format EIN.mvd AUS.mvd [--set N] [--dump]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    int setNumber = 2;
    bool dump = false;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dump")
            dump = true;
        else if (arg == "--set" && i + 1 < argc)
            setNumber = std::atoi(argv[++i]);
        else
            return Usage();
    }
    TMemoryStream stream;
    if (std::string problem; !LoadNamedFile(argv[1], stream, problem)) {
        std::cerr << Cp1252ToUtf8(problem) << "\n";
        return 1;
    }
    TWork work;
    if (!LoadWork(work, stream, true)) {
        std::cerr << "Datei ist kein lesbares Werk: " << argv[1] << "\n";
        return 1;
    }
    TActiveWorkScope scope(work);
    Cursor.CurrentLayout = -1;
    const TFormatSet set = FormatSetByNumber(work.ParameterSet, setNumber);
    for (int v = 0; v < work.VoiceList.Count(); ++v)
        for (int b = 0; b < work.VoiceList[v]->Bars.Count(); ++b)
            FormatBar(work.VoiceList[v]->Bars[b], set);
    if (dump) {
        for (int v = 0; v < work.VoiceList.Count(); ++v)
            for (int b = 0; b < work.VoiceList[v]->Bars.Count(); ++b) {
                TBar* bar = work.VoiceList[v]->Bars[b];
                for (int i = 0; i < bar->Elements.Count(); ++i)
                    DumpElement(std::cout, v, b, i, bar->Elements[i]);
            }
    }
    // Written as stored: with a layout "shown" the writer counts no save and
    // keeps the stored cursor.
    Cursor.CurrentLayout = 0;
    TMemoryStream outStream;
    WriteWork(work, outStream, false);
    if (std::string problem; !SaveWorkStreamToFile(outStream, argv[2], problem)) {
        std::cerr << Cp1252ToUtf8(problem) << "\n";
        return 1;
    }
    return 0;
}
