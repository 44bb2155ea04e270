// Reading and writing whole files in tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mvd::test {

inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file name of exactly `bytes` bytes (UTF-8) ending in the extension,
// made of two-byte letters, so that a name cut short can end inside one.
inline std::string NameOfBytes(size_t bytes, const std::string& extension)
{
    std::string name = (bytes - extension.size()) % 2 ? "x" : "";
    while (name.size() + extension.size() < bytes)
        name += "\xC3\xA4";
    return name + extension;
}

} // namespace mvd::test
