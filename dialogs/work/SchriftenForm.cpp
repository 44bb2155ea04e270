/*
 * Builds a three-tab dialog over the work's font table and edits that table directly through
 * m_work, with nothing to undo. The first thirteen table positions are the role fonts: positions 0
 * to 5 fill the "Standardschriften" list and 6 to 12 the "Vorlageschriften" list, and each role
 * shows the font of the entry its id points to. The third tab lists every table entry and can show
 * where its id is used. Every change ends in FillLists, which rebuilds all three lists and
 * restores their selections from the positions stored in the items. The "als Standard speichern"
 * buttons copy the role fonts into the settings file.
 */
#include "SchriftenForm.h"

#include "Bar.h"
#include "Cp1252.h"
#include "DialogKit.h"
#include "FontTable.h"
#include "Hooks.h"
#include "MemIniFile.h"
#include "ScoreElement.h"
#include "Settings.h"
#include "TextCodec.h"
#include "Voice.h"
#include "Work.h"
#include "WorkInPlace.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace mvd {

namespace {

// Caption count and table positions covered by the role lists. Positions below StandardRoles go to
// the standard list.
constexpr int RoleCount = 13;
constexpr int StandardRoles = 6;

// Flat single-level list whose first column is 220 px wide and whose last column takes the
// remaining width.
QTreeWidget* List(QWidget* parent, const char* name, const QStringList& columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(0, 220);
    return list;
}

QPushButton* Button(QWidget* parent, const QString& caption, const char* name)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Out-of-range indices give an empty text instead of a read past the end. For example, index 255
// on a bar with two text lines gives "".
std::string TextLine(const TBar* bar, int index)
{
    return index >= 0 && static_cast<size_t>(index) < bar->TextLines.size() ? bar->TextLines[static_cast<size_t>(index)]
                                                                            : std::string();
}

// Each item stores its table position in Qt::UserRole on column 0. The result is the first
// selected item's position, or -1 when nothing is selected.
int SelectedData(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : items.first()->data(0, Qt::UserRole).toInt();
}

} // namespace

// The order matches the table positions, so caption p names the role at position p. The first six
// are the standard roles.
const std::vector<const char*>& RoleFontCaptions()
{
    static const std::vector<const char*> captions = { "Zahlen", "Akkordsymbole", "Taktzahlen", "Gliederungszeichen",
        "Instrumentenbeschreibung", "Generalbass", "Buchstaben", "Liedtext 1", "Liedtext 2", "Worte",
        "Bassschrift (Tabulatur)", "Beschriftung (eckige Klammern)", "Beschriftung H\xE4user" };
    return captions;
}

// A bar counts through its volta label when any of the low three Volta bits is set. For letters
// and words, element byte 8 is compared with the id and byte 7 gives the shown text. For brackets,
// bytes 10 and 9 play those roles. Bars are reported 1-based.
std::vector<TFontUse> FindFontUses(TWork& work, int id, int voiceIndex)
{
    std::vector<TFontUse> uses;
    for (int v = 0; v < work.VoiceList.Count(); ++v) {
        // A negative voiceIndex searches every voice.
        if (voiceIndex >= 0 && v != voiceIndex)
            continue;
        TVoice* voice = work.VoiceList[v];
        const std::string name = GetVoiceDisplayName(voice);
        for (int b = 0; b < voice->Bars.Count(); ++b) {
            TBar* bar = voice->Bars[b];
            if ((bar->Header.Volta & 7) != 0 && bar->Header.TextFont == id)
                uses.push_back({ name, b + 1, "Hausbeschriftung" });
            for (int i = 0; i < bar->Elements.Count(); ++i) {
                TScoreElement* e = bar->Elements[i];
                const int kind = GetElementKind(e);
                if (kind == KindLetter && GetElementByte(e, 8) == id)
                    uses.push_back({ name, b + 1, std::string(1, static_cast<char>(GetElementByte(e, 7))) });
                else if (kind == KindWord && GetElementByte(e, 8) == id)
                    uses.push_back({ name, b + 1, TextLine(bar, GetElementByte(e, 7)) });
                else if ((kind == KindBracketStart || kind == KindBracketEnd) && GetElementByte(e, 10) == id)
                    uses.push_back({ name, b + 1, TextLine(bar, GetElementByte(e, 9)) });
            }
        }
    }
    return uses;
}

