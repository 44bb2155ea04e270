/*
 * Creates a layout (CreateMode 0), adds bars to one (1) or manages a layout's sheets (2), working
 * directly on TargetLayout's items. FormShow fills the controls from Assignment, PageSetup and the
 * template folder. layoutlisteAufbauen turns the layout's sheet items, or a proposed standard
 * sheet when there are none, into m_entries, whose indices the rows of layoutlistview carry.
 * Choosing a template or another layout as the source swaps in a copy of its items and parks the
 * layout's own items in m_ownItems, until "ohne Vorlage" brings them back. ValidateLayoutInput
 * enables OK after each change, and StoreValues writes bars, density, placement and the chosen
 * sheet id to Assignment.
 */
#include "LayoutErstellenForm.h"

#include "Delphi.h"
#include "EditZahl.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutDialogParts.h"
#include "LayoutItems.h"
#include "LayoutOpeners.h"
#include "LayoutbogenauswahlForm.h"
#include "MemoryStream.h"
#include "MixedControls.h"
#include "NameCombos.h"
#include "PageFormats.h"
#include "PageSetupPanel.h"
#include "PageUnits.h"
#include "ProcessState.h"
#include "Settings.h"
#include "SideFiles.h"
#include "SystemDefLookups.h"
#include "TextCodec.h"
#include "WorkSaving.h"
#include "Voice.h"
#include "Work.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

namespace mvd {

namespace {

namespace fs = std::filesystem;

// Holds the row's index into m_entries.
constexpr int EntryRole = Qt::UserRole + 1;

// The combo adapter FillLayoutNameCombo fills.
class TComboTarget : public TNameComboTarget {
public:
    // Lets FillLayoutNameCombo fill a QComboBox by forwarding each call to the box.
    explicit TComboTarget(QComboBox* box)
        : m_box(box)
    {
    }
    void Clear() override { m_box->clear(); }
    void AddItem(const std::string& name, int data) override { m_box->addItem(ToQString(name), data); }
    void SetCurrentIndex(int index) override { m_box->setCurrentIndex(index); }

private:
    QComboBox* m_box;
};

// Picture 0 is a green tick, as ValidateLayoutInput sets for a usable sheet. Picture 1 is a red
// circle, for a staff naming a voice the work lacks. Any other value draws the grey shape used for
// a sheet in use while adding bars.
QIcon EntryIcon(int picture)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (picture == 0) {
        p.setPen(QPen(QColor(40, 140, 60), 2));
        p.drawLine(3, 8, 7, 12);
        p.drawLine(7, 12, 13, 3);
    } else if (picture == 1) {
        p.setBrush(QColor(220, 60, 50));
        p.setPen(Qt::NoPen);
        p.drawEllipse(1, 1, 14, 14);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(8, 4, 8, 9);
        p.drawPoint(8, 12);
    } else {
        p.setBrush(QColor(120, 120, 120));
        p.setPen(Qt::NoPen);
        p.drawRect(4, 7, 8, 7);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(120, 120, 120), 1.5));
        p.drawArc(5, 2, 6, 9, 0, 180 * 16);
    }
    return QIcon(pixmap);
}

bool IsFile(const std::string& path)
{
    std::error_code ec;
    // An empty path, or any filesystem error reported through ec, gives false rather than an
    // exception.
    return !path.empty() && fs::is_regular_file(FsPath(path), ec);
}

// A whole number with blanks around it; 0 for anything else.
int RangeNumber(const QString& text)
{
    bool ok = false;
    // For example, " 12 " gives 12, while "1a" or "" gives 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// "5" gives 5 and 5, "3-7" 3 and 7; false for an empty text or a number
// not above 0.
bool ParseRange(const QString& text, int& first, int& last)
{
    // Without a dash the whole text gives both numbers. "3-" gives last 0, so the range is
    // rejected.
    const int dash = text.indexOf(QLatin1Char('-'));
    first = RangeNumber(dash < 0 ? text : text.left(dash));
    last = RangeNumber(dash < 0 ? text : text.mid(dash + 1));
    return !text.trimmed().isEmpty() && first > 0 && last > 0;
}

void MoveItems(TLayoutItemList& from, TLayoutItemList& to)
{
    for (auto& item : from.ReleaseAll())
        to.Add(std::move(item));
}

} // namespace

TLayoutErstellenForm::TLayoutErstellenForm(TLayout& target, int mode, QWidget* parent)
    : TMvdDialog(parent)
    , TargetLayout(&target)
    , CreateMode(mode)
{
    setObjectName(QStringLiteral("LayoutErstellenForm"));
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("PageControl1"));
    Body()->addWidget(Pages);
    BuildGeneralPage();
    BuildSheetPage();
    BuildBreakPage();
    BuildPagePage();
    Lhinweis = new QLabel(this);
    Lhinweis->setObjectName(QStringLiteral("Lhinweis"));
    Lhinweis->setStyleSheet(QStringLiteral("color: #b00000;"));
    Lhinweis->setWordWrap(true);
    Body()->addWidget(Lhinweis);
    // The folder and file are only remembered here; FormShow and the sheet buttons read them
    // later.
    TemplateFolder = Settings.Folders[2];
    SheetTemplateFile = Settings.LobVorlage;
    setMinimumSize(780, 480);
}

