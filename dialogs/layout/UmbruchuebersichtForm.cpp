/*
 * Implements the break overview: a paint box draws the model's overview elements and passes
 * clicks, double clicks and tool tips to the form. The form wires a tool bar, option boxes and
 * counters to the model. Three smaller dialogs edit the re-break parameters, one bar's entry, and
 * a break transfer from another layout. An option change is written to Settings, copied into
 * Model.Options, rebuilt, and then Refresh resizes the paint box and updates the counters. The
 * openers run the dialog on the current layout inside one undo entry, or on a template list.
 */
#include "UmbruchuebersichtForm.h"

#include "BufferList.h"
#include "Hooks.h"
#include "KeptRedoHistory.h"
#include "Layout.h"
#include "LayoutOpeners.h"
#include "LineBreaking.h"
#include "PageBreaking.h"
#include "PageItemDialogs.h"
#include "ProcessState.h"
#include "Settings.h"
#include "SpinEditEx.h"
#include "TextBlockEditor.h"
#include "TextCodec.h"
#include "TextRoutines.h"
#include "Work.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

namespace mvd {

namespace {

// "Gliederungszeichen" lasts for the run of the program.
bool OutlineMarksShown = false;

// The item-data role under which each row of the transfer list keeps the layout index it stands
// for.
constexpr int LayoutIndexRole = Qt::UserRole + 1;

// Own pictures of the two image lists: bar marks (12 x 18) and buttons
// (18 x 18).
QPixmap BarMarkImage(int index)
{
    QPixmap picture(11, 17);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 1));
    // Indices without a case (4 and 6 to 9) give a transparent picture, yet Images still builds
    // ten entries.
    switch (index) {
    case 0: // a barline at the start
        p.fillRect(QRect(2, 2, 2, 14), Qt::black);
        p.drawLine(6, 2, 6, 15);
        break;
    case 1: // a double barline
        p.drawLine(3, 2, 3, 15);
        p.drawLine(7, 2, 7, 15);
        break;
    case 2: // the final barline
        p.drawLine(3, 2, 3, 15);
        p.fillRect(QRect(6, 2, 3, 14), Qt::black);
        break;
    case 3: // a repeat
        p.fillRect(QRect(2, 6, 2, 2), Qt::black);
        p.fillRect(QRect(2, 10, 2, 2), Qt::black);
        p.drawLine(6, 2, 6, 15);
        p.fillRect(QRect(8, 2, 2, 14), Qt::black);
        break;
    case 5: { // a movement starts
        p.setPen(QPen(QColor(160, 0, 0), 1));
        p.drawLine(2, 2, 2, 15);
        p.setBrush(QColor(200, 0, 0));
        const QPoint flag[] = { { 3, 2 }, { 10, 5 }, { 3, 8 } };
        p.drawPolygon(flag, 3);
        break;
    }
    default:
        break;
    }
    return picture;
}

QPixmap ButtonImage(int index)
{
    QPixmap picture(18, 18);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 20, 110), 1.6));
    auto arrow = [&](QPointF from, QPointF to) {
        p.drawLine(from, to);
        // d is the unit direction; the divisor is at least 1, so a zero-length arrow cannot divide
        // by zero. n is d turned a quarter, and each head stroke ends 4 px back and 3 px to one
        // side. For (14,9) to (3,9): d=(-1,0), n=(0,-1), and the heads reach (7,6) and (7,12).
        const QPointF d = (to - from) / std::max(1.0, std::hypot((to - from).x(), (to - from).y()));
        const QPointF n(-d.y(), d.x());
        p.drawLine(to, to - d * 4 + n * 3);
        p.drawLine(to, to - d * 4 - n * 3);
    };
    switch (index) {
    case BtnPullBar:
        arrow({ 14, 9 }, { 3, 9 });
        break;
    case BtnPushBar:
        arrow({ 3, 9 }, { 14, 9 });
        break;
    case BtnDelete:
        p.setPen(QPen(QColor(170, 0, 0), 2));
        p.drawLine(4, 4, 13, 13);
        p.drawLine(13, 4, 4, 13);
        break;
    case BtnPageBreak:
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(QRectF(4, 1.5, 9, 6));
        p.drawRect(QRectF(4, 10.5, 9, 6));
        p.setPen(QPen(QColor(0, 110, 0), 1.5, Qt::DashLine));
        p.drawLine(1, 9, 16, 9);
        break;
    case BtnDown:
        arrow({ 8.5, 3 }, { 8.5, 14 });
        break;
    case BtnUp:
        arrow({ 8.5, 14 }, { 8.5, 3 });
        break;
    case BtnTextBlock:
        p.setPen(QPen(Qt::black, 1));
        p.setFont(QFont(QStringLiteral("Sans Serif"), 9, QFont::Bold));
        p.drawText(QRect(0, 0, 18, 18), Qt::AlignCenter, QStringLiteral("T"));
        break;
    case BtnClearFormatting:
        p.setPen(QPen(QColor(110, 60, 0), 1.4));
        p.drawLine(3, 5, 14, 5);
        p.drawLine(3, 9, 14, 9);
        p.drawLine(3, 13, 14, 13);
        p.setPen(QPen(QColor(170, 0, 0), 1.8));
        p.drawLine(3, 15, 14, 3);
        break;
    // Both fixed-end pictures share the hooked arrow; only the "off" picture adds the red diagonal
    // stroke.
    case BtnFixedEndOff:
    case BtnFixedEndOn:
        p.setPen(QPen(Qt::black, 1.4));
        p.drawLine(QPointF(13, 3), QPointF(13, 11));
        arrow({ 13, 11 }, { 4, 11 });
        if (index == BtnFixedEndOff) {
            p.setPen(QPen(QColor(170, 0, 0), 1.8));
            p.drawLine(3, 3, 15, 15);
        }
        break;
    default:
        break;
    }
    return picture;
}

