/*
 * Reads and writes the files kept beside work files: parameter files, layout templates (.ovl),
 * layout-sheet template files and single-voice files. Parameter sets are read into a scratch copy
 * and checked for format, exact length and one field's range, so a refused file leaves the target
 * as it was. Every template read or header change saves Cursor.aktzeile first and puts it back
 * afterwards, so the shown layout's current item stays put. A single-voice file holds a sync
 * block, the voice header, the verses, the bars and the font table. References within the voice
 * are read as bar and index pairs and linked only after every bar is in.
 */
#include "SideFiles.h"

#include "Cp1252.h"
#include "DefaultParameterSet.h"
#include "ElementIds.h"
#include "FontRec.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutItems.h"
#include "LayoutTemplate.h"
#include "MemoryStream.h"
#include "ProcessState.h"
#include "RecordCodecs.h"
#include "Settings.h"
#include "StoredBarLimit.h"
#include "SystemDef.h"
#include "Voice.h"
#include "Work.h"
#include "BarHeaderCodec.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace mvd {

namespace {

constexpr int SecondDateOffset = 1637;
constexpr int ClearedOnLoadOffset = 2727;
constexpr int ClearedOnLoadAndSaveOffset = 2728;
constexpr int FormatSetOneOffset = 2185;
// The copy takes the 52-byte code string and the 21 bytes that follow it in the stored set.
constexpr size_t FormatSetCopiedBytes = 52 + 21;
constexpr size_t FormatCodesSize = 52;
constexpr uint8_t RecordingExtraCode = 4;
// Where a parameter file keeps the format of its set, and the newest format
// the reader knows.
constexpr size_t ParameterFileFormatAt = 2729;
constexpr uint8_t NewestParameterFileFormat = 8;
constexpr size_t VerticalShiftExponentByte = 1433;
// Larger than a parameter set of any format.
constexpr size_t MaxParameterFileSize = 4096;
constexpr char VoiceSyncText[] = "OV3Stimme";
// Only a regular file counts; a folder, a missing path or a filesystem error gives false, and
// errors are not thrown.
bool FileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(FsPath(path), ec);
}

