/*
 * Runs the first step of creating a new work, in which the user chooses where the parameter set
 * comes from. The choices are the current work (nothing is loaded), an .ovp file from the
 * parameter folder, or an .ovp or .mvd file chosen freely. FormShow fills the list from the folder
 * and presets the choices. Clicking an entry previews its name and description from a scratch read
 * that leaves the current set untouched. StoreValues loads the chosen file into the current work's
 * parameter set through LoadParameterSource when "Weiter" is pressed, and reports any failure to
 * the user.
 */
#include "WerkNeuForm.h"

#include "Hooks.h"
#include "ParameterSet.h"
#include "ParameterSources.h"
#include "SideFiles.h"
#include "TextCodec.h"
#include "Work.h"
#include "WorkSaving.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>

namespace mvd {

namespace {

namespace fs = std::filesystem;

// The error_code overload makes unreadable paths give false instead of throwing. An empty path is
// never a file.
bool IsFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(FsPath(path), ec);
}

void Inform(const char* text)
{
    MainWindowHooks().ShowMessage(text);
}

} // namespace

TWerkNeuForm::TWerkNeuForm(std::string parameterFolder, QWidget* parent)
    : TMvdDialog(parent)
    , m_folder(std::move(parameterFolder))
{
    setObjectName(QStringLiteral("WerkNeuForm"));
    setWindowTitle(QStringLiteral("Neues Werk anlegen"));
    auto* step = new QLabel(QStringLiteral("Schritt 1 / 4:"), this);
    Body()->addWidget(step);
    auto* page = new QGroupBox(QStringLiteral("manuell"), this);
    page->setObjectName(QStringLiteral("manuell"));
    Body()->addWidget(page);
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("W\u00e4hlen Sie einen passenden Eingabeparametersatz:"), page), 0, 0, 1, 2);
    RausWerk = new QRadioButton(QStringLiteral("aus dem aktuellen Werk \u00fcbernehmen"), page);
    RausWerk->setObjectName(QStringLiteral("RausWerk"));
    RausVerz = new QRadioButton(QStringLiteral("aus dem aktuellen Parameterverzeichnis"), page);
    RausVerz->setObjectName(QStringLiteral("RausVerz"));
    Rdirekt = new QRadioButton(
        QStringLiteral("direkt aus einem Verzeichnis oder aus einem bestehenden Werk laden"), page);
    Rdirekt->setObjectName(QStringLiteral("Rdirekt"));
    ParametersatzListe = new QListWidget(page);
    ParametersatzListe->setObjectName(QStringLiteral("ParametersatzListe"));
    ParametersatzListe->setMaximumHeight(120);
    SpeedButton1 = new QPushButton(QStringLiteral("..."), page);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    Lfilename = new QLabel(page);
    Lfilename->setObjectName(QStringLiteral("Lfilename"));
    grid->addWidget(RausWerk, 1, 0, 1, 2);
    grid->addWidget(RausVerz, 2, 0, 1, 2);
    grid->addWidget(ParametersatzListe, 3, 0, 1, 2);
    grid->addWidget(Rdirekt, 4, 0, 1, 2);
    grid->addWidget(SpeedButton1, 5, 0);
    grid->addWidget(Lfilename, 5, 1);
    auto* info = new QGroupBox(QStringLiteral("Informationen:"), this);
    info->setObjectName(QStringLiteral("Informationen"));
    auto* infoLayout = new QVBoxLayout(info);
    LName = new QLabel(QStringLiteral("Name:"), info);
    LName->setObjectName(QStringLiteral("LName"));
    LBeschreibung = new QLabel(QStringLiteral("Beschreibung:"), info);
    LBeschreibung->setObjectName(QStringLiteral("LBeschreibung"));
    LBeschreibung->setWordWrap(true);
    infoLayout->addWidget(LName);
    infoLayout->addWidget(LBeschreibung);
    Body()->addWidget(info);
    Cspeicheruebernehmen = new QCheckBox(QStringLiteral("Speicherpl\u00e4tze aus aktuellem Werk \u00fcbernehmen"), this);
    Cspeicheruebernehmen->setObjectName(QStringLiteral("Cspeicheruebernehmen"));
    CVorgabeschrift = new QCheckBox(QStringLiteral("Vorgabeschriften aus aktuellem Werk \u00fcbernehmen"), this);
    CVorgabeschrift->setObjectName(QStringLiteral("CVorgabeschrift"));
    Body()->addWidget(Cspeicheruebernehmen);
    Body()->addWidget(CVorgabeschrift);
    OKbtn->setText(QStringLiteral("Weiter >>"));

    connect(ParametersatzListe, &QListWidget::itemClicked, this, [this] { ParametersatzListeClick(); });
    // Only a row change by the user, with the list focused, counts as a click. The row FormShow
    // sets in code does not switch the radio button that way.
    connect(ParametersatzListe, &QListWidget::currentRowChanged, this, [this] {
        if (ParametersatzListe->hasFocus())
            ParametersatzListeClick();
    });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    // The form is prepared once here, so the list and the check boxes are set before the dialog
    // first shows.
    FormShow();
}

