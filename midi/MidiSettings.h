// The MIDI set-up as section "MIDI" of the settings file keeps it. The
// settings file itself belongs to the main window; this record reads and
// writes it through plain key/value calls.
#pragma once

#include <string>
#include <vector>

namespace mvd {

class TSettingsStore {
public:
    virtual ~TSettingsStore() = default;
    virtual std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const = 0;
    virtual int ReadInteger(const std::string& section, const std::string& key, int def) const = 0;
    virtual void WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual void WriteInteger(const std::string& section, const std::string& key, int value) = 0;
};

struct TMidiSettings {
    // Index into the device lists, -1 when no device matched the name.
    int OutDevice = -1;
    int InDevice = -1;
    // Up to 80 characters.
    std::string OutDeviceName;
    std::string InDeviceName;
    // Output device that receives MIDI input, -2 for none.
    int EchoPort = 1;
    int RealtimeSound = 0;
    int RealtimeVolume = 100;
    int MetronomeSound1 = 0;
    int MetronomeSound2 = 0;
    int MetronomeVolume = 100;
    int StepSound = 0;
    int StepVolume = 100;
    bool UseVoiceSound = false;
    int GongVolume = 100;
    int GongSound = 47;
    int MemorySound = 40;
    int MemoryVolume = 100;
    int PlayFromKind = 1;
    int PlayFromBar = 1;
    int PlayToKind = 1;
    int PlayToBar = 5;

    // Reads section "MIDI"; device names are matched against the lists.
    void Read(const TSettingsStore& store, const std::vector<std::string>& outputs,
        const std::vector<std::string>& inputs);
    // Writes every key but the memory signal's two.
    void Write(TSettingsStore& store) const;
};

// A store over an in-memory table, for tests and tools; sections and keys
// compare without regard to case.
class TMemorySettingsStore : public TSettingsStore {
public:
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const override;
    int ReadInteger(const std::string& section, const std::string& key, int def) const override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    void WriteInteger(const std::string& section, const std::string& key, int value) override;
    bool Has(const std::string& section, const std::string& key) const;

private:
    const std::string* Find(const std::string& section, const std::string& key) const;
    struct TEntry {
        std::string Section;
        std::string Key;
        std::string Value;
    };
    std::vector<TEntry> Entries;
};

} // namespace mvd
