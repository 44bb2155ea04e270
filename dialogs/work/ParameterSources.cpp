#include "ParameterSources.h"

#include "MemoryStream.h"
#include "SideFiles.h"
#include "Work.h"
#include "WorkSaving.h"

#include <cctype>
#include <filesystem>

namespace mvd {

std::string UpperExtension(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

TParameterSourceRead LoadParameterSource(const std::string& path)
{
    const std::string ext = UpperExtension(path);
    if (ext == ".OVP") {
        // Read into a scratch set first: a damaged file must not leave the
        // recording format set rebuilt from a set that was never taken.
        TParameterSet scratch = ParameterSet();
        if (!ReadParameterFile(path, scratch))
            return TParameterSourceRead::Unreadable;
        return LoadParameterFile(path) ? TParameterSourceRead::Read : TParameterSourceRead::Unreadable;
    }
    if (ext == ".MVD") {
        TMemoryStream stream;
        TParameterSet scratch = ParameterSet();
        if (!LoadFileToStream(path, stream) || !ReadParameterSetOfWork(stream, scratch))
            return TParameterSourceRead::Unreadable;
        ParameterSet() = scratch;
        RebuildRecordingFormatSet();
        return TParameterSourceRead::Read;
    }
    return TParameterSourceRead::UnknownFormat;
}

} // namespace mvd