// The path's UTF-8 form is copied byte for byte, so the text stays UTF-8 like every other path
// here.
std::string PathText(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// ---- single-voice file pieces ---------------------------------------------

void WriteLocation(TMemoryStream& s, uint16_t voice, uint16_t bar, uint16_t index)
{
    // Three 16-bit words in the order voice, bar, index; ReadVoiceFileBar reads them back in this
    // order.
    WriteWord(s, voice);
    WriteWord(s, bar);
    WriteWord(s, index);
}

// A reference into the same voice keeps its link by location; one into
// another voice is stored as the element a synchronised copy would be, so
// that the imported element keeps its musical content and its place.
void WriteVoiceFileElement(TMemoryStream& s, TWork& work, TScoreElement* e, const TBar& bar, int voiceIndex)
{
    IsReference(e);
    // The packed block is a copy, so the element itself is not changed. Bit 0x20 of byte 19 marks
    // a reference whose location follows, and bit 0x10 marks a layout index that follows.
    std::array<uint8_t, 20> block = e->Packed;
    bool withLocation = false;
    uint16_t v = 0, b = 0, i = 0;
    if (block[19] & 0x20) {
        // A source id that no longer resolves clears the reference bit, and the element is written
        // as a plain one.
        if (!GetElementById(work, e->SourceId, v, b, i)) {
            block[19] &= static_cast<uint8_t>(~0x20);
        } else if (v == voiceIndex) {
            withLocation = true;
        } else {
            // For a source in another voice, the copy is synchronised against this bar and written
            // without the reference bit, so the element in the file stands alone.
            TScoreElement copy = *e;
            SyncReferenceCopy(&copy, &bar);
            block = copy.Packed;
            block[19] &= static_cast<uint8_t>(~0x20);
        }
    }
    WriteBlock(s, block);
    if (withLocation)
        WriteLocation(s, v, b, i);
    // Tested on the written block, not on the element, so the reader sees the same flags that were
    // written.
    if (block[19] & 0x10)
        WriteLong(s, e->LayoutIndex);
}


// The element belongs to its bar; Bar and Index are the source's location as read. Linking waits
// until every bar is read, because the source may sit in a later bar.
struct TVoiceReference {
    TScoreElement* Element;
    uint16_t Bar, Index;
};

void ReadVoiceFileBar(TMemoryStream& s, TWork& work, TBar& bar, std::vector<TVoiceReference>& references)
{
    // Bar text lines longer than MaxBarTextLineLength are cut to that length.
    ReadBarHeader(s, bar.Header);
    for (int32_t k = 0; k < bar.Header.TextLineCount; ++k) {
        std::string line = ReadCountedText(s);
        if (line.size() > MaxBarTextLineLength)
            line.resize(MaxBarTextLineLength);
        bar.TextLines.push_back(std::move(line));
    }
    for (int32_t k = 0; k < bar.Header.ElementCount; ++k) {
        // The 20 packed bytes are checked before an element is made, so a cut-off stream does not
        // add a half-read element.
        s.Require(20);
        TElementPtr fresh(new TScoreElement);
        TScoreElement* e = fresh.get();
        s.ReadBytes(e->Packed.data(), e->Packed.size());
        // The stored ids are not used: the element takes a fresh id from the work header, and its
        // layout index, source id and partner are reset before the optional fields are read.
        SetElementId(e, NextElementId(work.Header));
        e->LayoutIndex = -1;
        SetElementSourceId(e, -1);
        e->PartnerId = -1;
        bar.Elements.Add(std::move(fresh));
        if (e->Packed[19] & 0x20) {
            // The stored voice word is read and dropped; every reference is taken as pointing into
            // the voice being read.
            ReadWord(s); // the voice of the source: the voice being read
            const uint16_t rb = ReadWord(s), ri = ReadWord(s);
            references.push_back({ e, rb, ri });
        }
        if (e->Packed[19] & 0x10)
            e->LayoutIndex = ReadLong(s);
    }
    ReadDirectiveEntries(s, bar, bar.Header.DirectiveCount);
}

void LinkVoiceReferences(TVoice& voice, int voiceIndex, const std::vector<TVoiceReference>& references)
{
    for (const TVoiceReference& r : references) {
        TScoreElement* source = nullptr;
        // A location outside the voice, or one naming the element itself, clears the reference
        // bit, and the element stays plain.
        if (r.Bar < voice.Bars.Count() && r.Index < voice.Bars[r.Bar]->Elements.Count())
            source = voice.Bars[r.Bar]->Elements[r.Index];
        if (source && source != r.Element) {
            SetElementSourceId(r.Element, source->Id);
            // The extras take the source pointer, the current free generation, and the bar, voice
            // and index; the element's Reserved value is kept.
            r.Element->Extras.Set({ source, ElementFreeGeneration(), r.Bar, voiceIndex, r.Index,
                r.Element->Extras.Get().Reserved });
        } else {
            r.Element->Packed[19] &= static_cast<uint8_t>(~0x20);
        }
    }
}

// ---- layout templates -------------------------------------------------------

void CopyLayoutItems(const TLayoutItemList& items, TLayoutItemList& copy)
{
    // Copying round-trips the items through a stream written and read at the current file version,
    // so the copy is independent of the originals. The page-break count that comes back is not
    // used.
    TMemoryStream stream;
    WriteLayoutItems(stream, items);
    stream.Position = 0;
    uint16_t pageBreaks = 0;
    ReadLayoutItems(stream, items.Count(), copy, CurrentWorkFileVersion, pageBreaks);
}

// Counts from 000 with no upper end: a number past 999 keeps all its
// digits, and a freed number is taken again.
std::string FreeTemplatePath(const std::string& folder)
{
    // Takes the first number whose file does not exist. With schablone000.ovl and schablone001.ovl
    // present, the result is schablone002.ovl; if 001 is deleted later, the next call gives 001
    // again. A filesystem error gives an empty string, which SaveLayoutTemplate treats as a
    // failure.
    for (int n = 0;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "schablone%03d.ovl", n);
        const std::filesystem::path path = FsPath(folder) / name;
        std::error_code ec;
        if (!std::filesystem::exists(path, ec) && !ec)
            return PathText(path);
        if (ec)
            return std::string();
    }
}

} // namespace

