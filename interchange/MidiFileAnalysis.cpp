/*
 * Turns the bytes of a standard MIDI file into a table of rows for display: header fields as pairs
 * of strings, then one row per event of each track with its delta, running tick sum, status and
 * the highest and lowest note-on keys seen so far in that track. TAnalyser appends to a
 * TMidiAnalysis it holds by reference; Run reads the header and walks the chunks, and Track
 * decodes the events of one chunk. Reading stops by throwing EAnalysisStop or a cursor exception,
 * caught per track in Run and for the whole file in AnalyseMidiBytes; both set Error and keep the
 * rows made so far. Cells formats a row into three strings, and the two labels are empty while
 * Error is set.
 */
#include "MidiFileAnalysis.h"

#include "ByteCursor.h"
#include "Cp1252.h"
#include "MidiFileImport.h"

#include <cstdio>
#include <filesystem>

namespace mvd {

namespace {

// Thrown where the bytes can't be read further; each catcher sets Error.
struct EAnalysisStop {};

// Two upper-case hex digits of the low byte only, so 0x1FF gives "FF".
std::string Hex2(int v)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", v & 0xFF);
    return text;
}

class TAnalyser {
public:
    explicit TAnalyser(TMidiAnalysis& a)
        : m_a(a)
    {
    }

    // The row keeps only the index of its first string and the second sits right after it, so
    // Texts grows in pairs, as Cells expects.
    void Row(const std::string& first, const std::string& second)
    {
        TMidiAnalysisRow r;
        r.TextIndex = static_cast<uint32_t>(m_a.Texts.size());
        m_a.Texts.push_back(first);
        m_a.Texts.push_back(second);
        m_a.Rows.push_back(r);
    }

    void Run(const uint8_t* data, size_t size, const std::string& fileName)
    {
        Row("Datei", fileName);
        TByteCursor c(data, size);
        const std::string chunk = c.Text(std::min<size_t>(4, c.Remaining()));
        Row("Chunk-Type", Cp1252ToUtf8(chunk));
        if (chunk != "MThd") {
            m_a.Message = "Kein MIDI-File!";
            throw EAnalysisStop();
        }
        const uint32_t headerLength = c.U32BE();
        Row("Header length", std::to_string(headerLength));
        // Only the low byte counts: a format word of 0x0101 reads as 1; the track count is taken
        // the same way.
        const int format = c.U16BE() & 0xFF;
        Row("File Type", std::to_string(format));
        m_a.FileType = "File-Typ: " + std::to_string(format);
        if (format == 2) {
            m_a.Message = "MIDI-Files Typ 2 werden nicht unterst\u00fctzt!";
            throw EAnalysisStop();
        }
        int tracks = c.U16BE() & 0xFF;
        Row("no of tracks", std::to_string(tracks));
        // Format 0 reads a single track whatever count the header gives.
        if (format == 0)
            tracks = 1;
        const int division = c.U16BE();
        Row("division", std::to_string(division));
        // A set top bit means SMPTE timing, which ends the analysis.
        if (division & 0x8000)
            throw EAnalysisStop();
        // Bytes past the standard six are listed in decimal, each after '#': bytes 1 and 2 give
        // "#1#2".
        if (headerLength > 6) {
            std::string rest;
            const uint8_t* extra = c.Block(headerLength - 6);
            for (uint32_t i = 0; i < headerLength - 6; ++i)
                rest += "#" + std::to_string(extra[i]);
            Row("Rest data", rest);
        }
        // A shorter count of MTrk chunks than expected sets Error after the loop.
        while (m_a.Tracks < tracks && !c.AtEnd()) {
            const std::string name = c.Text(std::min<size_t>(4, c.Remaining()));
            Row("Track Header", Cp1252ToUtf8(name));
            const uint32_t length = c.U32BE();
            // Other chunks are stepped over by their length.
            TByteCursor track = c.Sub(length);
            // The sub-cursor is cut before the name test, so the outer cursor steps past every
            // chunk, MTrk or not.
            if (name != "MTrk")
                continue;
            ++m_a.Tracks;
            Row("Track length", std::to_string(length));
            // A fault inside one track marks Error, but the next chunk is still read.
            try {
                Track(track);
            } catch (const EByteCursor&) {
                m_a.Error = true;
            } catch (const EAnalysisStop&) {
                m_a.Error = true;
            }
        }
        if (m_a.Tracks < tracks)
            m_a.Error = true;
    }

private:
    // running holds the last channel status byte, 0 while there is none; high and low start at 0
    // and 127 so the first note-on sets both, and every later row carries the range so far.
    void Track(TByteCursor t)
    {
        int running = 0;
        uint8_t high = 0;
        uint8_t low = 127;
        int64_t sum = 0;
        uint32_t number = 0;
        while (!t.AtEnd()) {
            TMidiAnalysisRow r;
            r.Kind = TMidiAnalysisRow::Event;
            r.Delta = t.VarLen();
            sum += r.Delta;
            r.Sum = sum;
            const int b = t.U8();
            int status = b;
            if (b & 0x80) {
                // Bytes from 0xF0 up leave the running status as it was.
                if (b < 0xF0)
                    running = b;
            } else {
                // A data byte before any channel status can't be read.
                if (running == 0)
                    throw EAnalysisStop();
                status = running;
            }
            r.Status = static_cast<uint8_t>(b);
            r.Channel = static_cast<uint8_t>(status & 15);
            if (status < 0xF0) {
                // Under running status the byte already read is the first data byte.
                r.D1 = b & 0x80 ? t.U8() : static_cast<uint8_t>(b);
                const int kind = status >> 4;
                // Program change (0xC) and channel aftertouch (0xD) carry one data byte.
                if (kind != 0xC && kind != 0xD)
                    r.D2 = t.U8();
                if (kind == 0x9) {
                    high = std::max(high, r.D1);
                    low = std::min(low, r.D1);
                }
                // Data under running status names the running channel.
                if (!(b & 0x80))
                    r.Value = static_cast<uint32_t>(status);
            } else if (status == 0xF0 || status == 0xF7) {
                // Sysex: the length goes into Value and its bytes are skipped.
                r.Value = t.VarLen();
                t.Skip(r.Value);
            } else if (status == 0xFF) {
                // Meta: the type goes into Value and the body is skipped by its length.
                r.Value = t.U8();
                t.Skip(t.VarLen());
            } else {
                // Undefined status bytes make no row.
                continue;
            }
            r.High = high;
            r.Low = low;
            r.Number = ++number;
            m_a.Rows.push_back(r);
            ++m_a.Events;
            // Meta type 47 is end of track; bytes left in the chunk are not read.
            if (status == 0xFF && r.Value == 47)
                return;
        }
    }