const std::vector<QPixmap>& Images(bool buttons)
{
    // Each list is built once, on the first call, with ten pictures; paint indexes it only after
    // checking the index against 0 to 9.
    static const std::vector<QPixmap> marks = [] {
        std::vector<QPixmap> list;
        for (int i = 0; i < 10; ++i)
            list.push_back(BarMarkImage(i));
        return list;
    }();
    static const std::vector<QPixmap> buttonImages = [] {
        std::vector<QPixmap> list;
        for (int i = 0; i < 10; ++i)
            list.push_back(ButtonImage(i));
        return list;
    }();
    return buttons ? buttonImages : marks;
}

QLabel* Explanation(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A spin box with the given object name and its allowed range set before any value is given.
TSpinEditEx* Spin(const char* name, int low, int high, QWidget* parent)
{
    auto* spin = new TSpinEditEx(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->SetMinValue(low);
    spin->SetMaxValue(high);
    return spin;
}

} // namespace

// The paint box ---------------------------------------------------------------

TOverviewPaintBox::TOverviewPaintBox(TUmbruchuebersichtForm& form)
    : QWidget(&form)
    , m_form(form)
{
    setObjectName(QStringLiteral("uebersichtPaintBox"));
    // Tracking is needed so move events arrive with no button held; the tool tips come from them.
    setMouseTracking(true);
}

QStringList TOverviewPaintBox::Items() const
{
    QStringList lines;
    // One line per element, in the order of Model.Overview.Elements.
    for (const TOverviewItem& e : m_form.Model.Overview.Elements)
        lines << ToQString(OverviewElementLine(e));
    return lines;
}

void TOverviewPaintBox::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // Only the damaged area is painted; both passes skip elements outside it, which keeps
    // scrolling cheap.
    const QRect area = event->rect();
    const QColor face = palette().color(QPalette::Button);
    QFont plain = font();
    plain.setPixelSize(12);
    QFont bold = plain;
    bold.setBold(true);
    const QFontMetrics plainMetrics(plain);
    const QFontMetrics boldMetrics(bold);
    // Tracks which font the painter holds, so the font is switched only when a cell's weight
    // differs from the last one drawn.
    bool boldSet = false;
    p.setFont(plain);
    // Text drawn at a point: laying out a rectangle per cell costs several
    // times more, and a paint of every row draws thousands of them.
    auto text = [&](const QRect& r, const std::string& s, bool strong, const QColor& colour) {
        if (s.empty())
            return;
        if (strong != boldSet) {
            p.setFont(strong ? bold : plain);
            boldSet = strong;
        }
        const QString t = ToQString(s);
        const QFontMetrics& m = strong ? boldMetrics : plainMetrics;
        p.setPen(colour);
        // Centred across the cell and placed from the top: x = left + (width - advance) / 2,
        // baseline = top + 2 + ascent. A 40 px cell with a 20 px text starts it 10 px in.
        p.drawText(r.left() + (r.width() - m.horizontalAdvance(t)) / 2, r.top() + 2 + m.ascent(), t);
    };
    // Faces and bevels first, each colour's lines in one call; then the
    // texts and pictures.
    std::vector<QLine> light;
    std::vector<QLine> dark;
    std::vector<QLine> grey;
    for (const TOverviewItem& e : m_form.Model.Overview.Elements) {
        // The rectangle built from two points includes the Right and Bottom pixels themselves.
        const QRect r(QPoint(e.Left, e.Top), QPoint(e.Right, e.Bottom));
        if (!r.intersects(area))
            continue;
        p.fillRect(r, e.Selected ? QColor(Qt::yellow) : face);
        // Raised bevel: white on top and left, black on bottom and right, and a grey line one
        // pixel inside the bottom and right edges.
        light.emplace_back(r.topLeft(), r.topRight());
        light.emplace_back(r.topLeft(), r.bottomLeft());
        dark.emplace_back(r.bottomLeft(), r.bottomRight());
        dark.emplace_back(r.topRight(), r.bottomRight());
        grey.emplace_back(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
        grey.emplace_back(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    }
    // Each colour's lines go to the painter in one drawLines call, three calls in all, instead of
    // six lines per element.
    for (auto [lines, colour] : { std::pair { &light, QColor(Qt::white) }, std::pair { &dark, QColor(Qt::black) },
             std::pair { &grey, QColor(Qt::gray) } }) {
        p.setPen(colour);
        p.drawLines(lines->data(), static_cast<int>(lines->size()));
    }
    for (const TOverviewItem& e : m_form.Model.Overview.Elements) {
        const QRect r(QPoint(e.Left, e.Top), QPoint(e.Right, e.Bottom));
        if (!r.intersects(area))
            continue;
        switch (e.Kind) {
        case OverviewBarCell:
            // A bar cell covering rest bars (RestCount > 0) is drawn bold and green; other bar
            // cells are plain black.
            text(r, e.Text, e.RestCount > 0, e.RestCount > 0 ? QColor(0, 140, 0) : QColor(Qt::black));
            break;
        case OverviewRowText:
            text(r, e.Text, false, Qt::black);
            break;
        case OverviewOutlineMark:
            text(r, e.Text, false, Qt::blue);
            break;
        case OverviewBarMark:
            // For marks and buttons, VoiceOrIndex is the picture index; anything outside 0 to 9
            // draws nothing.
            if (e.VoiceOrIndex >= 0 && e.VoiceOrIndex < 10)
                p.drawPixmap(r.left(), r.top() + 1, Images(false)[static_cast<size_t>(e.VoiceOrIndex)]);
            break;
        case OverviewButton:
            if (e.VoiceOrIndex >= 0 && e.VoiceOrIndex < 10)
                p.drawPixmap(r.left() + 1, r.top() + 1, Images(true)[static_cast<size_t>(e.VoiceOrIndex)]);
            break;
        default:
            break;
        }
    }
}

void TOverviewPaintBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_form.PaintBoxMouseDown(event->position().toPoint().x(), event->position().toPoint().y());
}

void TOverviewPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const auto& elements = m_form.Model.Overview.Elements;
    // Of several overlapping hits, the last one is taken as the hint; with no hit the old tool tip
    // stays.
    const std::vector<int> hits = OverviewHitsAt(elements, at.x(), at.y());
    if (!hits.empty())
        setToolTip(ToQString(OverviewHint(elements[static_cast<size_t>(hits.back())])));
}

void TOverviewPaintBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_form.PaintBoxDblClick();
}

// The form -------------------------------------------------------------------------

TUmbruchuebersichtForm::TUmbruchuebersichtForm(TLayoutItemList& items, int mode, QWidget* parent)
    : TMvdDialog(parent)
    , Model(items, mode)
{
    setObjectName(QStringLiteral("UmbruchuebersichtForm"));
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each command becomes a text-only tool-bar action; an empty hint falls back to the caption as
    // the tool tip.
    auto action = [this](const char* name, const QString& caption, const QString& hint, auto run) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint.isEmpty() ? caption : hint);
        connect(a, &QAction::triggered, this, run);
        ToolBar->addAction(a);
        return a;
    };
    LOC_BereichActn = action("LOC_BereichActn", QStringLiteral("Seiteneinstellungen"),
        QStringLiteral("Seiteneinstellungen"), [this] { Seiteneinstellungen(); });
    LOC_taktumbruchactn = action("LOC_taktumbruchactn", QStringLiteral("Taktumbruchinformationen"),
        QStringLiteral("Parameter des Taktes im Umbruch"), [this] { Taktumbruchinformationen(); });
    LOC_zeilemehr = action("LOC_zeilemehr", QStringLiteral("Eine Umbruchzeile mehr"),
        QStringLiteral("Umbruchbereich um eine Zeile erweitern"), [this] {
            // Model steps change the overview, so each one is followed by Refresh to resize the
            // paint box and update the line and page counters.
            Model.LineDelta(1);
            Refresh();
        });
    LOC_zeileweniger = action("LOC_zeileweniger", QStringLiteral("Eine Umbruchzeile weniger"),
        QStringLiteral("Umbruchbereich um eine Zeile reduzieren"), [this] {
            Model.LineDelta(-1);
            Refresh();
        });
    LOC_umbrechen = action("LOC_umbrechen", QStringLiteral("Neu umbrechen..."), QStringLiteral("Umbruch ver\u00e4ndern"),
        [this] { NeuUmbrechen(); });
    LOC_umbruchoptimieren2 = action("LOC_umbruchoptimieren2", QStringLiteral("Umbruch optimieren"),
        QStringLiteral("Zeilen des aktuellen Abschnitts (unter Beibehaltung der Zeilenzahl) auf \u00e4hnliche L\u00e4nge "
                       "bringen"),
        [this] {
            Model.OptimizeSection();
            Refresh();
        });
    LOC_umbruchoptimieren1 = action("LOC_umbruchoptimieren1", QStringLiteral("Umbruch optimieren"),
        QStringLiteral("Alle Zeilen des Layouts (unter Beibehaltung der Zeilenzahl) auf \u00e4hnliche L\u00e4nge bringen"),
        [this] {
            Model.OptimizeAll();
            Refresh();
        });
    LOC_umbruchuebertragen = action("LOC_umbruchuebertragen", QStringLiteral("Umbruch \u00fcbertragen"),
        QStringLiteral("\u00dcbernimmt den Umbruch von einem bestehenden Layout"), [this] { UmbruchUebertragen(); });
    // No hint is given here, so "PLUS" is its own tool tip.
    LOdoppelnActn = action("LOdoppelnActn", QStringLiteral("PLUS"), QString(), [this] {
        Model.AppendCopies();
        Refresh();
    });
    Body()->addWidget(ToolBar);

    Scroll = new QScrollArea(this);
    Scroll->setObjectName(QStringLiteral("ScrollBox1"));
    uebersichtPaintBox = new TOverviewPaintBox(*this);
    Scroll->setWidget(uebersichtPaintBox);
    Scroll->setWidgetResizable(false);
    Scroll->setMinimumSize(760, 380);
    Body()->addWidget(Scroll, 1);

    auto* options = new QGridLayout;
    auto check = [this, options](const char* name, const QString& caption, int row, int column) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        // All check boxes, and the two radios below, share one handler that reads every option
        // again, so none of them depends on which was clicked.
        connect(box, &QCheckBox::clicked, this, [this] { CtaktstrichanzeigenClick(); });
        options->addWidget(box, row, column);
        return box;
    };
    Csatzanfaenge = check("Csatzanfaenge", QStringLiteral("Satzanf\u00e4nge anzeigen"), 0, 0);
    Ctaktstrichanzeigen = check("Ctaktstrichanzeigen", QStringLiteral("Taktstriche anzeigen"), 1, 0);
    Czeilenumbrucheintragen = check("Czeilenumbrucheintragen", QStringLiteral("Feste Zeilenumbr\u00fcche"), 0, 1);
    Cpausentakte = check("Cpausentakte", QStringLiteral("Pausentakte hervorheben"), 1, 1);
    Cgliederung = check("Cgliederung", QStringLiteral("Gliederungszeichen"), 0, 3);
    RtaktzaehlungFORT = new QRadioButton(QStringLiteral("fortlaufende Taktz\u00e4hliung (\u00a7)"), this);
    RtaktzaehlungFORT->setObjectName(QStringLiteral("RtaktzaehlungFORT"));
    RtaktzaehlungMUS = new QRadioButton(QStringLiteral("musikalische Taktz\u00e4hliung (#)"), this);
    RtaktzaehlungMUS->setObjectName(QStringLiteral("RtaktzaehlungMUS"));
    for (QRadioButton* radio : { RtaktzaehlungFORT, RtaktzaehlungMUS })
        connect(radio, &QRadioButton::clicked, this, [this] { CtaktstrichanzeigenClick(); });
    options->addWidget(RtaktzaehlungFORT, 0, 2);
    options->addWidget(RtaktzaehlungMUS, 1, 2);
    Lzeilen = new QLabel(this);
    Lzeilen->setObjectName(QStringLiteral("Lzeilen"));
    Lseiten = new QLabel(this);
    Lseiten->setObjectName(QStringLiteral("Lseiten"));
    options->addWidget(Lzeilen, 1, 3);
    options->addWidget(Lseiten, 1, 4);
    Body()->addLayout(options);

    // The model asks its questions and opens its editors only through these callbacks, which tie
    // it to the main window and the shared dialogs.
    Model.Ask.YesNo = [](const std::string& question) { return MainWindowHooks().AskYesNo(question); };
    Model.Ask.EditTextBlock = [this](TTextBlockPlacement& block) {
        return RunTextBlockEditor(this, block, TTextBlockEditorMode::Change).has_value();
    };
    Model.Ask.EditPageItem = [this](int subkind, TLayoutItemList& list, int index) {
        const TPageItemDialogs& links = PageItemDialogs();
        // RowMark picks the mark editor, RowSpace the space editor, and any other subkind the
        // picture editor; an unset link counts as not edited.
        const auto& link = subkind == RowMark ? links.EditMark : subkind == RowSpace ? links.EditSpace : links.EditPicture;
        return link && link(this, list, index);
    };
    // The overview takes Ctrl+Enter and Shift+Enter before any control.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    installEventFilter(this);
    // Wide enough for the whole tool bar: hidden commands behind its
    // extension arrow would be easy to miss.
    resize(std::max(900, ToolBar->sizeHint().width() + 40), 600);
}

