// libFuzzer target of the settings file: reading any bytes never fails, and
// reading what was written back gives the same text, keys and values.
#include "MemIniFile.h"
#include "Settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mvd::TMemIniFile ini;
    ini.SetText(std::string(reinterpret_cast<const char*>(data), size));
    mvd::TSettings first;
    mvd::ReadSettings(ini, first);
    const std::string written = ini.Text();

    mvd::TMemIniFile again;
    again.SetText(written);
    if (again.Text() != written)
        std::abort();
    mvd::TSettings second;
    mvd::ReadSettings(again, second);
    for (const mvd::TSettingDef& def : mvd::SettingsTable()) {
        const mvd::TSettingRef b = def.Field(second);
        const bool same
            = std::visit([&b](auto* a) { return *a == *std::get<std::remove_pointer_t<decltype(a)>*>(b); },
                def.Field(first));
        if (!same)
            std::abort();
    }
    for (const mvd::TSettingDef& def : mvd::SettingsTable())
        if (ini.ReadString(def.Section, def.Key, "\x01") != again.ReadString(def.Section, def.Key, "\x01"))
            std::abort();
    return 0;
}
