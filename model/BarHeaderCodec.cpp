/*
 * Converts a TBarHeader to its 153 stored bytes and back. EncodeBarHeader walks the fields in
 * stored order through THeaderBytes, which writes little-endian values one after another into a
 * caller-supplied buffer. WriteBarHeader encodes into a stack array and hands the stream one
 * block. ReadBarHeader checks the size first, reads field by field into a local header and a local
 * reserved record, and only at the end moves them into the caller's header. Both directions must
 * list the fields in the same order, since the offsets noted in Bar.h follow only from that order.
 */
#include "BarHeaderCodec.h"

#include "Bar.h"
#include "MemoryStream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <string>
#include <utility>

namespace mvd {

// The widths that EncodeBarHeader writes add up to 153, with the reserved Bytes3 ending at offset
// 152. The THeaderBytes destructor asserts that the writer ends exactly there.
static_assert(StoredBarHeaderSize == 153, "BarHeaderCodec.h names the size");

namespace {

// The header's bytes put together in place, so that a bar costs one write
// instead of one per field. Values are stored little-endian.
class THeaderBytes {
public:
    // Precondition: out has room for StoredBarHeaderSize bytes. Every write goes straight to it,
    // and m_at is never checked against a limit while writing.
    explicit THeaderBytes(uint8_t* out)
        : m_out(out)
    {
    }
    // In checked builds this catches a field added to or dropped from the encoder, because the
    // final count then differs from 153.
    ~THeaderBytes() { assert(m_at == StoredBarHeaderSize); }
    THeaderBytes(const THeaderBytes&) = delete;
    THeaderBytes& operator=(const THeaderBytes&) = delete;

    void Byte(uint8_t v) { m_out[m_at++] = v; }
    void Word(uint16_t v) { Put(v); }
    // Cast to unsigned so that Put shifts the bit pattern, not a signed value; -1 is stored as
    // four 0xFF bytes.
    void Long(int32_t v) { Put(static_cast<uint32_t>(v)); }
    // Fixed byte arrays are copied as they are, since byte order does not apply to single bytes.
    template <size_t N> void Block(const std::array<uint8_t, N>& block)
    {
        std::memcpy(m_out + m_at, block.data(), N);
        m_at += N;
    }
    // As WriteShortString stores it.
    void ShortString(const std::string& text, size_t n)
    {
        // Stored as one length byte followed by n-1 text bytes, padded with zeros. With n = 21 and
        // the marker "A3" this gives 2, 'A', '3' and 18 zeros, 21 bytes in all. A longer text is
        // cut to n-1 characters.
        const size_t length = std::min(text.size(), n - 1);
        Byte(static_cast<uint8_t>(length));
        std::memcpy(m_out + m_at, text.data(), length);
        std::memset(m_out + m_at + length, 0, n - 1 - length);
        m_at += n - 1;
    }

private:
    // On a little-endian host the value's memory already is the stored order, so one memcpy is
    // enough. Elsewhere the bytes are shifted out lowest first, which gives the same bytes.
    template <typename T> void Put(T v)
    {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(m_out + m_at, &v, sizeof v);
            m_at += sizeof v;
        } else {
            for (size_t i = 0; i < sizeof v; ++i)
                Byte(static_cast<uint8_t>(v >> (8 * i)));
        }
    }

    uint8_t* m_out;
    size_t m_at = 0;
};

} // namespace

