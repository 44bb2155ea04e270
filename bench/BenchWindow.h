// What the tools and benchmarks that start the real main window share: the
// application object and a fresh user's file tree (the shipped installation
// folder copied, empty settings, data and documents folders).
#pragma once

#include "MainWindow.h"

#include <QApplication>

#include <filesystem>

namespace mvd::bench {

inline QApplication& BenchApp()
{
    static int argc = 1;
    static char name[] = "melvard-bench";
    static char* argv[] = { name, nullptr };
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The folders of a user who starts the program for the first time, under
// root (emptied first).
inline TStartOptions FreshUserTree(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    fs::remove_all(root);
    const fs::path shipped = fs::path(MVD_BINARY_DIR) / "share" / "melvard";
    fs::create_directories(root / "install");
    fs::copy(shipped, root / "install", fs::copy_options::recursive);
    TStartOptions options;
    options.Paths.ProgramFolder = (root / "bin").string() + "/";
    options.Paths.InstallFolder = (root / "install").string() + "/";
    options.Paths.SettingsFilePath = (root / "config" / "melvard.ini").string();
    options.Paths.UserDataFolder = (root / "data").string() + "/";
    options.Paths.DocumentsFolder = (root / "docs").string() + "/";
    return options;
}

} // namespace mvd::bench
