// The model's files besides the work file: parameter files (".ovp", the
// parameter set alone), layout templates (".ovl", an item list behind a
// header item), the layout-sheet template file (layout sheets one after the
// other) and single-voice files (".mvs", one voice moved between works).
#pragma once

#include "LayoutItem.h"
#include "OwnedList.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

class TMemoryStream;
struct TFontTableEntry;
struct TParameterSet;
struct TSystemDef;
struct TVoice;
struct TWork;

// ---- parameter files --------------------------------------------------------

// The format set "Set 1" of the parameter set with the option code 4 added,
// as real-time recording formats its bars; rebuilt whenever a parameter file
// is loaded.
inline std::array<uint8_t, 74> RecordingFormatSet {};
void RebuildRecordingFormatSet();

// Reads the file into the parameter set of the current work, which changes
// only when the whole set could be read. False when the file is missing or
// is no parameter file: a work file, a size that is no parameter set's, a
// format the reader does not know. In every case the recording format set
// is rebuilt.
bool LoadParameterFile(const std::string& path);
// The file's parameter set into target, which changes only when the whole
// set could be read; false when the file is missing or damaged.
bool ReadParameterFile(const std::string& path, TParameterSet& target);
// Why ReadParameterFile refused the path, naming it (Windows-1252).
std::string ParameterFileRefusalText(const std::string& path);
inline constexpr const char* StandardParameterFileName = "standard.ovp";
// The standard set: "standard.ovp" of the parameter folder as it would be
// loaded, or the built-in set when that file cannot be read.
TParameterSet StandardParameterSet();
// Stamps the set with today's date and writes it alone.
bool SaveParameterFile(const std::string& path);
// The parameter set stored in a work file of a version this reader takes;
// the open work stays untouched. False for older or damaged files.
bool ReadParameterSetOfWork(TMemoryStream& stream, TParameterSet& target);

// ---- layout templates -----------------------------------------------------

// The header item of a template stream; false (header untouched) when the
// first item is not one.
bool ReadLayoutTemplateHeader(TMemoryStream& stream, TTemplateHeader& header);
// The template's items, the header first; false when the file cannot be
// read whole.
bool LoadLayoutTemplate(const std::string& path, TLayoutItemList& items);
// Writes a copy of the items as "schablone" + the first free three-digit
// number + ".ovl" in the folder, behind a new header with the name and
// description. The path written, empty on failure.
std::string SaveLayoutTemplate(const TLayoutItemList& items, const std::string& name,
    const std::string& description, const std::string& folder);
// A deleted template keeps its bytes under the extension ".~ovl"; an older
// file of that name gives way.
bool DeleteLayoutTemplate(const std::string& path);
// Writes a template's items (the header first, its count set to the items
// after it) over the file, atomically; false leaves the file as it was.
bool WriteLayoutTemplateFile(TLayoutItemList& items, const std::string& path);

// One "*.ovl" file of the template folder.
struct TTemplateFileEntry {
    std::string Path;
    std::string FileName;
    bool IsTemplate = false; // opens with a template header
    std::string Name;
    std::string Description;
};
// The folder's "*.ovl" files by file name.
std::vector<TTemplateFileEntry> ListLayoutTemplateFiles(const std::string& folder);

// ---- layout-sheet templates ---------------------------------------------------

// Every sheet of the file, in order; false when the file cannot be read or
// ends inside a record (the whole sheets before stay in the list).
bool ReadLayoutSheetTemplates(const std::string& path, TOwnedList<TSystemDef>& sheets);
// The same, keeping the bytes of a record the file ends inside (empty when
// it ends after a whole sheet); false only when the file cannot be read.
bool ReadLayoutSheetTemplates(const std::string& path, TOwnedList<TSystemDef>& sheets, std::vector<uint8_t>& tail);
// Appends the sheet to the file, creating the file when it does not exist;
// a failure is reported and leaves the file as it was.
bool AppendLayoutSheetTemplate(const std::string& path, TSystemDef& sheet);
// Replaces the file with the sheets in order followed by the tail bytes; a
// failure is reported and leaves the file as it was.
bool WriteLayoutSheetTemplates(const std::string& path, const std::vector<TSystemDef*>& sheets,
    const std::vector<uint8_t>& tail);

// ---- single-voice files -----------------------------------------------------

// The voice at the index of the work in the single-voice format.
void WriteSingleVoiceFile(TMemoryStream& stream, TWork& work, int voiceIndex);
// Saves the voice as a single-voice file; false, the file untouched, when
// the voice is longer than the file stores or writing failed, and then
// problem (when given) says why.
bool ExportVoice(const std::string& path, TWork& work, int voiceIndex, std::string* problem = nullptr);

enum class TVoiceFileResult {
    Read,
    WrongSyncBlock, // not a single-voice file; nothing read
    Damaged, // ends early; what was read stays in the voice
};

// Reads the file's voice into the (empty) voice, which is to stand at
// voiceIndex of the work: its elements take new ids from the work, its
// references to elements of the same voice are linked again, it follows no
// template voice. The file's font-table entries go to fonts.
TVoiceFileResult ReadSingleVoiceFile(
    TMemoryStream& stream, TWork& work, TVoice& voice, int voiceIndex, std::vector<TFontTableEntry>& fonts);

} // namespace mvd
