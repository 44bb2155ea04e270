/*
 * Edits the program-wide parameter set one page at a time, choosing pages from a tree of numbered
 * nodes. When a node is selected, the page kind registered for its number is created in the page
 * area and filled from a copy of the set. When the node is left, the page is read back and only
 * that kind's fields are copied into the set. The save and load buttons first pass through
 * TreeView1Click, so the open page is stored before the set is written or replaced. Clicks and key
 * releases in the tree both end in TreeView1Click.
 */
#include "EingabeparamForm.h"

#include "ChordDisplayForms.h"
#include "Hooks.h"
#include "ParameterSources.h"
#include "Settings.h"
#include "SideFiles.h"
#include "TextBlockEditor.h"
#include "TextCodec.h"
#include "WithName.h"
#include "Work.h"
#include "WorkInPlace.h"
#include "WorkSaving.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cctype>
#include <filesystem>

namespace mvd {

namespace {

// Item data role that holds a node's number; NodeItem and TreeView1Click read the number back from
// each item through this role.
constexpr int NodeRole = Qt::UserRole;

// The extension, as UpperExtension returns it, must equal ".OVP", and the name must be longer than
// the extension alone, so a bare ".ovp" counts as not ending so and gets ".ovp" appended.
bool EndsWithOvp(const std::string& name)
{
    return UpperExtension(name) == ".OVP" && name.size() > 4;
}

// With the error_code overload, exists does not throw; a path that cannot be checked counts as
// absent, so saving goes ahead without the overwrite question.
bool FileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(FsPath(path), ec);
}

// Runs the key release of the tree like a click, as the arrow keys
// move through the pages.
class TTreeKeyFilter : public QObject {
public:
    TTreeKeyFilter(TeingabeparamForm* form)
        : QObject(form)
        , m_form(form)
    {
    }
    // The release arrives after the tree has already moved its current item, so the click opens
    // the page of the item now reached. Auto-repeat releases are skipped, so holding an arrow key
    // opens a page only at the final release. Returning false lets the tree handle the key as
    // usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            m_form->TreeView1Click();
        return false;
    }

private:
    TeingabeparamForm* m_form;
};

} // namespace

// Builds the tree with its fold buttons, the save and load buttons and the chord display group on
// the left, and an empty grid area on the right where pages are placed. FormShow runs last, once
// every widget exists.
TeingabeparamForm::TeingabeparamForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("eingabeparamForm"));
    // Leaving a page writes it into the work's parameter set.
    setProperty(EditsWorkInPlaceProperty, true);
    setWindowTitle(QStringLiteral("Eingabeparameter"));
    OKbtn->setObjectName(QStringLiteral("OKBtn"));
    auto* row = new QHBoxLayout;
    Body()->addLayout(row, 1);

    auto* left = new QVBoxLayout;
    TreeView1 = WithName(new QTreeWidget(this), "TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setMinimumWidth(220);
    left->addWidget(TreeView1, 1);
    auto* folding = new QHBoxLayout;
    aufklappenbtn = WithName(new QPushButton(QStringLiteral("+"), this), "aufklappenbtn");
    aufklappenbtn->setToolTip(QStringLiteral("Alle Knoten aufklappen"));
    zuklappenbtn = WithName(new QPushButton(QStringLiteral("\u2212"), this), "zuklappenbtn");
    zuklappenbtn->setToolTip(QStringLiteral("Alle Knoten zuklappen"));
    folding->addWidget(aufklappenbtn);
    folding->addWidget(zuklappenbtn);
    folding->addStretch();
    left->addLayout(folding);
    BitBtn1 = WithName(new QPushButton(QStringLiteral("Speichern"), this), "BitBtn1");
    BitBtn2 = WithName(new QPushButton(QStringLiteral("Speichern unter..."), this), "BitBtn2");
    BitBtn3 = WithName(new QPushButton(QStringLiteral("Laden..."), this), "BitBtn3");
    for (QPushButton* b : { BitBtn1, BitBtn2, BitBtn3 })
        left->addWidget(b);
    auto* display = WithName(new QGroupBox(QStringLiteral("Darstellungsvorgaben"), this), "GDarstellungsvorgaben");
    auto* displayBox = new QVBoxLayout(display);
    BitBtn4 = WithName(new QPushButton(QStringLiteral("Akkord-Darstellung"), display), "BitBtn4");
    displayBox->addWidget(BitBtn4);
    left->addWidget(display);
    row->addLayout(left);

    Seitenbereich = WithName(new QWidget(this), "Seitenbereich");
    Seitenbereich->setMinimumSize(680, 470);
    auto* area = new QGridLayout(Seitenbereich);
    area->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Seitenbereich, 1);

    // Item clicks and key releases both route to TreeView1Click, which reads the tree's current
    // item rather than the clicked one.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
    TreeView1->installEventFilter(new TTreeKeyFilter(this));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(aufklappenbtn, &QPushButton::clicked, this, [this] { aufklappenbtnClick(); });
    connect(zuklappenbtn, &QPushButton::clicked, this, [this] { zuklappenbtnClick(); });
    FormShow();
}