TUmbruchuebersichtForm::~TUmbruchuebersichtForm() = default;

void TUmbruchuebersichtForm::FormShow()
{
    const bool layoutMode = Model.Mode == OverviewLayoutMode;
    if (layoutMode) {
        QString caption = QStringLiteral("Umbruch\u00fcbersicht Layout: ") + ToQString(LayoutName);
        // The title is cut to 105 characters, so a long layout name cannot stretch the window.
        setWindowTitle(caption.left(105));
    } else {
        setWindowTitle(QStringLiteral("Schablone"));
    }
    LOC_umbruchuebertragen->setVisible(layoutMode);
    // The transfer needs another layout to copy from, so it is also disabled when the layout list
    // is empty.
    LOC_umbruchuebertragen->setEnabled(layoutMode && !LayoutList().Empty());
    LOdoppelnActn->setVisible(layoutMode);
    for (QAction* a :
        { LOC_taktumbruchactn, LOC_zeilemehr, LOC_zeileweniger, LOC_umbrechen, LOC_umbruchoptimieren2,
            LOC_umbruchoptimieren1 })
        a->setEnabled(layoutMode);
    // Page settings edit the main window's layout, not a template shown.
    LOC_BereichActn->setEnabled(layoutMode);
    Csatzanfaenge->setChecked(Settings.UmbruchSatz);
    Ctaktstrichanzeigen->setChecked(Settings.UmbruchTaktstrich);
    Czeilenumbrucheintragen->setChecked(Settings.UmbruchZeilenumbruch);
    Cpausentakte->setChecked(Settings.UmbruchPausentakte);
    // A nonzero UmbruchZaehlung means the running count (§); zero means musical counting (#).
    RtaktzaehlungFORT->setChecked(Settings.UmbruchZaehlung != 0);
    RtaktzaehlungMUS->setChecked(Settings.UmbruchZaehlung == 0);
    // Unlike the other options, outline marks come from the file-level flag, not from Settings.
    Cgliederung->setChecked(OutlineMarksShown);
    // The overview is built before the model picks its start element from the cursor's Taak and
    // Stiak.
    BuildBreakOverview();
    Model.SelectStart(Cursor.Taak, Cursor.Stiak);
    uebersichtPaintBox->update();
}

