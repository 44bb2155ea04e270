/*
 * Builds the program-settings dialog with tabs for start, keyboard, view, saving, colours and web
 * info. It fills the controls from the settings and the work header in FormShow, and StoreValues
 * writes them back and applies them. Radio groups use ids equal to the stored values, so loading
 * and storing are both plain id lookups. The colour buttons, the path button and the toolbar reset
 * change the settings as soon as they are used, not in StoreValues. m_autosaveTouched connects the
 * autosave spin box to StoreValues, which uses the spin value only after the user has changed it.
 */
#include "EinstellungenForm.h"

#include "DialogKit.h"
#include "Hooks.h"
#include "Settings.h"
#include "WorkHeader.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace mvd {

namespace {

// Creates a tab page with the given object name and caption and returns it so the caller can add
// its layout.
QWidget* Page(QTabWidget* pages, const char* name, const QString& caption)
{
    auto* page = new QWidget(pages);
    page->setObjectName(QString::fromLatin1(name));
    pages->addTab(page, caption);
    return page;
}

// A group of radio buttons with ids 0, 1, ...
QButtonGroup* Radios(QWidget* parent, QLayout* layout, const QString& prefix, const QStringList& captions)
{
    // Each button's id equals its caption index, and its object name is the prefix plus that
    // index, for example "RStart0". This lets checkedId be stored as the setting value directly.
    auto* group = new QButtonGroup(parent);
    for (int i = 0; i < captions.size(); ++i) {
        auto* radio = new QRadioButton(captions[i], parent);
        radio->setObjectName(prefix + QString::number(i));
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    return group;
}

// Ids with no button are ignored, so a stored value out of range leaves the group unchecked.
// StoreValues then sees checkedId -1 and keeps the old value.
void Check(QButtonGroup* group, int id)
{
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
}

// Rows 0 to 6 of the path list show Folders[0..6], and row 7 shows LayoutPictureFolder.
const char* const FolderCaptions[8] = { "Werkdateien", "Parameters\xE4tze-Vorlagen", "Layoutschablonen-Vorlagen",
    "Windows-Metafile-Export", "PDF-Datei-Export", "MIDI-Dateien-Export", "Tempor\xE4re Daten",
    "Quelle f\xFCr Layoutbilder" };

} // namespace

TEinstellungenForm::TEinstellungenForm(TSettings& settings, TWorkHeader& header, QWidget* parent)
    : TMvdDialog(parent)
    , m_settings(settings)
    , m_header(header)
{
    setObjectName(QStringLiteral("EinstellungenForm"));
    setWindowTitle(QStringLiteral("Programmeinstellungen"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Body()->addWidget(PageControl1);

    // The three start radios have ids 0 to 2, the values of Settings.Option.
    QWidget* start = Page(PageControl1, "Start", QStringLiteral("Start"));
    auto* s = new QVBoxLayout(start);
    StartGroup = Radios(start, s, QStringLiteral("RStart"),
        { QStringLiteral("Start mit letzter gespeicherter Datei"),
            QStringLiteral("Start mit Abfragedialogen zur Anlage einer neuen Datei"), QStringLiteral("Start mit leerer Datei") });
    s->addStretch(1);

    QWidget* keyboard = Page(PageControl1, "Tastaturlayout", QStringLiteral("Tastaturlayout"));
    auto* k = new QVBoxLayout(keyboard);
    KeyboardGroup = Radios(keyboard, k, QStringLiteral("RTastatur"),
        { QStringLiteral("Deutsch  (QWERTZ)"), QStringLiteral("Amerikanisch (QWERTY)"), QStringLiteral("Franz\u00f6sisch (AZERTY)") });
    k->addWidget(new QLabel(
        QStringLiteral("\u00c4nderungen am Keyboardlayout werden erst nach einem Neustart des Programms wirksam"), keyboard));
    k->addStretch(1);

    QWidget* view = Page(PageControl1, "Ansicht", QStringLiteral("Ansicht"));
    auto* v = new QVBoxLayout(view);
    v->addWidget(new QLabel(QStringLiteral("Sortierung in Listen:"), view));
    auto* voices = new QGroupBox(QStringLiteral("Stimmen"), view);
    voices->setObjectName(QStringLiteral("GStimmen"));
    VoiceSortGroup = Radios(voices, new QHBoxLayout(voices), QStringLiteral("RStimmenSort"),
        { QStringLiteral("nach Erstellungszeitpunkt"), QStringLiteral("alphabetisch") });
    auto* layouts = new QGroupBox(QStringLiteral("Layouts"), view);
    layouts->setObjectName(QStringLiteral("GLayouts"));
    LayoutSortGroup = Radios(layouts, new QHBoxLayout(layouts), QStringLiteral("RLayoutSort"),
        { QStringLiteral("nach Erstellungszeitpunkt"), QStringLiteral("alphabetisch") });
    v->addWidget(voices);
    v->addWidget(layouts);
    XIntelli = new QCheckBox(QStringLiteral("Dialoge merken sich die Seite bei erneutem Aufruf"), view);
    XIntelli->setObjectName(QStringLiteral("XIntelli"));
    v->addWidget(XIntelli);
    auto* rows = new QGroupBox(QStringLiteral("Anzahl der Toolbarzeilen"), view);
    rows->setObjectName(QStringLiteral("GToolbarzeilen"));
    RowsGroup = Radios(rows, new QHBoxLayout(rows), QStringLiteral("RToolzeilen"),
        { QStringLiteral("zwei"), QStringLiteral("drei"), QStringLiteral("vier") });
    v->addWidget(rows);
    BitBtn2 = new QPushButton(QStringLiteral("Position der Toolbars jetzt zur\u00fccksetzen"), view);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    v->addWidget(BitBtn2);
    v->addStretch(1);

    QWidget* save = Page(PageControl1, "Speichern", QStringLiteral("Speichern"));
    auto* sv = new QGridLayout(save);
    XAutosave = new QCheckBox(QStringLiteral("Automatisch speichern alle"), save);
    XAutosave->setObjectName(QStringLiteral("XAutosave"));
    EAutosave = new QSpinBox(save);
    EAutosave->setObjectName(QStringLiteral("EAutosave"));
    // The range 1 to 200 matches the clamp applied in FormShow.
    EAutosave->setRange(1, 200);
    XFilebackup = new QCheckBox(QStringLiteral("Letzte Version der Datei unter *.~mvd speichern"), save);
    XFilebackup->setObjectName(QStringLiteral("XFilebackup"));
    EUndo = new QSpinBox(save);
    EUndo->setObjectName(QStringLiteral("EUndo"));
    // The range 10 to 1000 matches the clamp applied to UndoMax in FormShow.
    EUndo->setRange(10, 1000);
    sv->addWidget(XAutosave, 0, 0);
    sv->addWidget(EAutosave, 0, 1);
    sv->addWidget(new QLabel(QStringLiteral("Minuten"), save), 0, 2);
    sv->addWidget(XFilebackup, 1, 0, 1, 3);
    sv->addWidget(new QLabel(QStringLiteral("Anzahl der gespeicherten UNDO-Schritte"), save), 2, 0);
    sv->addWidget(EUndo, 2, 1);
    sv->addWidget(new QLabel(QStringLiteral("Speicherort:"), save), 3, 0);
    Pfadliste = new QTreeWidget(save);
    Pfadliste->setObjectName(QStringLiteral("Pfadliste"));
    Pfadliste->setHeaderLabels({ QStringLiteral("Kategorie"), QStringLiteral("Pfad") });
    Pfadliste->setRootIsDecorated(false);
    Pfadliste->setColumnWidth(0, 200);
    sv->addWidget(Pfadliste, 4, 0, 1, 3);
    Button1 = new QPushButton(QStringLiteral("Pfad \u00e4ndern..."), save);
    Button1->setObjectName(QStringLiteral("Button1"));
    sv->addWidget(Button1, 5, 0);

    QWidget* colours = Page(PageControl1, "Farbeinstellungen", QStringLiteral("Farbeinstellungen"));
    auto* c = new QGridLayout(colours);
    const QString columnCaptions[3]
        = { QStringLiteral("aktiviert"), QStringLiteral("ausgew\u00e4hlt"), QStringLiteral("normal") };
    const QString rowCaptions[4] = { QStringLiteral("Standard"), QStringLiteral("Standard mit Referenz"),
        QStringLiteral("unsichtbare Symbole"), QStringLiteral("layoutspezifische Symbole") };
    for (int col = 0; col < 3; ++col)
        c->addWidget(new QLabel(columnCaptions[col], colours), 0, col + 1);
    for (int row = 0; row < 4; ++row) {
        c->addWidget(new QLabel(rowCaptions[row], colours), row + 1, 0);
        for (int col = 0; col < 3; ++col) {
            // Tags run from 1 to 12, row by row. For example, row 2, column 1 gives tag 8, which
            // edits Colours[7].
            const int tag = row * 3 + col + 1;
            auto* button = new QPushButton(colours);
            button->setObjectName(QStringLiteral("SpeedButton%1").arg(tag));
            button->setFixedSize(48, 20);
            SpeedButton[static_cast<size_t>(tag - 1)] = button;
            c->addWidget(button, row + 1, col + 1);
            connect(button, &QPushButton::clicked, this, [this, tag] { SpeedButton1Click(tag); });
        }
    }
    c->addWidget(new QLabel(QStringLiteral("Darstellung bei Eingabe, falls Farbdarstellung aktiv:"), colours), 5, 0, 1, 4);
    // The layer buttons pass the zero-based n, unlike the one-based tags of the swatch buttons.
    for (int n = 0; n < 4; ++n) {
        c->addWidget(new QLabel(QStringLiteral("Ebene %1").arg(n + 1), colours), 6 + n, 0);
        auto* button = new QPushButton(colours);
        button->setObjectName(QStringLiteral("Sbtnebene%1").arg(n + 1));
        button->setFixedSize(48, 20);
        Sbtnebene[static_cast<size_t>(n)] = button;
        c->addWidget(button, 6 + n, 1);
        connect(button, &QPushButton::clicked, this, [this, n] { Sbtnebene1Click(n); });
    }

    QWidget* web = Page(PageControl1, "Webinfo", QStringLiteral("Webinfo"));
    auto* w = new QVBoxLayout(web);
    XWebinfo = new QCheckBox(QStringLiteral("Melvard-Nachrichten \u00fcber Internet abrufen"), web);
    XWebinfo->setObjectName(QStringLiteral("XWebinfo"));
    CWebinfo = new QComboBox(web);
    CWebinfo->setObjectName(QStringLiteral("CWebinfo"));
    CWebinfo->addItems({ QStringLiteral("beim Programmstart"), QStringLiteral("einmal pro Woche"),
        QStringLiteral("einmal pro Monat") });
    w->addWidget(XWebinfo);
    w->addWidget(CWebinfo);
    w->addStretch(1);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // Any value change sets the flag, including FormShow's own setValue, which is why FormShow
    // clears it afterwards.
    connect(EAutosave, &QSpinBox::valueChanged, this, [this] { m_autosaveTouched = true; });
}

void TEinstellungenForm::PaintSwatches()
{
    // Each button shows its stored colour as a style-sheet background, converted through
    // ColorRefToQColor.
    const auto paint = [](QPushButton* button, int32_t colour) {
        button->setStyleSheet(QStringLiteral("background-color: %1;").arg(ColorRefToQColor(static_cast<uint32_t>(colour)).name()));
    };
    for (size_t i = 0; i < SpeedButton.size(); ++i)
        paint(SpeedButton[i], m_settings.Colours[i]);
    for (size_t i = 0; i < Sbtnebene.size(); ++i)
        paint(Sbtnebene[i], m_settings.LayerColours[i]);
}

void TEinstellungenForm::FormShow()
{
    Check(VoiceSortGroup, m_header.SettingsValue2);
    Check(LayoutSortGroup, m_header.SettingsValue1);
    const int autosave = m_settings.Autosave;
    // The sign of Autosave carries the on/off state: positive means on, and zero or negative means
    // off with the magnitude as minutes. For example, -15 leaves the box unchecked and shows 15.
    XAutosave->setChecked(autosave >= 1);
    // Widening to 64 bits keeps std::abs of the smallest int from overflowing. Values above 200
    // are shown as 200, and 0 is raised to 1 by the spin box range.
    EAutosave->setValue(static_cast<int>(std::min<int64_t>(std::abs(static_cast<int64_t>(autosave)), 200)));
    // Cleared after setValue, because the valueChanged connection has just set it.
    m_autosaveTouched = false;
    XFilebackup->setChecked(m_settings.Filebackup);
    PaintSwatches();
    XIntelli->setChecked(m_settings.Intelli);
    // Toolbar rows 2 to 4 map to ids 0 to 2; for example, 3 checks "drei" (id 1).
    Check(RowsGroup, std::clamp(m_settings.Toolzeilen, 2, 4) - 2);
    EUndo->setValue(std::clamp(m_settings.UndoMax, 10, 1000));
    Check(StartGroup, std::clamp(m_settings.Option, 0, 2));
    XWebinfo->setChecked(m_settings.WebInfo > 0);
    // WebInfo 0 means off. Values 1 to 3 choose combo index 0 to 2, and 0 still shows index 0
    // after the clamp.
    CWebinfo->setCurrentIndex(std::clamp(m_settings.WebInfo - 1, 0, 2));
    Check(KeyboardGroup, m_settings.Tastaturlayout);
    Pfadliste->clear();
    for (int i = 0; i < 8; ++i)
        new QTreeWidgetItem(Pfadliste,
            { QString::fromLatin1(FolderCaptions[i]).isEmpty() ? QString() : QString::fromLatin1(FolderCaptions[i]),
                QString::fromStdString(i < 7 ? m_settings.Folders[static_cast<size_t>(i)] : LayoutPictureFolder) });
    // Called after every control is filled.
    RestorePage();
}

void TEinstellungenForm::SpeedButton1Click(int tag)
{
    // The tag is one-based, so it is reduced by one to index Colours.
    uint32_t colour = static_cast<uint32_t>(m_settings.Colours[static_cast<size_t>(tag - 1)]);
    // If the colour dialog is declined, nothing is changed.
    if (!ChooseColour(colour))
        return;
    // At once, and kept even when the dialog is cancelled.
    m_settings.Colours[static_cast<size_t>(tag - 1)] = static_cast<int32_t>(colour);
    ApplySettings(m_settings);
    PaintSwatches();
}

void TEinstellungenForm::Sbtnebene1Click(int tag)
{
    uint32_t colour = static_cast<uint32_t>(m_settings.LayerColours[static_cast<size_t>(tag)]);
    if (!ChooseColour(colour))
        return;
    m_settings.LayerColours[static_cast<size_t>(tag)] = static_cast<int32_t>(colour);
    ApplySettings(m_settings);
    PaintSwatches();
}

void TEinstellungenForm::Button1Click()
{
    // Without a selected row there is no target to change, so the user is asked to pick one first.
    const QList<QTreeWidgetItem*> selected = Pfadliste->selectedItems();
    QTreeWidgetItem* item = selected.isEmpty() ? nullptr : selected.first();
    if (!item) {
        MainWindowHooks().ShowMessage("Bitte zun\xE4" "chst Zeile in Pfadliste ausw\xE4hlen!");
        return;
    }
    const int row = Pfadliste->indexOfTopLevelItem(item);
    TFileChoice choice;
    choice.Mode = TFileChoice::PickFolder;
    choice.Title = "Pfad w\xC3\xA4hlen";
    choice.Folder = item->text(1).toStdString();
    // An empty answer means no folder was chosen, and nothing changes.
    const std::string folder = AskForFile(choice);
    if (folder.empty())
        return;
    const std::string stored = WithTrailingSlash(folder);
    // The folder is written at once, not in StoreValues, so it remains even if the dialog is
    // cancelled. Row 7 goes to LayoutPictureFolder.
    if (row < 7)
        m_settings.Folders[static_cast<size_t>(row)] = stored;
    else
        LayoutPictureFolder = stored;
    item->setText(1, QString::fromStdString(stored));
}

void TEinstellungenForm::BitBtn2Click()
{
    // Uses the rows radio currently checked, even if not yet stored. No selection counts as id 0.
    const int rows = std::max(0, RowsGroup->checkedId());
    // Each row id adds 28 to a base of 56: id 1 ("drei") gives 84 and id 2 gives 112.
    const int limit = 56 + 28 * rows;
    // Every toolbar moves to the left edge, and any toolbar lower than the limit is raised to it.
    for (TToolbarPlacement& placement : m_settings.ToolbarPlacements) {
        placement.Left = 0;
        placement.Top = std::min(placement.Top, limit);
    }
    if (ToolbarsReset)
        ToolbarsReset();
}

bool TEinstellungenForm::StoreValues()
{
    // If the spin box was never touched, the stored magnitude is kept even when it lies outside
    // the spin range. For example, a stored -300 stays 300 minutes.
    const int minutes = m_autosaveTouched ? EAutosave->value() : std::abs(m_settings.Autosave);
    // Checked stores at least 1 minute, and unchecked stores the negated minutes. For example, an
    // untouched -15 that gets checked becomes 15.
    m_settings.Autosave = XAutosave->isChecked() ? std::max(1, minutes) : -minutes;
    m_settings.Filebackup = XFilebackup->isChecked();
    // Off stores 0, and on stores the combo index plus one (1 to 3).
    m_settings.WebInfo = static_cast<uint8_t>(XWebinfo->isChecked() ? CWebinfo->currentIndex() + 1 : 0);
    // Builds an accordion instrument that carries only a name. SetUp puts three of these into each
    // model's list, so every instrument combo box offers indexes 0 to 2.
    if (StartGroup->checkedId() >= 0)
        m_settings.Option = StartGroup->checkedId();
    m_settings.Intelli = XIntelli->isChecked();
    m_settings.UndoMax = EUndo->value();
    if (RowsGroup->checkedId() >= 0)
        m_settings.Toolzeilen = RowsGroup->checkedId() + 2;
    if (KeyboardGroup->checkedId() >= 0)
        m_settings.Tastaturlayout = KeyboardGroup->checkedId();
    if (VoiceSortGroup->checkedId() >= 0)
        m_header.SettingsValue2 = static_cast<int16_t>(VoiceSortGroup->checkedId());
    if (LayoutSortGroup->checkedId() >= 0)
        m_header.SettingsValue1 = static_cast<int16_t>(LayoutSortGroup->checkedId());
    // Records the current tab so RestorePage can open on it next time; ApplySettings then puts the
    // new values into effect.
    StorePage(PageControl1);
    ApplySettings(m_settings);
    return true;
}

} // namespace mvd