// The page goes before the dialog's children: it is a child of the area.
TeingabeparamForm::~TeingabeparamForm() = default;

// A null parent makes the item top level. The node number is stored under NodeRole so later
// lookups do not depend on the caption, which repeats for "Normal" and "Schlagzeug".
void TeingabeparamForm::AddNode(QTreeWidgetItem* parent, int node, const QString& caption, bool expanded)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
    item->setText(0, caption);
    item->setData(0, NodeRole, node);
    item->setExpanded(expanded);
}

// Drops any open page without reading it back, then rebuilds the tree. Leaves the page area empty
// with no node shown.
void TeingabeparamForm::FormShow()
{
    m_page.reset();
    m_pageKind = nullptr;
    m_shownNode = -1;
    m_skipReadBack = false;
    TreeView1->clear();
    struct TNode {
        int Node;
        const char* Caption;
        bool Child;
    };
    // Order matters: each child attaches to the nearest preceding top-level entry. Every group
    // except "Infos" (node 99) starts expanded. A node whose number has no registered page kind,
    // such as a group heading without a page, opens nothing when selected.
    static const TNode nodes[] = { { 99, "Infos", false }, { 1, "Noten", false }, { 11, "Notenwert", true },
        { 12, "Halslänge", true }, { 13, "Halsrichtung", true }, { 14, "Balkentrennung", true },
        { 15, "Abstände", true }, { 20, "Pausen", false }, { 30, "Symbole", false },
        { 40, "Justierung", false }, { 50, "Liedtext / Worte", false }, { 6, "Takt", false },
        { 61, "Häuser", true }, { 62, "Taktstrich", true }, { 70, "Akkordsymbole", false },
        { 8, "Noteneingabe", false }, { 84, "Bildschirmklaviatur", true }, { 81, "Schlagzeug", true },
        { 82, "Normal", true }, { 90, "Formatieren bei Eingabe", false }, { 91, "Normal", true },
        { 92, "Schlagzeug", true }, { 93, "Transkription", true }, { 100, "Eingabehilfen", false },
        { 101, "Akustik", true }, { 102, "Vorlage", true }, { 103, "Bildschirmtastatur", true },
        { 104, "Memory", true } };
    QTreeWidgetItem* group = nullptr;
    for (const TNode& n : nodes) {
        AddNode(n.Child ? group : nullptr, n.Node, QString::fromUtf8(n.Caption), n.Node != 99);
        // Only a top-level entry becomes the parent for the child rows that follow it.
        if (!n.Child)
            group = TreeView1->topLevelItem(TreeView1->topLevelItemCount() - 1);
    }
    // The dialog chooses no page itself.
    TreeView1->setCurrentItem(nullptr);
    TreeView1->clearSelection();
}

// Walks every item depth-first and returns the first one that carries the node number, or null
// when no item does. The table gives each node a distinct number.
QTreeWidgetItem* TeingabeparamForm::NodeItem(int node) const
{
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if ((*it)->data(0, NodeRole).toInt() == node)
            return *it;
    return nullptr;
}

// Reads the page back before destroying it, because the page owns the edited Working copy.
// CopyFields writes only the kind's fields into the set, so values that other pages own are
// untouched. Selecting the same node again stores the page and then rebuilds it fresh from the
// set. m_shownNode is updated even when the node has no page.
void TeingabeparamForm::TreeView1Click()
{
    if (m_page) {
        if (!m_skipReadBack) {
            m_page->ReadBack();
            m_pageKind->CopyFields(m_page->Working, ParameterSet());
        }
        m_page.reset();
        m_pageKind = nullptr;
    }
    const QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item)
        return;
    m_shownNode = item->data(0, NodeRole).toInt();
    const TInputParamPageKind* kind = FindInputParamPage(m_shownNode);
    if (!kind)
        return;
    m_page = kind->Create(Seitenbereich);
    m_pageKind = kind;
    auto* area = static_cast<QGridLayout*>(Seitenbereich->layout());
    // Pages not marked FillsArea sit in the top-left corner instead of stretching over the area.
    area->addWidget(m_page.get(), 0, 0, kind->FillsArea ? Qt::Alignment() : (Qt::AlignTop | Qt::AlignLeft));
    // Working must hold the current set before Fill, because Fill reads only from Working.
    m_page->Working = ParameterSet();
    m_page->Fill();
    m_page->show();
}

// Only the last part after either slash kind is kept: "sub/Chor" becomes "Chor.ovp" in the folder,
// and "Chor.ovp" stays as it is. An empty name, ".", "..", or a name ending in a slash gives an
// empty path, and the caller takes that as having no name.
std::string TeingabeparamForm::ParameterFilePath(const std::string& folder, const std::string& setName)
{
    // A loaded file may carry a name with folders in it: only its last part
    // names the file, so no name writes outside the parameter folder.
    const size_t cut = setName.find_last_of("/\\");
    std::string name = cut == std::string::npos ? setName : setName.substr(cut + 1);
    if (name.empty() || name == "." || name == "..")
        return std::string();
    if (!EndsWithOvp(name))
        name += ".ovp";
    return WithTrailingSlash(folder) + ToQString(name).toStdString();
}

