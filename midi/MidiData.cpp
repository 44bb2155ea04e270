/*
 * Holds a Standard MIDI File in memory: header fields, extra header bytes and a list of track
 * streams. It loads from raw bytes, from a named file (unwrapping RIFF RMID files by extension)
 * and writes back out. Public mutators take the recursive DataLock, which is also handed to every
 * track, so nested calls such as LoadFromFile into LoadFromBytes can lock again. The modified
 * state is the object's own flag or any track's flag, and loading or saving clears both. A failed
 * parse clears the object before the exception propagates, leaving it empty and inactive.
 */
#include "MidiData.h"

#include "ByteCursor.h"
#include "MidiErrors.h"
#include "MemoryStream.h"
#include "RiffReader.h"
#include "WorkSaving.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace mvd {

namespace {

    using Guard = std::lock_guard<std::recursive_mutex>;

    // Ticks per quarter note used whenever the data is cleared or started empty.
    constexpr uint16_t DefaultDivision = 180;

    std::string UpperExtension(const std::string& fileName)
    {
        std::string ext = std::filesystem::path(fileName).extension().string();
        // Casting to unsigned char keeps std::toupper defined for non-ASCII bytes; ".rmi" becomes
        // ".RMI".
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        return ext;
    }

    void PutU16BE(std::vector<uint8_t>& out, uint16_t v)
    {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }

} // namespace

