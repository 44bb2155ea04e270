/*
 * Reads and writes the MIDI record through a TSettingsStore. Read takes each key from section
 * "MIDI" with a default, clamps sound numbers and volumes into range and looks up the stored
 * device names in the given device lists. Write puts the fields back under the same section.
 * TMemorySettingsStore keeps its entries in a vector that it searches from the front, comparing
 * section and key without regard to case. A write replaces the first matching entry or appends a
 * new one, and integers are kept as decimal text that is parsed again on read.
 */
#include "MidiSettings.h"

#include "MidiDevices.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace mvd {

namespace {

    const std::string Section = "MIDI";
    // Stored names are cut to this length on read, so only their first 80 characters are matched
    // against the device lists and written back.
    constexpr size_t MaxDeviceNameLength = 80;

    // Volumes become velocities: 0 would be a note-off, and 128 does not exist.
    int ReadVolume(const TSettingsStore& store, const std::string& key)
    {
        // A missing or unparseable key gives 100; a stored value is then forced into 1..127, so 0
        // reads as 1 and 200 as 127.
        return std::clamp(store.ReadInteger(Section, key, 100), 1, 127);
    }

    // The default also passes through the clamp, so a default outside low..high would come back
    // clamped.
    int ReadClamped(const TSettingsStore& store, const std::string& key, int def, int low, int high)
    {
        return std::clamp(store.ReadInteger(Section, key, def), low, high);
    }

    // Sizes are compared first so that std::equal never reads past b; each char goes through
    // unsigned char because passing a negative char to toupper is undefined.
    bool SameText(const std::string& a, const std::string& b)
    {
        return a.size() == b.size()
            && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
               });
    }

    // Percussion sound i is key 35 + i.
    constexpr int MaxPercussionIndex = 127 - 35;

} // namespace

void TMidiSettings::Read(
    const TSettingsStore& store, const std::vector<std::string>& outputs, const std::vector<std::string>& inputs)
{
    OutDeviceName = store.ReadString(Section, "OutDevice", "").substr(0, MaxDeviceNameLength);
    InDeviceName = store.ReadString(Section, "INDevice", "").substr(0, MaxDeviceNameLength);
    OutDevice = FindDeviceByName(outputs, OutDeviceName);
    InDevice = FindDeviceByName(inputs, InDeviceName);
    // Any negative stored port becomes -2, so the record holds one value for "no echo": a stored
    // -1 reads as -2.
    EchoPort = store.ReadInteger(Section, "InEchoPort", 1);
    if (EchoPort < 0)
        EchoPort = -2;
    RealtimeSound = ReadClamped(store, "KlangfarbeEchtzeit", 0, 0, 127);
    RealtimeVolume = ReadVolume(store, "LautstaerkeEchtzeit");
    // Percussion indices stay within 0..92, so key 35 + index never exceeds 127.
    MetronomeSound1 = ReadClamped(store, "MetronomKlang1", 0, 0, MaxPercussionIndex);
    MetronomeSound2 = ReadClamped(store, "MetronomKlang2", 0, 0, MaxPercussionIndex);
    MetronomeVolume = ReadVolume(store, "LautstaerkeMetronom");
    StepSound = ReadClamped(store, "KlangfarbeSchritt", 0, 0, 127);
    StepVolume = ReadVolume(store, "LautstaerkeSchritt");
    // Only a positive value turns the voice sound on; 0, a negative value or a missing key leaves
    // it off.
    UseVoiceSound = store.ReadInteger(Section, "KlangfarbeStimme", 0) > 0;
    GongVolume = ReadVolume(store, "GONG_Laut");
    GongSound = ReadClamped(store, "GONG_PATCH", 47, 0, MaxPercussionIndex);
    MemorySound = ReadClamped(store, "KlangfarbeMemory", 40, 0, MaxPercussionIndex);
    MemoryVolume = ReadVolume(store, "LautstaerkeMemory");
    PlayFromKind = ReadClamped(store, "PlayVonTyp", 1, 0, 3);
    // The bar numbers are not clamped: any integer that parses comes back as it is.
    PlayFromBar = store.ReadInteger(Section, "PlayVonTakt", 1);
    PlayToKind = ReadClamped(store, "PlayBisTyp", 1, 0, 3);
    PlayToBar = store.ReadInteger(Section, "PlaybisTakt", 5);
}

void TMidiSettings::Write(TSettingsStore& store) const
{
    store.WriteString(Section, "OutDevice", OutDeviceName);
    store.WriteString(Section, "InDevice", InDeviceName);
    // Negative ports are folded to -2 here as well, matching what Read produces.
    store.WriteInteger(Section, "InEchoPort", EchoPort < 0 ? -2 : EchoPort);
    store.WriteInteger(Section, "KlangfarbeEchtzeit", RealtimeSound);
    store.WriteInteger(Section, "LautstaerkeEchtzeit", RealtimeVolume);
    store.WriteInteger(Section, "MetronomKlang1", MetronomeSound1);
    store.WriteInteger(Section, "MetronomKlang2", MetronomeSound2);
    store.WriteInteger(Section, "LautstaerkeMetronom", MetronomeVolume);
    store.WriteInteger(Section, "KlangfarbeSchritt", StepSound);
    store.WriteInteger(Section, "LautstaerkeSchritt", StepVolume);
    store.WriteInteger(Section, "KlangfarbeStimme", UseVoiceSound ? 1 : 0);
    store.WriteInteger(Section, "GONG_laut", GongVolume);
    store.WriteInteger(Section, "GONG_patch", GongSound);
    store.WriteInteger(Section, "PlayVonTyp", PlayFromKind);
    store.WriteInteger(Section, "PlayVonTakt", PlayFromBar);
    store.WriteInteger(Section, "PlayBisTyp", PlayToKind);
    store.WriteInteger(Section, "PlayBisTakt", PlayToBar);
}

// The first matching entry wins, and the pointer it returns points into Entries, so it stays valid
// only until a push_back reallocates the vector.
const std::string* TMemorySettingsStore::Find(const std::string& section, const std::string& key) const
{
    for (const auto& e : Entries)
        if (SameText(e.Section, section) && SameText(e.Key, key))
            return &e.Value;
    return nullptr;
}

std::string TMemorySettingsStore::ReadString(
    const std::string& section, const std::string& key, const std::string& def) const
{
    const std::string* value = Find(section, key);
    return value ? *value : def;
}

int TMemorySettingsStore::ReadInteger(const std::string& section, const std::string& key, int def) const
{
    const std::string* value = Find(section, key);
    // An empty value counts as missing and gives the default.
    if (!value || value->empty())
        return def;
    char* end = nullptr;
    // strtol must consume the whole string: for "12x" end points at 'x', so the default is
    // returned. The range check keeps the later cast to int exact where long is wider than int.
    const long v = std::strtol(value->c_str(), &end, 10);
    if (*end != '\0' || v < -2147483647L - 1 || v > 2147483647L)
        return def;
    return int(v);
}

void TMemorySettingsStore::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    for (auto& e : Entries)
        if (SameText(e.Section, section) && SameText(e.Key, key)) {
            e.Value = value;
            return;
        }
    // A key not yet present is appended with the spelling of section and key as given.
    Entries.push_back({ section, key, value });
}

void TMemorySettingsStore::WriteInteger(const std::string& section, const std::string& key, int value)
{
    WriteString(section, key, std::to_string(value));
}

bool TMemorySettingsStore::Has(const std::string& section, const std::string& key) const
{
    return Find(section, key) != nullptr;
}

} // namespace mvd
