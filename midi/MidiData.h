// One Standard MIDI File in memory: header values and the tracks. Every
// change of a track takes the data's lock, and so does the player's output
// step, so a track may be filled on one thread while another plays it.
#pragma once

#include "MidiTrackStream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mvd {

class TMidiData {
public:
    TMidiData();
    ~TMidiData();
    TMidiData(const TMidiData&) = delete;
    TMidiData& operator=(const TMidiData&) = delete;

    std::recursive_mutex& Lock() const { return DataLock; }

    int PPQN() const;
    void SetPPQN(int value);
    const std::string& FileName() const { return FileNameField; }
    void SetFileName(const std::string& name) { FileNameField = name; }
    bool Active() const { return ActiveField; }
    void SetActive(bool active);
    uint16_t Format() const;
    // Big-endian as in the file.
    uint16_t StoredDivision() const { return Division; }
    const std::vector<uint8_t>& ExtraHeaderBytes() const { return ExtraHeader; }
    bool LoadedFromRiff() const { return FromRiff; }
    bool Modified() const;

    void StartEmpty();
    // StartEmpty that hands the former tracks to the caller, who frees them
    // when it suits: a large set takes a while to free.
    std::vector<std::unique_ptr<TMidiTrackStream>> StartEmptyKeepingTracks();
    void Clear();
    int GetTrackCount() const;
    TMidiTrackStream* GetTrack(int i) const;
    // Returns whether track 0 had to be added first.
    bool AddTrack(int n);
    void DeleteTrack(int i);
    void RemoveNonMetaEvents(int i);

    // Receives the values of marker events as the player passes them.
    void SetNotification(std::function<void(uint32_t)> target) { Notification = std::move(target); }
    const std::function<void(uint32_t)>& NotificationTarget() const { return Notification; }

    void LoadFromFile();
    void SaveToFile();
    // The file image as SaveToFile writes it.
    std::vector<uint8_t> SaveToBytes() const;
    // Reads a Standard MIDI File image; on failure the data is cleared and
    // the exception passed on.
    void LoadFromBytes(const uint8_t* data, size_t size);

private:
    void ClearLocked();
    void UpdateTrackCount();
    std::unique_ptr<TMidiTrackStream> NewTrack();
    void ParseSmf(const uint8_t* data, size_t size);

    mutable std::recursive_mutex DataLock;
    // Header fields in big-endian byte order exactly as in the file.
    uint16_t FormatBE = 0;
    uint16_t TrackCountBE = 0;
    uint16_t Division = 0;
    std::vector<uint8_t> ExtraHeader;
    std::vector<std::unique_ptr<TMidiTrackStream>> Tracks;
    bool ModifiedFlag = false;
    bool ActiveField = false;
    bool FromRiff = false;
    std::string FileNameField;
    std::function<void(uint32_t)> Notification;
};

uint32_t SwapLong(uint32_t value);

} // namespace mvd
