// A seekable byte stream held in memory, and the primitives every binary
// record of the work files is written and read with: little-endian, one
// field at a time. Reading past the end raises EReadError and never reads
// outside the buffer.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mvd {

class EReadError : public std::runtime_error {
public:
    EReadError()
        : std::runtime_error("Lesefehler: Ende der Daten erreicht")
    {
    }
};

class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> data)
        : Data(std::move(data))
    {
    }

    std::vector<uint8_t> Data;
    size_t Position = 0;

    size_t Size() const { return Data.size(); }
    // Room for n bytes in all, so that writing that far moves nothing; a
    // buffer of megabytes is given huge pages before anything touches it.
    void Reserve(size_t n);
    size_t Remaining() const { return Position < Data.size() ? Data.size() - Position : 0; }
    void Clear()
    {
        Data.clear();
        Position = 0;
        m_droppedTo = 0;
        m_read = nullptr;
        m_base = 0;
    }
    // A stream read once from front to back (a work file being opened) may
    // give the memory of the bytes before a position back as the reader
    // passes it, so that the file and the model it becomes never lie in
    // memory whole side by side. Those bytes read as zeros afterwards; the
    // call does nothing unless DropsReadBytes is set.
    bool DropsReadBytes = false;
    void DropReadBytesBefore(size_t position);
    // Throws EReadError unless n more bytes can be read (fetching them from
    // the source first, when the stream has one).
    void Require(size_t n)
    {
        if (n > Remaining())
            Fetch(n);
    }

    // A stream may hold only a stretch of a larger source (a work file
    // being opened) and fetch the rest as reading needs it: Data then holds
    // the source's bytes from Base() on, and reading reuses the memory of
    // the bytes passed instead of holding the whole source beside what is
    // built from it. Data holds the source's first bytes when this is
    // called. read: size bytes from offset, false when they cannot be had.
    using TSource = std::function<bool(size_t offset, uint8_t* into, size_t size)>;
    void ReadOnFrom(TSource read, size_t sourceSize);
    // Fetches the rest of the source: for readers that look at Data as a
    // whole.
    void FetchAll();
    // Ends reading from the source; what Data holds stays.
    void StopReadingOn();
    // Where Data starts in the source, and the position in the source.
    size_t Base() const { return m_base; }
    size_t Offset() const { return m_base + Position; }
    // The bytes left to read, those still in the source included.
    size_t RemainingInSource() const { return m_read ? m_sourceSize - Offset() : Remaining(); }
    // Says that nothing before the position is looked at again: the bytes
    // before it may go, which moves the bytes held to the start of Data and
    // makes positions taken before the call invalid. Does nothing without
    // a source or while plenty of the bytes held are still unread.
    void PassReadBytes();
    void Skip(size_t n)
    {
        Require(n);
        Position += n;
    }
    // Writes at the position, growing the stream as needed. Appending is
    // the common case (whole files are written front to back) and inline.
    void WriteBytes(const uint8_t* bytes, size_t n)
    {
        if (Position == Data.size()) {
            // Appended as they are: growing first would clear bytes that are
            // overwritten at once.
            Data.insert(Data.end(), bytes, bytes + n);
            Position += n;
            return;
        }
        OverwriteBytes(bytes, n);
    }
    // Inline like WriteBytes: the fields of a work file are a few bytes
    // each, read by the million when a large work is opened.
    void ReadBytes(uint8_t* bytes, size_t n)
    {
        Require(n);
        if (n > 0)
            std::memcpy(bytes, Data.data() + Position, n);
        Position += n;
    }

private:
    void OverwriteBytes(const uint8_t* bytes, size_t n);
    // Appends at least n - Remaining() bytes of the source, or throws.
    void Fetch(size_t n);

    size_t m_droppedTo = 0;
    TSource m_read;
    size_t m_sourceSize = 0;
    size_t m_base = 0;
};

inline uint8_t ReadByte(TMemoryStream& s)
{
    uint8_t b;
    s.ReadBytes(&b, 1);
    return b;
}
inline uint16_t ReadWord(TMemoryStream& s)
{
    uint8_t b[2];
    s.ReadBytes(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline int16_t ReadSmallInt(TMemoryStream& s)
{
    return static_cast<int16_t>(ReadWord(s));
}
inline int32_t ReadLong(TMemoryStream& s)
{
    uint8_t b[4];
    s.ReadBytes(b, 4);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8)
        | (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}
float ReadSingle(TMemoryStream& s);
double ReadDateTime(TMemoryStream& s);
inline void WriteByte(TMemoryStream& s, uint8_t v)
{
    s.WriteBytes(&v, 1);
}
inline void WriteWord(TMemoryStream& s, uint16_t v)
{
    const uint8_t b[2] = { static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8) };
    s.WriteBytes(b, 2);
}
inline void WriteSmallInt(TMemoryStream& s, int16_t v)
{
    WriteWord(s, static_cast<uint16_t>(v));
}
inline void WriteLong(TMemoryStream& s, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    const uint8_t b[4] = { static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
        static_cast<uint8_t>(u >> 24) };
    s.WriteBytes(b, 4);
}
void WriteSingle(TMemoryStream& s, float v);
void WriteDateTime(TMemoryStream& s, double v);
void WriteZeros(TMemoryStream& s, size_t n);

// Fixed blocks carried byte for byte.
template <size_t N>
void WriteBlock(TMemoryStream& s, const std::array<uint8_t, N>& block)
{
    s.WriteBytes(block.data(), N);
}
template <size_t N>
void ReadBlock(TMemoryStream& s, std::array<uint8_t, N>& block)
{
    s.ReadBytes(block.data(), N);
}

// A 32-bit value stored as a smallint keeps its low 16 bits.
inline void WriteSmallIntOf(TMemoryStream& s, int32_t v)
{
    WriteSmallInt(s, static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF)));
}

// Short string of n bytes: a length byte and n - 1 character positions,
// stored whole. Longer texts are cut to the capacity; a stored length beyond
// the capacity reads as the capacity.
void WriteShortString(TMemoryStream& s, const std::string& text, size_t n);
std::string ReadShortString(TMemoryStream& s, size_t n);
// Zero-terminated text in a fixed field of n bytes (at most n - 1 characters).
void WriteZeroText(TMemoryStream& s, const std::string& text, size_t n);
std::string ReadZeroText(TMemoryStream& s, size_t n);
// Word length L, then L characters.
void WriteCountedText(TMemoryStream& s, const std::string& text);
std::string ReadCountedText(TMemoryStream& s);

} // namespace mvd
