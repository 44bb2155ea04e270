// One MIDI track in memory: events ordered by tick, with note-ons linked to
// their note-offs. Tracks of a TMidiData share the data's lock, which every
// change takes; a reader on another thread (the player) takes it too, so
// records may move when the track grows.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace mvd {

class TByteCursor;
class TMidiTrackStream;

// One message as components pass it: the status and two data bytes, or for
// sysex and meta events the bytes of the data block (meta: the type byte
// first).
struct TEventData {
    uint8_t Status = 0;
    uint8_t Data1 = 0;
    uint8_t Data2 = 0;
    const uint8_t* Bytes = nullptr;
};

constexpr uint8_t MarkerStatus = 0x60;
constexpr int32_t NoPartner = -1;
constexpr int DefaultTrackCapacity = 100000;

struct TMidiEventRecord {
    int32_t Tick = 0;
    // Sysex: the number of data bytes; meta: 1 + the number of data bytes;
    // 0 for channel and marker events. 32 bits wide so that long sysex
    // blocks survive a round trip.
    uint32_t DataLength = 0;
    uint8_t Status = 0;
    uint8_t Data1 = 0;
    uint8_t Data2 = 0;
    uint32_t MarkerValue = 0;
    // Sysex and meta data (meta: type byte, data, sometimes a trailing zero
    // that DataLength does not count).
    std::vector<uint8_t> Data;
    int32_t Partner = NoPartner;

    bool IsNoteOn() const { return (Status & 0xF0) == 0x90 && Data2 > 0; }
    bool IsNoteOff() const
    {
        return (Status & 0xF0) == 0x80 || ((Status & 0xF0) == 0x90 && Data2 == 0);
    }
    bool IsNote() const { return Status >= 0x80 && Status <= 0x9F; }
    bool IsMeta(uint8_t type) const { return Status == 0xFF && !Data.empty() && Data[0] == type; }
};

// Something that keeps an index into a track (a track output's next event):
// the track moves it when records are inserted or deleted before it.
struct TTrackCursor {
    int32_t Index = 0;
    // The track the cursor is attached to; cleared when that track goes.
    TMidiTrackStream* Owner = nullptr;
};

class TMidiTrackStream {
public:
    explicit TMidiTrackStream(int capacity = DefaultTrackCapacity, std::recursive_mutex* lock = nullptr);
    ~TMidiTrackStream();
    TMidiTrackStream(const TMidiTrackStream&) = delete;
    TMidiTrackStream& operator=(const TMidiTrackStream&) = delete;

    std::recursive_mutex& Lock() const { return *DataLock; }

    void Init();
    // Room for this many records, so a track built event by event is not
    // moved again and again as it grows; room that runs short at least
    // doubles, so that reserving a little ahead, again and again, moves
    // the records only now and then.
    void Reserve(int records);
    // Takes over the room of a track no longer in use, which is left
    // empty: memory an earlier build already wrote, so that filling this
    // track meets no fresh pages. A smaller room is left where it is.
    void TakeRoomOf(TMidiTrackStream& former);
    int32_t Count() const { return int32_t(Events.size()); }
    int Capacity() const { return CapacityEvents; }
    // Valid until the next change of the track; hold Lock() across threads.
    const TMidiEventRecord* GetEvent(int i) const;
    int IndexOfEvent(const TMidiEventRecord* record) const;
    int FindEventAt(int32_t tick, int mode) const;

    // Returns the index of the new record.
    int InsertEvent(int32_t tick, const TEventData& event, uint32_t dataLength);
    int InsertMarker(int32_t tick, uint32_t value);
    int InsertMetaEvent(int32_t tick, uint8_t type, uint32_t length, const uint8_t* data);
    void DeleteEvent(int i);
    void RemoveNonMetaEvents();
    void LinkNoteOffs();

    void SetTrackName(const std::string& name);
    std::string GetTrackName() const;
    void SetChannel(uint8_t channel);
    void SetPatch(uint8_t program);
    void SetPan(uint8_t value);
    uint8_t Channel() const { return ChannelField; }
    uint8_t Program() const { return ProgramField; }
    uint8_t Pan() const { return PanField; }
    uint8_t Bank() const { return 0; }
    bool Modified() const { return ModifiedFlag; }
    void ClearModified() { ModifiedFlag = false; }
    // Output port of a recorded take.
    int OutputPort = 0;

    // Replaces the events by the MTrk chunk body the cursor spans.
    void LoadFromChunk(TByteCursor& chunk);
    // Appends one MTrk chunk.
    void SaveToStream(std::vector<uint8_t>& out) const;

    void AttachCursor(TTrackCursor* cursor);
    void DetachCursor(TTrackCursor* cursor);

private:
    void Clear();
    void CheckCapacity() const;
    int InsertRecord(TMidiEventRecord record);
    void ShiftAfterInsert(int at, bool endMoved);
    void ShiftAfterDelete(int at);
    void RelinkKey(int key);
    void LinkNote(int i, std::vector<int32_t>& open);
    void SetLeadingMessages(const TEventData& message);
    void EncodeEvents(std::vector<uint8_t>& out) const;

    std::recursive_mutex OwnLock;
    std::recursive_mutex* DataLock;
    int CapacityEvents;
    std::vector<TMidiEventRecord> Events;
    int32_t NameIndex = -1;
    uint8_t ProgramField = 0;
    uint8_t PanField = 63;
    uint8_t ChannelField = 0;
    bool ModifiedFlag = false;
    // Note-ons still open after the last event, per key, oldest first: lets
    // an event appended behind every note link without a pass over the track.
    std::array<std::vector<int32_t>, 128> OpenNotes;
    std::vector<TTrackCursor*> Cursors;
};

} // namespace mvd