TLayoutErstellenForm::~TLayoutErstellenForm()
{
    // The layout keeps a source's items; its former own list goes.
    m_ownItems.reset();
}

void TLayoutErstellenForm::BuildGeneralPage()
{
    auto* page = new QWidget(Pages);
    page->setObjectName(QStringLiteral("Allgemein"));
    auto* form = new QFormLayout(page);
    EName = new QLineEdit(page);
    EName->setObjectName(QStringLiteral("EName"));
    EName->setMaxLength(80);
    form->addRow(QStringLiteral("Name"), EName);
    Cautomatisch_nachtragen = new QCheckBox(
        QStringLiteral("neue Takte aus dem Konzept automatisch in diesem Layout nachtragen"), page);
    Cautomatisch_nachtragen->setObjectName(QStringLiteral("Cautomatisch_nachtragen"));
    Cautomatisch_nachtragen->setChecked(true);
    form->addRow(Cautomatisch_nachtragen);
    const auto labelBox = [&](const char* name, const QString& text) {
        auto* box = new QCheckBox(text, page);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(true);
        form->addRow(box);
        return box;
    };
    XTitelblock = labelBox("XTitelblock", QStringLiteral("Titel und Komponist aus dem Werkkopf"));
    XInstrumentennamen = labelBox("XInstrumentennamen", QStringLiteral("Instrumentennamen (erste Zeile lang, dann kurz)"));
    XTaktzahlen = labelBox("XTaktzahlen", QStringLiteral("Taktzahlen am Zeilenanfang"));
    ImagePicker1 = MakeListSymbolPicker(page);
    form->addRow(QStringLiteral("Symbol in Liste"), ImagePicker1);
    auto* sources = new QGroupBox(QStringLiteral(" Vorlage "), page);
    auto* grid = new QGridLayout(sources);
    Rohnevorlage = new QRadioButton(QStringLiteral("ohne Vorlage"), sources);
    Rohnevorlage->setObjectName(QStringLiteral("Rohnevorlage"));
    Rohnevorlage->setChecked(true);
    Rschablone = new QRadioButton(QStringLiteral("mit Schablone"), sources);
    Rschablone->setObjectName(QStringLiteral("Rschablone"));
    CSchablone = new QComboBox(sources);
    CSchablone->setObjectName(QStringLiteral("CSchablone"));
    Lschabbeschr = new QLabel(sources);
    Lschabbeschr->setObjectName(QStringLiteral("Lschabbeschr"));
    Lschabbeschr->setWordWrap(true);
    Rlayout = new QRadioButton(QStringLiteral("wie Layout"), sources);
    Rlayout->setObjectName(QStringLiteral("Rlayout"));
    Clayoutvorlage = new QComboBox(sources);
    Clayoutvorlage->setObjectName(QStringLiteral("Clayoutvorlage"));
    Llayoutbeschr = new QLabel(sources);
    Llayoutbeschr->setObjectName(QStringLiteral("Llayoutbeschr"));
    Llayoutbeschr->setWordWrap(true);
    Clayoutumbruch = new QCheckBox(QStringLiteral("Notenzeilenumbruch \u00fcbernehmen"), sources);
    Clayoutumbruch->setObjectName(QStringLiteral("Clayoutumbruch"));
    grid->addWidget(Rohnevorlage, 0, 0, 1, 2);
    grid->addWidget(Rschablone, 1, 0);
    grid->addWidget(CSchablone, 1, 1);
    grid->addWidget(Lschabbeschr, 2, 1);
    grid->addWidget(Rlayout, 3, 0);
    grid->addWidget(Clayoutvorlage, 3, 1);
    grid->addWidget(Llayoutbeschr, 4, 1);
    grid->addWidget(Clayoutumbruch, 5, 1);
    grid->setColumnStretch(1, 1);
    form->addRow(sources);
    Pages->addTab(page, QStringLiteral("Allgemein"));
    connect(EName, &QLineEdit::textChanged, this, [this] { ValidateLayoutInput(); });
    connect(Rohnevorlage, &QRadioButton::clicked, this, [this] { RohnevorlageClick(); });
    connect(Rschablone, &QRadioButton::clicked, this, [this] { CSchabloneChange(); });
    // FormShow refills CSchablone while m_building is set. Without this guard, filling the combo
    // would already load a template and replace the layout's items.
    connect(CSchablone, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_building)
            CSchabloneChange();
    });
    connect(Rlayout, &QRadioButton::clicked, this, [this] { RlayoutClick(); });
    connect(Clayoutvorlage, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_building)
            RlayoutClick();
    });
    connect(Clayoutumbruch, &QCheckBox::toggled, this, [this] { ValidateLayoutInput(); });
}