// ---- parameter files --------------------------------------------------------

std::string ParameterFileRefusalText(const std::string& path)
{
    // A refusal from NonFileRefusalText comes first; otherwise the text tells a missing file from
    // one that exists but was refused. The path is converted to CP1252 and quoted.
    if (std::string refusal = NonFileRefusalText(path); !refusal.empty())
        return refusal;
    const std::string named = "Die Datei \x84" + Utf8ToCp1252(path) + "\x93";
    if (!FileExists(path))
        return named + " gibt es nicht.";
    return named + " ist keine Parameterdatei.";
}

void RebuildRecordingFormatSet()
{
    // Built from the active ParameterSet. Length is the position of the first 0 among the 52 code
    // bytes, or 52 if there is none. With length 10, code 4 goes to [10] and a terminator to [11];
    // with length 51 or 52, 51 + 1 is not below 52 and the set stays as copied.
    const uint8_t* set = ParameterSet().Stored.data() + FormatSetOneOffset;
    std::copy(set, set + FormatSetCopiedBytes, RecordingFormatSet.begin());
    const size_t length = std::find(set, set + FormatCodesSize, 0) - set;
    // The code goes in only where the string keeps its terminator.
    if (length + 1 < FormatCodesSize) {
        RecordingFormatSet[length] = RecordingExtraCode;
        RecordingFormatSet[length + 1] = 0;
    }
}

// The checks run in order: the file must exist and load within MaxParameterFileSize, must not
// begin with "MVD", must have a format byte no newer than 8, must parse, must end exactly where
// the set ends, and must hold no more than 3 at VerticalShiftExponentByte. Any failure returns
// false with target untouched.
bool ReadParameterFile(const std::string& path, TParameterSet& target)
{
    TMemoryStream stream;
    if (!FileExists(path) || !LoadFileToStream(path, stream, MaxParameterFileSize))
        return false;
    // A work file is no parameter file, whatever its size.
    if (stream.Size() >= 3 && std::memcmp(stream.Data.data(), "MVD", 3) == 0)
        return false;
    // A file too short to reach the format byte passes this check, and ReadParameterSet then
    // decides.
    if (stream.Size() > ParameterFileFormatAt && stream.Data[ParameterFileFormatAt] > NewestParameterFileFormat)
        return false;
    TParameterSet scratch = target;
    try {
        ReadParameterSet(stream, scratch);
    } catch (const EReadError&) {
        return false;
    }
    // The file holds the set and nothing after it, and a field of few
    // meanings holds one of them.
    if (stream.Position != stream.Size() || scratch.Stored[VerticalShiftExponentByte] > 3)
        return false;
    // Only an accepted set has this byte cleared before it replaces the target.
    scratch.Stored[ClearedOnLoadOffset] = 0;
    target = scratch;
    return true;
}

// The recording format set is rebuilt and the byte is cleared even when the read fails, working on
// the set as it then stands.
bool LoadParameterFile(const std::string& path)
{
    const bool ok = ReadParameterFile(path, ParameterSet());
    RebuildRecordingFormatSet();
    ParameterSet().Stored[ClearedOnLoadAndSaveOffset] = 0;
    return ok;
}

// Starts from the built-in defaults and lays the standard parameter file in Folders[1] over them;
// if that file is refused, the defaults stay.
TParameterSet StandardParameterSet()
{
    TParameterSet set = DefaultParameterSet();
    ReadParameterFile(PathText(FsPath(Settings.Folders[1]) / StandardParameterFileName), set);
    set.Stored[ClearedOnLoadAndSaveOffset] = 0;
    return set;
}

