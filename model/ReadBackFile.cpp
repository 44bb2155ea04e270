#include "ReadBackFile.h"

#include "MemoryStream.h"
#include "SlotPool.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mvd {

namespace {

// The whole file in one read where its size is known; a file that grows
// meanwhile is read on to its end, but never beyond limit bytes. Goes on
// after the bytes data already holds.
bool ReadToEnd(int fd, const struct stat& info, size_t limit, std::vector<uint8_t>& data)
{
    size_t filled = data.size();
    // One byte beyond the limit tells a file that grew past it.
    const size_t cap = limit < SIZE_MAX ? limit + 1 : limit;
    const size_t expected = std::min(static_cast<size_t>(info.st_size) + 1, cap);
    if (expected > filled) {
        data.reserve(expected);
        AdviseHugePages(data.data(), expected);
        data.resize(expected);
    }
    for (;;) {
        if (filled > limit)
            return false;
        if (filled == data.size())
            data.resize(std::min(data.size() * 2, cap));
        const ssize_t n = ::read(fd, data.data() + filled, data.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            data.resize(filled);
            return n == 0;
        }
        filled += static_cast<size_t>(n);
    }
}

// The first size bytes of the file.
bool ReadFirst(int fd, size_t size, std::vector<uint8_t>& data)
{
    data.resize(size);
    size_t filled = 0;
    while (filled < size) {
        const ssize_t n = ::read(fd, data.data() + filled, size - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += static_cast<size_t>(n);
    }
    data.resize(filled);
    return filled == size;
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

TReadBackFile::~TReadBackFile()
{
    Close();
}

void TReadBackFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool TReadBackFile::Read(
    const std::filesystem::path& path, TMemoryStream& stream, bool keepOpen, size_t limit, size_t first)
{
    Close();
    // Asked first, so that a pipe without a writer never blocks the open.
    struct stat named { };
    if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info { };
    std::vector<uint8_t> data;
    // Swapped for something else since it was asked: refused all the same.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) <= limit;
    bool inPieces = ok && keepOpen && static_cast<uint64_t>(info.st_size) > first;
    try {
        ok = ok && (inPieces ? ReadFirst(fd, first, data) : ReadToEnd(fd, info, limit, data));
    } catch (const std::bad_alloc&) {
        ok = false;
    } catch (const std::length_error&) {
        ok = false;
    }
    // Only a regular file that kept its size while it was read can be
    // told unchanged later; one that changed while its first bytes were
    // read is read on to its end at once.
    struct stat after { };
    const size_t size = inPieces ? static_cast<size_t>(info.st_size) : data.size();
    if (ok && keepOpen && S_ISREG(info.st_mode) && ::fstat(fd, &after) == 0
        && static_cast<size_t>(after.st_size) == size && SameTime(after.st_mtim, info.st_mtim)) {
        m_fd = fd;
        m_size = size;
        m_modified = after.st_mtim;
    } else {
        if (ok && inPieces) {
            inPieces = false;
            try {
                ok = ReadToEnd(fd, info, limit, data);
            } catch (const std::bad_alloc&) {
                ok = false;
            } catch (const std::length_error&) {
                ok = false;
            }
        }
        ::close(fd);
    }
    if (!ok)
        return false;
    stream.Clear();
    stream.Data = std::move(data);
    if (inPieces)
        stream.ReadOnFrom(
            [this](size_t offset, uint8_t* into, size_t count) { return ReadBack(offset, into, count); }, m_size);
    return true;
}

bool TReadBackFile::ReadBack(size_t offset, uint8_t* into, size_t size) const
{
    struct stat now { };
    if (m_fd < 0 || offset > m_size || size > m_size - offset || ::fstat(m_fd, &now) != 0
        || static_cast<size_t>(now.st_size) != m_size || !SameTime(now.st_mtim, m_modified))
        return false;
    while (size > 0) {
        const ssize_t n = ::pread(m_fd, into, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        offset += static_cast<size_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace mvd
