/*
 * Edits accordion instrument records in place and decides where an edited model list is saved.
 * WriteInstrumentName and ShiftRowTones change the raw record bytes, and InstrumentNameIsNew
 * checks a name against the model's list. StoreInstrumentList maps the model to its settings
 * field, sends a file inside the installation folder to the user's data folder, saves, and only
 * then points the setting and its key at the new path.
 */
#include "InstrumentEditing.h"

#include "Settings.h"

#include <algorithm>
#include <filesystem>

namespace mvd {

namespace {

constexpr int ShiftedButtons = 17;

bool LiesIn(const std::filesystem::path& file, const std::string& folder)
{
    // An empty folder never contains the file, so the key's path is kept.
    if (folder.empty())
        return false;
    std::error_code error;
    // Both paths are normalised the same way, so their elements compare one by one; any failure
    // counts as outside the folder.
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
    if (error)
        return false;
    const std::filesystem::path full = std::filesystem::weakly_canonical(file, error);
    if (error)
        return false;
    const auto [end, rest] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    // weakly_canonical leaves an empty last element for a trailing slash.
    return end == base.end() || (std::next(end) == base.end() && end->empty());
}

} // namespace

void WriteInstrumentName(TAccordionInstrument& instrument, const std::string& name)
{
    const size_t length = std::min<size_t>(name.size(), InstrumentNameLength);
    instrument.Record[0] = static_cast<uint8_t>(length);
    std::copy_n(name.begin(), length, instrument.Record.begin() + 1);
}

void ShiftRowTones(TAccordionInstrument& instrument, int row, bool up)
{
    if (row < 1 || row > MaxAccordionRows)
        return;
    // Raw doubles are moved, so that whatever a slot holds moves with it.
    constexpr int RowOffset = 82;
    for (int half = 0; half < 2; ++half) {
        // Each row takes 320 bytes from offset 82, each half 160 and each button 8; row 2, half 1
        // starts at 82 + 320 + 160 = 562.
        uint8_t* base = instrument.Record.data() + RowOffset + (row - 1) * 320 + half * 160;
        if (up) {
            // Copying from the top down reads each slot before it is overwritten; the old button
            // 17 tone is dropped.
            for (int b = ShiftedButtons; b >= 2; --b)
                std::copy_n(base + (b - 2) * 8, 8, base + (b - 1) * 8);
            instrument.SetTone(row, half, 1, NoButtonTone);
        } else {
            for (int b = 1; b <= ShiftedButtons - 1; ++b)
                std::copy_n(base + b * 8, 8, base + (b - 1) * 8);
        }
    }
}

bool InstrumentNameIsNew(TAccordionModel model, const std::string& name)
{
    for (const TAccordionInstrument& instrument : InstrumentList(model))
        if (instrument.Name() == name)
            return false;
    return true;
}

TInstrumentFolders& InstrumentFolders()
{
    static TInstrumentFolders folders;
    return folders;
}

std::string& InstrumentFileSetting(TAccordionModel model)
{
    switch (model) {
    case TAccordionModel::Club:
        return Settings.ClubharmDatei;
    case TAccordionModel::Schwyz:
        return Settings.SchwyzharmDatei;
    default:
        return Settings.ZiehharmDatei;
    }
}

const char* InstrumentFileKey(TAccordionModel model)
{
    switch (model) {
    case TAccordionModel::Club:
        return "CLUBHARMDATEI";
    case TAccordionModel::Schwyz:
        return "SchwyzHARMDATEI";
    default:
        return "ZIEHHARMDATEI";
    }
}

std::string InstrumentSavePath(const std::string& keyPath, const TInstrumentFolders& folders)
{
    const std::filesystem::path file(keyPath);
    // Without a user data folder, or for a file outside the installation folder, the key's own
    // path is used.
    if (folders.UserDataFolder.empty() || !LiesIn(file, folders.InstallFolder))
        return keyPath;
    return (std::filesystem::path(folders.UserDataFolder) / "instruments" / file.filename()).string();
}

bool StoreInstrumentList(TAccordionModel model, std::string& path)
{
    std::string& setting = InstrumentFileSetting(model);
    path = InstrumentSavePath(setting, InstrumentFolders());
    if (path.empty())
        return false;
    if (path != setting) {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    }
    if (!SaveInstrumentFile(model, path))
        return false;
    // The setting and the settings file change only after the save succeeded, so a failed save
    // keeps the key on the old file.
    if (path != setting) {
        setting = path;
        WriteNow("FILE", InstrumentFileKey(model), path);
    }
    return true;
}

} // namespace mvd