void TLayoutErstellenForm::BuildSheetPage()
{
    auto* page = new QWidget(Pages);
    page->setObjectName(QStringLiteral("Layoutbogen"));
    auto* row = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Layoutb\u00f6gen dieses Layouts"), page));
    layoutlistview = new QTreeWidget(page);
    layoutlistview->setObjectName(QStringLiteral("layoutlistview"));
    layoutlistview->setRootIsDecorated(false);
    layoutlistview->setColumnCount(3);
    layoutlistview->setHeaderLabels({ QString(), QStringLiteral("Name"), QStringLiteral("Beschreibung") });
    layoutlistview->setColumnWidth(0, 44);
    layoutlistview->setColumnWidth(1, 130);
    left->addWidget(layoutlistview, 1);
    auto* buttons = new QHBoxLayout;
    BLayoutbogenAnz = new QPushButton(QStringLiteral("Layoutbogen anzeigen"), page);
    BLayoutbogenAnz->setObjectName(QStringLiteral("BLayoutbogenAnz"));
    BitBtn3 = new QPushButton(QStringLiteral("Layoutbogen neu"), page);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn4 = new QPushButton(QStringLiteral("Layoutbogen l\u00f6schen"), page);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    buttons->addWidget(BLayoutbogenAnz);
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn4);
    left->addLayout(buttons);
    row->addLayout(left, 3);
    auto* voices = new QGroupBox(QStringLiteral("Stimmen in diesem Layout"), page);
    auto* voicesLayout = new QVBoxLayout(voices);
    stimmenscrollbox = new QScrollArea(voices);
    stimmenscrollbox->setObjectName(QStringLiteral("stimmenscrollbox"));
    stimmenscrollbox->setWidgetResizable(true);
    voicesLayout->addWidget(stimmenscrollbox);
    row->addWidget(voices, 2);
    Pages->addTab(page, QStringLiteral("Layoutbogen"));
    // Rebuilding the list clears and refills the rows; the guard keeps those intermediate changes
    // from running the selection handler.
    connect(layoutlistview, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_building)
            layoutlistviewChange();
    });
    connect(BLayoutbogenAnz, &QPushButton::clicked, this, [this] { BLayoutbogenAnzClick(); });
    // The "Layoutbogen neu" button runs BitBtn5Click.
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
}

void TLayoutErstellenForm::BuildBreakPage()
{
    auto* page = new QWidget(Pages);
    page->setObjectName(QStringLiteral("Umbruch"));
    auto* layout = new QVBoxLayout(page);
    auto* density = new QHBoxLayout;
    density->addWidget(new QLabel(QStringLiteral("Notendichte:"), page));
    ENotendichte = new TEditZahl(page);
    ENotendichte->setObjectName(QStringLiteral("ENotendichte"));
    PrepareNumberEdit(ENotendichte, 0, 999, 0);
    ENotendichte->setMaximumWidth(70);
    density->addWidget(ENotendichte);
    density->addWidget(new QLabel(QStringLiteral("%"), page));
    density->addStretch(1);
    layout->addLayout(density);
    auto* range = new QGridLayout;
    RAlleTakte = new QRadioButton(QStringLiteral("alle Takte"), page);
    RAlleTakte->setObjectName(QStringLiteral("RAlleTakte"));
    RVonTakt = new QRadioButton(QStringLiteral("Taktbereich \u00a7"), page);
    RVonTakt->setObjectName(QStringLiteral("RVonTakt"));
    Etaktbereich = new QLineEdit(page);
    Etaktbereich->setObjectName(QStringLiteral("Etaktbereich"));
    Etaktbereich->setMaximumWidth(120);
    range->addWidget(RAlleTakte, 0, 0);
    range->addWidget(RVonTakt, 1, 0);
    range->addWidget(Etaktbereich, 1, 1);
    range->setColumnStretch(2, 1);
    layout->addLayout(range);
    auto* place = new QGroupBox(QStringLiteral(" in bestehendes Layout einf\u00fcgen "), page);
    place->setObjectName(QStringLiteral("Reinfuegenort"));
    auto* placeLayout = new QVBoxLayout(place);
    RvorZeile = new QRadioButton(QStringLiteral("vor aktueller Zeile"), place);
    RvorZeile->setObjectName(QStringLiteral("RvorZeile"));
    RnachZeile = new QRadioButton(QStringLiteral("nach aktueller Zeile"), place);
    RnachZeile->setObjectName(QStringLiteral("RnachZeile"));
    RamEnde = new QRadioButton(QStringLiteral("am Ende des Layouts"), place);
    RamEnde->setObjectName(QStringLiteral("RamEnde"));
    placeLayout->addWidget(RvorZeile);
    placeLayout->addWidget(RnachZeile);
    placeLayout->addWidget(RamEnde);
    Reinfuegenort = place;
    layout->addWidget(place);
    layout->addStretch(1);
    Pages->addTab(page, QStringLiteral("Umbruch"));
    connect(ENotendichte, &QLineEdit::textChanged, this, [this] { ValidateLayoutInput(); });
    connect(RAlleTakte, &QRadioButton::toggled, this, [this] { ValidateLayoutInput(); });
    // textEdited fires only for user typing, so FormShow's setText does not switch the radio.
    // Typing a range selects "Taktbereich".
    connect(Etaktbereich, &QLineEdit::textEdited, this, [this] {
        RVonTakt->setChecked(true);
        ValidateLayoutInput();
    });
}

