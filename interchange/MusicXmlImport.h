// Opening a MusicXML file (part-wise) as a work: a voice per part and per
// further staff, a bar per measure, notes with ties, slurs, staccato and
// lyrics. No Qt.
#pragma once

#include <cstddef>
#include <string>

namespace mvd {

// Larger than any score the import takes.
constexpr size_t MaxMusicXmlFileSize = size_t(512) << 20;

// Reads the file into the active work, which must be empty. False when the
// file cannot be read, is no part-wise score whose parts give voices, or
// holds values the model cannot take; the active
// work may then hold a part of the file, so callers import into a scratch
// work. The caller formats the bars.
bool ImportMusicXml(const std::string& path);
// The same for a document already in memory.
bool ImportMusicXmlBytes(const void* data, size_t size);

} // namespace mvd