void TUmbruchuebersichtForm::CtaktstrichanzeigenClick()
{
    Settings.UmbruchSatz = Csatzanfaenge->isChecked();
    Settings.UmbruchTaktstrich = Ctaktstrichanzeigen->isChecked();
    Settings.UmbruchZeilenumbruch = Czeilenumbrucheintragen->isChecked();
    Settings.UmbruchPausentakte = Cpausentakte->isChecked();
    // The running-count radio stores 1 and the musical one stores 0, matching how FormShow reads
    // it back.
    Settings.UmbruchZaehlung = RtaktzaehlungFORT->isChecked() ? 1 : 0;
    OutlineMarksShown = Cgliederung->isChecked();
    BuildBreakOverview();
}

void TUmbruchuebersichtForm::BuildBreakOverview()
{
    // Options are always taken from Settings, so both the check-box handler and FormShow feed the
    // model the same way.
    TOverviewOptions& o = Model.Options;
    o.MovementStarts = Settings.UmbruchSatz;
    o.Barlines = Settings.UmbruchTaktstrich;
    o.FixedEnds = Settings.UmbruchZeilenumbruch;
    o.RestBars = Settings.UmbruchPausentakte;
    o.RunningCount = Settings.UmbruchZaehlung != 0;
    o.OutlineMarks = OutlineMarksShown;
    Model.Rebuild();
    Refresh();
}

void TUmbruchuebersichtForm::Refresh()
{
    // At least 1 x 1, so the scroll area keeps a sized widget even for an empty overview.
    uebersichtPaintBox->resize(std::max(1, Model.Overview.Width), std::max(1, Model.Overview.Height));
    Lzeilen->setText(QStringLiteral("Notenzeilen: %1").arg(Model.Overview.Lines));
    Lseiten->setText(QStringLiteral("Seitenzahl: %1").arg(Model.Overview.Pages));
    uebersichtPaintBox->update();
}

void TUmbruchuebersichtForm::PaintBoxMouseDown(int x, int y)
{
    Model.MouseDown(x, y);
    Refresh();
}

void TUmbruchuebersichtForm::PaintBoxDblClick()
{
    // A double click opens the bar dialog only when the element hit by the last press is a bar
    // cell.
    if (const TOverviewItem* e = Model.ClickedElement(); e && e->Kind == OverviewBarCell)
        Taktumbruchinformationen();
}

void TUmbruchuebersichtForm::Seiteneinstellungen()
{
    const TPageItemDialogs& links = PageItemDialogs();
    // Page settings belong to the main window's current layout; an out-of-range cursor index means
    // there is nothing to edit.
    TLayout* layout = Cursor.CurrentLayout >= 0 && Cursor.CurrentLayout < LayoutList().Count()
        ? LayoutList()[Cursor.CurrentLayout]
        : nullptr;
    if (layout && links.EditPageSetup) {
        TLayoutItemList& items = layout->Items;
        // The page-setup item that governs the cursor's line is copied and edited. It is written
        // back only when the dialog accepts, and then page breaks are computed again from that
        // line.
        const int index = PageSetupForItem(items, Cursor.aktzeile);
        TPageSetup page = *items[index]->As<TPageSetup>();
        if (links.EditPageSetup(this, page)) {
            *items[index]->As<TPageSetup>() = page;
            ComputePageBreaks(items, Cursor.aktzeile);
        }
    }
    // The model is recomputed and rebuilt even after a cancel, so the overview always matches the
    // items.
    Model.Recompute(Model.WorkingIndex);
    Model.Rebuild();
    Refresh();
}

void TUmbruchuebersichtForm::Taktumbruchinformationen()
{
    const TOverviewItem* e = Model.ClickedElement();
    // Guards each index before use: the element must be a bar cell inside the item list, and then
    // its entry must lie inside the line's bar entries.
    if (!e || e->Kind != OverviewBarCell || e->ItemIndex >= Model.Items.Count())
        return;
    auto* line = Model.Items[e->ItemIndex]->As<TSystemLine>();
    if (!line || e->EntryIndex < 0 || e->EntryIndex >= static_cast<int>(line->BarEntries.size()))
        return;
    // The form edits the bar entry in place, and the exec result is not checked: the overview is
    // rebuilt either way.
    Teinzeltaktform form(Model.Items, line->BarEntries[static_cast<size_t>(e->EntryIndex)], this);
    form.exec();
    Model.Rebuild();
    Refresh();
}