void EncodeBarHeader(const TBarHeader& h, uint8_t* out)
{
    // The reserved fields live outside the header in a side slot, yet they are stored interleaved
    // with the named fields at offsets 0, 28, 104 and 139.
    const TBarReserved& reserved = h.Reserved.Get();
    THeaderBytes s(out);
    s.Long(static_cast<int32_t>(reserved.Word0));
    s.Long(h.BarNumber);
    s.Byte(h.Clef);
    s.Byte(h.Key);
    s.Byte(h.StaffLines);
    s.Byte(h.EndBarline);
    s.Block(h.EndBarlineSpacing);
    s.Block(h.StartBarlineSpacing);
    s.Byte(h.StartBarline);
    // The three counts are written exactly as the caller set them; WriteBarCopy fills them from
    // the bar's lists just before calling.
    s.Long(h.ElementCount);
    s.Long(h.TextLineCount);
    s.Byte(h.SectionFlags);
    for (uint32_t w : reserved.Words1)
        s.Long(static_cast<int32_t>(w));
    s.Long(h.DirectiveCount);
    s.Byte(h.OutlineMark);
    s.Byte(static_cast<uint8_t>(h.TranspositionKey));
    s.Byte(h.TranspositionFlags);
    s.Word(h.NominalLength);
    s.Byte(h.LegacyLocks);
    s.Long(h.Tempo);
    s.Byte(h.VoiceIndex);
    s.Long(static_cast<int32_t>(h.Volta));
    s.Byte(h.VoltaHeight);
    s.Byte(h.VoltaHookHeight);
    s.Byte(h.VoltaText);
    s.Word(h.TextFont);
    s.Byte(h.Numerator);
    s.Byte(h.Denominator);
    s.Byte(h.MetreDisplay);
    s.Byte(h.DenominatorDisplay);
    s.Byte(reserved.Byte2);
    // The marker takes 21 bytes at offset 105: a length byte and room for 20 characters.
    s.ShortString(h.Marker, MaxMarkerLength + 1);
    s.Byte(h.Incomplete);
    s.Block(h.Conditions);
    s.Block(h.RepeatHandling);
    for (uint16_t t : h.JumpTargets)
        s.Word(t);
    s.Block(reserved.Bytes3);
}

void WriteBarHeader(TMemoryStream& s, const TBarHeader& h)
{
    std::array<uint8_t, StoredBarHeaderSize> bytes;
    EncodeBarHeader(h, bytes.data());
    s.WriteBytes(bytes.data(), bytes.size());
}

void ReadBarHeader(TMemoryStream& s, TBarHeader& header)
{
    // Fails before any field is read when fewer than 153 bytes remain.
    s.Require(StoredBarHeaderSize);
    // Built apart and moved in at the end, so an exception from any later read cannot leave the
    // caller's header half overwritten.
    TBarHeader h;
    TBarReserved reserved;
    reserved.Word0 = static_cast<uint32_t>(ReadLong(s));
    h.BarNumber = ReadLong(s);
    h.Clef = ReadByte(s);
    h.Key = ReadByte(s);
    h.StaffLines = ReadByte(s);
    h.EndBarline = ReadByte(s);
    ReadBlock(s, h.EndBarlineSpacing);
    ReadBlock(s, h.StartBarlineSpacing);
    h.StartBarline = ReadByte(s);
    h.ElementCount = ReadLong(s);
    h.TextLineCount = ReadLong(s);
    h.SectionFlags = ReadByte(s);
    for (uint32_t& w : reserved.Words1)
        w = static_cast<uint32_t>(ReadLong(s));
    h.DirectiveCount = ReadLong(s);
    h.OutlineMark = ReadByte(s);
    // The transposition key is a signed byte, so the cast brings negative keys back: a stored 0xFD
    // reads as -3.
    h.TranspositionKey = static_cast<int8_t>(ReadByte(s));
    h.TranspositionFlags = ReadByte(s);
    h.NominalLength = ReadWord(s);
    h.LegacyLocks = ReadByte(s);
    h.Tempo = ReadLong(s);
    h.VoiceIndex = ReadByte(s);
    h.Volta = static_cast<uint32_t>(ReadLong(s));
    h.VoltaHeight = ReadByte(s);
    h.VoltaHookHeight = ReadByte(s);
    h.VoltaText = ReadByte(s);
    h.TextFont = ReadWord(s);
    h.Numerator = ReadByte(s);
    h.Denominator = ReadByte(s);
    h.MetreDisplay = ReadByte(s);
    h.DenominatorDisplay = ReadByte(s);
    reserved.Byte2 = ReadByte(s);
    // Read with the same width of 21 that ShortString writes, so the bytes that follow stay
    // aligned.
    h.Marker = ReadShortString(s, MaxMarkerLength + 1);
    h.Incomplete = ReadByte(s);
    ReadBlock(s, h.Conditions);
    ReadBlock(s, h.RepeatHandling);
    for (uint16_t& t : h.JumpTargets)
        t = ReadWord(s);
    ReadBlock(s, reserved.Bytes3);
    // The reserved record goes into its side slot only once all of its four parts have been read.
    h.Reserved.Set(reserved);
    header = std::move(h);
}

} // namespace mvd