void TLayoutErstellenForm::BuildPagePage()
{
    // The panel owns the page-setup controls; the fields below only point at its widgets.
    m_pagePanel = new TPageSetupPanel(Pages);
    m_pagePanel->setObjectName(QStringLiteral("Seiteneinstellungen"));
    CSeitenformat = m_pagePanel->CSeitenformat;
    ELaenge = m_pagePanel->ELaenge;
    EBreite = m_pagePanel->EBreite;
    einheit_formatbox = m_pagePanel->einheit_formatbox;
    ESeitenrLi = m_pagePanel->ESeitenrLi;
    ESeitenrRe = m_pagePanel->ESeitenrRe;
    ESeitenrOb = m_pagePanel->ESeitenrOb;
    ESeitenrUnt = m_pagePanel->ESeitenrUnt;
    seitenraenderbox = m_pagePanel->seitenraenderbox;
    EZaehlgBeginnBeiSeit = m_pagePanel->EZaehlgBeginnBeiSeit;
    XDoppelsLayout = m_pagePanel->XDoppelsLayout;
    XVertikalerAusgleich = m_pagePanel->XVertikalerAusgleich;
    Pages->addTab(m_pagePanel, QStringLiteral("Seiteneinstellungen"));
}

// 0 means no source, 1 a layout template (Schablone), 2 another layout.
int TLayoutErstellenForm::Source() const
{
    if (Rschablone->isChecked())
        return 1;
    return Rlayout->isChecked() ? 2 : 0;
}

void TLayoutErstellenForm::FormShow()
{
    // Holds off the change handlers while the combos and fields are filled.
    m_building = true;
    // Layout templates of the template folder: a file is listed only when
    // it opens with a template header.
    m_templates.clear();
    CSchablone->clear();
    std::error_code ec;
    std::vector<std::string> paths;
    // Only regular .ovl files are taken. An error ends the folder walk quietly, and a missing
    // folder lists nothing.
    if (!TemplateFolder.empty() && fs::is_directory(FsPath(TemplateFolder), ec))
        for (fs::directory_iterator it(FsPath(TemplateFolder), ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".ovl" && it->is_regular_file(ec))
                paths.push_back(it->path().string());
    // The files are sorted, so the combo order and m_templates share indices. CSchabloneChange
    // relies on that.
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        TMemoryStream stream;
        TTemplateHeader header;
        if (!LoadFileToStream(path, stream) || stream.Size() < 2)
            continue;
        // A file whose first small int is not the template header is skipped. The stream is
        // rewound because the header reader starts at the beginning.
        if (ReadSmallInt(stream) != ItemTemplateHeader)
            continue;
        stream.Position = 0;
        try {
            if (!ReadLayoutTemplateHeader(stream, header))
                continue;
        } catch (const EReadError&) {
            continue;
        }
        m_templates.push_back({ header.Name, header.Description, path });
        CSchablone->addItem(ToQString(header.Name));
    }
    // Without a template the "mit Schablone" choice is disabled.
    Rschablone->setEnabled(!m_templates.empty());
    CSchablone->setEnabled(!m_templates.empty());
    TComboTarget layouts(Clayoutvorlage);
    // Each combo item's data is the layout's list index, which is how RlayoutClick reads it.
    FillLayoutNameCombo(std::max(0, Cursor.LastLayout), WorkHeader().SettingsValue1 == 1 ? 1 : 0, -1, layouts);
    const bool hasLayouts = LayoutList().Count() > 0;
    // Copying from a layout needs at least one layout, so those controls are hidden otherwise.
    for (QWidget* w : std::initializer_list<QWidget*> { Rlayout, Clayoutvorlage, Llayoutbeschr, Clayoutumbruch })
        w->setVisible(hasLayouts);

    EName->setText(ToQString(TargetLayout->LayoutName));
    RAlleTakte->setChecked(Assignment.AllBars != 0);
    RVonTakt->setChecked(Assignment.AllBars == 0);
    // From bar 3 to 7 shows "3-7". Equal bars show one number, and a from-bar below 1 shows as 1,
    // so 0 to 0 gives "1".
    const int first = std::max(1, Assignment.FromBar);
    Etaktbereich->setText(Assignment.FromBar == Assignment.ToBar
            ? QString::number(first)
            : QString::number(first) + QLatin1Char('-') + QString::number(Assignment.ToBar));
    ENotendichte->SetValue(Assignment.Density);
    RvorZeile->setChecked(Assignment.Placement == 0);
    RnachZeile->setChecked(Assignment.Placement == 1);
    // Any placement other than 0 or 1 selects "am Ende"; StoreValues writes 4 for it.
    RamEnde->setChecked(Assignment.Placement != 0 && Assignment.Placement != 1);

    m_building = false;
    m_pagePanel->ShowPage(PageSetup);

    layoutlisteAufbauen();
    // The tabs are found by object name so they can be hidden or shown regardless of their order.
    const int general = Pages->indexOf(Pages->findChild<QWidget*>(QStringLiteral("Allgemein")));
    const int sheets = Pages->indexOf(Pages->findChild<QWidget*>(QStringLiteral("Layoutbogen")));
    const int breaks = Pages->indexOf(Pages->findChild<QWidget*>(QStringLiteral("Umbruch")));
    const int pageSetup = Pages->indexOf(Pages->findChild<QWidget*>(QStringLiteral("Seiteneinstellungen")));
    // Creating hides the insertion place. Adding and sheet management hide the general and page
    // tabs, and only adding keeps the break tab.
    if (CreateMode == 0) {
        setWindowTitle(QStringLiteral("Layout erstellen"));
        Reinfuegenort->setVisible(false);
        Pages->setCurrentIndex(general);
        EName->setFocus();
    } else {
        setWindowTitle(CreateMode == 1 ? QStringLiteral("Layout erg\u00e4nzen") : QStringLiteral("Layoutb\u00f6gen"));
        Pages->setTabVisible(general, false);
        Pages->setTabVisible(pageSetup, false);
        Pages->setTabVisible(breaks, CreateMode == 1);
        Pages->setCurrentIndex(sheets);
    }
    ValidateLayoutInput();
}