void TUmbruchuebersichtForm::NeuUmbrechen()
{
    TUmbrechenNeuForm form(this);
    form.Load(Model.Density, Model.BarsPerLine, Model.Range, Model.Method);
    if (form.exec() != mrOk)
        return;
    Model.Density = form.Density();
    // The narrowing casts fit because BarsPerLine is clamped to 1 to 255, Range is 0 to 2 and
    // Method is 0 or 1.
    Model.BarsPerLine = static_cast<uint8_t>(form.BarsPerLine());
    Model.Range = static_cast<uint8_t>(form.Range());
    Model.Method = static_cast<uint8_t>(form.Method());
    Model.Rebreak();
    Refresh();
}

void TUmbruchuebersichtForm::UmbruchUebertragen()
{
    TUmbruchUebernahmeForm form(Cursor.CurrentLayout, this);
    // Chosen is -1 when no row is selected, and that case is rejected along with an index beyond
    // the list.
    if (form.exec() != mrOk || form.Chosen() < 0 || form.Chosen() >= LayoutList().Count())
        return;
    TransferBreaks(LayoutList()[form.Chosen()]->Items, Model.Items, form.What());
    // The transfer can shorten the item list, so the working index is pulled back to at most its
    // count.
    Model.WorkingIndex = std::min(Model.WorkingIndex, Model.Items.Count());
    Model.Rebuild();
    Refresh();
}

bool TUmbruchuebersichtForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The keypad flag is removed so keypad Enter acts like Return: Ctrl pushes a bar,
            // Shift pulls one.
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            if (mods == Qt::ControlModifier) {
                Model.PushBarKey();
                Refresh();
                return true;
            }
            if (mods == Qt::ShiftModifier) {
                Model.PullBarKey();
                Refresh();
                return true;
            }
            // Enter with any other modifier combination is swallowed; only plain Enter reaches the
            // base filter.
            if (mods != Qt::NoModifier)
                return true;
        }
    }
    return TMvdDialog::eventFilter(watched, event);
}

// Re-breaking --------------------------------------------------------------------

TUmbrechenNeuForm::TUmbrechenNeuForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("UmbrechenNeuForm"));
    setWindowTitle(QStringLiteral("Umbrechen"));
    auto radio = [this](const char* name, const QString& caption) {
        auto* button = new QRadioButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    auto* range = new QGroupBox(this);
    auto* rangeRows = new QVBoxLayout(range);
    RAbMarkZeile = radio("RAbMarkZeile", QStringLiteral("ab Zeile mit aktivem Takt"));
    RAbVorne = radio("RAbVorne", QStringLiteral("gesamtes Werk"));
    RSatz = radio("RSatz", QStringLiteral("Satz mit aktivem Takt"));
    for (QRadioButton* r : { RAbMarkZeile, RAbVorne, RSatz })
        rangeRows->addWidget(r);
    Body()->addWidget(range);

    auto* method = new QGroupBox(this);
    auto* grid = new QGridLayout(method);
    RMitNotendichte = radio("RMitNotendichte", QStringLiteral("mit Notendichte"));
    RMitXTaktenProZeile = radio("RMitXTaktenProZeile", QStringLiteral("mit"));
    ENotendichte = new QLineEdit(QStringLiteral("100"), this);
    ENotendichte->setObjectName(QStringLiteral("ENotendichte"));
    ETakteproZeile = new QLineEdit(QStringLiteral("4"), this);
    ETakteproZeile->setObjectName(QStringLiteral("ETakteproZeile"));
    grid->addWidget(RMitNotendichte, 0, 0);
    grid->addWidget(ENotendichte, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), this), 0, 2);
    grid->addWidget(RMitXTaktenProZeile, 1, 0);
    grid->addWidget(ETakteproZeile, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Takten pro Zeile"), this), 1, 2);
    Body()->addWidget(method);
    connect(ENotendichte, &QLineEdit::textEdited, this, [this] { RMitNotendichte->setChecked(true); });
    connect(ETakteproZeile, &QLineEdit::textEdited, this, [this] { RMitXTaktenProZeile->setChecked(true); });
    Body()->addWidget(Explanation(QStringLiteral("Die Notendichte steht f\u00fcr die Abst\u00e4nde der Noten in einer "
                                                 "Zeile, somit f\u00fcr die Anzahl der Takte in der Layoutzeile. Ein "
                                                 "hoher Prozentwert f\u00fchrt zu viel Takten pro Zeile."),
        this));
}

void TUmbrechenNeuForm::Load(int density, int barsPerLine, int range, int method)
{
    ENotendichte->setText(QString::number(density));
    ETakteproZeile->setText(QString::number(barsPerLine));
    (range == 1 ? RAbVorne : range == 2 ? RSatz : RAbMarkZeile)->setChecked(true);
    (method == 1 ? RMitXTaktenProZeile : RMitNotendichte)->setChecked(true);
}

// Rounded from the text, with no range check.
int TUmbrechenNeuForm::Density() const { return StrToIntRounded(FromQString(ENotendichte->text())); }

int TUmbrechenNeuForm::BarsPerLine() const
{
    // A typed "0" gives 1 and "300" gives 255, so the value always fits the uint8_t it is stored
    // in.
    return std::clamp(StrToIntRounded(FromQString(ETakteproZeile->text())), 1, 255);
}

int TUmbrechenNeuForm::Range() const { return RAbVorne->isChecked() ? 1 : RSatz->isChecked() ? 2 : 0; }

