/*
 * Keeps one MIDI track as a vector of event records sorted by tick, guarded by a recursive mutex
 * that is either the stream's own or one passed in. Every insert and delete keeps several indices
 * in step with the vector: the partner links between note-ons and note-offs, the per-key stacks of
 * open note-ons, the index of the track-name record and the indices of attached cursors.
 * LoadFromChunk parses a track chunk into records and then links the notes. SaveToStream encodes
 * the records back, using running status, behind an MTrk header.
 */
#include "MidiTrackStream.h"

#include "ByteCursor.h"
#include "MidiErrors.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace mvd {

namespace {

    using Guard = std::lock_guard<std::recursive_mutex>;

    // A sixth note-on of a key that already has five open is not pushed and gets no partner; the
    // next note-off then closes the fifth.
    constexpr size_t MaxOpenNotesPerKey = 5;

    // Program change and channel pressure carry one data byte; every other channel message carries
    // two.
    bool HasSecondDataByte(uint8_t status)
    {
        const uint8_t kind = status & 0xF0;
        return kind != 0xC0 && kind != 0xD0;
    }

    // Seven bits per byte, most significant group first, with the top bit set on every byte but
    // the last. Example: 200 splits into groups 0x48 and 0x01 and is written as 0x81 0x48.
    void PutVarLen(std::vector<uint8_t>& out, uint32_t value)
    {
        uint8_t groups[5];
        int n = 0;
        do {
            groups[n++] = value & 0x7F;
            value >>= 7;
        } while (value != 0);
        while (n > 1)
            out.push_back(groups[--n] | 0x80);
        out.push_back(groups[0]);
    }

    // The chunk length is written big-endian, as the MTrk header needs.
    void PutU32BE(std::vector<uint8_t>& out, uint32_t v)
    {
        out.push_back(uint8_t(v >> 24));
        out.push_back(uint8_t(v >> 16));
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }

} // namespace

// Without a lock from the caller the stream guards itself with OwnLock.
TMidiTrackStream::TMidiTrackStream(int capacity, std::recursive_mutex* lock)
    : DataLock(lock ? lock : &OwnLock)
    , CapacityEvents(capacity)
{
}

TMidiTrackStream::~TMidiTrackStream()
{
    // Attached cursors lose their Owner so that none of them keeps pointing at this stream.
    Guard g(*DataLock);
    for (auto* cursor : Cursors)
        cursor->Owner = nullptr;
}

void TMidiTrackStream::Init()
{
    Guard g(*DataLock);
    // On an empty track the end of track goes in first; the port and name records inserted after
    // it land before it, both at tick 0.
    InsertMetaEvent(0, 0x2F, 0, nullptr);
    // The port meta event carries its one data byte: a reader that trusts
    // the length would otherwise take the next delta time as the port.
    const uint8_t port = 0;
    InsertMetaEvent(0, 0x21, 1, &port);
    NameIndex = InsertMetaEvent(0, 0x03, 0, nullptr);
}

void TMidiTrackStream::Reserve(int records)
{
    Guard g(*DataLock);
    // The request is clamped to 0..CapacityEvents, and growth at least doubles the buffer without
    // passing the capacity. Example: capacity 100, request 150, limit 1000 gives a reserve of 200.
    const size_t wanted = size_t(std::clamp(records, 0, CapacityEvents));
    if (wanted > Events.capacity())
        Events.reserve(std::min(std::max(wanted, 2 * Events.capacity()), size_t(CapacityEvents)));
}

