// A file read whole into a stream and held open afterwards, so that parts
// of it can be read again later instead of keeping the whole stream: an
// opened work file's bars for the change baseline, once the work they
// became lies in memory beside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>

namespace mvd {

class TMemoryStream;

class TReadBackFile {
public:
    TReadBackFile() = default;
    ~TReadBackFile();
    TReadBackFile(const TReadBackFile&) = delete;
    TReadBackFile& operator=(const TReadBackFile&) = delete;

    // Reads the file whole into the stream from its start; false when it
    // cannot be opened or read, is no regular file (a folder, a pipe, a
    // device: nothing is read from it) or holds more than limit bytes.
    // keepOpen: the file stays open for ReadBack, and a file larger than
    // first is read only that far: the stream reads on from the file as
    // it is read (TMemoryStream::ReadOnFrom) while this object lives.
    bool Read(const std::filesystem::path& path, TMemoryStream& stream, bool keepOpen, size_t limit = SIZE_MAX,
        size_t first = SIZE_MAX);
    // size bytes from offset as they were read: false when the file was
    // closed, has been written to since (its size or modification time
    // differs) or is shorter now.
    bool ReadBack(size_t offset, uint8_t* into, size_t size) const;
    // How many bytes the file holds.
    size_t Size() const { return m_size; }
    void Close();

private:
    int m_fd = -1;
    size_t m_size = 0;
    timespec m_modified {};
};

} // namespace mvd