int TUmbrechenNeuForm::Method() const { return RMitXTaktenProZeile->isChecked() ? 1 : 0; }

// The single bar ---------------------------------------------------------------

Teinzeltaktform::Teinzeltaktform(const TLayoutItemList& items, TBarEntry& entry, QWidget* parent)
    : TMvdDialog(parent)
    , m_items(items)
    , m_entry(entry)
{
    setObjectName(QStringLiteral("einzeltaktform"));
    // The title shows Bar + 1, while the bar number field below shows entry.Bar itself.
    setWindowTitle(QStringLiteral("Umbruchinformationen f\u00fcr Takt: %1").arg(entry.Bar + 1));
    auto* grid = new QGridLayout;
    // The spin ranges match the clamps StoreValues applies.
    Staktlaenge = Spin("Staktlaenge", 1, 555, this);
    Staktlaenge->SetValue(entry.NaturalWidth);
    Spausentakte = Spin("Spausentakte", 0, 65535, this);
    Spausentakte->SetValue(entry.BarsCovered);
    Cpausen = new QCheckBox(QStringLiteral("Pausentakte"), this);
    Cpausen->setObjectName(QStringLiteral("Cpausen"));
    // The check box starts on exactly when the entry covers rest bars.
    Cpausen->setChecked(entry.BarsCovered != 0);
    Sleer = Spin("Sleer", 0, 555, this);
    Sleer->SetValue(entry.Value);
    Etaktnr = new QLineEdit(QString::number(entry.Bar), this);
    Etaktnr->setObjectName(QStringLiteral("Etaktnr"));
    LLOBname = new QLabel(this);
    LLOBname->setObjectName(QStringLiteral("LLOBname"));
    BitBtn1 = new QPushButton(QStringLiteral("Layoutbogen \u00e4ndern"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    grid->addWidget(new QLabel(QStringLiteral("Taktl\u00e4nge"), this), 0, 0);
    grid->addWidget(Staktlaenge, 0, 1);
    grid->addWidget(Cpausen, 1, 0);
    grid->addWidget(Spausentakte, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Leerraum vor Takt"), this), 2, 0);
    grid->addWidget(Sleer, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("pt"), this), 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Taktnummer \u00a7"), this), 3, 0);
    grid->addWidget(Etaktnr, 3, 1);
    grid->addWidget(LLOBname, 4, 0, 1, 2);
    grid->addWidget(BitBtn1, 4, 2);
    Body()->addLayout(grid);
    Body()->addWidget(Explanation(QStringLiteral("Die Taktl\u00e4nge ergibt in Relation zu den \u00fcbrigen Takten in "
                                                 "der Zeile beim Ausgleich die Abst\u00e4nde zwischen den Noten"),
        this));
    Body()->addWidget(Explanation(
        QStringLiteral("Pausentaktzahlver\u00e4nderungen nur gut \u00fcberlegt \u00e4ndern! F\u00fcr SOnderanwendungen!"), this));
    Body()->addWidget(Explanation(QStringLiteral("Dieser Takt wird an dieser Stelle des Layouts angezeigt."), this));
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // Only a positive sheet id is taken; it is stored narrowed to 8 bits and the label is
        // refreshed.
        const int id = ChooseLayoutSheet(this);
        if (id > 0) {
            m_entry.SheetId = static_cast<uint8_t>(id);
            ShowSheetName();
        }
    });
    ShowSheetName();
}

void Teinzeltaktform::ShowSheetName()
{
    // The first item whose sheet id matches the entry names the sheet; with no match the label is
    // cleared.
    for (const auto& item : m_items)
        if (const TSystemDef* sheet = item->Sheet(); sheet && sheet->Id == m_entry.SheetId) {
            LLOBname->setText(ToQString(sheet->Name));
            return;
        }
    LLOBname->clear();
}

bool Teinzeltaktform::StoreValues()
{
    m_entry.NaturalWidth = static_cast<uint16_t>(std::clamp(Staktlaenge->GetIntValue(), 1, 555));
    // With the check box off, BarsCovered becomes 0 whatever the spin shows.
    m_entry.BarsCovered
        = Cpausen->isChecked() ? static_cast<uint16_t>(std::clamp(Spausentakte->GetIntValue(), 0, 65535)) : 0;
    m_entry.Value = static_cast<uint16_t>(std::clamp(Sleer->GetIntValue(), 0, 555));
    // The bar number is checked against the voice of the chosen sheet's first staff: -1 when no
    // sheet matches or it has no staves.
    int voice = -1;
    for (const auto& item : m_items)
        if (const TSystemDef* sheet = item->Sheet(); sheet && sheet->Id == m_entry.SheetId) {
            voice = sheet->Staves.Empty() ? -1 : sheet->Staves[0]->Voice;
            break;
        }
    const int n = StrToIntRounded(FromQString(Etaktnr->text()));
    // A number outside that voice's bars, or a missing voice, leaves Bar as it was; the dialog
    // still stores its other values and returns true.
    if (voice >= 0 && voice < VoiceList().Count() && n >= 0 && n < VoiceList()[voice]->Bars.Count())
        m_entry.Bar = static_cast<int16_t>(n);
    return true;
}

// The transfer ---------------------------------------------------------------------

TUmbruchUebernahmeForm::TUmbruchUebernahmeForm(int currentLayout, QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("UmbruchUebernahmeForm"));
    setWindowTitle(QStringLiteral("\u00dcbernahme Umbruch"));
    layoutlist = new QTreeWidget(this);
    layoutlist->setObjectName(QStringLiteral("layoutlist"));
    layoutlist->setRootIsDecorated(false);
    layoutlist->setHeaderLabels({ QStringLiteral("Layoutname"), QStringLiteral("Seitenzahl") });
    layoutlist->setColumnWidth(0, 260);
    // The current layout is left out, so row positions no longer equal list indices and each row
    // keeps its own index. With layout 1 of 3 current, the rows hold 0 and 2.
    for (int i = 0; i < LayoutList().Count(); ++i) {
        if (i == currentLayout)
            continue;
        const TLayout& layout = *LayoutList()[i];
        auto* row = new QTreeWidgetItem(layoutlist);
        row->setText(0, ToQString(layout.LayoutName));
        // The page count is the number of page breaks plus one.
        row->setText(1, QString::number(layout.PageBreakCount + 1));
        row->setData(0, LayoutIndexRole, i);
    }
    Body()->addWidget(layoutlist);
    auto check = [this](const char* name, const QString& caption, bool on) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(on);
        Body()->addWidget(box);
        return box;
    };
    // By default only line breaks are transferred; margin lines and text blocks must be chosen.
    CheckZeilen = check("CheckZeilen", QStringLiteral("Zeilenumbr\u00fcche"), true);
    CheckRandzeilen = check("CheckRandzeilen", QStringLiteral("Randzeilen"), false);
    CheckTextblock = check("CheckTextblock", QStringLiteral("Textbl\u00f6cke"), false);
    Body()->addWidget(Explanation(QStringLiteral("Aufgrund fester Zeilenumbr\u00fcche im aktuellen Layout kann es zu "
                                                 "Unterschieden im Umbruch kommen."),
        this));
}