TSchriftenForm::TSchriftenForm(TWork& work, int cursorVoice, QWidget* parent)
    : TMvdDialog(parent)
    , m_work(work)
    , m_cursorVoice(cursorVoice)
{
    setObjectName(QStringLiteral("SchriftenForm"));
    // Both "als Standard speichern" buttons share one handler, which stores all thirteen roles
    // whichever tab is open.
    setProperty(EditsWorkInPlaceProperty, true);
    setWindowTitle(QStringLiteral("Schriften"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Body()->addWidget(PageControl1);
    const QString hint = QStringLiteral(
        "Legt die Schriften als Standard fest. Bei der Anlage neuer Werke werden diese dann verwendet.");
    const QStringList columns = { QStringLiteral("Symbole"), QStringLiteral("Schrift") };

    auto* templates = new QWidget(PageControl1);
    templates->setObjectName(QStringLiteral("Vorlageschriften"));
    PageControl1->addTab(templates, QStringLiteral("Vorlageschriften"));
    auto* t = new QVBoxLayout(templates);
    ListView_vorgabe = List(templates, "ListView_vorgabe", columns);
    BMarkSchriftAend = Button(templates, QStringLiteral("markierte Schrift \u00e4ndern"), "BMarkSchriftAend");
    alsstandardbtn = Button(templates, QStringLiteral("als Standard speichern"), "alsstandardbtn");
    alsstandardbtn->setToolTip(hint);
    auto* tText = new QLabel(QStringLiteral("Diese Schriften gelten nur f\u00fcr neu angelegte Symbole."), templates);
    tText->setWordWrap(true);
    t->addWidget(ListView_vorgabe);
    t->addWidget(tText);
    t->addWidget(BMarkSchriftAend);
    t->addWidget(alsstandardbtn);

    auto* standards = new QWidget(PageControl1);
    standards->setObjectName(QStringLiteral("Standardschriften"));
    PageControl1->addTab(standards, QStringLiteral("Standardschriften"));
    auto* s = new QVBoxLayout(standards);
    ListView_standard = List(standards, "ListView_standard", columns);
    Button1 = Button(standards, QStringLiteral("markierte Schrift \u00e4ndern"), "Button1");
    BitBtn2 = Button(standards, QStringLiteral("als Standard speichern"), "BitBtn2");
    BitBtn2->setToolTip(hint);
    auto* sText = new QLabel(
        QStringLiteral("\u00c4nderungen an diesen Schriften \u00e4ndern alle entsprechenden Symbole des Werks."), standards);
    sText->setWordWrap(true);
    s->addWidget(ListView_standard);
    s->addWidget(sText);
    s->addWidget(Button1);
    s->addWidget(BitBtn2);

    auto* used = new QWidget(PageControl1);
    used->setObjectName(QStringLiteral("VerwendeteSchriften"));
    PageControl1->addTab(used, QStringLiteral("Verwendete Schriften"));
    auto* u = new QVBoxLayout(used);
    ListView2 = List(used, "ListView2", { QStringLiteral("Schrift") });
    XVerwendetIn = new QCheckBox(QStringLiteral("Vorkommen anzeigen"), used);
    XVerwendetIn->setObjectName(QStringLiteral("XVerwendetIn"));
    Cnuraktstimme = new QCheckBox(QStringLiteral("nur aktuelle Stimme"), used);
    Cnuraktstimme->setObjectName(QStringLiteral("Cnuraktstimme"));
    VerwendetListView
        = List(used, "VerwendetListView", { QStringLiteral("Stimme"), QStringLiteral("Takt \u00a7"), QStringLiteral("Wort") });
    BMarkSchriftAendern = Button(used, QStringLiteral("markierte Schrift \u00e4ndern"), "BMarkSchriftAendern");
    auto* checks = new QHBoxLayout;
    checks->addWidget(XVerwendetIn);
    checks->addWidget(Cnuraktstimme);
    u->addWidget(ListView2);
    u->addLayout(checks);
    u->addWidget(VerwendetListView);
    u->addWidget(BMarkSchriftAendern);

    connect(BMarkSchriftAend, &QPushButton::clicked, this, [this] { ChangeRoleFont(ListView_vorgabe); });
    connect(Button1, &QPushButton::clicked, this, [this] { ChangeRoleFont(ListView_standard); });
    connect(BMarkSchriftAendern, &QPushButton::clicked, this, [this] { BMarkSchriftAendernClick(); });
    connect(alsstandardbtn, &QPushButton::clicked, this, [this] { alsstandardbtnClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { alsstandardbtnClick(); });
    connect(XVerwendetIn, &QCheckBox::clicked, this, [this] { ShowFontUsage(); });
    connect(Cnuraktstimme, &QCheckBox::clicked, this, [this] { ShowFontUsage(); });
    // A selection change in ListView2 runs both UpdateButtons and ShowFontUsage, so the occurrence
    // list follows the selected entry.
    for (QTreeWidget* list : { ListView_vorgabe, ListView_standard, ListView2 })
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(ListView2, &QTreeWidget::itemSelectionChanged, this, [this] { ShowFontUsage(); });
}

void TSchriftenForm::FormShow()
{
    FillLists();
    PageControl1->setCurrentIndex(0);
}

// Positions are captured before clearing, because a cleared list no longer knows what was
// selected.
void TSchriftenForm::FillLists()
{
    const std::vector<TFontTableEntry>& table = m_work.Header.FontTable;
    const int selected[3] = { SelectedData(ListView_vorgabe), SelectedData(ListView_standard), SelectedData(ListView2) };
    QTreeWidget* lists[3] = { ListView_vorgabe, ListView_standard, ListView2 };
    for (QTreeWidget* list : lists) {
        // Blocked so that clearing fires no itemSelectionChanged, which would rerun UpdateButtons
        // and ShowFontUsage on half-built lists.
        const QSignalBlocker block(list);
        list->clear();
    }
    // A table shorter than thirteen entries shows only as many roles as it has positions.
    const int roles = std::min<int>(RoleCount, static_cast<int>(table.size()));
    for (int p = 0; p < roles; ++p) {
        const TFontTableEntry& role = table[static_cast<size_t>(p)];
        // The shown font is the one of the entry holding the role's id, which after a swap in
        // ChangeRoleFont need not be the role's own position.
        const int entry = FindFontEntryById(m_work.Header, role.Id);
        QTreeWidget* list = p < StandardRoles ? ListView_standard : ListView_vorgabe;
        auto* item = new QTreeWidgetItem(list, { ToQString(RoleFontCaptions()[static_cast<size_t>(p)]),
                                                   ToQString(DescribeFontRec(table[static_cast<size_t>(entry)].Font)) });
        item->setData(0, Qt::UserRole, p);
    }
    for (size_t i = 0; i < table.size(); ++i) {
        auto* item = new QTreeWidgetItem(ListView2, { ToQString(DescribeFontRec(table[i].Font)) });
        item->setData(0, Qt::UserRole, static_cast<int>(i));
    }
    // Restoring the selection under a blocker re-selects the same position without firing the
    // selection handlers.
    for (int l = 0; l < 3; ++l) {
        const QSignalBlocker block(lists[l]);
        for (int row = 0; row < lists[l]->topLevelItemCount(); ++row)
            if (lists[l]->topLevelItem(row)->data(0, Qt::UserRole).toInt() == selected[l]) {
                lists[l]->setCurrentItem(lists[l]->topLevelItem(row));
                lists[l]->topLevelItem(row)->setSelected(true);
            }
    }
    UpdateButtons();
}

void TSchriftenForm::UpdateButtons()
{
    // Without a selection the buttons have nothing to change.
    BMarkSchriftAend->setEnabled(SelectedData(ListView_vorgabe) >= 0);
    Button1->setEnabled(SelectedData(ListView_standard) >= 0);
    BMarkSchriftAendern->setEnabled(SelectedData(ListView2) >= 0);
    // The voice filter only matters while occurrences are shown.
    Cnuraktstimme->setEnabled(XVerwendetIn->isChecked());
}

// The list's stored data is a table position. The dialog starts from the font the role's id
// currently resolves to.
void TSchriftenForm::ChangeRoleFont(QTreeWidget* list)
{
    std::vector<TFontTableEntry>& table = m_work.Header.FontTable;
    const int position = SelectedData(list);
    if (position < 0 || static_cast<size_t>(position) >= table.size())
        return;
    const int entry = FindFontEntryById(m_work.Header, table[static_cast<size_t>(position)].Id);
    TFontRec font = table[static_cast<size_t>(entry)].Font;
    if (!ChooseFont(font))
        return;
    // A yes replaces the font of the entry behind the role's id, so every element that carries
    // that id changes its look.
    if (MainWindowHooks().AskYesNo("Diese Schrift ist eine Standardschrift! Soll die neue Schrifteinstellung auch f\xFCr "
                                   "Symbole, die mit diesem Standard gesetzt wurden, verwendet werden?")) {
        table[static_cast<size_t>(entry)].Font = font;
    } else {
        // The elements set with the role's font keep their look: the role's
        // old id goes with the old font, the role takes the chosen font
        // under the id of the equal or new entry.
        const uint8_t id = FindFontInWork(m_work.Header, font, 0, 0);
        const int other = FindFontEntryById(m_work.Header, id);
        // Worked case: a role at position 2 has id 5, and the chosen font ends up at position 20
        // with id 30. After the swap, position 2 holds id 30 with the chosen font, and position 20
        // holds id 5 with position 2's old font, so elements tagged 5 keep their look. When other
        // equals position, the role's own slot already holds the chosen font and nothing moves.
        if (other != position) {
            TFontTableEntry& role = table[static_cast<size_t>(position)];
            TFontTableEntry& found = table[static_cast<size_t>(other)];
            std::swap(role.Id, found.Id);
            std::swap(role.Font, found.Font);
        }
    }
    FillLists();
}

// Changes one entry's font in place. Every element whose id points at that entry takes the new
// font, and no question is asked.
void TSchriftenForm::BMarkSchriftAendernClick()
{
    std::vector<TFontTableEntry>& table = m_work.Header.FontTable;
    const int index = SelectedData(ListView2);
    if (index < 0 || static_cast<size_t>(index) >= table.size())
        return;
    TFontRec font = table[static_cast<size_t>(index)].Font;
    if (!ChooseFont(font))
        return;
    table[static_cast<size_t>(index)].Font = font;
    FillLists();
}

void TSchriftenForm::ShowFontUsage()
{
    // Runs first so that the voice checkbox's state follows XVerwendetIn even when the method
    // returns early.
    UpdateButtons();
    // Cleared every time, so unchecking "Vorkommen anzeigen" or losing the selection empties the
    // occurrence list.
    VerwendetListView->clear();
    const int index = SelectedData(ListView2);
    if (!XVerwendetIn->isChecked() || index < 0 || static_cast<size_t>(index) >= m_work.Header.FontTable.size())
        return;
    const int id = m_work.Header.FontTable[static_cast<size_t>(index)].Id;
    // m_cursorVoice limits the search to one voice when "nur aktuelle Stimme" is checked.
    // Otherwise -1 covers all voices.
    for (const TFontUse& use : FindFontUses(m_work, id, Cnuraktstimme->isChecked() ? m_cursorVoice : -1))
        new QTreeWidgetItem(VerwendetListView, { ToQString(use.Voice), QString::number(use.Bar), ToQString(use.Text) });
}

void TSchriftenForm::alsstandardbtnClick()
{
    // Without a settings path nothing is stored and no message is shown.
    if (SettingsFilePath.empty())
        return;
    TMemIniFile ini(SettingsFilePath);
    const std::vector<TFontTableEntry>& table = m_work.Header.FontTable;
    // Keys Font1 to Font13 take positions 0 to 12, each as UTF-8 name, semicolon and size. A
    // position-0 font named Arial at size 12 becomes Font1=Arial;12. The loop stops early at the
    // table's end.
    for (int n = 1; n <= RoleCount && static_cast<size_t>(n) <= table.size(); ++n) {
        const TFontRec& font = table[static_cast<size_t>(n - 1)].Font;
        ini.WriteString("Default", "Font" + std::to_string(n), Cp1252ToUtf8(font.Name) + ";" + std::to_string(font.Size));
    }
    ini.UpdateFile();
}

} // namespace mvd