// Today's day number goes into four bytes at SecondDateOffset, low byte first; 0x0001E240 would be
// stored as 40 E2 01 00. The concept sheet's note density and sheet options are written with the
// set.
bool SaveParameterFile(const std::string& path)
{
    TParameterSet& set = ParameterSet();
    const uint32_t today = static_cast<uint32_t>(TodayDayNumber());
    for (int b = 0; b < 4; ++b)
        set.Stored[SecondDateOffset + b] = static_cast<uint8_t>(today >> (8 * b));
    set.Stored[ClearedOnLoadAndSaveOffset] = 0;
    TMemoryStream stream;
    WriteParameterSet(stream, set, ConceptSystemDef().NoteDensity, ConceptSystemDef().SheetOptions.data());
    return SaveStreamToFile(stream, path);
}

// Walks a work file's sections in their stored order, reading and discarding the header, the voice
// headers, the sheet, the layout records, the counted item lists and the font entries, to reach
// the parameter set that follows them. Versions below 14 or above the current one are refused, and
// target changes only after the whole set has parsed.
bool ReadParameterSetOfWork(TMemoryStream& stream, TParameterSet& target)
{
    try {
        const int version = ProbeFileVersion(stream);
        if (version < 14 || version > CurrentWorkFileVersion)
            return false;
        TWorkHeader header;
        ReadWorkHeader(stream, header);
        for (int n = header.VoiceCount; n > 0; --n) {
            TVoice voice;
            ReadVoiceHeader(stream, voice);
        }
        TSystemDef sheet;
        ReadSystemDef(stream, sheet);
        for (int n = header.LayoutCount; n > 0; --n) {
            TLayout layout;
            ReadLayoutRecord(stream, layout);
        }
        for (int n = header.LayoutCount; n > 0; --n) {
            TLayoutItemList items;
            uint16_t pageBreaks = 0;
            ReadLayoutItems(stream, ReadWord(stream), items, version, pageBreaks);
            ClearLayoutItems(&items);
        }
        for (int n = header.FontCount; n > 0; --n) {
            TFontTableEntry entry;
            ReadFontTableEntry(stream, entry);
        }
        TParameterSet scratch = target;
        ReadParameterSet(stream, scratch);
        target = scratch;
        return true;
    } catch (const EReadError&) {
        return false;
    }
}

// ---- layout templates -------------------------------------------------------

bool ReadLayoutTemplateHeader(TMemoryStream& stream, TTemplateHeader& header)
{
    // The first small integer must be the template-header kind; after that the stream is rewound
    // and the first item is read in full.
    stream.Position = 0;
    try {
        if (ReadSmallInt(stream) != ItemTemplateHeader)
            return false;
        stream.Position = 0;
        TLayoutItemList first;
        uint16_t pageBreaks = 0;
        // Looking at a template's header leaves the shown layout's current
        // item where it is.
        const int32_t currentItem = Cursor.aktzeile;
        try {
            ReadLayoutItems(stream, 1, first, CurrentWorkFileVersion, pageBreaks);
        } catch (const EReadError&) {
            // The current item is restored on a failed read too, before the error is passed on to
            // the outer catch, which returns false.
            Cursor.aktzeile = currentItem;
            throw;
        }
        Cursor.aktzeile = currentItem;
        // If the first item is not a template header, header keeps its old contents and true is
        // still returned.
        if (const TTemplateHeader* read = first[0]->As<TTemplateHeader>())
            header = *read;
        return true;
    } catch (const EReadError&) {
        return false;
    }
}