void TMidiTrackStream::TakeRoomOf(TMidiTrackStream& former)
{
    // Only a larger buffer is taken. The former stream is left empty, without a name index or open
    // notes, and with its cursors at 0. Its lock is released before this stream's lock is taken,
    // so the two are never held together.
    if (&former == this)
        return;
    std::vector<TMidiEventRecord> room;
    {
        Guard g(*former.DataLock);
        if (former.Events.capacity() <= Events.capacity())
            return;
        room = std::move(former.Events);
        former.Events = {};
        former.NameIndex = -1;
        for (std::vector<int32_t>& open : former.OpenNotes)
            open.clear();
        for (auto* cursor : former.Cursors)
            cursor->Index = 0;
    }
    // clear keeps the taken capacity; the own records are then moved into it.
    room.clear();
    Guard g(*DataLock);
    // The records keep their places, so indices into them stay as they are.
    room.insert(room.end(), std::make_move_iterator(Events.begin()), std::make_move_iterator(Events.end()));
    Events.swap(room);
}

const TMidiEventRecord* TMidiTrackStream::GetEvent(int i) const
{
    if (i < 0 || i >= Count())
        return nullptr;
    return &Events[size_t(i)];
}

// Works by pointer arithmetic. A pointer taken before a reallocating insert lies outside the
// current buffer and gives -1.
int TMidiTrackStream::IndexOfEvent(const TMidiEventRecord* record) const
{
    if (Events.empty() || record < Events.data() || record >= Events.data() + Events.size())
        return -1;
    return int(record - Events.data());
}

// The binary search relies on ticks being sorted. Mode 0 gives the first record at or after tick;
// any other mode gives the last record exactly at tick, otherwise the first one after it, and -1
// when no such record exists. Example with ticks 0,0,10,20: tick 10 gives 2 in both modes, and
// tick 25 gives -1.
int TMidiTrackStream::FindEventAt(int32_t tick, int mode) const
{
    const auto byTick = [](const TMidiEventRecord& r, int32_t t) { return r.Tick < t; };
    if (mode == 0) {
        const auto it = std::lower_bound(Events.begin(), Events.end(), tick, byTick);
        return it == Events.end() ? -1 : int(it - Events.begin());
    }
    const auto it = std::upper_bound(Events.begin(), Events.end(), tick,
        [](int32_t t, const TMidiEventRecord& r) { return t < r.Tick; });
    const int after = int(it - Events.begin());
    if (after > 0 && Events[size_t(after - 1)].Tick == tick)
        return after - 1;
    return after == Count() ? -1 : after;
}

void TMidiTrackStream::CheckCapacity() const
{
    // The check runs before a record is added, so Count never passes CapacityEvents.
    if (Count() >= CapacityEvents)
        throw EVirtualMemory("Size exceeds capacity");
}

int TMidiTrackStream::InsertEvent(int32_t tick, const TEventData& event, uint32_t dataLength)
{
    TMidiEventRecord record;
    record.Tick = tick;
    record.DataLength = dataLength;
    record.Status = event.Status;
    // Sysex and meta records keep their bytes in Data; without source bytes, dataLength zeros are
    // stored instead.
    if (event.Status == 0xF0 || event.Status == 0xF7 || event.Status == 0xFF) {
        if (dataLength > 0 && event.Bytes)
            record.Data.assign(event.Bytes, event.Bytes + dataLength);
        else
            record.Data.assign(dataLength, 0);
    } else {
        record.Data1 = event.Data1;
        record.Data2 = event.Data2;
    }
    Guard g(*DataLock);
    return InsertRecord(std::move(record));
}

int TMidiTrackStream::InsertMarker(int32_t tick, uint32_t value)
{
    TMidiEventRecord record;
    record.Tick = tick;
    record.Status = MarkerStatus;
    record.MarkerValue = value;
    Guard g(*DataLock);
    return InsertRecord(std::move(record));
}

