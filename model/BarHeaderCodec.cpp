#include "BarHeaderCodec.h"

#include "Bar.h"
#include "MemoryStream.h"

#include <utility>

namespace mvd {

void WriteBarHeader(TMemoryStream& s, const TBarHeader& h)
{
    const TBarReserved& reserved = h.Reserved.Get();
    WriteLong(s, static_cast<int32_t>(reserved.Word0));
    WriteLong(s, h.BarNumber);
    WriteByte(s, h.Clef);
    WriteByte(s, h.Key);
    WriteByte(s, h.StaffLines);
    WriteByte(s, h.EndBarline);
    WriteBlock(s, h.EndBarlineSpacing);
    WriteBlock(s, h.StartBarlineSpacing);
    WriteByte(s, h.StartBarline);
    WriteLong(s, h.ElementCount);
    WriteLong(s, h.TextLineCount);
    WriteByte(s, h.SectionFlags);
    for (uint32_t w : reserved.Words1)
        WriteLong(s, static_cast<int32_t>(w));
    WriteLong(s, h.DirectiveCount);
    WriteByte(s, h.OutlineMark);
    WriteByte(s, static_cast<uint8_t>(h.TranspositionKey));
    WriteByte(s, h.TranspositionFlags);
    WriteWord(s, h.NominalLength);
    WriteByte(s, h.LegacyLocks);
    WriteLong(s, h.Tempo);
    WriteByte(s, h.VoiceIndex);
    WriteLong(s, static_cast<int32_t>(h.Volta));
    WriteByte(s, h.VoltaHeight);
    WriteByte(s, h.VoltaHookHeight);
    WriteByte(s, h.VoltaText);
    WriteWord(s, h.TextFont);
    WriteByte(s, h.Numerator);
    WriteByte(s, h.Denominator);
    WriteByte(s, h.MetreDisplay);
    WriteByte(s, h.DenominatorDisplay);
    WriteByte(s, reserved.Byte2);
    WriteShortString(s, h.Marker, MaxMarkerLength + 1);
    WriteByte(s, h.Incomplete);
    WriteBlock(s, h.Conditions);
    WriteBlock(s, h.RepeatHandling);
    for (uint16_t t : h.JumpTargets)
        WriteWord(s, t);
    WriteBlock(s, reserved.Bytes3);
}

void ReadBarHeader(TMemoryStream& s, TBarHeader& header)
{
    s.Require(StoredBarHeaderSize);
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
    h.Marker = ReadShortString(s, MaxMarkerLength + 1);
    h.Incomplete = ReadByte(s);
    ReadBlock(s, h.Conditions);
    ReadBlock(s, h.RepeatHandling);
    for (uint16_t& t : h.JumpTargets)
        t = ReadWord(s);
    ReadBlock(s, reserved.Bytes3);
    h.Reserved.Set(reserved);
    header = std::move(h);
}

} // namespace mvd