uint32_t SwapLong(uint32_t value)
{
    // Reverses byte order, e.g. 0x11223344 becomes 0x44332211.
    return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

TMidiData::TMidiData()
{
    ClearLocked();
}

TMidiData::~TMidiData() = default;

int TMidiData::PPQN() const
{
    return Division;
}

void TMidiData::SetPPQN(int value)
{
    Guard g(DataLock);
    // Truncated to 16 bits with no range check.
    Division = uint16_t(value);
    ModifiedFlag = true;
}

uint16_t TMidiData::Format() const
{
    return FormatBE;
}

bool TMidiData::Modified() const
{
    Guard g(DataLock);
    if (ModifiedFlag)
        return true;
    return std::any_of(Tracks.begin(), Tracks.end(), [](const auto& t) { return t->Modified(); });
}

void TMidiData::SetActive(bool active)
{
    if (active) {
        // An empty name starts a blank document; otherwise loading may throw EMidiData or a track
        // error.
        if (FileNameField.empty())
            StartEmpty();
        else
            LoadFromFile();
    } else {
        Clear();
    }
}

void TMidiData::StartEmpty()
{
    Guard g(DataLock);
    ClearLocked();
    FileNameField.clear();
    ActiveField = true;
}

std::vector<std::unique_ptr<TMidiTrackStream>> TMidiData::StartEmptyKeepingTracks()
{
    Guard g(DataLock);
    // The tracks are moved out before StartEmpty clears the list, so the caller, not this object,
    // now owns them.
    std::vector<std::unique_ptr<TMidiTrackStream>> former = std::move(Tracks);
    // A moved-from vector is valid but unspecified, so clear guarantees it is empty.
    Tracks.clear();
    StartEmpty();
    return former;
}

void TMidiData::Clear()
{
    Guard g(DataLock);
    ClearLocked();
}

void TMidiData::ClearLocked()
{
    Tracks.clear();
    ExtraHeader.clear();
    FormatBE = 1;
    TrackCountBE = 0;
    Division = DefaultDivision;
    ModifiedFlag = false;
    ActiveField = false;
    FromRiff = false;
}

int TMidiData::GetTrackCount() const
{
    Guard g(DataLock);
    return int(Tracks.size());
}

TMidiTrackStream* TMidiData::GetTrack(int i) const
{
    Guard g(DataLock);
    if (i < 0 || i >= int(Tracks.size()))
        return nullptr;
    return Tracks[size_t(i)].get();
}

std::unique_ptr<TMidiTrackStream> TMidiData::NewTrack()
{
    // Every track shares this object's lock.
    return std::make_unique<TMidiTrackStream>(DefaultTrackCapacity, &DataLock);
}

void TMidiData::UpdateTrackCount()
{
    TrackCountBE = uint16_t(Tracks.size());
    ModifiedFlag = true;
}

bool TMidiData::AddTrack(int n)
{
    Guard g(DataLock);
    bool addedFirst = false;
    // On an empty list with n > 0, two tracks are added, a leading one plus the requested one. For
    // example, AddTrack(1) on empty data gives 2 tracks and returns true.
    if (n > 0 && Tracks.empty()) {
        Tracks.push_back(NewTrack());
        Tracks.back()->Init();
        addedFirst = true;
    }
    Tracks.push_back(NewTrack());
    Tracks.back()->Init();
    UpdateTrackCount();
    return addedFirst;
}

void TMidiData::DeleteTrack(int i)
{
    Guard g(DataLock);
    if (i < 0 || i >= int(Tracks.size()))
        return;
    // Only the last track is truly removed. Others are replaced by a fresh empty track so later
    // track indices stay the same.
    if (i == int(Tracks.size()) - 1) {
        Tracks.pop_back();
    } else {
        Tracks[size_t(i)] = NewTrack();
        Tracks[size_t(i)]->Init();
    }
    UpdateTrackCount();
}

void TMidiData::RemoveNonMetaEvents(int i)
{
    if (auto* track = GetTrack(i))
        track->RemoveNonMetaEvents();
}

void TMidiData::ParseSmf(const uint8_t* data, size_t size)
{
    TByteCursor file(data, size);
    // The size check runs before reading the four ID bytes.
    if (size < 4 || file.Text(4) != "MThd")
        throw EMidiData("Invalid MIDI file ID");
    try {
        const uint32_t headerLength = file.U32BE();
        if (headerLength < 6)
            throw EMidiData("Invalid MIDI header size");
        if (headerLength > file.Remaining())
            throw EMidiData("MIDI header exceeds the file");
        TByteCursor header = file.Sub(headerLength);
        FormatBE = header.U16BE();
        TrackCountBE = header.U16BE();
        Division = header.U16BE();
        const uint8_t* extra = header.Block(header.Remaining());
        // Bytes past the six standard ones are kept and written back on save; a header length of 8
        // keeps 2 extra bytes.
        ExtraHeader.assign(extra, extra + (headerLength - 6));
    } catch (const EByteCursor& e) {
        throw EMidiData(e.what());
    }
    // The loop trusts the header's count. Too few chunks fail with "Unexpected end of data", and
    // bytes after the last counted track are ignored.
    for (int i = 0; i < TrackCountBE; ++i) {
        try {
            // Eight bytes cover the chunk ID and its 32-bit length.
            if (file.Remaining() < 8)
                throw EMidiTrackStream("Unexpected end of data");
            if (file.Text(4) != "MTrk")
                throw EMidiTrackStream("Ung\xFCltige track start ID");
            const uint32_t length = file.U32BE();
            if (length > file.Remaining())
                throw EMidiTrackStream("Track chunk exceeds the file");
            TByteCursor chunk = file.Sub(length);
            auto track = NewTrack();
            track->LoadFromChunk(chunk);
            // A track is appended only after its chunk parses fully.
            Tracks.push_back(std::move(track));
        } catch (const EByteCursor& e) {
            throw EMidiTrackStream(e.what());
        }
    }
}

void TMidiData::LoadFromBytes(const uint8_t* data, size_t size)
{
    Guard g(DataLock);
    ClearLocked();
    try {
        ParseSmf(data, size);
    } catch (...) {
        ClearLocked();
        throw;
    }
    // Freshly parsed tracks start unmodified, so Modified reports false right after a load.
    for (auto& t : Tracks)
        t->ClearModified();
    ModifiedFlag = false;
    ActiveField = true;
}

void TMidiData::LoadFromFile()
{
    Guard g(DataLock);
    ClearLocked();
    // Read as every file the program is given: a folder, pipe or device is
    // refused before anything is read, and the size is bounded.
    TMemoryStream stream;
    std::string problem;
    if (!LoadNamedFile(FileNameField, stream, problem, nullptr, MaxMidiFileSize))
        throw EMidiData(problem);
    const std::vector<uint8_t>& bytes = stream.Data;
    const std::string ext = UpperExtension(FileNameField);
    // A RIFF file is entered through its RMID form and then its data chunk, whose body is the SMF
    // handed to LoadFromBytes.
    if (ext == ".RMI" || ext == ".RIFF") {
        TRiffReader riff(bytes.data(), bytes.size());
        TByteCursor body;
        try {
            riff.Descend("RIFF", "RMID");
            riff.Descend("data");
            body = riff.Body();
        } catch (...) {
            ClearLocked();
            throw;
        }
        LoadFromBytes(body.Current(), body.Remaining());
        // Set after LoadFromBytes because its ClearLocked resets FromRiff.
        FromRiff = true;
        // Only the extension changes: a dot in a folder name stays.
        FileNameField = std::filesystem::path(FileNameField).replace_extension(".MID").string();
    } else {
        LoadFromBytes(bytes.data(), bytes.size());
    }
}

std::vector<uint8_t> TMidiData::SaveToBytes() const
{
    Guard g(DataLock);
    std::vector<uint8_t> out { 'M', 'T', 'h', 'd' };
    // The header length counts the six standard bytes plus any extra bytes, written big-endian.
    const uint32_t length = uint32_t(6 + ExtraHeader.size());
    out.push_back(uint8_t(length >> 24));
    out.push_back(uint8_t(length >> 16));
    out.push_back(uint8_t(length >> 8));
    out.push_back(uint8_t(length));
    PutU16BE(out, FormatBE);
    // The track count written comes from the actual list, not from TrackCountBE.
    PutU16BE(out, uint16_t(Tracks.size()));
    PutU16BE(out, Division);
    out.insert(out.end(), ExtraHeader.begin(), ExtraHeader.end());
    for (const auto& t : Tracks)
        t->SaveToStream(out);
    return out;
}

void TMidiData::SaveToFile()
{
    Guard g(DataLock);
    const auto bytes = SaveToBytes();
    std::ofstream out(FileNameField, std::ios::binary | std::ios::trunc);
    if (!out)
        throw EMidiData("Unable to create " + FileNameField);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    // close flushes the stream, so this check also catches errors from the final write.
    if (!out)
        throw EMidiData("Unable to write " + FileNameField);
    // Modified flags are cleared only after the file was written without error.
    for (auto& t : Tracks)
        t->ClearModified();
    ModifiedFlag = false;
}

} // namespace mvd