int TMidiTrackStream::InsertMetaEvent(int32_t tick, uint8_t type, uint32_t length, const uint8_t* data)
{
    TMidiEventRecord record;
    record.Tick = tick;
    record.Status = 0xFF;
    // Data holds the type byte, the payload and one trailing zero, while DataLength counts only
    // type and payload. A one-byte port event gives Data {0x21, 0, 0} with DataLength 2.
    record.DataLength = length + 1;
    record.Data.reserve(length + 2);
    record.Data.push_back(type);
    if (data)
        record.Data.insert(record.Data.end(), data, data + length);
    else
        record.Data.resize(length + 1, 0);
    record.Data.push_back(0);
    Guard g(*DataLock);
    return InsertRecord(std::move(record));
}

int TMidiTrackStream::InsertRecord(TMidiEventRecord record)
{
    CheckCapacity();
    const int32_t tick = record.Tick;
    // A record later than the end of track drags the end along to its tick, so the end stays last.
    const bool endMoves = !Events.empty() && Events.back().IsMeta(0x2F) && Events.back().Tick < tick;
    if (endMoves)
        Events.back().Tick = tick;
    int at = 0;
    const int count = Count();
    // Example: records at 0 and 40 followed by the end, new tick 50. The record before the end is
    // at 40, which is at most 50, so the new record goes at index 2.
    if (count > 0 && Events.back().IsMeta(0x2F) && (count == 1 || Events[size_t(count - 2)].Tick <= tick)) {
        // The common case while a track is built in time order: the record
        // goes in just before the end of track, no search needed.
        at = count - 1;
    } else if (count > 0) {
        const int k = FindEventAt(tick, 1);
        if (k == -1)
            throw EMidiTrackStream("System error inserting event");
        // Equal ticks keep the order of insertion: a hit exactly at tick places the new record
        // after it. The exception is the last record, which is kept behind the new one.
        at = (k != Count() - 1 && Events[size_t(k)].Tick == tick) ? k + 1 : k;
    }
    const bool isNote = record.IsNote();
    const int key = record.Data1 & 0x7F;
    Events.insert(Events.begin() + at, std::move(record));
    ShiftAfterInsert(at, endMoves);
    if (isNote) {
        // The open-note stacks describe the end of the track, so they link
        // an event behind which no note of its key follows. Most insertions
        // land just before the end of track; a longer tail is not searched
        // and the key is linked again from the start.
        constexpr int ShortTail = 8;
        // A tail longer than eight records counts as holding a later note, which forces a full
        // relink of the key.
        bool laterNote = Count() - 1 - at > ShortTail;
        for (int i = at + 1; i < Count() && !laterNote; ++i)
            laterNote = Events[size_t(i)].IsNote() && (Events[size_t(i)].Data1 & 0x7F) == key;
        if (laterNote)
            RelinkKey(key);
        else
            LinkNote(at, OpenNotes[size_t(key)]);
    }
    ModifiedFlag = true;
    return at;
}

// The records from at + 1 on have moved up by one. A partner at or after at has moved too and is
// raised by one; a partner before at has stayed in place, so its back link is pointed at the
// record's new index i.
void TMidiTrackStream::ShiftAfterInsert(int at, bool endMoved)
{
    bool noteMoved = false;
    for (int i = at + 1; i < Count(); ++i) {
        auto& r = Events[size_t(i)];
        noteMoved = noteMoved || r.IsNote();
        if (r.Partner == NoPartner)
            continue;
        if (r.Partner >= at)
            ++r.Partner;
        else
            Events[size_t(r.Partner)].Partner = i;
    }
    if (NameIndex >= at)
        ++NameIndex;
    // Open notes are note records: only when one of them moved can an
    // index need raising.
    if (noteMoved)
        for (auto& open : OpenNotes)
            for (auto& index : open)
                if (index >= at)
                    ++index;
    for (auto* cursor : Cursors) {
        // A reader that had passed the end of track meets the new event and
        // the end again: both now lie at a later tick. Otherwise a record put
        // before the reader's next one lies behind it.
        if (endMoved && cursor->Index >= Count() - 1)
            cursor->Index = at;
        else if (cursor->Index > at)
            ++cursor->Index;
    }
}

