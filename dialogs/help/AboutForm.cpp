/*
 * Builds the About dialog with two tabs: the program picture, the version in bold red and a user
 * label; and a form of computer and file facts. The memory facts come from the /proc/meminfo text
 * handed to the constructor. ParseMemInfo turns that text into kB counts, and PhysicalMemoryText
 * and MemoryLoadText format them. Any fact that ends up empty is shown as a dash. The constructor
 * reads no file itself; ReadMemInfo is there for the caller to supply the text.
 */
#include "AboutForm.h"

#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSysInfo>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <sstream>

namespace mvd {

namespace {

// The placeholder for every missing fact; the memory formatters return it directly and OrUnknown
// substitutes it for empty text.
const QString Unknown = QStringLiteral("\u2014");

QString OrUnknown(const QString& text) { return text.isEmpty() ? Unknown : text; }

} // namespace

// Each line is read as key, number, unit: "MemTotal:  16318524 kB" sets TotalKb to 16318524. Only
// the two keys are kept, and a repeated key overwrites the earlier value. Empty text leaves both
// fields at -1.
TMemInfo ParseMemInfo(const std::string& text)
{
    TMemInfo info;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string key;
        long long value = -1;
        std::string unit;
        // A line with no leading number, or with a negative one, is skipped.
        if (!(fields >> key >> value) || value < 0)
            continue;
        fields >> unit;
        // A line without a unit leaves unit empty, so it is skipped as well.
        if (unit != "kB")
            continue;
        if (key == "MemTotal:")
            info.TotalKb = value;
        else if (key == "MemAvailable:")
            info.AvailableKb = value;
    }
    return info;
}

QString PhysicalMemoryText(const TMemInfo& info)
{
    if (info.TotalKb < 0)
        return Unknown;
    // German grouping uses dots: 16318524 becomes "16.318.524 KB"; a total of 0 still prints as "0
    // KB".
    return QLocale(QLocale::German, QLocale::Germany).toString(static_cast<qlonglong>(info.TotalKb))
        + QStringLiteral(" KB");
}

QString MemoryLoadText(const TMemInfo& info)
{
    // Rules out division by zero and shares outside 0..100; an available count of 0 is allowed and
    // gives "100 %".
    if (info.TotalKb <= 0 || info.AvailableKb < 0 || info.AvailableKb > info.TotalKb)
        return Unknown;
    // Total 1000 kB and available 550 kB: 450 * 100 / 1000 = 45.0, shown as "45 %" ("%%" prints
    // the sign).
    const double share = static_cast<double>(info.TotalKb - info.AvailableKb) * 100.0 / static_cast<double>(info.TotalKb);
    return QString::asprintf("%d %%", static_cast<int>(std::nearbyint(share)));
}

std::string ReadMemInfo()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 64 KiB are read and the rest is dropped; a failed open gives empty text, so both
    // memory facts show the dash.
    return file.read(1 << 16).toStdString();
}

TAboutForm::TAboutForm(const QString& version, const QString& programPath, const QString& settingsPath,
    const std::string& memInfo, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);

    auto* melvard = new QWidget(this);
    melvard->setObjectName(QStringLiteral("TabMelvard"));
    auto* first = new QVBoxLayout(melvard);
    auto* picture = new QLabel(melvard);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QIcon(QStringLiteral(":/melvard/melvard.svg")).pixmap(160, 160));
    picture->setAlignment(Qt::AlignCenter);
    Lversion = new QLabel(version, melvard);
    Lversion->setObjectName(QStringLiteral("Lversion"));
    Lversion->setAlignment(Qt::AlignRight);
    Lversion->setStyleSheet(QStringLiteral("color: rgb(255, 50, 50); font-weight: bold;"));
    Luser = new QLabel(melvard);
    Luser->setObjectName(QStringLiteral("Luser"));
    first->addWidget(picture);
    first->addWidget(Lversion);
    first->addWidget(Luser);
    first->addStretch(1);

    auto* system = new QWidget(this);
    system->setObjectName(QStringLiteral("TabSystem"));
    auto* facts = new QFormLayout(system);
    const TMemInfo memory = ParseMemInfo(memInfo);
    // Each fact becomes a mouse-selectable label with its own object name, added as one form row;
    // an empty value shows the dash.
    const auto fact = [system, facts](const QString& caption, const char* name, const QString& value) {
        auto* label = new QLabel(OrUnknown(value), system);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        facts->addRow(caption, label);
    };
    fact(QStringLiteral("Physikalischer Speicher"), "Lspeicher", PhysicalMemoryText(memory));
    fact(QStringLiteral("Verwendeter Speicher"), "Lauslastung", MemoryLoadText(memory));
    fact(QStringLiteral("Computername"), "Lcomputer", QSysInfo::machineHostName());
    // An unset variable gives empty text and so the dash.
    fact(QStringLiteral("Anwendername"), "Lanwender", qEnvironmentVariable("USER"));
    fact(QStringLiteral("%Home% Verzeichnis"), "Lhome", qEnvironmentVariable("HOME"));
    fact(QStringLiteral("System Temp Verzeichnis"), "Ltemp", QDir::tempPath());
    fact(QStringLiteral("Programmpfad MELVARD"), "Lprogramm", programPath);
    fact(QStringLiteral("INI-Datei MELVARD"), "Lini", settingsPath);

    PageControl1->addTab(melvard, QStringLiteral("Melvard"));
    PageControl1->addTab(system, QStringLiteral("System"));
    // The picture tab is shown first whatever order the tabs were added in.
    PageControl1->setCurrentIndex(0);
    layout->addWidget(PageControl1);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    // OK is the default button, so Enter also closes the box as accepted.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
}

} // namespace mvd