int TUmbruchUebernahmeForm::Chosen() const
{
    const QList<QTreeWidgetItem*> rows = layoutlist->selectedItems();
    // The stored list index of the first selected row, or -1 when none is selected.
    return rows.isEmpty() ? -1 : rows.first()->data(0, LayoutIndexRole).toInt();
}

TBreakTransfer TUmbruchUebernahmeForm::What() const
{
    // The order is line breaks, margin lines, text blocks.
    return { CheckZeilen->isChecked(), CheckRandzeilen->isChecked(), CheckTextblock->isChecked() };
}

// The openers ---------------------------------------------------------------------

void Umbruchuebersicht_ActnExecute(QWidget* parent)
{
    if (Cursor.CurrentLayout < 0 || Cursor.CurrentLayout >= LayoutList().Count())
        return;
    TLayout& layout = *LayoutList()[Cursor.CurrentLayout];
    {
        TNoUpdateScope quiet;
        // Cancel takes the step back and keeps the redo history it ended.
        TKeptRedoHistory redo;
        // The undo entry is recorded before the dialog changes anything, so a cancel can step back
        // to it.
        RecordBufferEntry("Umbruch", BufferLayoutItems, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak, TBufferSource(),
            UndoList(), 0);
        UpdateUndoRedoActions();
        TUmbruchuebersichtForm form(layout.Items, OverviewLayoutMode, parent);
        form.LayoutName = layout.LayoutName;
        // A layout that keeps no settings yet offers what its lines are
        // filled with and the dialog's own bar count, not zeros.
        form.Model.Density = layout.NoteDensity() < 10 ? 120 : layout.NoteDensity();
        form.Model.BarsPerLine = layout.BarsPerLine() == 0 ? 4 : layout.BarsPerLine();
        form.Model.Range = layout.RebreakRange();
        form.Model.Method = layout.BreakMethod();
        form.FormShow();
        // On OK the dialog's re-break settings become the layout's and its system lines are
        // updated; on cancel the newest entry is reverted and put back as the redo history
        // expects.
        if (form.exec() == mrOk) {
            layout.SetNoteDensity(form.Model.Density);
            layout.BarsPerLine() = form.Model.BarsPerLine;
            layout.RebreakRange() = form.Model.Range;
            layout.BreakMethod() = form.Model.Method;
            UpdateSystemLines(layout);
        } else {
            redo.RevertNewestAndPutBack();
        }
        // The cursor's line is kept inside the possibly changed list, and set to 0 when the list
        // is empty.
        Cursor.aktzeile = std::clamp(Cursor.aktzeile, 0, std::max(0, layout.Items.Count() - 1));
    }
    // The main window is resized and repainted only after the scope above has closed.
    MainWindowHooks().notenscrollResize();
    MainWindowHooks().screen_invalidate();
}

bool ShowTemplateOverview(QWidget* parent, TLayoutItemList& items)
{
    // Template mode hides and disables the layout-only commands; the result tells whether the
    // dialog was accepted.
    TUmbruchuebersichtForm form(items, OverviewTemplateMode, parent);
    form.FormShow();
    return form.exec() == mrOk;
}

void InstallBreakOverview()
{
    // Gives the page-item dialogs their way to open a template in this overview.
    PageItemDialogs().ShowTemplate = [](QWidget* parent, TLayoutItemList& items) {
        return ShowTemplateOverview(parent, items);
    };
}

} // namespace mvd