void TMidiTrackStream::ShiftAfterDelete(int at)
{
    // The records from at on have moved down by one. The deleted record's partner was already
    // unlinked, so the remaining partners are either after at and are lowered, or before it and
    // only need their back link set.
    for (int i = at; i < Count(); ++i) {
        auto& r = Events[size_t(i)];
        if (r.Partner == NoPartner)
            continue;
        if (r.Partner > at)
            --r.Partner;
        else
            Events[size_t(r.Partner)].Partner = i;
    }
    // Deleting the name record forgets it; a later SetTrackName inserts a new one.
    if (NameIndex == at)
        NameIndex = -1;
    else if (NameIndex > at)
        --NameIndex;
    for (auto& open : OpenNotes)
        for (auto& index : open)
            if (index > at)
                --index;
    for (auto* cursor : Cursors)
        if (cursor->Index > at)
            --cursor->Index;
}

// Clears the partner of each note of this key and rebuilds the links from the start of the track;
// other keys are not touched.
void TMidiTrackStream::RelinkKey(int key)
{
    auto& open = OpenNotes[size_t(key)];
    open.clear();
    for (int i = 0; i < Count(); ++i) {
        auto& r = Events[size_t(i)];
        if (!r.IsNote() || (r.Data1 & 0x7F) != key)
            continue;
        r.Partner = NoPartner;
        LinkNote(i, open);
    }
}

void TMidiTrackStream::LinkNoteOffs()
{
    Guard g(*DataLock);
    for (auto& open : OpenNotes)
        open.clear();
    // Every partner is reset, including those of non-note records, before the notes of all keys
    // are linked again in track order.
    for (int i = 0; i < Count(); ++i) {
        auto& r = Events[size_t(i)];
        r.Partner = NoPartner;
        if (!r.IsNote())
            continue;
        LinkNote(i, OpenNotes[size_t(r.Data1 & 0x7F)]);
    }
}

void TMidiTrackStream::LinkNote(int i, std::vector<int32_t>& open)
{
    // Per key a stack of at most five open note-ons; a note-off closes the
    // one pushed last.
    auto& r = Events[size_t(i)];
    if (r.IsNoteOn()) {
        if (open.size() < MaxOpenNotesPerKey)
            open.push_back(i);
    } else if (!open.empty()) {
        const int32_t on = open.back();
        open.pop_back();
        r.Partner = on;
        Events[size_t(on)].Partner = i;
    }
}

void TMidiTrackStream::DeleteEvent(int i)
{
    Guard g(*DataLock);
    if (i < 0 || i >= Count())
        throw EMidiError("Invalid event no");
    const bool isNote = Events[size_t(i)].IsNote();
    const int key = Events[size_t(i)].Data1 & 0x7F;
    // The partner's link is cut before the erase, so no record keeps pointing at the removed
    // index.
    if (isNote && Events[size_t(i)].Partner != NoPartner)
        Events[size_t(Events[size_t(i)].Partner)].Partner = NoPartner;
    Events.erase(Events.begin() + i);
    ShiftAfterDelete(i);
    // The key's open stack may refer to the removed note, so the key is linked again from the
    // start.
    if (isNote)
        RelinkKey(key);
    ModifiedFlag = true;
}

void TMidiTrackStream::RemoveNonMetaEvents()
{
    Guard g(*DataLock);
    // newIndex maps each old index to the new place of the first kept record at or after it; its
    // extra slot maps one past the end to the new count.
    std::vector<int32_t> newIndex(Events.size() + 1, 0);
    size_t w = 0;
    for (size_t i = 0; i < Events.size(); ++i) {
        newIndex[i] = int32_t(w);
        if (Events[i].Status != 0xFF)
            continue;
        if (w == i)
            Events[i].Tick = 0;
        else
            Events[w] = std::move(Events[i]);
        ++w;
    }
    newIndex[Events.size()] = int32_t(w);
    if (NameIndex >= 0)
        NameIndex = newIndex[size_t(NameIndex)];
    Events.resize(w);
    for (auto* cursor : Cursors)
        cursor->Index = newIndex[size_t(std::clamp<int32_t>(cursor->Index, 0, int32_t(newIndex.size() - 1)))];
    LinkNoteOffs();
    ModifiedFlag = true;
}

