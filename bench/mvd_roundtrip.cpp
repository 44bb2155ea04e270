// mvd_roundtrip IN.mvd [--write OUT.mvd]
// Loads a work file, prints a plain-text dump of what was read (symbols
// with their attribute bytes 5 to 11, bars with their text lines) and, when
// asked, writes the work back. A tool for tests and fuzzing, not part of
// the program.
#include "Cp1252.h"
#include "LayoutItem.h"
#include "MemoryStream.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Work.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using namespace mvd;

// Converts a stored CP1252 string to UTF-8 and wraps it in double quotes, so an empty name still
// shows in the dump as "".
std::string Text(const std::string& cp1252)
{
    return "\"" + Cp1252ToUtf8(cp1252) + "\"";
}

// Maps a layout item's kind to a readable label; any kind outside the listed constants prints as
// "unknown", so a dump of unexpected data still completes.
const char* ItemKindName(int kind)
{
    switch (kind) {
    case ItemPageSetup: return "page set-up";
    case ItemPlainText: return "plain text";
    case ItemSystemLine: return "system line";
    case ItemIndent: return "indent";
    case ItemKind5: return "kind 5";
    case ItemTemplateHeader: return "template header";
    case ItemPageText: return "page text";
    case ItemPageBreak: return "page break";
    case ItemSectionMarker: return "section marker";
    case ItemVerticalSpace: return "vertical space";
    case ItemSheetUse: return "layout sheet";
    case ItemTextBlock: return "text block";
    case ItemRichText: return "rich text";
    case ItemPicture: return "picture";
    default: return "unknown";
    }
}

// Prints one item on one line: its numeric kind and label, then the fields of the first matching
// concrete type. The checks run in a fixed order and stop at the first match, so an item matched
// as a system line never also prints sheet details.
void DumpItem(std::ostream& out, const TLayoutItem& item)
{
    out << "    item " << int(item.Kind) << " (" << ItemKindName(item.Kind) << ")";
    if (const auto* line = item.As<TSystemLine>()) {
        out << " end " << int(line->LineEnd) << " staves " << line->StaffEntries.size() << " bars";
        // Each bar entry prints as bar@sheet/width; for example, bar 3 on sheet id 1 with natural
        // width 240 prints as " 3@1/240".
        for (const TBarEntry& e : line->BarEntries)
            out << " " << e.Bar << "@" << int(e.SheetId) << "/" << e.NaturalWidth;
    } else if (const TSystemDef* sheet = item.Sheet()) {
        out << " id " << int(sheet->Id) << " " << Text(sheet->Name) << " staves";
        for (const auto& staff : sheet->Staves)
            out << " " << staff->Voice;
    } else if (const auto* page = item.As<TPageSetup>()) {
        out << " " << page->PageWidth << "x" << page->PageHeight << " first page " << page->FirstPage;
    } else if (const auto* rich = item.As<TTextBlockPlacement>()) {
        out << " flags " << rich->Flags << " document " << rich->Document.size() << " bytes";
    } else if (const auto* picture = item.As<TPictureItem>()) {
        out << " height " << picture->Height << " jpeg " << picture->Jpeg.size() << " bytes";
    } else if (const auto* brk = item.As<TPageBreakItem>()) {
        out << " manual " << int(brk->Manual);
    } else if (const auto* space = item.As<TVerticalSpace>()) {
        out << " space " << space->Space;
    }
    out << "\n";
}