// Header.Value counts the items after the header, so Value + 1 items are read.
bool LoadLayoutTemplate(const std::string& path, TLayoutItemList& items)
{
    TMemoryStream stream;
    if (!LoadFileToStream(path, stream))
        return false;
    TTemplateHeader header;
    ReadLayoutTemplateHeader(stream, header);
    // Every item takes at least its kind word: a count the file cannot hold
    // is refused before anything is read.
    if (header.Value < 0 || static_cast<uint64_t>(header.Value) + 1 > stream.Size() / 2)
        return false;
    stream.Position = 0;
    // Reading a template is not editing the shown layout: its current item
    // stays.
    const int32_t currentItem = Cursor.aktzeile;
    TLayoutItemList read;
    bool whole = true;
    try {
        uint16_t pageBreaks = 0;
        ReadLayoutItems(stream, header.Value + 1, read, CurrentWorkFileVersion, pageBreaks);
    } catch (const EReadError&) {
        whole = false;
    }
    Cursor.aktzeile = currentItem;
    if (!whole) {
        ClearLayoutItems(&read);
        return false;
    }
    // The items are taken off the end and added back in reverse, so they reach items in file order
    // with the header first; they are appended to what items already holds.
    std::vector<std::unique_ptr<TLayoutItem>> taken;
    while (!read.Empty())
        taken.push_back(read.Extract(read.Count() - 1));
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        items.Add(std::move(*it));
    return true;
}

std::string SaveLayoutTemplate(const TLayoutItemList& items, const std::string& name,
    const std::string& description, const std::string& folder)
{
    TLayoutItemList copy;
    CopyLayoutItems(items, copy);
    // The copy is not the layout being edited: its current item stays.
    const int32_t currentItem = Cursor.aktzeile;
    // The header is set with the name and description, and its count then becomes every copied
    // item after it.
    SetLayoutTemplateHeader(copy, name, description);
    Cursor.aktzeile = currentItem;
    copy[0]->As<TTemplateHeader>()->Value = copy.Count() - 1;

    const std::string path = FreeTemplatePath(folder);
    TMemoryStream stream;
    WriteLayoutItems(stream, copy);
    // The copy is cleared once it is in the stream, whether or not the save succeeds; the given
    // items are never changed.
    ClearLayoutItems(&copy);
    if (path.empty() || !SaveStreamToFile(stream, path))
        return std::string();
    return path;
}

bool DeleteLayoutTemplate(const std::string& path)
{
    std::filesystem::path deleted = FsPath(path);
    // A deleted template is renamed to .~ovl, replacing any earlier copy of that name; the result
    // reflects the rename alone.
    deleted.replace_extension(".~ovl");
    std::error_code ec;
    std::filesystem::remove(deleted, ec);
    std::filesystem::rename(FsPath(path), deleted, ec);
    return !ec;
}

bool WriteLayoutTemplateFile(TLayoutItemList& items, const std::string& path)
{
    if (path.empty() || items.Empty())
        return false;
    // The first item must be a template header; otherwise nothing is written.
    TTemplateHeader* header = items[0]->As<TTemplateHeader>();
    if (!header)
        return false;
    // The file is read back with the header's count: it must name every
    // item after the header, or rows deleted or inserted in the list would
    // make the file unreadable or be lost.
    header->Value = items.Count() - 1;
    TMemoryStream stream;
    WriteLayoutItems(stream, items);
    return SaveStreamToFile(stream, path);
}

std::vector<TTemplateFileEntry> ListLayoutTemplateFiles(const std::string& folder)
{
    std::vector<TTemplateFileEntry> entries;
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(FsPath(folder), ec))
        return entries;
    for (std::filesystem::directory_iterator it(FsPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        // Only regular .ovl files are listed. One that is too short or has no readable header is
        // still listed, with IsTemplate false and no name.
        if (it->path().extension() != ".ovl" || !it->is_regular_file(ec))
            continue;
        TTemplateFileEntry entry;
        entry.Path = PathText(it->path());
        entry.FileName = PathText(it->path().filename());
        TMemoryStream stream;
        TTemplateHeader header;
        entry.IsTemplate = LoadFileToStream(entry.Path, stream) && stream.Size() >= 2
            && ReadLayoutTemplateHeader(stream, header);
        if (entry.IsTemplate) {
            entry.Name = header.Name;
            entry.Description = header.Description;
        }
        entries.push_back(std::move(entry));
    }
    // Sorted by file name, compared as UTF-8 bytes.
    std::sort(entries.begin(), entries.end(),
        [](const TTemplateFileEntry& a, const TTemplateFileEntry& b) { return a.FileName < b.FileName; });
    return entries;
}