void TMidiTrackStream::SetTrackName(const std::string& name)
{
    Guard g(*DataLock);
    // Without a name record one is inserted at tick 0. Otherwise its data is rewritten as the type
    // byte followed by the name, with no trailing zero, and DataLength covers all of it.
    if (NameIndex < 0) {
        NameIndex = InsertMetaEvent(0, 0x03, uint32_t(name.size()),
            reinterpret_cast<const uint8_t*>(name.data()));
        return;
    }
    auto& r = Events[size_t(NameIndex)];
    r.Data.assign(1, 0x03);
    r.Data.insert(r.Data.end(), name.begin(), name.end());
    r.DataLength = uint32_t(r.Data.size());
    ModifiedFlag = true;
}

std::string TMidiTrackStream::GetTrackName() const
{
    Guard g(*DataLock);
    if (NameIndex < 0)
        return {};
    const auto& r = Events[size_t(NameIndex)];
    const size_t length = std::min<size_t>(r.DataLength, r.Data.size());
    std::string name;
    // Reading stops at DataLength or at the first zero byte, so a name with an embedded zero comes
    // back cut there.
    for (size_t i = 1; i < length && r.Data[i] != 0; ++i)
        name.push_back(char(r.Data[i]));
    return name;
}

void TMidiTrackStream::SetChannel(uint8_t channel)
{
    Guard g(*DataLock);
    channel &= 0x0F;
    // Setting the same channel again changes nothing and leaves ModifiedFlag as it was.
    if (channel == ChannelField)
        return;
    ChannelField = channel;
    // Only channel messages carry a channel; markers (0x60) and the
    // data-less system records keep their status.
    for (auto& r : Events)
        if (r.Status >= 0x80 && r.Status <= 0xEF)
            r.Status = uint8_t((r.Status & 0xF0) | channel);
    ModifiedFlag = true;
}

void TMidiTrackStream::SetPatch(uint8_t program)
{
    Guard g(*DataLock);
    // Compared against the cached program, so a program change that is in the track but was not
    // recorded in ProgramField is not rewritten when the values match.
    if (program == ProgramField)
        return;
    ProgramField = program;
    SetLeadingMessages(TEventData { uint8_t(0xC0 | ChannelField), program, 0, nullptr });
}

void TMidiTrackStream::SetPan(uint8_t value)
{
    Guard g(*DataLock);
    if (value == PanField)
        return;
    PanField = value;
    SetLeadingMessages(TEventData { uint8_t(0xB0 | ChannelField), 10, value, nullptr });
}

void TMidiTrackStream::SetLeadingMessages(const TEventData& message)
{
    // Program changes (and pan controllers) before the first note set up
    // the track; later ones belong to the music.
    const bool program = (message.Status & 0xF0) == 0xC0;
    // Every program change (or every controller with the same number) before the first note is
    // rewritten. Only when none is found is a new message inserted at tick 0.
    bool found = false;
    for (auto& r : Events) {
        if (r.IsNote())
            break;
        if (program && (r.Status & 0xF0) == 0xC0) {
            r.Data1 = message.Data1;
            found = true;
        } else if (!program && (r.Status & 0xF0) == 0xB0 && r.Data1 == message.Data1) {
            r.Data2 = message.Data2;
            found = true;
        }
    }
    if (!found)
        InsertEvent(0, message, 0);
    ModifiedFlag = true;
}