// Writes the header line, font table and concept sheet, then every voice with its bars, elements
// and text lines, every layout with its items, and last the captioned memory slots. The scope
// object is held for the whole dump, so every accessor below runs while this work is the one it
// set up.
void Dump(std::ostream& out, TWork& work)
{
    TActiveWorkScope scope(work);
    const TWorkHeader& h = work.Header;
    out << "work " << Text(h.Title) << " composer " << Text(h.Composer) << " version " << int(h.WorkFileVersion)
        << " voices " << work.VoiceList.Count() << " layouts " << work.LayoutList.Count() << " fonts "
        << h.FontTable.size() << " saves " << h.SaveCounter << "\n";
    for (const TFontTableEntry& f : h.FontTable)
        out << "  font " << int(f.Id) << " " << Text(f.Font.Name) << " " << f.Font.Size << "\n";
    out << "concept sheet staves";
    // Staves are listed by their voice numbers.
    for (const auto& staff : work.ConceptSystemDef.Staves)
        out << " " << staff->Voice;
    out << " density " << int(work.ConceptSystemDef.NoteDensity) << " line start clef "
        << int(work.ConceptSystemDef.ClefAtLineStart) << " key " << int(work.ConceptSystemDef.KeyAtLineStart) << "\n";
    for (int v = 0; v < work.VoiceList.Count(); ++v) {
        const TVoice& voice = *work.VoiceList[v];
        out << "voice " << v << " " << Text(voice.Header.Name) << " bars " << voice.Bars.Count() << " verses "
            << voice.Verses.size() << " offsets " << voice.Offsets.size() << "\n";
        for (const auto& bar : voice.Bars) {
            const TBarHeader& b = bar->Header;
            out << "  bar " << bar->BarIndex << " number " << b.BarNumber << " clef " << int(b.Clef) << " key "
                << int(b.Key) << " time " << int(b.Numerator) << "/" << int(b.Denominator) << " length "
                << b.NominalLength << " barlines " << int(b.StartBarline) << "," << int(b.EndBarline)
                << " volta " << b.Volta << " texts " << bar->TextLines.size() << " directives "
                << bar->Directives.size() << "\n";
            // Each element gets its own line. The fields that follow depend on what the element
            // is, so lines for different kinds differ in length.
            for (const auto& item : bar->Elements) {
                TScoreElement* e = item.get();
                const int kind = GetElementKind(e);
                out << "    element kind " << kind << " position " << GetElementPosition(e);
                // Only rests and notes print value, dots, pitch and accidental.
                if (IsRestOrNoteKind(kind))
                    out << " value " << GetNoteValue(e) << " dots " << GetDots(e) << " pitch " << GetPitchStep(e)
                        << " accidental " << GetAccidental(e);
                if (IsReference(e))
                    out << " reference";
                if (IsSymbolAttached(e))
                    out << " attached";
                if (IsLayoutSpecific(e))
                    out << " layout " << e->LayoutIndex;
                // Symbols print their attribute bytes 5 through 11 inclusive (seven numbers), then
                // their vertical position asked with -1 and their staff shift.
                if (IsSymbolKind(kind)) {
                    out << " bytes";
                    for (int n = 5; n <= 11; ++n)
                        out << " " << int(GetElementByte(e, n));
                    out << " height " << GetSymbolVerticalPosition(e, -1) << " shift " << GetStaffShift(e);
                }
                out << "\n";
            }
            // Text lines are numbered from 0 in stored order.
            for (size_t t = 0; t < bar->TextLines.size(); ++t)
                out << "    text " << t << " " << Text(bar->TextLines[t]) << "\n";
        }
    }
    for (int l = 0; l < work.LayoutList.Count(); ++l) {
        const TLayout& layout = *work.LayoutList[l];
        out << "layout " << l << " " << Text(layout.LayoutName) << " zoom " << layout.ZoomPercent << " items "
            << layout.Items.Count() << " page breaks " << layout.PageBreakCount << "\n";
        for (const auto& item : layout.Items)
            DumpItem(out, *item);
    }
    // Slots with an empty caption are skipped, so a work with no captions prints no slot lines.
    for (int k = 0; k < MemorySlotCount; ++k)
        if (!work.MemorySlots[static_cast<size_t>(k)].Caption.empty())
            out << "slot " << k << " " << Text(work.MemorySlots[static_cast<size_t>(k)].Caption) << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    // Accepts exactly one input, or one input followed by --write and an output path; any other
    // shape exits with 2.
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--write")) {
        std::cerr << "usage: mvd_roundtrip IN.mvd [--write OUT.mvd]\n";
        return 2;
    }
    mvd::TMemoryStream stream;
    // A file that cannot be read exits with 2 and the converted reason before anything is dumped.
    if (std::string problem; !mvd::LoadNamedFile(argv[1], stream, problem)) {
        std::cerr << mvd::Cp1252ToUtf8(problem) << "\n";
        return 2;
    }
    mvd::TWork work;
    // The dump runs even when loading fails, so whatever was read is printed before "load failed"
    // and exit status 1.
    const bool loaded = mvd::LoadWork(work, stream, true);
    Dump(std::cout, work);
    if (!loaded) {
        std::cout << "load failed\n";
        return 1;
    }
    // Writing happens only when --write was given and the load succeeded.
    if (argc == 4) {
        // Rewrite as stored: with a layout "shown" the writer counts no save
        // and keeps the stored cursor.
        mvd::Cursor.CurrentLayout = 0;
        mvd::TMemoryStream outStream;
        mvd::WriteWork(work, outStream, false);
        // A failed write exits with 2 like a failed read; exit status 1 is kept for a failed load.
        if (std::string problem; !mvd::SaveWorkStreamToFile(outStream, argv[3], problem)) {
            std::cerr << mvd::Cp1252ToUtf8(problem) << "\n";
            return 2;
        }
    }
    return 0;
}
