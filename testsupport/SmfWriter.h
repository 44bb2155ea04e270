// Standard MIDI Files written byte by byte for tests, benchmarks and fuzz
// seeds: a header and tracks of events with delta times; every byte the
// caller does not give is filled in as the file format lays it out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvd::test {

using TSmfBytes = std::vector<uint8_t>;

inline void SmfVarLen(TSmfBytes& out, uint32_t value)
{
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n-- > 0)
        out.push_back(static_cast<uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
}

inline void SmfU32(TSmfBytes& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

inline void SmfU16(TSmfBytes& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// The events of one track chunk; each call appends one event after delta.
struct TSmfTrack {
    TSmfBytes Events;

    TSmfTrack& Raw(uint32_t delta, std::initializer_list<uint8_t> bytes)
    {
        SmfVarLen(Events, delta);
        Events.insert(Events.end(), bytes);
        return *this;
    }
    TSmfTrack& On(uint32_t delta, int channel, int key, int velocity = 80)
    {
        return Raw(delta, { uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity) });
    }
    TSmfTrack& Off(uint32_t delta, int channel, int key)
    {
        return Raw(delta, { uint8_t(0x80 | channel), uint8_t(key), 0 });
    }
    TSmfTrack& Meta(uint32_t delta, int type, const std::string& data)
    {
        SmfVarLen(Events, delta);
        Events.push_back(0xFF);
        Events.push_back(static_cast<uint8_t>(type));
        SmfVarLen(Events, static_cast<uint32_t>(data.size()));
        Events.insert(Events.end(), data.begin(), data.end());
        return *this;
    }
    // Time signature n / 2^exponent.
    TSmfTrack& Metre(uint32_t delta, int n, int exponent)
    {
        return Meta(delta, 0x58, std::string{ char(n), char(exponent), 24, 8 });
    }
    TSmfTrack& Key(uint32_t delta, int key) { return Meta(delta, 0x59, std::string{ char(int8_t(key)), 0 }); }
    TSmfTrack& End(uint32_t delta = 0) { return Meta(delta, 0x2F, {}); }
    // A note of the given length straight after delta.
    TSmfTrack& Note(uint32_t delta, int channel, int key, uint32_t length)
    {
        On(delta, channel, key);
        return Off(length, channel, key);
    }
};

inline void SmfChunk(TSmfBytes& out, const std::string& name, const TSmfBytes& body)
{
    out.insert(out.end(), name.begin(), name.end());
    SmfU32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

inline TSmfBytes SmfHeader(int format, int tracks, int division)
{
    TSmfBytes out{ 'M', 'T', 'h', 'd', 0, 0, 0, 6 };
    SmfU16(out, static_cast<uint16_t>(format));
    SmfU16(out, static_cast<uint16_t>(tracks));
    SmfU16(out, static_cast<uint16_t>(division));
    return out;
}

inline TSmfBytes SmfFile(int format, int division, const std::vector<TSmfTrack>& tracks)
{
    TSmfBytes out = SmfHeader(format, static_cast<int>(tracks.size()), division);
    for (const TSmfTrack& t : tracks)
        SmfChunk(out, "MTrk", t.Events);
    return out;
}

// A format-0 file whose ticks far outrun its notes: `notes` notes on the
// sixteenths, a bar's rest, a chord of `chord` keys (from 30 up; beyond
// 127 the key bytes are what only a crafted file holds) struck at once,
// one delta time of 217,776,127 ticks, and `notes` notes more; the chord
// sounds over that delta when `held`, else it ends a sixteenth after it
// starts. The notes take channels 0 .. channels - 1 in turn.
inline TSmfBytes HugeDeltaFile(int division, int notes, int chord, bool held, int channels = 1)
{
    constexpr uint32_t huge = 217776127;
    const uint32_t sixteenth = static_cast<uint32_t>(division / 4);
    TSmfTrack t;
    const auto run = [&](uint32_t first) {
        for (int n = 0; n < notes; ++n)
            t.Note(n == 0 ? first : 0, n % channels, 48 + n % 24, sixteenth);
    };
    run(0);
    for (int k = 0; k < chord; ++k)
        t.On(k == 0 ? static_cast<uint32_t>(4 * division) : 0, k % channels, 30 + k);
    for (int k = 0; k < chord; ++k)
        t.Off(k == 0 ? (held ? huge : sixteenth) : 0, k % channels, 30 + k);
    run(held ? 0 : huge);
    t.End();
    return SmfFile(0, division, { t });
}

// A format-0 file of a few kilobytes that holds `keys` keys (from 0 up) on
// each of `channels` channels over `bars` 4/4 bars.
inline TSmfBytes HeldKeysFile(int division, int channels, int keys, uint32_t bars)
{
    TSmfTrack t;
    for (int channel = 0; channel < channels; ++channel)
        for (int key = 0; key < keys; ++key)
            t.On(0, channel, key);
    for (int channel = 0; channel < channels; ++channel)
        for (int key = 0; key < keys; ++key)
            t.Off(channel == 0 && key == 0 ? bars * 4u * static_cast<uint32_t>(division) : 0u, channel, key);
    t.End();
    return SmfFile(0, division, { t });
}

} // namespace mvd::test
