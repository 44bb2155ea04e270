// Shared pieces of the MIDI tests: a device table of recording devices on
// an injected clock, and file helpers.
#pragma once

#include "MidiData.h"
#include "MidiDevices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace mvd::test {

// Output device 0 (and 1) record what they receive; input 0 is injected.
struct TRecordingDevices {
    std::shared_ptr<TMidiRecording> Out0 = std::make_shared<TMidiRecording>();
    std::shared_ptr<TMidiRecording> Out1 = std::make_shared<TMidiRecording>();
    std::shared_ptr<TMidiInjector> In0 = std::make_shared<TMidiInjector>();
    int64_t Now = 0;

    TRecordingDevices()
    {
        Out0->Clock = [this] { return Now; };
        Out1->Clock = [this] { return Now; };
        TMidiDeviceTable table;
        table.Outputs.push_back({ "Recorder A", [r = Out0] { return MakeRecordingOutDevice(r); } });
        table.Outputs.push_back({ "Recorder B", [r = Out1] { return MakeRecordingOutDevice(r); } });
        table.Inputs.push_back({ "Injector", [i = In0] { return MakeInjectingInDevice(i); } });
        MidiDevices() = std::move(table);
    }
    ~TRecordingDevices() { MidiDevices() = TMidiDeviceTable(); }
};

inline std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        s += buf;
    }
    if (!s.empty())
        s.pop_back();
    return s;
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The files a test writes go into a folder of its process's own, removed
// when the process ends: two runs of the tests at once (a second build, a
// parallel ctest) never write over or remove each other's files.
inline std::filesystem::path ScratchDir(const std::string& name)
{
    struct TProcessFolder {
        pid_t Owner = ::getpid();
        std::filesystem::path Path
            = std::filesystem::temp_directory_path() / ("mvd-midi-" + std::to_string(::getpid()));
        ~TProcessFolder()
        {
            std::error_code ec;
            if (::getpid() == Owner)
                std::filesystem::remove_all(Path, ec);
        }
    };
    static const TProcessFolder folder;
    auto dir = folder.Path / name;
    std::filesystem::create_directories(dir);
    return dir;
}

// The python with mido (the distribution's, not a user's virtual one).
inline std::string MidoPython()
{
    for (const char* p : { "/usr/bin/python3", "/usr/local/bin/python3" })
        if (std::filesystem::exists(p)
            && std::system((std::string(p) + " -c 'import mido' 2>/dev/null").c_str()) == 0)
            return p;
    return {};
}

// mido's reading of a file, or empty when mido refuses it.
inline std::string MidoDump(const std::string& python, const std::filesystem::path& file, bool fileForm = false)
{
    const std::string command = python + " '" + MVD_SOURCE_DIR + "/midi/tests/smf_dump.py' '" + file.string()
        + "'" + (fileForm ? " --file-form" : "") + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
            out.append(buf, n);
        if (pclose(pipe) != 0)
            return {};
    }
    return out;
}

} // namespace mvd::test