// SaveParameterFile reports failure through its result; the path is shown in the message after
// passing through QString and FromQString.
void TeingabeparamForm::SaveTo(const std::string& path)
{
    if (!SaveParameterFile(path))
        MainWindowHooks().ShowMessage(
            "Parameterdatei konnte nicht gespeichert werden: " + FromQString(QString::fromStdString(path)));
}

// TreeView1Click first stores the open page and reopens it, so the file includes the current
// edits. Only "yes" to the overwrite question saves; "no" and "cancel" both return without
// writing.
void TeingabeparamForm::BitBtn1Click()
{
    TreeView1Click();
    const std::string path = ParameterFilePath(Settings.Folders[1], ParameterSetName(ParameterSet()));
    if (path.empty()) {
        MainWindowHooks().ShowMessage("Bitte zuerst eine Bezeichnung eingeben!");
        return;
    }
    if (FileExists(path)) {
        const std::string name
            = FromQString(QString::fromStdString(std::filesystem::path(path).filename().string()));
        if (AskYesNoCancelHook()("Datei " + name
                + " existiert bereits! \xDC"
                  "berschreiben?")
            != mrYes)
            return;
    }
    SaveTo(path);
}

// The proposed name is the set name with ".ovp" added, with folder parts left in. Unlike
// BitBtn1Click, the folder and the final name come from the file chooser. An empty answer means
// the chooser was cancelled.
void TeingabeparamForm::BitBtn2Click()
{
    TreeView1Click();
    TFileChoice choice;
    choice.Mode = TFileChoice::SaveFile;
    choice.Title = "Speichern unter";
    choice.Filter = "MELVARD-Parameterdatei (*.ovp)";
    choice.Folder = Settings.Folders[1];
    std::string proposed = ToQString(ParameterSetName(ParameterSet())).toStdString();
    if (!EndsWithOvp(proposed))
        proposed += ".ovp";
    choice.ProposedName = proposed;
    choice.DefaultSuffix = "ovp";
    const std::string path = AskForFile(choice);
    if (!path.empty())
        SaveTo(path);
}

// Clearing the current item before TreeView1Click stores the open page and leaves no page open
// while the set is replaced.
void TeingabeparamForm::BitBtn3Click()
{
    TreeView1->setCurrentItem(nullptr);
    TreeView1Click();
    TFileChoice choice;
    choice.Title = "Laden";
    choice.Filter = "Parameterdaten (*.ovp *.mvd);;MELVARD-Parameterdatei (*.ovp);;MELVARD-Datei "
                    "(*.mvd);;Alle Dateien (*)";
    choice.Folder = Settings.Folders[1];
    choice.DefaultSuffix = "ovp";
    const std::string path = AskForFile(choice);
    if (!path.empty()
        && AskYesNoCancelHook()("Bestehenden Datensatz mit neuen Daten \xFC"
                                "berschreiben?")
            == mrYes) {
        // Each outcome other than Read only shows a message; the set is left however
        // LoadParameterSource left it.
        switch (LoadParameterSource(path)) {
        case TParameterSourceRead::Read:
            break;
        case TParameterSourceRead::Unreadable:
            MainWindowHooks().ShowMessage(UnreadableParameterSource);
            break;
        case TParameterSourceRead::UnknownFormat:
            MainWindowHooks().ShowMessage("Dateiformat kann nicht geladen werden!");
            break;
        }
    }
    // "Infos" opens afresh with the loaded name; the page closed above was
    // already stored, and nothing of the old set may be written over the
    // loaded one.
    m_shownNode = -1;
    m_skipReadBack = true;
    // Runs whether or not anything was loaded: "Infos" is selected and opened, filled from the set
    // as it now stands.
    QTreeWidgetItem* info = NodeItem(99);
    TreeView1->setCurrentItem(info);
    TreeView1->setFocus();
    TreeView1Click();
    m_skipReadBack = false;
}

// Opens the chord display dialog modally on ConceptSystemDef's sheet options and settings through
// pointers. This edit bypasses the page and read-back mechanism.
void TeingabeparamForm::BitBtn4Click()
{
    TAkkordsymbolDarstellungForm form(this);
    form.DisplayBlock = &ConceptSystemDef().SheetOptions;
    form.DisplaySettings = &ConceptSystemDef().SheetSettings;
    form.exec();
}

void TeingabeparamForm::aufklappenbtnClick()
{
    TreeView1->expandAll();
}

void TeingabeparamForm::zuklappenbtnClick()
{
    TreeView1->collapseAll();
}

// Called when the dialog is confirmed: stores the open page and reopens it. It always returns
// true, so confirming never fails.
bool TeingabeparamForm::StoreValues()
{
    TreeView1Click();
    return true;
}

// Modal dialog; every page that was left has already reached the set, whatever exec returns.
void ShowInputParameters(QWidget* parent)
{
    TeingabeparamForm form(parent);
    form.exec();
}

} // namespace mvd