    TMidiAnalysis& m_a;
};

} // namespace

std::array<std::string, 3> TMidiAnalysis::Cells(size_t row) const
{
    const TMidiAnalysisRow& r = Rows[row];
    if (r.Kind == TMidiAnalysisRow::Text)
        return { Texts[r.TextIndex], Texts[r.TextIndex + 1], {} };
    std::array<std::string, 3> cells;
    cells[0] = std::to_string(r.Number) + " delta=" + std::to_string(r.Delta) + " actual sum=" + std::to_string(r.Sum);
    const std::string channel = " Channel: " + std::to_string(r.Channel + 1);
    const std::string keys = "h:" + std::to_string(r.High) + " l:" + std::to_string(r.Low);
    // A status under 0x80 marks an event read under running status.
    if (r.Status < 0x80) {
        cells[1] = "Event $00..$7F: " + Hex2(r.Status) + channel;
        cells[2] = "Buffer " + keys;
        return cells;
    }
    const int kind = r.Status >> 4;
    // Kind 0xF sets its middle cell in the default branch below.
    if (kind < 0xF)
        cells[1] = "Event $" + Hex2(kind << 4) + "..$" + Hex2((kind << 4) | 15) + ": " + Hex2(r.Status) + channel;
    switch (kind) {
    case 0x8: cells[2] = "Note off " + std::to_string(r.D2); break;
    case 0x9: cells[2] = "Note on " + keys; break;
    case 0xA: cells[2] = "Polyphone Aftertouch"; break;
    case 0xB: cells[2] = "Controller Change"; break;
    case 0xC: cells[2] = "Program Change Ch:" + std::to_string(r.Status) + " Program:" + std::to_string(r.D1); break;
    case 0xD: cells[2] = "Channel Aftertouch"; break;
    case 0xE: cells[2] = "Pitch Wheel"; break;
    default:
        if (r.Status == 0xFF) {
            cells[1] = "Event $FF";
            cells[2] = "Meta Event (Type: " + std::to_string(r.Value) + ")";
        } else {
            cells[1] = "Event $" + Hex2(r.Status);
            cells[2] = "Sysex Event (Length: " + std::to_string(r.Value) + " byte)";
        }
    }
    return cells;
}

std::string TMidiAnalysis::EventLabel() const { return Error ? std::string() : "Eventzahl: " + std::to_string(Events); }

std::string TMidiAnalysis::TrackLabel() const { return Error ? std::string() : "Trackzahl: " + std::to_string(Tracks); }

TMidiAnalysis AnalyseMidiBytes(const uint8_t* data, size_t size, const std::string& fileName)
{
    TMidiAnalysis a;
    TAnalyser analyser(a);
    analyser.Row("TimeStamp", "Event");
    try {
        analyser.Run(data, size, fileName);
    } catch (const EByteCursor&) {
        a.Error = true;
    } catch (const EAnalysisStop&) {
        a.Error = true;
    }
    return a;
}

TMidiAnalysis AnalyseMidiFile(const std::string& path)
{
    std::error_code ec;
    std::vector<uint8_t> bytes;
    // A file that can't be read still gets the heading row, with Error set, like a failed parse.
    if (!std::filesystem::is_regular_file(path, ec) || !ReadMidiFileBytes(path, bytes)) {
        TMidiAnalysis a;
        TAnalyser(a).Row("TimeStamp", "Event");
        a.Error = true;
        return a;
    }
    return AnalyseMidiBytes(bytes.data(), bytes.size(), path);
}

} // namespace mvd
