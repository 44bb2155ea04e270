// A bounds-checked read-only cursor over a byte span, shared by the binary
// readers of outside files. Every overrun throws EByteCursor, so a reader
// never looks past the bytes it was given, whatever a length field claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace mvd {

class EByteCursor : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TByteCursor {
public:
    TByteCursor() = default;
    TByteCursor(const uint8_t* data, size_t size)
        : Data(data)
        , Size(size)
    {
    }

    size_t Offset() const { return Pos; }
    size_t Remaining() const { return Size - Pos; }
    bool AtEnd() const { return Pos >= Size; }
    const uint8_t* Current() const { return Data + Pos; }

    uint8_t Peek() const
    {
        Need(1);
        return Data[Pos];
    }
    uint8_t U8()
    {
        Need(1);
        return Data[Pos++];
    }
    uint16_t U16LE()
    {
        Need(2);
        const uint16_t v = uint16_t(Data[Pos] | (Data[Pos + 1] << 8));
        Pos += 2;
        return v;
    }
    uint16_t U16BE()
    {
        Need(2);
        const uint16_t v = uint16_t((Data[Pos] << 8) | Data[Pos + 1]);
        Pos += 2;
        return v;
    }
    uint32_t U32LE()
    {
        Need(4);
        const uint32_t v = uint32_t(Data[Pos]) | (uint32_t(Data[Pos + 1]) << 8) | (uint32_t(Data[Pos + 2]) << 16)
            | (uint32_t(Data[Pos + 3]) << 24);
        Pos += 4;
        return v;
    }
    uint32_t U32BE()
    {
        Need(4);
        const uint32_t v = (uint32_t(Data[Pos]) << 24) | (uint32_t(Data[Pos + 1]) << 16)
            | (uint32_t(Data[Pos + 2]) << 8) | uint32_t(Data[Pos + 3]);
        Pos += 4;
        return v;
    }
    // The next count bytes; the pointer stays valid as long as the span.
    const uint8_t* Block(size_t count)
    {
        Need(count);
        const uint8_t* p = Data + Pos;
        Pos += count;
        return p;
    }
    std::string Text(size_t count)
    {
        const uint8_t* p = Block(count);
        return std::string(reinterpret_cast<const char*>(p), count);
    }
    void Skip(size_t count) { Block(count); }
    // A cursor over the next count bytes, which this cursor steps over.
    TByteCursor Sub(size_t count) { return TByteCursor(Block(count), count); }

    // A variable-length quantity of at most four bytes (28 bits), most
    // significant group first.
    uint32_t VarLen()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = U8();
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return value;
        }
        throw EByteCursor("Variable-length quantity longer than four bytes");
    }

private:
    void Need(size_t count) const
    {
        if (count > Size - Pos)
            throw EByteCursor("Unexpected end of data");
    }

    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t Pos = 0;
};

} // namespace mvd