void TLayoutErstellenForm::CSeitenformatChange()
{
    m_pagePanel->CSeitenformatChange();
}

void TLayoutErstellenForm::seitenraenderboxChange()
{
    m_pagePanel->seitenraenderboxChange();
}

// Proposes a sheet only when no source is chosen and the layout has no sheet yet. It takes the
// first standard sheet of the template file that fits the work's voice count. Failing that, it
// takes a copy of the file's last sheet, or the concept's staves when the file has none. The entry
// gets Position -1, which marks it as not yet in the layout; AddSheetCopy adds it there later.
void TLayoutErstellenForm::ReadSheetTemplates()
{
    if (Source() != 0 || NextSystemDefId(TargetLayout->Items) != 1)
        return;
    for (const auto& item : TargetLayout->Items)
        if (item->Sheet())
            return;
    TOwnedList<TSystemDef> sheets;
    std::vector<uint8_t> tail;
    if (IsFile(SheetTemplateFile))
        ReadLayoutSheetTemplates(SheetTemplateFile, sheets, tail);
    const int voices = VoiceList().Count();
    auto entry = std::make_unique<Tlobeintrag>();
    entry->Position = -1;
    for (const auto& sheet : sheets) {
        if (IsStandardTemplate(*sheet) && sheet->Staves.Count() <= voices) {
            entry->Owned = CreateSystemDef();
            AssignSystemDef(entry->Owned.get(), sheet.get());
            entry->Origin = "Standard";
            break;
        }
    }
    if (!entry->Owned) {
        entry->Owned = CreateSystemDef();
        // No standard sheet fits, so the last sheet of the file is used.
        if (!sheets.Empty()) {
            AssignSystemDef(entry->Owned.get(), sheets[sheets.Count() - 1]);
        } else {
            // Without any template sheet the concept's staves make the
            // sheet, so a fresh installation can lay a work out.
            AssignSystemDef(entry->Owned.get(), &ConceptSystemDef());
            entry->Owned->Name = "Standard";
        }
        InitSystemDefDefaults(entry->Owned.get());
        if (sheets.Empty())
            SetNewLayoutDistances(*entry->Owned);
        entry->Origin = "Standard fix";
    }
    // Every proposed sheet takes the concept's sheet options, whichever source it came from.
    entry->Owned->SheetOptions = ConceptSystemDef().SheetOptions;
    entry->Sheet = entry->Owned.get();
    m_entries.push_back(std::move(entry));
}

void TLayoutErstellenForm::layoutlisteAufbauen()
{
    // The previous selection is found again by its sheet id (Position) after the rebuild.
    const Tlobeintrag* previous = SelectedEntry();
    const int previousPosition = previous ? previous->Position : 0;
    m_building = true;
    // Template entries survive a rebuild while no source list replaced the
    // layout's own list.
    std::vector<std::unique_ptr<Tlobeintrag>> kept;
    // A proposed entry is kept only when no source list is in use; with a source, the source's
    // sheets replace it.
    for (auto& entry : m_entries)
        if (entry->Position < 0 && Source() == 0)
            kept.push_back(std::move(entry));
    m_entries.clear();
    for (const auto& item : TargetLayout->Items) {
        TSystemDef* sheet = item->Sheet();
        if (!sheet)
            continue;
        auto entry = std::make_unique<Tlobeintrag>();
        entry->Name = sheet->Name;
        entry->Description = sheet->Description;
        entry->Position = sheet->Id;
        entry->Sheet = sheet;
        entry->Origin = "aktuell";
        // Only when adding bars is a sheet already used in the layout locked against voice
        // changes.
        entry->InUse = CreateMode == 1 && IsLayoutSheetUsed(sheet->Id, TargetLayout->Items);
        m_entries.push_back(std::move(entry));
    }
    // An existing proposal is reused, so edits to it survive. A new one is read only when there is
    // none and the layout has no sheets.
    if (m_entries.empty() && !kept.empty()) {
        for (auto& entry : kept)
            m_entries.push_back(std::move(entry));
    } else if (m_entries.empty()) {
        ReadSheetTemplates();
    }
    // Refreshes a proposal's shown name and description from its sheet after it may have been
    // edited.
    for (auto& entry : m_entries) {
        if (entry->Position < 0) {
            entry->Name = entry->Sheet->Name;
            entry->Description = entry->Sheet->Description;
        }
    }
    layoutlistview->clear();
    QTreeWidgetItem* select = nullptr;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Tlobeintrag& entry = *m_entries[i];
        auto* row = new QTreeWidgetItem(layoutlistview);
        row->setData(0, EntryRole, static_cast<qulonglong>(i));
        // Column 0 shows the sheet id as a letter: id 1 gives 'A' (1 + 64), id 3 gives 'C'. A
        // proposal shows nothing.
        row->setText(0, entry.Position > 0 ? QString(QChar(entry.Position + 64)) : QString());
        row->setText(1, ToQString(entry.Name));
        // A proposal shows where it came from ("Standard" or "Standard fix") instead of a
        // description.
        row->setText(2, ToQString(entry.Position < 0 ? entry.Origin : entry.Description));
        if (entry.Position == previousPosition)
            select = row;
    }
    // A single row is selected even if nothing matched before.
    if (!select && m_entries.size() == 1)
        select = layoutlistview->topLevelItem(0);
    // The guard is lifted before setCurrentItem so that change reaches the handler. The explicit
    // call after it covers the case where the current item does not change.
    m_building = false;
    if (select)
        layoutlistview->setCurrentItem(select);
    layoutlistviewChange();
}

