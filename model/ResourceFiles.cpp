#include "ResourceFiles.h"

#include "Cp1252.h"
#include "MemIniFile.h"
#include "MemoryStream.h"
#include "WorkSaving.h"

namespace mvd {

bool ReadFixedRecords(const std::string& path, size_t recordSize, TRecordList& records)
{
    records.clear();
    TMemoryStream stream;
    if (recordSize == 0 || !LoadFileToStream(path, stream))
        return false;
    const size_t count = stream.Data.size() / recordSize;
    records.reserve(count);
    for (size_t i = 0; i < count; ++i)
        records.emplace_back(stream.Data.begin() + static_cast<ptrdiff_t>(i * recordSize),
            stream.Data.begin() + static_cast<ptrdiff_t>((i + 1) * recordSize));
    return true;
}

bool WriteFixedRecords(const std::string& path, const TRecordList& records)
{
    TMemoryStream stream;
    for (const auto& record : records)
        stream.Data.insert(stream.Data.end(), record.begin(), record.end());
    return SaveStreamToFile(stream, path);
}

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines)
{
    lines.clear();
    TMemoryStream stream;
    if (!LoadFileToStream(path, stream))
        return false;
    std::string text(stream.Data.begin(), stream.Data.end());
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    if (IsValidUtf8(text))
        text = Utf8ToCp1252(text);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

} // namespace mvd