// Takes no lock of its own, and ModifiedFlag is left as it is.
void TMidiTrackStream::Clear()
{
    Events.clear();
    NameIndex = -1;
    ProgramField = 0;
    ChannelField = 0;
    for (auto& open : OpenNotes)
        open.clear();
    for (auto* cursor : Cursors)
        cursor->Index = 0;
}

void TMidiTrackStream::LoadFromChunk(TByteCursor& chunk)
{
    Guard g(*DataLock);
    Clear();
    // On any failure the track is left empty and the error is thrown again; byte-cursor errors
    // become EMidiTrackStream.
    try {
        int64_t tick = 0;
        uint8_t running = 0;
        bool sysexOpen = false;
        bool programTaken = false;
        bool channelTaken = false;
        while (!chunk.AtEnd()) {
            // Ticks are summed in 64 bits, so the range check runs before the narrowing to
            // int32_t.
            tick += chunk.VarLen();
            if (tick > std::numeric_limits<int32_t>::max())
                throw EMidiTrackStream("Tick out of range");
            // While a sysex packet is unfinished, only an 0xF7 continuation may follow.
            if (sysexOpen && chunk.Peek() != 0xF7)
                throw EMidiTrackStream("Error in Sysex");
            uint8_t status;
            // A data byte where a status is expected reuses the last channel status; only channel
            // messages set it.
            if (chunk.Peek() < 0x80) {
                if (running == 0)
                    throw EMidiTrackStream("Error in Running Status");
                status = running;
            } else {
                status = chunk.U8();
            }
            if (Count() >= CapacityEvents)
                throw EVirtualMemory("Size exceeds capacity");
            TMidiEventRecord r;
            r.Tick = int32_t(tick);
            r.Status = status;
            if (status < 0xF0) {
                // Data bytes have seven bits; a set top bit would turn into a
                // status byte when the event is written with running status.
                r.Data1 = chunk.U8() & 0x7F;
                if (HasSecondDataByte(status))
                    r.Data2 = chunk.U8() & 0x7F;
                running = status;
                // The track's channel comes from its first channel message, and its program from
                // its first program change.
                if (!channelTaken) {
                    ChannelField = status & 0x0F;
                    channelTaken = true;
                }
                if (!programTaken && (status & 0xF0) == 0xC0) {
                    ProgramField = r.Data1;
                    programTaken = true;
                }
            } else if (status == 0xF0 || status == 0xF7) {
                const uint32_t length = chunk.VarLen();
                const uint8_t* bytes = chunk.Block(length);
                r.DataLength = length;
                r.Data.assign(bytes, bytes + length);
                // An 0xF0 packet stays open unless it ends in 0xF7, and a continuation changes the
                // state only while a packet is open. Example: F0 with bytes ending 0x7F opens a
                // packet, and a following F7 whose data is the single byte F7 closes it.
                if (status == 0xF0 || sysexOpen)
                    sysexOpen = length == 0 || bytes[length - 1] != 0xF7;
            } else if (status == 0xFF) {
                const uint8_t type = chunk.U8();
                const uint32_t length = chunk.VarLen();
                const uint8_t* bytes = chunk.Block(length);
                r.DataLength = length + 1;
                r.Data.reserve(length + 1);
                r.Data.push_back(type);
                r.Data.insert(r.Data.end(), bytes, bytes + length);
                // A later track-name event replaces an earlier one; a text event is used only
                // while no name has been found yet.
                if (type == 0x03 || (type == 0x01 && NameIndex < 0))
                    NameIndex = Count();
            }
            Events.push_back(std::move(r));
        }
        // A packet still waiting for its continuation at the end of the
        // chunk never finished either.
        if (sysexOpen)
            throw EMidiTrackStream("Error in Sysex");
        // An end of track is added, at the last record's tick, only when the chunk has none at
        // all; one that is present but not last is left where it is.
        if (Events.empty() || !Events.back().IsMeta(0x2F)) {
            bool hasEnd = false;
            for (const auto& r : Events)
                hasEnd = hasEnd || r.IsMeta(0x2F);
            if (!hasEnd) {
                TMidiEventRecord end;
                end.Tick = Events.empty() ? 0 : Events.back().Tick;
                end.Status = 0xFF;
                end.DataLength = 1;
                end.Data = { 0x2F };
                Events.push_back(std::move(end));
            }
        }
    } catch (const EByteCursor& e) {
        Clear();
        throw EMidiTrackStream(e.what());
    } catch (...) {
        Clear();
        throw;
    }
    LinkNoteOffs();
    // The records now match the chunk, so the track counts as unmodified.
    ModifiedFlag = false;
}