// ---- layout-sheet templates ---------------------------------------------------

bool ReadLayoutSheetTemplates(const std::string& path, TOwnedList<TSystemDef>& sheets)
{
    std::vector<uint8_t> tail;
    // This form fails when part of the file could not be read as sheets, even though the sheets
    // before that part were read.
    return ReadLayoutSheetTemplates(path, sheets, tail) && tail.empty();
}

// Sheets are read until the stream ends. On a read error, the bytes from the start of the failing
// sheet onward go into tail, and every earlier sheet stays in sheets. True is returned whenever
// the file loaded, so WriteLayoutSheetTemplates can write the unread bytes back unchanged.
bool ReadLayoutSheetTemplates(const std::string& path, TOwnedList<TSystemDef>& sheets, std::vector<uint8_t>& tail)
{
    tail.clear();
    TMemoryStream stream;
    if (!LoadFileToStream(path, stream))
        return false;
    size_t start = 0;
    try {
        while (stream.Remaining() > 0) {
            start = stream.Position;
            auto sheet = std::make_unique<TSystemDef>();
            ReadSystemDef(stream, *sheet);
            sheets.Add(std::move(sheet));
        }
    } catch (const EReadError&) {
        tail.assign(stream.Data.begin() + static_cast<std::ptrdiff_t>(start), stream.Data.end());
    }
    return true;
}

namespace {

void ReportTemplateFileFailure(const std::string& path)
{
    MainWindowHooks().ShowMessage("Vorlagendatei konnte unter " + Utf8ToCp1252(path)
        + " nicht angelegt werden! Bitte Datentr\xE4ger und Schreibrechte pr\xFC"
          "fen!");
}

} // namespace

// Appending reads the whole file and writes it out again with the new sheet at the end; a missing
// file starts empty.
bool AppendLayoutSheetTemplate(const std::string& path, TSystemDef& sheet)
{
    TMemoryStream stream;
    // Every failure, also of the final write, is reported alike; the old
    // file stays as it was.
    if (FileExists(path) && !LoadFileToStream(path, stream)) {
        ReportTemplateFileFailure(path);
        return false;
    }
    stream.Position = stream.Size();
    WriteSystemDef(stream, sheet);
    if (!SaveStreamToFile(stream, path)) {
        ReportTemplateFileFailure(path);
        return false;
    }
    return true;
}

// The sheets go first, in the given order, and then any tail kept by ReadLayoutSheetTemplates.
bool WriteLayoutSheetTemplates(const std::string& path, const std::vector<TSystemDef*>& sheets,
    const std::vector<uint8_t>& tail)
{
    TMemoryStream stream;
    for (TSystemDef* sheet : sheets)
        WriteSystemDef(stream, *sheet);
    if (!tail.empty())
        stream.WriteBytes(tail.data(), tail.size());
    if (!SaveStreamToFile(stream, path)) {
        ReportTemplateFileFailure(path);
        return false;
    }
    return true;
}

// ---- single-voice files -----------------------------------------------------

