#include "MemoryStream.h"

#include "SlotPool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace mvd {

void TMemoryStream::OverwriteBytes(const uint8_t* bytes, size_t n)
{
    if (Position + n > Data.size())
        Data.resize(Position + n);
    if (n > 0)
        std::memcpy(Data.data() + Position, bytes, n);
    Position += n;
}

void TMemoryStream::Reserve(size_t n)
{
    if (n <= Data.capacity())
        return;
    std::vector<uint8_t> grown;
    grown.reserve(n);
    AdviseHugePages(grown.data(), n);
    grown.assign(Data.begin(), Data.end());
    Data.swap(grown);
}

void TMemoryStream::DropReadBytesBefore(size_t position)
{
    // Whole pages only, a megabyte or more at a time: each call is a system
    // call, and a page shared with bytes still to be read must stay.
    constexpr size_t Step = size_t(1) << 18;
    // A stream reading on from its source reuses its memory instead.
    if (!DropsReadBytes || m_read || position > Data.size() || position < m_droppedTo + Step)
        return;
    static const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto base = reinterpret_cast<uintptr_t>(Data.data());
    const uintptr_t start = (base + m_droppedTo + page - 1) & ~(page - 1);
    const uintptr_t end = (base + position) & ~(page - 1);
    if (end <= start)
        return;
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
    m_droppedTo = end - base;
}

namespace {

// How much a stream reading on from its source holds at a time: large
// enough that fetching costs few system calls, small enough that its
// memory stays in the caches and is reused rather than fresh pages.
constexpr size_t SourceStep = size_t(1) << 20;

} // namespace

void TMemoryStream::ReadOnFrom(TSource read, size_t sourceSize)
{
    m_read = std::move(read);
    m_sourceSize = sourceSize;
    m_base = 0;
    m_droppedTo = 0;
    DropsReadBytes = false;
}

void TMemoryStream::StopReadingOn()
{
    m_read = nullptr;
}

void TMemoryStream::Fetch(size_t n)
{
    const size_t held = Data.size();
    const size_t end = m_base + held;
    if (!m_read || n > RemainingInSource() || end > m_sourceSize)
        throw EReadError();
    // What is asked for, and a step more while the source has it.
    const size_t wanted = Position + n - std::min(Position + n, held);
    const size_t size = std::max(wanted, std::min(SourceStep, m_sourceSize - end));
    Data.resize(held + size);
    if (!m_read(end, Data.data() + held, size)) {
        Data.resize(held);
        throw EReadError();
    }
}

void TMemoryStream::FetchAll()
{
    if (m_read && RemainingInSource() > Remaining())
        Fetch(RemainingInSource());
}

void TMemoryStream::PassReadBytes()
{
    // Once the bytes held run low, they move to the start and a step of the
    // source follows them: a move per step, of a quarter step at most.
    const size_t left = Remaining();
    if (!m_read || left >= SourceStep / 4 || Position == 0 || RemainingInSource() == left)
        return;
    std::memmove(Data.data(), Data.data() + Position, left);
    m_base += Position;
    Position = 0;
    // Read into the room the bytes passed leave, without clearing it first.
    const size_t size = std::min(SourceStep, m_sourceSize - std::min(m_sourceSize, m_base + left));
    if (Data.size() < left + size)
        Data.resize(left + size);
    if (!m_read(m_base + left, Data.data() + left, size)) {
        Data.resize(left);
        throw EReadError();
    }
    Data.resize(left + size);
}

float ReadSingle(TMemoryStream& s)
{
    const uint32_t bits = static_cast<uint32_t>(ReadLong(s));
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double ReadDateTime(TMemoryStream& s)
{
    const uint64_t low = static_cast<uint32_t>(ReadLong(s));
    const uint64_t high = static_cast<uint32_t>(ReadLong(s));
    const uint64_t bits = low | (high << 32);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void WriteSingle(TMemoryStream& s, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof v);
    WriteLong(s, static_cast<int32_t>(bits));
}

void WriteDateTime(TMemoryStream& s, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof v);
    WriteLong(s, static_cast<int32_t>(static_cast<uint32_t>(bits)));
    WriteLong(s, static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)));
}

void WriteZeros(TMemoryStream& s, size_t n)
{
    static const uint8_t zeros[64] = {};
    while (n > 0) {
        const size_t chunk = std::min(n, sizeof zeros);
        s.WriteBytes(zeros, chunk);
        n -= chunk;
    }
}

void WriteShortString(TMemoryStream& s, const std::string& text, size_t n)
{
    const size_t length = std::min(text.size(), n - 1);
    WriteByte(s, static_cast<uint8_t>(length));
    s.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), length);
    WriteZeros(s, n - 1 - length);
}

std::string ReadShortString(TMemoryStream& s, size_t n)
{
    s.Require(n);
    const size_t length = std::min<size_t>(ReadByte(s), n - 1);
    std::string text(length, '\0');
    s.ReadBytes(reinterpret_cast<uint8_t*>(text.data()), length);
    s.Skip(n - 1 - length);
    return text;
}

void WriteZeroText(TMemoryStream& s, const std::string& text, size_t n)
{
    const size_t length = std::min(text.size(), n - 1);
    s.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), length);
    WriteZeros(s, n - length);
}

std::string ReadZeroText(TMemoryStream& s, size_t n)
{
    s.Require(n);
    const auto* begin = reinterpret_cast<const char*>(s.Data.data() + s.Position);
    const size_t length = strnlen(begin, n);
    std::string text(begin, length);
    s.Skip(n);
    return text;
}

void WriteCountedText(TMemoryStream& s, const std::string& text)
{
    const size_t length = std::min<size_t>(text.size(), 0xFFFF);
    WriteWord(s, static_cast<uint16_t>(length));
    s.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), length);
}

std::string ReadCountedText(TMemoryStream& s)
{
    const size_t length = ReadWord(s);
    s.Require(length);
    std::string text(length, '\0');
    s.ReadBytes(reinterpret_cast<uint8_t*>(text.data()), length);
    return text;
}

} // namespace mvd