void TMidiTrackStream::EncodeEvents(std::vector<uint8_t>& out) const
{
    uint8_t running = 0;
    int32_t previous = 0;
    for (const auto& r : Events) {
        const bool channel = r.Status >= 0x80 && r.Status <= 0xEF;
        const bool sysex = r.Status == 0xF0 || r.Status == 0xF7;
        const bool meta = r.Status == 0xFF && r.DataLength >= 1 && !r.Data.empty();
        // Markers live only in memory, and the data-less system records
        // have no form in a file.
        if (!channel && !sysex && !meta)
            continue;
        // Deltas are measured from the greatest tick written so far, so a record whose tick is
        // lower than that is written with delta 0.
        const int32_t delta = std::max(0, r.Tick - previous);
        // Four bytes of variable-length quantity hold 28 bits; a longer gap
        // (after skipped records, or inserted that far) has no written form.
        if (delta > 0x0FFFFFFF)
            throw EMidiTrackStream("Delta time too large");
        PutVarLen(out, uint32_t(delta));
        previous = std::max(previous, r.Tick);
        if (channel) {
            // The status byte is left out while it equals the previous channel status. Sysex and
            // meta records reset running status, so the next channel message writes its status
            // again.
            if (r.Status != running)
                out.push_back(r.Status);
            running = r.Status;
            out.push_back(r.Data1 & 0x7F);
            if (HasSecondDataByte(r.Status))
                out.push_back(r.Data2 & 0x7F);
        } else if (sysex) {
            running = 0;
            const uint32_t length = uint32_t(std::min<size_t>(r.DataLength, r.Data.size()));
            out.push_back(r.Status);
            PutVarLen(out, length);
            out.insert(out.end(), r.Data.begin(), r.Data.begin() + length);
        } else {
            running = 0;
            // The type byte is not counted in the length, and the trailing zero lies beyond
            // DataLength. The port event therefore becomes FF 21 01 00.
            const uint32_t length = uint32_t(std::min<size_t>(r.DataLength, r.Data.size())) - 1;
            out.push_back(0xFF);
            out.push_back(r.Data[0]);
            PutVarLen(out, length);
            out.insert(out.end(), r.Data.begin() + 1, r.Data.begin() + 1 + length);
        }
    }
}

void TMidiTrackStream::SaveToStream(std::vector<uint8_t>& out) const
{
    Guard g(*DataLock);
    // The body is encoded first so that its size is known for the header.
    std::vector<uint8_t> body;
    EncodeEvents(body);
    out.insert(out.end(), { 'M', 'T', 'r', 'k' });
    PutU32BE(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

void TMidiTrackStream::AttachCursor(TTrackCursor* cursor)
{
    Guard g(*DataLock);
    // The cursor is registered so that inserts and deletes keep its Index in step.
    cursor->Owner = this;
    Cursors.push_back(cursor);
}

void TMidiTrackStream::DetachCursor(TTrackCursor* cursor)
{
    Guard g(*DataLock);
    cursor->Owner = nullptr;
    // Removes every registration of this cursor, and clears its Owner even if it was never
    // attached.
    Cursors.erase(std::remove(Cursors.begin(), Cursors.end(), cursor), Cursors.end());
}

} // namespace mvd