void WriteSingleVoiceFile(TMemoryStream& s, TWork& work, int voiceIndex)
{
    // The block begins with a 0 byte, 9 bytes of "OV3Stimme" and 10 zero bytes. After it come the
    // font count, 6 zero bytes, the voice header with its recorded bar count set to the actual
    // count, a zero word, and the counted verses. The bars and the font entries follow, the font
    // entries last.
    TActiveWorkScope scope(work);
    TVoice& voice = *work.VoiceList.Get(voiceIndex);
    WriteByte(s, 0);
    s.WriteBytes(reinterpret_cast<const uint8_t*>(VoiceSyncText), 9);
    WriteZeros(s, 10);
    WriteWord(s, static_cast<uint16_t>(work.Header.FontTable.size()));
    WriteZeros(s, 6);
    voice.Header.RecordedBarCount = voice.Bars.Count();
    WriteVoiceHeader(s, voice, false);
    WriteWord(s, 0);
    WriteWord(s, static_cast<uint16_t>(voice.Verses.size()));
    for (const std::string& verse : voice.Verses)
        WriteCountedText(s, verse);
    for (const auto& bar : voice.Bars)
        WriteBarBlock(s, *bar, voiceIndex,
            [&](TScoreElement* e) { WriteVoiceFileElement(s, work, e, *bar, voiceIndex); });
    for (const TFontTableEntry& entry : work.Header.FontTable)
        WriteFontTableEntry(s, entry);
}

// The error text goes to problem only when it is not null; a voice longer than MaxStoredBars is
// refused before anything is written.
bool ExportVoice(const std::string& path, TWork& work, int voiceIndex, std::string* problem)
{
    // The file stores the bar count as a work file does: a longer voice
    // would read back empty.
    if (work.VoiceList.Get(voiceIndex)->Bars.Count() > MaxStoredBars) {
        if (problem)
            *problem = VoiceBarsClause(work, voiceIndex) + "; eine Stimmendatei h\xE4lt h\xF6" "chstens "
                + std::to_string(MaxStoredBars) + " Takte.";
        return false;
    }
    TMemoryStream stream;
    WriteSingleVoiceFile(stream, work, voiceIndex);
    if (SaveStreamToFile(stream, path))
        return true;
    if (problem)
        *problem = LastSaveFailureText(path);
    return false;
}

TVoiceFileResult ReadSingleVoiceFile(
    TMemoryStream& s, TWork& work, TVoice& voice, int voiceIndex, std::vector<TFontTableEntry>& fonts)
{
    std::array<uint8_t, SyncBlockSize> sync {};
    if (s.Remaining() < sync.size())
        return TVoiceFileResult::WrongSyncBlock;
    s.ReadBytes(sync.data(), sync.size());
    // Only the leading 0 byte and the first five characters of the sync text are compared.
    if (sync[0] != 0 || std::memcmp(sync.data() + 1, VoiceSyncText, 5) != 0)
        return TVoiceFileResult::WrongSyncBlock;

    std::vector<TVoiceReference> references;
    TVoiceFileResult result = TVoiceFileResult::Read;
    try {
        const int fontCount = ReadWord(s);
        s.Skip(6);
        ReadVoiceHeader(s, voice);
        // A negative bar count counts as damage; voice.Header.TemplateVoice is reset to -1
        // whatever the file holds.
        if (voice.Header.RecordedBarCount < 0)
            throw EReadError();
        voice.Header.TemplateVoice = -1;
        ReadWord(s);
        voice.Verses.clear();
        for (int n = ReadWord(s); n > 0; --n)
            voice.Verses.push_back(ReadCountedText(s));
        for (int b = 0; b < voice.Header.RecordedBarCount; ++b) {
            TBar* bar = voice.Bars.Add(CreateBar());
            bar->BarIndex = b;
            bar->VoiceIndex = voiceIndex;
            ReadVoiceFileBar(s, work, *bar, references);
            // Every bar is bound to the target voice, whatever voice the file recorded.
            bar->Header.VoiceIndex = static_cast<uint8_t>(voiceIndex);
        }
        for (int n = fontCount; n > 0; --n) {
            TFontTableEntry entry;
            ReadFontTableEntry(s, entry);
            // Font entries are appended to the caller's list; none are cleared first.
            fonts.push_back(entry);
        }
    } catch (const EReadError&) {
        // Bars and fonts read before the error stay in voice and fonts, and the voice is returned
        // as Damaged.
        result = TVoiceFileResult::Damaged;
    }
    // Runs on a damaged read too, so references to bars already read still get linked, and the
    // rest lose their reference bit.
    LinkVoiceReferences(voice, voiceIndex, references);
    return result;
}

} // namespace mvd