Tlobeintrag* TLayoutErstellenForm::SelectedEntry() const
{
    const QTreeWidgetItem* row = layoutlistview->currentItem();
    if (!row)
        return nullptr;
    // The stored index is checked against m_entries before use.
    const size_t index = row->data(0, EntryRole).toULongLong();
    return index < m_entries.size() ? m_entries[index].get() : nullptr;
}

void TLayoutErstellenForm::layoutlistviewChange()
{
    Tlobeintrag* entry = SelectedEntry();
    // When creating a layout, a one-staff sheet is bound to the cursor's voice each time it is
    // selected.
    if (entry && CreateMode == 0 && entry->Sheet->Staves.Count() == 1)
        entry->Sheet->Staves[0]->Voice = Cursor.Stiak;
    ShowVoicePanel(entry);
    BLayoutbogenAnz->setEnabled(entry && static_cast<bool>(LayoutSheetEditorHook()));
    BitBtn4->setEnabled(entry != nullptr);
    ValidateLayoutInput();
}

void TLayoutErstellenForm::ShowVoicePanel(Tlobeintrag* entry)
{
    // A fresh panel is built each time. setWidget destroys the previous panel along with its
    // combos and their connections.
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    if (entry) {
        const TStimmenListe& voices = VoiceList();
        // When adding bars, a sheet already in use is shown but cannot be changed.
        const bool locked = CreateMode == 1 && entry->InUse;
        for (int s = 0; s < entry->Sheet->Staves.Count(); ++s) {
            TStaffEntry* staff = entry->Sheet->Staves[s];
            grid->addWidget(new QLabel(QString::number(s + 1) + QLatin1Char('.'), panel), s, 0);
            auto* box = new QComboBox(panel);
            box->setObjectName(QStringLiteral("Stimme") + QString::number(s + 1));
            for (int v = 0; v < voices.Count(); ++v)
                box->addItem(ToQString(GetVoiceDisplayName(voices[v])), v);
            // A staff naming a missing voice shows empty and keeps its voice.
            box->setCurrentIndex(staff->Voice >= 0 && staff->Voice < voices.Count() ? staff->Voice : -1);
            box->setEnabled(!locked);
            // activated fires only on a user choice, so setting the shown index above writes
            // nothing. The captured staff belongs to the shown entry's sheet, and the panel is
            // rebuilt on each selection.
            connect(box, &QComboBox::activated, this, [this, staff, box] {
                staff->Voice = box->currentData().toInt(); // stimmenzuordnungaendern
                ValidateLayoutInput();
            });
            grid->addWidget(box, s, 1);
        }
    }
    // A stretch row below the staves keeps them at the top of the scroll area.
    grid->setRowStretch(entry ? entry->Sheet->Staves.Count() : 0, 1);
    stimmenscrollbox->setWidget(panel);
}

void TLayoutErstellenForm::ValidateLayoutInput()
{
    // Skips checks while controls are being filled, since half-filled fields would give false
    // hints.
    if (m_building)
        return;
    QString hint;
    bool ok = true;
    // Sheet management has no bar range or density, so those checks apply only in modes 0 and 1. A
    // density of 15 fails, while 20 passes.
    if (CreateMode != 2) {
        int first = 0;
        int last = 0;
        if (RVonTakt->isChecked() && !ParseRange(Etaktbereich->text(), first, last)) {
            hint = QStringLiteral("Angabe zu Taktbereich nicht korrekt");
            ok = false;
        } else if (ENotendichte->GetValue() < 20) {
            hint = QStringLiteral("Angabe zur Notendichte nicht korrekt (muss gr\u00f6\u00dfer als 20% sein)!");
            ok = false;
        }
    }
    const int voices = VoiceList().Count();
    bool missingVoice = false;
    for (int i = 0; i < layoutlistview->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = layoutlistview->topLevelItem(i);
        Tlobeintrag& entry = *m_entries[row->data(0, EntryRole).toULongLong()];
        entry.Picture = 0;
        // A staff whose voice is at or beyond the work's voice count marks the sheet with the
        // warning picture.
        for (const auto& staff : entry.Sheet->Staves)
            if (staff->Voice >= voices)
                entry.Picture = 1;
        // In use while adding bars overrides the warning picture.
        if (CreateMode == 1 && entry.InUse)
            entry.Picture = 2;
        missingVoice = missingVoice || entry.Picture == 1;
        row->setIcon(0, EntryIcon(entry.Picture));
    }
    // With a template as the source, only missing voices block OK, and no sheet needs to be
    // selected. In every other case a valid input still needs a selected entry.
    if (CreateMode != 2 && Source() == 1) {
        if (missingVoice) {
            hint = QStringLiteral("Layoutb\u00f6gen in Schablone verwenden Stimmen, die in diesem Werk nicht "
                                  "vorhanden sind!");
            ok = false;
        }
    } else if (ok && !SelectedEntry()) {
        // Also in mode 2: a bar entry must name a sheet of its layout.
        hint = QStringLiteral("Bitte Layoutbogen ausw\u00e4hlen / anlegen");
        ok = false;
    }
    OKbtn->setEnabled(ok);
    Lhinweis->setText(ok ? QString() : hint);
    Lhinweis->setVisible(!ok);
}

