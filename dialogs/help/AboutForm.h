// "About": the program's picture and version, and facts about the computer
// and the program's files.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QPushButton;
class QTabWidget;

namespace mvd {

// The two lines of /proc/meminfo the box shows; -1 where a line is missing
// or unreadable.
struct TMemInfo {
    int64_t TotalKb = -1;
    int64_t AvailableKb = -1;
};
TMemInfo ParseMemInfo(const std::string& text);
// "16.318.524 KB"; "—" when unknown.
QString PhysicalMemoryText(const TMemInfo& info);
// The share of memory in use, "45 %"; "—" when unknown.
QString MemoryLoadText(const TMemInfo& info);

class TAboutForm : public QDialog {
    Q_OBJECT

public:
    // The opener gives the version text, the program file and the settings
    // file in use; memInfo is the text of /proc/meminfo (empty: unreadable).
    TAboutForm(const QString& version, const QString& programPath, const QString& settingsPath,
        const std::string& memInfo, QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QLabel* Lversion = nullptr;
    QLabel* Luser = nullptr;
    QPushButton* BitBtn1 = nullptr;
};

// The text of /proc/meminfo, empty when it cannot be read.
std::string ReadMemInfo();

} // namespace mvd