void TWerkNeuForm::FormShow()
{
    RausWerk->setChecked(true);
    ParametersatzListe->clear();
    std::error_code ec;
    int standard = -1;
    if (!m_folder.empty() && fs::is_directory(FsPath(m_folder), ec)) {
        // An iteration error ends the listing silently and keeps the entries found so far.
        for (fs::directory_iterator it(FsPath(m_folder), ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // The extension test ignores case, so both "a.ovp" and "A.OVP" are listed. Names under
            // four bytes cannot hold a stem plus ".OVP".
            if (name.size() < 4 || UpperExtension(name) != ".OVP")
                continue;
            const std::string stem = name.substr(0, name.size() - 4);
            // Names that are no UTF-8 show as well as they can; the item
            // keeps the exact bytes of the path.
            auto* item = new QListWidgetItem(QString::fromUtf8(stem.data(), static_cast<int>(stem.size())),
                ParametersatzListe);
            item->setData(Qt::UserRole, QByteArray::fromStdString(it->path().string()));
            // Only the first name equal to STANDARD in any case is preselected. "Standard.ovp"
            // gives the stem "Standard", which matches. Otherwise the first row is taken.
            if (standard < 0 && item->text().toUpper() == QStringLiteral("STANDARD"))
                standard = ParametersatzListe->count() - 1;
        }
    }
    if (standard >= 0)
        ParametersatzListe->setCurrentRow(standard);
    else if (ParametersatzListe->count() > 0)
        ParametersatzListe->setCurrentRow(0);
    // Called directly to fill the name and description even when the list is empty or no row
    // changed.
    ParametersatzListeClick();
    // ParametersatzListeClick has just checked RausVerz, so the current work is made the default
    // choice again.
    RausWerk->setChecked(true);
    Cspeicheruebernehmen->setChecked(false);
    CVorgabeschrift->setChecked(false);
}

// Choosing from the list selects the folder option, even when the preview below cannot be read.
void TWerkNeuForm::ParametersatzListeClick()
{
    RausVerz->setChecked(true);
    const QListWidgetItem* item = ParametersatzListe->currentItem();
    if (m_folder.empty() || !item)
        return;
    const std::string path = item->data(Qt::UserRole).toByteArray().toStdString();
    // A default set serves only for the preview, so the current work's parameter set stays as it
    // was.
    TParameterSet scratch;
    // A damaged file shows no name and no description.
    if (!IsFile(path) || !ReadParameterFile(path, scratch)) {
        LName->setText(QString());
        LBeschreibung->setText(QString());
        return;
    }
    LName->setText(ToQString(ParameterSetName(scratch)));
    LBeschreibung->setText(ToQString(ParameterSetDescription(scratch)));
}

void TWerkNeuForm::SpeedButton1Click()
{
    TFileChoice choice;
    choice.Mode = TFileChoice::OpenFile;
    // The literal is split because a hex escape swallows following hex digits, and "ff" would
    // otherwise join the escape.
    choice.Title = "\xC3\x96" "ffnen";
    choice.Filter = "Parameterdaten (*.ovp *.mvd *.OVP *.MVD);;MELVARD-Parameterdatei (*.ovp *.OVP);;"
                    "MELVARD-Datei (*.mvd *.MVD);;Alle Dateien (*)";
    choice.Folder = m_folder;
    // The direct option is selected even if the file dialog is cancelled. In that case the file
    // chosen earlier, if any, stays in m_chosenFile.
    Rdirekt->setChecked(true);
    const std::string path = AskForFile(choice);
    if (path.empty())
        return;
    m_chosenFile = path;
    Lfilename->setText(QString::fromStdString(path));
}

bool TWerkNeuForm::StoreValues()
{
    // Keeping the current work's set needs no load.
    if (RausWerk->isChecked())
        return true;
    std::string path;
    if (Rdirekt->isChecked()) {
        path = m_chosenFile;
    } else if (const QListWidgetItem* item = ParametersatzListe->currentItem(); item && !m_folder.empty()) {
        path = item->data(Qt::UserRole).toByteArray().toStdString();
    }
    // No chosen file, no list entry or a vanished file all end here with an empty or stale path,
    // and the step does not complete.
    if (!IsFile(path)) {
        Inform("Angegebene Datei kann nicht geladen werden!");
        return false;
    }
    switch (LoadParameterSource(path)) {
    case TParameterSourceRead::Read:
        return true;
    case TParameterSourceRead::Unreadable:
        Inform(UnreadableParameterSource);
        return false;
    // A file with any extension other than .ovp or .mvd, such as one picked under "Alle Dateien",
    // falls through to the message after the switch.
    case TParameterSourceRead::UnknownFormat:
        break;
    }
    Inform("Unbekanntes Dateiformat! Kann nicht geladen werden!");
    return false;
}

} // namespace mvd