void TLayoutErstellenForm::UseSourceItems(std::unique_ptr<TLayoutItemList> items)
{
    // Only the first source switch parks the layout's own items. Later switches keep that parked
    // list, and Clear discards the previous source's copy.
    if (!m_ownItems) {
        m_ownItems = std::make_unique<TLayoutItemList>();
        MoveItems(TargetLayout->Items, *m_ownItems);
    }
    TargetLayout->Items.Clear();
    MoveItems(*items, TargetLayout->Items);
    // The entries point into the items just replaced, so they are dropped before the rebuild.
    m_entries.clear();
    layoutlisteAufbauen();
    // The page settings tab is hidden while a source supplies the items.
    Pages->setTabVisible(Pages->indexOf(Pages->findChild<QWidget*>(QStringLiteral("Seiteneinstellungen"))), false);
}

void TLayoutErstellenForm::RestoreOwnItems()
{
    // Nothing to do when no source was used.
    if (m_ownItems) {
        TargetLayout->Items.Clear();
        MoveItems(*m_ownItems, TargetLayout->Items);
        m_ownItems.reset();
    }
}

void TLayoutErstellenForm::CSchabloneChange()
{
    const int index = CSchablone->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_templates.size()))
        return;
    const TTemplateDescriptor& chosen = m_templates[static_cast<size_t>(index)];
    Lschabbeschr->setText(ToQString(chosen.Description));
    auto items = std::make_unique<TLayoutItemList>();
    // A failed load leaves an empty list, so the layout gets no items from that template.
    if (!LoadLayoutTemplate(chosen.Path, *items))
        items->Clear(); // a damaged template is never half-used
    // Ticking the radio here also covers a change made through the combo alone.
    Rschablone->setChecked(true);
    UseSourceItems(std::move(items));
}

void TLayoutErstellenForm::RlayoutClick()
{
    const int layout = Clayoutvorlage->currentData().toInt();
    // Out-of-range combo data (no layouts, or an empty combo) leaves everything unchanged.
    if (layout < 0 || layout >= LayoutList().Count())
        return;
    const TLayout& source = *LayoutList()[layout];
    Llayoutbeschr->setText(ToQString(source.LayoutComment));
    TMemoryStream stream;
    // Writing the items and reading them back gives new items for the target. The source layout's
    // own items stay untouched.
    WriteLayoutItems(stream, source.Items);
    stream.Position = 0;
    auto items = std::make_unique<TLayoutItemList>();
    uint16_t breaks = 0;
    ReadLayoutItems(stream, source.Items.Count(), *items, WorkHeader().WorkFileVersion, breaks);
    Rlayout->setChecked(true);
    UseSourceItems(std::move(items));
}

void TLayoutErstellenForm::RohnevorlageClick()
{
    RestoreOwnItems();
    m_entries.clear();
    layoutlisteAufbauen();
    Pages->setTabVisible(Pages->indexOf(Pages->findChild<QWidget*>(QStringLiteral("Seiteneinstellungen"))), true);
}

void TLayoutErstellenForm::ItemInserted(int index)
{
    // When adding bars or managing sheets, the cursor row keeps pointing at the same item. For
    // example, with aktzeile 5, inserting at 0 makes it 6. When creating, the cursor is left
    // alone.
    if (CreateMode != 0 && index <= Cursor.aktzeile)
        ++Cursor.aktzeile;
}

void TLayoutErstellenForm::ItemRemoved(int index)
{
    // Removing an item before the cursor row moves the row up by one; removing the cursor row
    // itself leaves it unchanged.
    if (CreateMode != 0 && index < Cursor.aktzeile)
        --Cursor.aktzeile;
}

int TLayoutErstellenForm::AddSheetCopy(const TSystemDef& sheet, int place, const std::string& name)
{
    // An id of 0 or less means the layout has no free sheet id left; 0 is then returned and
    // nothing is added.
    const int id = NextSystemDefId(TargetLayout->Items);
    if (id <= 0) {
        MainWindowHooks().ShowMessage("Dieses Layout hat bereits 255 Layoutb\xF6gen; es kann kein weiterer "
                                      "angelegt werden.");
        return 0;
    }
    auto copy = CreateItemSystemDef();
    AssignSystemDef(copy.get(), &sheet);
    copy->Id = static_cast<uint8_t>(id);
    copy->Name = name;
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = ItemSheetUse;
    item->Payload = std::move(copy);
    // A negative place appends the item; any other value inserts it at the front.
    const int index = place < 0 ? TargetLayout->Items.Count() : 0;
    TargetLayout->Items.Insert(index, std::move(item));
    ItemInserted(index);
    return id;
}

