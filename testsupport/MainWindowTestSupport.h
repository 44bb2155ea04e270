// A main window started on a temporary file tree: installation folder,
// settings file, user data folder and documents folder, with every message
// answered from a script.
#pragma once

#include "../model/tests/ModelTestSupport.h"

#include "ChangeDetection.h"
#include "EmergencySave.h"
#include "MainWindow.h"
#include "MainWindowState.h"
#include "MemIniFile.h"
#include "MessageService.h"
#include "Settings.h"
#include "TestFiles.h"
#include "TraceLog.h"
#include "VoiceChanges.h"
#include "WorkFile.h"
#include "WorkSaving.h"
#include "ModalWatch.h"

#include <QApplication>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace mvd::test {

namespace fs = std::filesystem;

inline QApplication& WidgetApp()
{
    static int argc = 1;
    static char name[] = "melvard-test";
    static char* argv[] = { name, nullptr };
    static QApplication* app = new QApplication(argc, argv);
    mvd::test::WatchModalWindows();
    return *app;
}

inline void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string ReadText(const fs::path& path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// An installation folder with the shipped files, and empty folders for the
// user's settings, data and documents.
inline TStartOptions MakeTestTree(const fs::path& root)
{
    fs::remove_all(root);
    const fs::path install = root / "install";
    fs::create_directories(install / "param");
    fs::create_directories(root / "docs");
    const fs::path shipped = fs::path(MVD_BINARY_DIR) / "share" / "melvard";
    fs::copy_file(shipped / "melvard.ini", install / "melvard.ini");
    fs::copy_file(shipped / "param" / "standard.ovp", install / "param" / "standard.ovp");
    for (const char* list : { "midi_klang", "schlag", "instrumente", "handbuch.html" })
        fs::copy_file(shipped / list, install / list);
    TStartOptions options;
    options.Paths.ProgramFolder = (root / "bin").string() + "/";
    options.Paths.InstallFolder = install.string() + "/";
    options.Paths.SettingsFilePath = (root / "config" / "melvard2" / "melvard.ini").string();
    options.Paths.UserDataFolder = (root / "data" / "melvard2").string() + "/";
    options.Paths.DocumentsFolder = (root / "docs").string() + "/";
    options.CurrentFolder = root.string();
    return options;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WidgetApp();
        ResetProcessState();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-'); // parameterised tests
        root = fs::temp_directory_path() / ("mvd-main-" + std::to_string(::getpid()) + "-" + name);
        options = MakeTestTree(root);
        options.Now = [this] { return clock; };
        clock = QDateTime(QDate(2026, 5, 1), QTime(10, 0));
        TMessageService::Instance().ClearShown();
        TMessageService::Instance().SetScript(
            [this](const TMessageRecord& record) { return Answer(record); });
    }

    void TearDown() override
    {
        window.reset();
        TMessageService::Instance().SetScript({});
        TMessageService::Instance().ClearShown();
        ResetProcessState();
        fs::remove_all(root);
    }

    static void ResetProcessState()
    {
        ResetModelForTest();
        Settings = TSettings();
        SettingsFilePath.clear();
        ClearRescueImage();
        SetEmergencyTarget(std::string());
        MidiDisabled = 0;
        MidiInputDisabled = 0;
        TraceOn = 0;
    }

    TAnswer Answer(const TMessageRecord& record)
    {
        if (record.Buttons == ButtonOk)
            return TAnswer::Ok;
        asked.push_back(record.Text);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << record.Text.toStdString();
            return TAnswer::Cancel;
        }
        const TAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // Starts the program as a user would: construction, then the first show.
    Tgrundwindow& Start()
    {
        window.reset();
        ResetModelForTest();
        if (beforeStart)
            beforeStart();
        window = std::make_unique<Tgrundwindow>(options);
        window->ChooseSaveFile = [this](const QString&, const QString&, const std::string&) {
            const std::string file = saveAs.empty() ? std::string() : saveAs.front();
            if (!saveAs.empty())
                saveAs.pop_front();
            return file;
        };
        // A start that makes a new work (start option 1) goes through the
        // new-work pages; the tests click each through with OK.
        window->RunNewWorkPage = [](int, TNewWorkPageData&) { return TPageResult::Ok; };
        if (!window->Halted())
            window->show();
        return *window;
    }
    // Closes as the window system does and runs the shut-down.
    bool Close()
    {
        const bool closed = window->close();
        if (closed)
            window->FormDestroy();
        return closed;
    }
    void Stop()
    {
        if (window) {
            window->FormClose();
            window.reset();
        }
    }

    std::vector<QString> Messages() const
    {
        std::vector<QString> texts;
        for (const TMessageRecord& r : TMessageService::Instance().Shown())
            texts.push_back(r.Text);
        return texts;
    }
    bool Shown(const QString& text) const
    {
        for (const TMessageRecord& r : TMessageService::Instance().Shown())
            if (r.Text == text)
                return true;
        return false;
    }

    std::string DataFolder() const { return options.Paths.UserDataFolder; }
    std::string AutosaveCopy() const { return DataFolder() + "webinfo/autosave.mvd"; }
    std::string SettingsFile() const { return options.Paths.SettingsFilePath; }

    // A saved work of two bars in the documents folder.
    std::string SaveSampleWork(const std::string& name, int elements = 1)
    {
        ResetModelForTest();
        TVoice* voice = AddVoice(2);
        for (int i = 0; i < elements; ++i)
            AddElement(voice->Bars[0], 20, i);
        CurrentWork().ConceptSystemDef.Staves.Add(CreateNewVoiceStaff(0));
        const std::string path = (root / "docs" / name).string();
        fs::create_directories(root / "docs");
        ProgramSettings.FileBackup = 0;
        EXPECT_EQ(SaveWork(path, true, false), TSaveResult::Saved);
        ResetModelForTest();
        return path;
    }

    static void ChangeWork()
    {
        TWork& work = CurrentWork();
        AddElement(work.VoiceList[0]->Bars[0], 20, 3);
    }

    // What a save writes, taken with the cursor at the start; the header
    // and the cursor stay as they were.
    static std::vector<uint8_t> SavedWorkBytes()
    {
        TWork& work = CurrentWork();
        const TWorkHeader kept = work.Header;
        const TCursorState cursor = Cursor;
        Cursor.Stiak = 0;
        Cursor.Taak = 0;
        TMemoryStream stream;
        WriteWork(work, stream, false);
        work.Header = kept;
        Cursor = cursor;
        return stream.Data;
    }

    // The change stamps of the first voices.
    static std::vector<uint64_t> VoiceStamps(int voices)
    {
        std::vector<uint64_t> stamps;
        for (int v = 0; v < voices; ++v)
            stamps.push_back(VoiceChangeStamp(CurrentWork().VoiceList[v]));
        return stamps;
    }

    fs::path root;
    TStartOptions options;
    QDateTime clock;
    std::deque<TAnswer> answers;
    std::deque<std::string> saveAs;
    // Runs on the fresh process state before the window is made (hooks the
    // program entry would install).
    std::function<void()> beforeStart;
    std::vector<QString> asked;
    std::unique_ptr<Tgrundwindow> window;
};

} // namespace mvd::test