void TLayoutErstellenForm::BitBtn5Click()
{
    TOwnedList<TSystemDef> templates;
    std::vector<uint8_t> tail;
    // The template file is read afresh each time. A missing file gives the chooser an empty list.
    if (IsFile(SheetTemplateFile))
        ReadLayoutSheetTemplates(SheetTemplateFile, templates, tail);
    TLayoutbogenauswahlform chooser(templates, VoiceList().Count(), this);
    if (chooser.exec() != mrOk || !chooser.SelectedSheet())
        return;
    const TSystemDef& chosen = *chooser.SelectedSheet();
    // The chosen sheet is copied in at the front under its own name.
    const int id = AddSheetCopy(chosen, 0, chosen.Name);
    if (id == 0)
        return;
    m_entries.clear();
    layoutlisteAufbauen();
    // Rows are searched by sheet id so the new sheet ends up selected.
    for (int i = 0; i < layoutlistview->topLevelItemCount(); ++i)
        if (m_entries[layoutlistview->topLevelItem(i)->data(0, EntryRole).toULongLong()]->Position == id)
            layoutlistview->setCurrentItem(layoutlistview->topLevelItem(i));
}

void TLayoutErstellenForm::BLayoutbogenAnzClick()
{
    Tlobeintrag* entry = SelectedEntry();
    if (!entry || !LayoutSheetEditorHook())
        return;
    TSystemDef* sheet = entry->Sheet;
    if (entry->Position < 0) {
        // A proposal is first added to the end of the layout as "Kopie <name>", cut to 46
        // characters in all. For example, a 50-character name keeps its first 40 characters.
        const int id = AddSheetCopy(*entry->Sheet, -1, ("Kopie " + entry->Name).substr(0, 46));
        if (id == 0)
            return;
        sheet = FindSheetInItems(TargetLayout->Items, id);
    }
    auto copy = CreateItemSystemDef();
    AssignSystemDef(copy.get(), sheet);
    if (LayoutSheetEditorHook()(this, *copy, LayoutSheetOfLayout)) {
        // Keeps the layout's id for the sheet, whatever the edited copy carries.
        const uint8_t id = sheet->Id;
        AssignSystemDef(sheet, copy.get());
        sheet->Id = id;
    }
    // Rebuilt from the items, since names may have changed and a proposal may now be a real sheet.
    m_entries.clear();
    layoutlisteAufbauen();
}

void TLayoutErstellenForm::BitBtn4Click()
{
    Tlobeintrag* entry = SelectedEntry();
    if (!entry)
        return;
    // A proposal is not in the layout, so there is nothing to delete.
    if (entry->Position < 0) {
        MainWindowHooks().ShowMessage("Dieser Layoutbogen ist als \"Standard\" deklariert und wird automatisch in "
                                      "dieser Liste vorgeschlagen.\n\nWird er nicht ben\xF6tigt, so wird er sp\xE4ter "
                                      "automatisch entfernt!");
        return;
    }
    if (IsLayoutSheetUsed(entry->Position, TargetLayout->Items)) {
        MainWindowHooks().ShowMessage("Der ausgew\xE4hlte Layoutbogen wird derzeit im Layout verwendet und kann "
                                      "deshalb nicht gel\xF6scht werden!");
        return;
    }
    // Only the first item holding this sheet is removed, and the cursor row is adjusted.
    for (int i = 0; i < TargetLayout->Items.Count(); ++i) {
        if (TargetLayout->Items[i]->Sheet() == entry->Sheet) {
            TargetLayout->Items.Delete(i);
            ItemRemoved(i);
            break;
        }
    }
    m_entries.clear();
    layoutlisteAufbauen();
}

bool TLayoutErstellenForm::StoreValues()
{
    int first = 0;
    int last = 0;
    // Invalid range text stores 0 for both bars, since RangeNumber gives 0.
    ParseRange(Etaktbereich->text(), first, last);
    Assignment.FromBar = first;
    Assignment.ToBar = last;
    Assignment.AllBars = RAlleTakte->isChecked() ? 1 : 0;
    // The density is rounded and held to 0 to 999.
    Assignment.Density = static_cast<int32_t>(std::clamp<int64_t>(Round(static_cast<double>(ENotendichte->GetValue())), 0, 999));
    Assignment.Placement = RvorZeile->isChecked() ? 0 : RnachZeile->isChecked() ? 1 : 4;
    if (CreateMode == 0) {
        // Page setup is read only when creating; a failed read returns false.
        if (!m_pagePanel->ReadPage(PageSetup))
            return false;
    }
    Tlobeintrag* entry = SelectedEntry();
    // A selected proposal is now added at the front of the layout, and its new id becomes the
    // sheet id. With no entry selected, SheetId keeps its value.
    if (entry && entry->Position < 0) {
        const int id = AddSheetCopy(*entry->Sheet, 0, entry->Name);
        if (id == 0)
            return false;
        Assignment.SheetId = id;
    } else if (entry) {
        Assignment.SheetId = entry->Position;
    }
    return true;
}

} // namespace mvd
