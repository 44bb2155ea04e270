/*
 * Edits one layout sheet, or the concept display when DisplayMode is 1. It works through
 * SheetCopy, the staff rows in StaffRows and, for tuplet labels, HeaderCopy, all changed in place
 * while the dialog is open. A two-row tool bar of menu buttons maps each action, by its name and
 * the tag kept in its data, onto a sheet field in Act. UpdateLayoutSheetActions then shows each
 * group's current choice as worked out by LayoutSheetButtonState. Each grid row's voice cell holds
 * a raw pointer to a TStaffEntry owned by StaffRows; join and toggle clicks and row insertion or
 * removal change the entries at once. Typed cell values, name, gap, density and description reach
 * the sheet only in StoreLayoutSheetFromForm, which also reorders StaffRows to the grid's order.
 * SheetCopy and StaffRows must be set before FormShow builds the grid.
 */
#include "LayoutbogenForm.h"

#include "Bar.h"
#include "ChordDisplayForms.h"
#include "Cp1252.h"
#include "Delphi.h"
#include "Hooks.h"
#include "LayoutSheetIcons.h"
#include "LayoutSheetOptionForms.h"
#include "ScoreElement.h"
#include "Settings.h"
#include "SideFiles.h"
#include "TextRoutines.h"
#include "Voice.h"
#include "Work.h"
#include "WorkHeader.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace mvd {

namespace {

// Sets the Qt object name and hands the same widget back, so a widget can be made, named and
// stored in one expression; FormShow later finds the two density labels by these names with
// findChild.
template <typename T> T* Named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Q and B convert between the CP1252 byte strings the sheet stores and Qt's Unicode text, going
// through UTF-8 in both directions.
QString Q(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }
std::string B(const QString& text) { return Utf8ToCp1252(text.toStdString()); }
std::string Trim(const QString& text) { return B(text.trimmed()); }
// This overload reads the bytes as Latin-1 before trimming and then converts the trimmed text back
// with B.
std::string Trim(const std::string& text) { return Trim(QString::fromLatin1(text.c_str())); }

// The description's memo lines are stored joined by 0x85.
std::string MemoText(const QString& text)
{
    // QString::split keeps empty parts here, so a description ending in a newline yields an empty
    // last line; each line is converted to CP1252 on its own before MemoToText joins them.
    std::vector<std::string> lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines.push_back(B(line));
    return MemoToText(lines);
}

QString MemoLines(const std::string& stored)
{
    // The reverse of MemoText: TextToMemo splits the stored text into lines, and they are joined
    // with '\n' for the plain-text editor.
    std::vector<std::string> lines;
    TextToMemo(stored, lines);
    QStringList out;
    for (const auto& l : lines)
        out << Q(l);
    return out.join(QLatin1Char('\n'));
}

// Grid columns (the sheet's columns 1 to 17, one less).
enum : int {
    // The layer sizes take the six columns 6 to 11 (ColLayer1 + 0 … 5); columns 12 to 16 are the
    // click toggles; only ColVoice, ColHeight, ColGap, ColCue and the layer columns get editors.
    ColJoinFront = 0,
    ColVoice = 1,
    ColJoinBehind = 2,
    ColHeight = 3,
    ColGap = 4,
    ColCue = 5,
    ColLayer1 = 6,
    ColBarLine = 12,
    ColCentre = 13,
    ColLedger = 14,
    ColColour = 15,
    ColVoltas = 16,
};
// Both roles are set only on the ColVoice item. EntryRole carries the row's TStaffEntry pointer as
// a quintptr, and VoiceRole carries the voice index chosen in the combo box.
constexpr int EntryRole = Qt::UserRole + 1;
constexpr int VoiceRole = Qt::UserRole + 2;

struct TSpinRange {
    int Min, Max, Step;
};

// For example, ColHeight gives 5 to 40 in steps of 1, and ColCue gives 30 to 100 in steps of 5.
// Every other column reaching here, which is the six layer columns, gives 10 to 140 in steps of 5.
TSpinRange RangeOf(int column)
{
    if (column == ColHeight)
        return { 5, 40, 1 };
    if (column == ColCue)
        return { 30, 100, 5 };
    return { 10, 140, 5 };
}

// Spin editors with the column's range; the gap column edits points with
// one decimal; the voice column offers the voice list.
class TSheetGridDelegate : public QStyledItemDelegate {
public:
    // Takes the (display name, voice index) list by value and moves it in; FormShow builds one
    // delegate per call with either numbered template voices or the work's voices.
    TSheetGridDelegate(std::vector<std::pair<QString, int>> voices, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_voices(std::move(voices))
    {
    }

    // Each combo item keeps its voice index as item data, so a list sorted by name still maps back
    // to the right voice. The gap editor works in points from 2.0 to 34.0 in half-point steps,
    // while the sheet stores tenths.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int c = index.column();
        if (c == ColVoice) {
            auto* box = new QComboBox(parent);
            for (const auto& [name, voice] : m_voices)
                box->addItem(name, voice);
            return box;
        }
        if (c == ColGap) {
            auto* spin = new QDoubleSpinBox(parent);
            spin->setRange(2.0, 34.0);
            spin->setSingleStep(0.5);
            spin->setDecimals(1);
            return spin;
        }
        auto* spin = new QSpinBox(parent);
        const TSpinRange r = RangeOf(c);
        spin->setRange(r.Min, r.Max);
        spin->setSingleStep(r.Step);
        return spin;
    }

    // findData returns -1 when the row's voice is not in the list, which leaves the combo with no
    // choice. A spin box clamps what it is given, so an empty cell (toInt gives 0) opens at the
    // column's minimum, for example 10 in a layer column.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setCurrentIndex(box->findData(index.data(VoiceRole)));
            return;
        }
        if (auto* d = qobject_cast<QDoubleSpinBox*>(editor)) {
            d->setValue(StrToFloatLoose(B(index.data().toString())));
            return;
        }
        if (auto* s = qobject_cast<QSpinBox*>(editor))
            s->setValue(index.data().toString().toInt());
    }

    // A combo with no choice writes nothing, so the cell keeps its old text and voice. The gap is
    // written with the current locale and one decimal, the same form FormShow uses; in a
    // decimal-comma locale 12.5 becomes "12,5".
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            if (box->currentIndex() < 0)
                return;
            model->setData(index, box->currentText());
            model->setData(index, box->currentData(), VoiceRole);
            return;
        }
        if (auto* d = qobject_cast<QDoubleSpinBox*>(editor)) {
            model->setData(index, QLocale().toString(d->value(), 'f', 1));
            return;
        }
        if (auto* s = qobject_cast<QSpinBox*>(editor))
            model->setData(index, QString::number(s->value()));
    }

private:
    // Pairs of (shown name, voice index) in the order they are offered.
    std::vector<std::pair<QString, int>> m_voices;
};

// The join pictures: a bracket or brace piece by state (0 none, 1 start, 2
// end, 3 alone, 4 inside), and the lines joined in front or behind.
QPixmap JoinPicture(int brace, int bracket, bool lines)
{
    // The two pieces sit at fixed x positions: the brace at 8, drawn curved, and the bracket at
    // 20, drawn straight. States 1 and 3 start 5 px below the top and states 2 and 3 stop at 17,
    // so a start gets an end hook. States 0 to 4 otherwise run to the pixmap edge, so the icons of
    // neighbouring rows join into one unbroken line.
    QPixmap pixmap(44, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // State 0 draws nothing; state 4 (inside) draws a full-height stroke with no hooks.
    auto piece = [&](int x, int state, bool curly) {
        if (state == 0)
            return;
        const int top = state == 1 || state == 3 ? 5 : 0;
        const int bottom = state == 2 || state == 3 ? 17 : 22;
        p.setPen(QPen(Qt::black, curly ? 1.5 : 3));
        if (curly) {
            QPainterPath path;
            path.moveTo(x + 4, top);
            path.cubicTo(x, top + 4, x + 4, bottom - 4, x, bottom);
            p.drawPath(path);
        } else {
            p.drawLine(x, top, x, bottom);
            if (top > 0)
                p.drawLine(x, top, x + 5, top - 3);
            if (bottom < 22)
                p.drawLine(x, bottom, x + 5, bottom + 3);
        }
    };
    piece(8, brace, true);
    piece(20, bracket, false);
    // The joined staff lines are a vertical line at x 30 with a short stub towards the staff.
    if (lines) {
        p.setPen(QPen(Qt::darkBlue, 1));
        p.drawLine(30, 0, 30, 22);
        p.drawLine(30, 11, 42, 11);
    }
    return pixmap;
}

// The icon for a staff whose line is joined behind: a stub and a vertical line near the right
// edge.
QPixmap BehindPicture()
{
    QPixmap pixmap(16, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::darkBlue, 1));
    p.drawLine(2, 11, 12, 11);
    p.drawLine(12, 0, 12, 22);
    return pixmap;
}

// A 14 px box, with a check mark drawn inside when the toggle is on.
QPixmap TogglePicture(bool on)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(1, 1, 11, 11);
    if (on) {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(3, 7, 6, 10);
        p.drawLine(6, 10, 11, 3);
    }
    return pixmap;
}

// Only the low ten bits hold the size. 0 means unset and shows as 100 for layers 0 to 3 and 60 for
// layers 4 and 5; for example, a stored 0x0400 in layer 0 shows as 100. StoreLayoutSheetFromForm
// later writes the shown number back as the whole value.
int LayerSizeShown(const TStaffEntry& s, int layer)
{
    const int size = s.Sizes[static_cast<size_t>(layer)] & 0x3FF;
    if (size == 0)
        return layer < 4 ? 100 : 60;
    return size;
}

// Maps a toggle column to the entry field it shows; any other column reads as 0.
int32_t ToggleValue(const TStaffEntry& s, int column)
{
    switch (column) {
    case ColBarLine: return s.Setting2;
    case ColCentre: return s.Setting8;
    case ColLedger: return s.Byte6;
    case ColColour: return s.Flags[4];
    case ColVoltas: return s.Flags[5];
    default: return 0;
    }
}

// Writes 1 or 0 into the field ToggleValue reads for the column; other columns are ignored.
void SetToggle(TStaffEntry& s, int column, bool on)
{
    const uint8_t b = on ? 1 : 0;
    switch (column) {
    case ColBarLine: s.Setting2 = b; break;
    case ColCentre: s.Setting8 = b; break;
    case ColLedger: s.Byte6 = b; break;
    case ColColour: s.Flags[4] = b; break;
    case ColVoltas: s.Flags[5] = b; break;
    default: break;
    }
}

} // namespace

// ---- pure parts -------------------------------------------------------------

bool TupletsLabelledInConcept(const TWorkHeader& header) { return (header.HeaderValues[0] & 4) != 0; }

// Only bit 2 (value 4) of HeaderValues[0] changes; the other bits are kept.
void SetTupletsLabelledInConcept(TWorkHeader& header, bool on)
{
    header.HeaderValues[0] = static_cast<int16_t>(on ? (header.HeaderValues[0] | 4) : (header.HeaderValues[0] & ~4));
}

// The text is in points and the result in tenths. Text with no digit, or a non-finite number,
// keeps the old value. A text read as 12.5 gives 125, which is then clamped to
// MinStoredTenths…MaxStoredTenths and rounded.
int32_t TypedSystemGap(const std::string& text, int32_t old)
{
    const std::string t = Trim(text);
    if (t.empty() || t.find_first_of("0123456789") == std::string::npos)
        return old;
    const double tenths = StrToFloatLoose(t) * 10.0;
    if (!std::isfinite(tenths))
        return old;
    return static_cast<int32_t>(Round(std::clamp<double>(tenths, MinStoredTenths, MaxStoredTenths)));
}

// Same rules as TypedSystemGap, but the number is stored as given: it is clamped to
// MinStoredDensity…MaxStoredDensity and rounded into a byte.
uint8_t TypedDensity(const std::string& text, uint8_t old)
{
    const std::string t = Trim(text);
    if (t.empty() || t.find_first_of("0123456789") == std::string::npos)
        return old;
    const double v = StrToFloatLoose(t);
    if (!std::isfinite(v))
        return old;
    return static_cast<uint8_t>(Round(std::clamp<double>(v, MinStoredDensity, MaxStoredDensity)));
}

// Chooses, for each tool button, the name of the action whose face should show the sheet's current
// value. Values outside a group's known list fall back to that group's "Einstellen..." action. The
// only other results are the two hint texts.
TLayoutSheetButtonState LayoutSheetButtonState(
    const TSystemDef& sheet, const TSystemZeilenListe& rows, const TWorkHeader* header)
{
    TLayoutSheetButtonState s;
    static const char* barLines[3] = { "TaktstrKlassActn", "TaktstrMensuralActn", "TaktstrOffenActn" };
    s.BarLine = sheet.BarLineForm <= 2 ? barLines[sheet.BarLineForm] : "TaktstrDialogActn";
    s.Repeat = sheet.RepeatBarlineForm == 1 ? "TaktstrWdh2Actn" : "TaktstrWdh1Actn";
    static const char* modes[7] = { "TaktzahlenOhneActn", "TaktzahlenVorneActn", "TaktzahlenJederActn",
        "TaktzahlenJeder5Actn", "TaktzahlenJeder10Actn", "TaktzahlenJeder20Actn", "TaktzahlenJeder3Actn" };
    // The array is in stored-value order, so value 6 (every 3rd bar) is last here, although
    // BuildToolBar lists it fourth in the menu.
    s.BarNumbers = sheet.BarNumberWhere <= 6 ? modes[sheet.BarNumberWhere] : "TaktzahlenFormActn";
    static const char* frames[4] = { "TaktzahlenRahmenOhne", "TaktzahlenRahmenEckigActn", "TaktzahlenKreisActn",
        "TaktzahlenOvalActn" };
    s.BarNumberFrame = sheet.BarNumberFrame <= 3 ? frames[sheet.BarNumberFrame] : "TaktzahlenFormActn";
    s.BarNumberFrameEnabled = sheet.BarNumberWhere != 0;
    if (!s.BarNumberFrameEnabled)
        s.FrameHint = "Gestaltung f\xFCr Taktzahl nicht aktiv, da keine Taktnummerierung ausgew\xE4hlt!";
    const int style = sheet.OutlineMarks;
    static const char* kinds[4] = { "GliederungOhneActn", "GliederungAlphaActn", "GliederungNumerischActn",
        "GliederungRoemischActn" };
    // Outline styles 1 to 9 pack kind and frame as 1 + kind*3 + frame. For example, style 5 gives
    // kind index 1 + 4/3 = 2 (numeric) and frame 4 % 3 = 1 (square). Style 0 or anything above 9
    // shows as no outline marks.
    s.Outline = style >= 1 && style <= 9 ? kinds[1 + (style - 1) / 3] : kinds[0];
    static const char* outlineFrames[3] = { "GliederungRahmenOhneActn", "GliederungsRahmenEckig", "GliederungRahmenRund" };
    s.OutlineFrame = style >= 1 && style <= 9 ? outlineFrames[(style - 1) % 3] : outlineFrames[0];
    // Bit 2 of Options ("do not combine") wins over whatever MultiBarRests holds; only 0, 5 and 10
    // have their own action.
    if (sheet.Options & 2)
        s.Rests = "Pausen_zusammen0_actn";
    else if (sheet.MultiBarRests == 5)
        s.Rests = "Pausen_zuasmmen5_actn";
    else if (sheet.MultiBarRests == 10)
        s.Rests = "Pausen_zusammen10_actn";
    else if (sheet.MultiBarRests == 0)
        s.Rests = "Pausen_nurBalken";
    else
        s.Rests = "Pausen_einstellenActn";
    s.RestLines = sheet.RestStaves != 0 ? "PausenzeileKOactn" : "PausenzeileOKactn";
    if (sheet.InstrumentLabels == 0) {
        s.Labels = "BeschriftungNIXactn";
    } else {
        // Scans every row's short and long name flags. With no rows all four stay true, so the
        // state reads as long-then-short.
        bool allShort = true, allLong = true, noShort = true, noLong = true;
        for (const auto& row : rows) {
            const bool shortLabel = StaffShortName(*row);
            const bool longLabel = StaffLongName(*row);
            allShort = allShort && shortLabel;
            allLong = allLong && longLabel;
            noShort = noShort && !shortLabel;
            noLong = noLong && !longLabel;
        }
        if (allShort && allLong)
            s.Labels = "BeschriftungLangKurzActn";
        else if (allLong && noShort)
            s.Labels = "BeschriftungLangActn";
        else if (allShort && noLong)
            s.Labels = "BeschriftungKurzKurzActn";
        else
            s.Labels = "BeschriftungActn";
    }
    s.Separators = sheet.Separators ? "TrennstricheActn" : "TrennstricheWEGactn";
    s.Diagrams = ChordDiagramsShown(sheet) ? "GitarrenGriffOKActn" : "GitarrengriffWEGFormActn";
    // With no header the tuplet state stays empty, and UpdateLayoutSheetActions then leaves that
    // button's face as it was.
    if (header)
        s.Tuplets = TupletsLabelledInConcept(*header) ? "XolenbeschriftungOKactn" : "XolenbeschriftungKOactn";
    static const char* clefs[3] = { "Schl\xFCssel nur am Satzanfang ", "Schl\xFCssel am Zeilenanfang ",
        "Kein Schl\xFCssel " };
    // Clef values above 2 show the text for value 0.
    s.ClefHint = std::string(clefs[sheet.ClefAtLineStart <= 2 ? sheet.ClefAtLineStart : 0])
        + (sheet.KeyAtLineStart ? "+ Vorzeichen am Zeilenanfang" : "+ Keine Vorzeichen am Zeilenanfang");
    return s;
}

// ---- rotated header ---------------------------------------------------------

TRotatedHeader::TRotatedHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    // A horizontal header whose columns listed in RotatedColumns draw their caption turned
    // upright. The grid's narrow toggle columns use this.
    setDefaultAlignment(Qt::AlignCenter);
}

QSize TRotatedHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // Tall enough for the rotated captions; TMvdDialog::Scaled adapts the 55 to the screen.
    s.setHeight(TMvdDialog::Scaled(55));
    return s;
}

// Columns not in RotatedColumns paint normally. For the others the section background is drawn
// through the style, and the origin moves to the bottom centre of the section. After turning by
// -90 degrees the text runs upward, and half the font ascent centres it across the column. save
// and restore keep the transform from leaking into later sections.
void TRotatedHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (std::find(RotatedColumns.begin(), RotatedColumns.end(), logicalIndex) == RotatedColumns.end()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    painter->save();
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    const QString text = model()->headerData(logicalIndex, Qt::Horizontal).toString();
    painter->translate(rect.left() + rect.width() / 2 + painter->fontMetrics().ascent() / 2 - 1, rect.bottom() - 3);
    painter->rotate(-90);
    painter->drawText(0, 0, text);
    painter->restore();
}

// ---- the editor -------------------------------------------------------------

TLayoutbogenForm::TLayoutbogenForm(TWork& work, QWidget* parent)
    : TMvdDialog(parent)
    , m_work(work)
{
    // Builds every widget once; filling from the sheet happens in FormShow.
    setObjectName(QStringLiteral("LayoutbogenForm"));
    setWindowTitle(QStringLiteral("Layoutbogen"));
    auto* head = new QHBoxLayout;
    Body()->addLayout(head);
    head->addWidget(new QLabel(QStringLiteral("Name:"), this));
    Elobname = Named(new QLineEdit(this), "Elobname");
    // 40 matches the cut to 40 bytes that FormShow and StoreLayoutSheetFromForm apply to the name.
    Elobname->setMaxLength(40);
    head->addWidget(Elobname, 1);
    BAlsVorlagSpeich = Named(new QPushButton(QStringLiteral("als Vorlage speichern"), this), "BAlsVorlagSpeich");
    head->addWidget(BAlsVorlagSpeich);

    // The tool bar in two rows, so that no button is hidden in an overflow.
    auto* bar = Named(new QWidget(this), "ToolBar1");
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(0, 0, 0, 0);
    // The two row layouts must exist before BuildToolBar, because MakeButton puts each button into
    // row 0 or row 1 by index.
    rows->addLayout(new QHBoxLayout);
    rows->addLayout(new QHBoxLayout);
    Body()->addWidget(bar);
    BuildToolBar(bar);
    // The stretch is added after the buttons so they stay packed to the left.
    for (int r = 0; r < 2; ++r)
        static_cast<QHBoxLayout*>(rows->itemAt(r)->layout())->addStretch(1);

    Pages = Named(new QTabWidget(this), "PageControl1");
    Body()->addWidget(Pages, 1);
    auto* voices = Named(new QWidget(Pages), "TabStimmen");
    auto* vl = new QVBoxLayout(voices);
    auto* joins = new QHBoxLayout;
    // The four join buttons are checkable. Their click handlers read the new check state, and
    // stimmengridSelectionChanged sets it to match the selected rows.
    auto join = [&](const char* name, const QString& caption) {
        auto* b = Named(new QToolButton(voices), name);
        b->setText(caption);
        b->setCheckable(true);
        joins->addWidget(b);
        return b;
    };
    Hakenbutton = join("Hakenbutton", QStringLiteral("Klammer"));
    schweifbutton = join("schweifbutton", QStringLiteral("Schweif"));
    strichVbutton = join("strichVbutton", QStringLiteral("Linien vorn"));
    strichHbutton = join("strichHbutton", QStringLiteral("Linie hinten"));
    joins->addStretch(1);
    auto* gapRow = new QHBoxLayout;
    gapRow->addWidget(new QLabel(QStringLiteral("Abstand unter System"), voices));
    Eabstandoben = Named(new QLineEdit(voices), "Eabstandoben");
    Eabstandoben->setMaximumWidth(80);
    gapRow->addWidget(Eabstandoben);
    gapRow->addWidget(new QLabel(QStringLiteral("pt"), voices));
    // Density label, field and "%" are shown only in concept mode, so the labels get names for
    // FormShow to find.
    auto* densityLabel = Named(new QLabel(QStringLiteral("Notendichte"), voices), "LNotendichte");
    Enotendichte = Named(new QLineEdit(voices), "Enotendichte");
    Enotendichte->setMaximumWidth(60);
    auto* percent = Named(new QLabel(QStringLiteral("%"), voices), "LNotendichteProzent");
    gapRow->addSpacing(20);
    gapRow->addWidget(densityLabel);
    gapRow->addWidget(Enotendichte);
    gapRow->addWidget(percent);
    gapRow->addStretch(1);
    vl->addLayout(gapRow);
    vl->addLayout(joins);

    stimmengrid = Named(new QTableWidget(0, SheetGridColumns, voices), "stimmengrid");
    auto* header = new TRotatedHeader(stimmengrid);
    // These are the narrow icon-only columns, 24 px wide in FormShow, whose captions would not fit
    // lying flat.
    header->RotatedColumns = { ColJoinBehind, ColBarLine, ColCentre, ColLedger, ColColour, ColVoltas };
    stimmengrid->setHorizontalHeader(header);
    stimmengrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Any key starts editing the current cell. The event filter installed on the grid sees keys
    // first, so Insert, Delete and Ctrl+Up/Down never reach an editor.
    stimmengrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed);
    stimmengrid->installEventFilter(this);
    stimmengrid->verticalHeader()->setDefaultSectionSize(24);
    stimmengrid->verticalHeader()->setFixedWidth(30);
    stimmengrid->setMinimumSize(980, 300);
    vl->addWidget(stimmengrid, 1);
    auto* rowsLine = new QHBoxLayout;
    SstimmeINS = Named(new QPushButton(QStringLiteral("Stimme einfügen"), voices), "SstimmeINS");
    SstimmeDEL = Named(new QPushButton(QStringLiteral("Stimme herausnehmen"), voices), "SstimmeDEL");
    BitBtn2 = Named(new QPushButton(QStringLiteral("Alle Stimmen des Werks"), voices), "BitBtn2");
    BitBtn3 = Named(new QPushButton(QStringLiteral("Alle Konzeptstimmen"), voices), "BitBtn3");
    for (QPushButton* b : { SstimmeINS, SstimmeDEL, BitBtn2, BitBtn3 })
        rowsLine->addWidget(b);
    rowsLine->addStretch(1);
    vl->addLayout(rowsLine);
    Pages->addTab(voices, QStringLiteral("Stimmen"));

    auto* info = Named(new QWidget(Pages), "TabInfo");
    auto* il = new QVBoxLayout(info);
    il->addWidget(new QLabel(QStringLiteral("Beschreibung:"), info));
    EMemo = Named(new QPlainTextEdit(info), "EMemo");
    il->addWidget(EMemo);
    Pages->addTab(info, QStringLiteral("Info"));
    auto* intern = Named(new QWidget(Pages), "TabIntern");
    auto* nl = new QGridLayout(intern);
    Lid = Named(new QLabel(intern), "Lid");
    LStaffCount = Named(new QLabel(intern), "LStaffCount");
    nl->addWidget(Lid, 0, 0);
    nl->addWidget(LStaffCount, 1, 0);
    // The "intern" tab with id and staff count is hidden again in FormShow.
    Pages->addTab(intern, QStringLiteral("intern"));

    connect(Hakenbutton, &QToolButton::clicked, this, [this] { HakenbuttonClick(); });
    connect(schweifbutton, &QToolButton::clicked, this, [this] { schweifbuttonClick(); });
    connect(strichVbutton, &QToolButton::clicked, this, [this] { strichVbuttonClick(); });
    connect(strichHbutton, &QToolButton::clicked, this, [this] { strichHbuttonClick(); });
    connect(SstimmeINS, &QPushButton::clicked, this, [this] { SstimmeINSClick(); });
    connect(SstimmeDEL, &QPushButton::clicked, this, [this] { SstimmeDELClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BAlsVorlagSpeich, &QPushButton::clicked, this, [this] { BAlsVorlagSpeichClick(); });
    connect(stimmengrid, &QTableWidget::itemSelectionChanged, this, [this] { stimmengridSelectionChanged(); });
    // A single click is enough for the toggle columns, which have no editor;
    // stimmengridButtonClick ignores all other columns.
    connect(stimmengrid, &QTableWidget::cellClicked, this, [this](int r, int c) { stimmengridButtonClick(r, c); });
}

// Every action is kept in Actions under its name. Act and UpdateLayoutSheetActions look actions up
// by that name, and Act reads the value to write into the sheet from the tag in data(). The name
// is copied into a std::string so the lambda keeps its own copy.
QAction* TLayoutbogenForm::MakeAction(const char* name, const QString& caption, int tag)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(caption);
    a->setIcon(LayoutSheetActionIcon(name));
    a->setData(tag);
    Actions[name] = a;
    const std::string key = name;
    connect(a, &QAction::triggered, this, [this, key] { Act(key); });
    return a;
}

// Each listed action must already have been made by MakeAction. The menu shares those actions, so
// one action can sit in several buttons' menus, such as TaktstrDialogActn.
QToolButton* TLayoutbogenForm::MakeButton(QWidget* bar, const char* name, const std::vector<const char*>& actions)
{
    auto* b = Named(new QToolButton(bar), name);
    // The face shows the picture of the group's current choice; its caption
    // stays the button's text for the tooltip and for accessibility.
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIconSize(LayoutSheetIconSize);
    b->setIcon(Actions.at(actions.front())->icon());
    b->setText(Actions.at(actions.front())->text());
    auto* menu = new QMenu(b);
    for (const char* a : actions)
        menu->addAction(Actions.at(a));
    b->setMenu(menu);
    // With MenuButtonPopup, the arrow opens the menu and the face emits clicked, which
    // BuildToolBar connects to the group's dialog or toggle.
    b->setPopupMode(QToolButton::MenuButtonPopup);
    Buttons[name] = b;
    // Bar lines, bar numbers and outline marks above, the rest below.
    auto* rows = static_cast<QVBoxLayout*>(bar->layout());
    // Buttons.size() already counts this button, so the first six made land in row 0. This relies
    // on the order of the MakeButton calls in BuildToolBar.
    static_cast<QHBoxLayout*>(rows->itemAt(Buttons.size() <= 6 ? 0 : 1)->layout())->addWidget(b);
    return b;
}

void TLayoutbogenForm::BuildToolBar(QWidget* bar)
{
    // Each tag is the value Act writes into the sheet field the action belongs to. For example,
    // bar-number tags are BarNumberWhere values, so "Jeder 3. Takt" carries 6 although it is
    // listed fourth.
    MakeAction("TaktstrKlassActn", QStringLiteral("Klassisch"), 0);
    MakeAction("TaktstrMensuralActn", QStringLiteral("Mensural"), 1);
    MakeAction("TaktstrOffenActn", QStringLiteral("Offen"), 2);
    MakeAction("TaktstrWdh1Actn", QStringLiteral("Wiederholung dick"), 0);
    MakeAction("TaktstrWdh2Actn", QStringLiteral("Wiederholung dünn"), 1);
    MakeAction("TaktstrDialogActn", QStringLiteral("Einstellen..."));
    MakeAction("TaktzahlenOhneActn", QStringLiteral("Ohne"), 0);
    MakeAction("TaktzahlenVorneActn", QStringLiteral("Zeilenanfang"), 1);
    MakeAction("TaktzahlenJederActn", QStringLiteral("Jeder Takt"), 2);
    MakeAction("TaktzahlenJeder3Actn", QStringLiteral("Jeder 3. Takt"), 6);
    MakeAction("TaktzahlenJeder5Actn", QStringLiteral("Jeder 5. Takt"), 3);
    MakeAction("TaktzahlenJeder10Actn", QStringLiteral("Jeder 10. Takt"), 4);
    MakeAction("TaktzahlenJeder20Actn", QStringLiteral("Jeder 20. Takt"), 5);
    MakeAction("TaktzahlenRahmenOhne", QStringLiteral("Ohne Rahmen"), 0);
    MakeAction("TaktzahlenRahmenEckigActn", QStringLiteral("Eckiger Rahmen"), 1);
    MakeAction("TaktzahlenKreisActn", QStringLiteral("Kreis"), 2);
    MakeAction("TaktzahlenOvalActn", QStringLiteral("Oval"), 3);
    MakeAction("TaktzahlenFormActn", QStringLiteral("Einstellen..."));
    // Outline-kind tags 1, 4 and 7 are the first style of each kind, and frame tags 0 to 2 are
    // added to it; see Act.
    MakeAction("GliederungOhneActn", QStringLiteral("Keine Gliederungszeichen"), 0);
    MakeAction("GliederungAlphaActn", QStringLiteral("Buchstaben"), 1);
    MakeAction("GliederungNumerischActn", QStringLiteral("Ziffern"), 4);
    MakeAction("GliederungRoemischActn", QStringLiteral("Römische Ziffern"), 7);
    MakeAction("GliederungRahmenOhneActn", QStringLiteral("Gliederungsrahmen ohne"), 0);
    MakeAction("GliederungsRahmenEckig", QStringLiteral("Gliederungsrahmen eckig"), 1);
    MakeAction("GliederungRahmenRund", QStringLiteral("Gliederungsrahmen rund"), 2);
    MakeAction("Gliederungformactn", QStringLiteral("Einstellen..."));
    // This action has no tag: Act sets bit 2 of Options for it instead of writing MultiBarRests.
    MakeAction("Pausen_zusammen0_actn", QStringLiteral("Pausentakte nicht zusammenfassen"));
    MakeAction("Pausen_zuasmmen5_actn", QStringLiteral("Kirchenpausen bis 5 Takte"), 5);
    MakeAction("Pausen_zusammen10_actn", QStringLiteral("Kirchenpausen bis 10 Takte"), 10);
    MakeAction("Pausen_nurBalken", QStringLiteral("Nur Balkenpausen"), 0);
    MakeAction("PausenzeileOKactn", QStringLiteral("Pausenzeilen im System darstellen"), 0);
    MakeAction("PausenzeileKOactn", QStringLiteral("Pausenzeilen im System ausblenden"), 1);
    MakeAction("Pausen_einstellenActn", QStringLiteral("Einstellen..."));
    MakeAction("ZeilenanfangSchluesselActn", QStringLiteral("Schlüssel am Zeilenanfang"), 1);
    MakeAction("SatzanfangSchluesselActn", QStringLiteral("Schlüssel nur am Satzanfang"), 0);
    MakeAction("KeinSchluesselZeilenanfangActn", QStringLiteral("Kein Schlüssel"), 2);
    MakeAction("ZeilenanfangVorzeichenActn", QStringLiteral("Vorzeichen am Zeilenanfang"));
    // These four show their state as check marks, which UpdateLayoutSheetActions sets from
    // ClefAtLineStart and KeyAtLineStart.
    for (const char* n : { "ZeilenanfangSchluesselActn", "SatzanfangSchluesselActn", "KeinSchluesselZeilenanfangActn",
             "ZeilenanfangVorzeichenActn" })
        Actions.at(n)->setCheckable(true);
    MakeAction("BeschriftungNIXactn", QStringLiteral("Keine Instrumentenbeschriftung"));
    MakeAction("BeschriftungLangKurzActn", QStringLiteral("Beschriftung am Satzanfang lang, dann kurz"));
    MakeAction("BeschriftungLangActn", QStringLiteral("Beschriftung nur am Satzanfang"));
    MakeAction("BeschriftungKurzKurzActn", QStringLiteral("Beschriftung auch am Satzanfang kurz"));
    MakeAction("BeschriftungActn", QStringLiteral("Beschriftung"));
    MakeAction("TrennstricheWEGactn", QStringLiteral("Keine Trennstriche"), 0);
    MakeAction("TrennstricheActn", QStringLiteral("Trennstriche zwischen Systemen"), 1);
    MakeAction("GitarrenGriffOKActn", QStringLiteral("Gitarrengriffbilder einblenden"));
    MakeAction("GitarrengriffWEGFormActn", QStringLiteral("Griffbilder nicht darstellen"));
    MakeAction("GitarrengriffFormActn", QStringLiteral("Einstellen..."));
    MakeAction("AkkordformActn", QStringLiteral("Akkordform festlegen"));
    MakeAction("XolenbeschriftungOKactn", QStringLiteral("Xolen beschriften"));
    MakeAction("XolenbeschriftungKOactn", QStringLiteral("Xolen nicht beschriften"));

    // The first six buttons (bar lines, bar numbers, outline marks) fill the top row; the order of
    // these calls decides the rows.
    MakeButton(bar, "Taktstrichbutton1", { "TaktstrKlassActn", "TaktstrMensuralActn", "TaktstrOffenActn", "TaktstrDialogActn" });
    MakeButton(bar, "Taktstrichbutton2", { "TaktstrWdh1Actn", "TaktstrWdh2Actn", "TaktstrDialogActn" });
    MakeButton(bar, "Taktzahlenbtn", { "TaktzahlenOhneActn", "TaktzahlenVorneActn", "TaktzahlenJederActn",
        "TaktzahlenJeder3Actn", "TaktzahlenJeder5Actn", "TaktzahlenJeder10Actn", "TaktzahlenJeder20Actn", "TaktzahlenFormActn" });
    MakeButton(bar, "TaktzahlenRahmenBtn", { "TaktzahlenRahmenOhne", "TaktzahlenRahmenEckigActn", "TaktzahlenKreisActn",
        "TaktzahlenOvalActn", "TaktzahlenFormActn" });
    MakeButton(bar, "gliederungsbtn", { "GliederungOhneActn", "GliederungAlphaActn", "GliederungNumerischActn",
        "GliederungRoemischActn", "Gliederungformactn" });
    MakeButton(bar, "Gliederungsrahmenbtn", { "GliederungRahmenOhneActn", "GliederungsRahmenEckig", "GliederungRahmenRund",
        "Gliederungformactn" });
    MakeButton(bar, "pausenbtn", { "Pausen_zusammen0_actn", "Pausen_zuasmmen5_actn", "Pausen_zusammen10_actn",
        "Pausen_nurBalken", "Pausen_einstellenActn" });
    MakeButton(bar, "pausensystembtn", { "PausenzeileOKactn", "PausenzeileKOactn", "Pausen_einstellenActn" });
    MakeButton(bar, "zeilenanfangbtn", { "ZeilenanfangSchluesselActn", "SatzanfangSchluesselActn",
        "KeinSchluesselZeilenanfangActn", "ZeilenanfangVorzeichenActn" });
    MakeButton(bar, "instrumentenbtn", { "BeschriftungNIXactn", "BeschriftungLangKurzActn", "BeschriftungLangActn",
        "BeschriftungKurzKurzActn", "BeschriftungActn" });
    MakeButton(bar, "Trennstrichebtn", { "TrennstricheWEGactn", "TrennstricheActn" });
    MakeButton(bar, "gitgriffbtn", { "GitarrenGriffOKActn", "GitarrengriffWEGFormActn", "GitarrengriffFormActn" });
    MakeButton(bar, "akkordformbtn", { "AkkordformActn" });
    MakeButton(bar, "xolenbeschriftungbtn", { "XolenbeschriftungOKactn", "XolenbeschriftungKOactn" });

    // A click on a button's face opens the group's dialog (or toggles).
    auto face = [this](const char* button, std::function<void()> act) {
        connect(Buttons.at(button), &QToolButton::clicked, this, std::move(act));
    };
    // Dialog numbers follow the cases of OpenOptionDialog, and both buttons of a group open the
    // same dialog.
    face("Taktstrichbutton1", [this] { OpenOptionDialog(0); });
    face("Taktstrichbutton2", [this] { OpenOptionDialog(0); });
    face("Taktzahlenbtn", [this] { OpenOptionDialog(1); });
    face("TaktzahlenRahmenBtn", [this] { OpenOptionDialog(1); });
    face("gliederungsbtn", [this] { OpenOptionDialog(2); });
    face("Gliederungsrahmenbtn", [this] { OpenOptionDialog(2); });
    face("pausenbtn", [this] { OpenOptionDialog(3); });
    face("pausensystembtn", [this] { OpenOptionDialog(3); });
    face("instrumentenbtn", [this] { OpenOptionDialog(4); });
    face("gitgriffbtn", [this] { OpenOptionDialog(5); });
    face("akkordformbtn", [this] { OpenOptionDialog(6); });
    // Separators and key signatures have no dialog, so their face flips the current value through
    // the matching action.
    face("Trennstrichebtn", [this] { Act(SheetCopy && SheetCopy->Separators ? "TrennstricheWEGactn" : "TrennstricheActn"); });
    face("zeilenanfangbtn", [this] { Act("ZeilenanfangVorzeichenActn"); });
    // With no header copy nothing changes, but the faces are still refreshed.
    face("xolenbeschriftungbtn", [this] {
        if (HeaderCopy)
            SetTupletsLabelledInConcept(*HeaderCopy, !TupletsLabelledInConcept(*HeaderCopy));
        UpdateLayoutSheetActions();
    });
}

int TLayoutbogenForm::VoiceCount() const { return m_work.VoiceList.Count(); }

// Dialog actions are tested first because they share their prefixes with value actions. Unknown
// names read tag 0. Every value change ends with UpdateLayoutSheetActions, so the button faces
// follow the sheet.
void TLayoutbogenForm::Act(const std::string& name)
{
    if (!SheetCopy)
        return;
    TSystemDef& d = *SheetCopy;
    const int tag = Actions.count(name) ? Actions.at(name)->data().toInt() : 0;
    auto is = [&](const char* prefix) { return name.rfind(prefix, 0) == 0; };
    if (name == "TaktstrDialogActn")
        return OpenOptionDialog(0);
    if (name == "TaktzahlenFormActn")
        return OpenOptionDialog(1);
    if (name == "Gliederungformactn")
        return OpenOptionDialog(2);
    if (name == "Pausen_einstellenActn")
        return OpenOptionDialog(3);
    if (name == "BeschriftungActn")
        return OpenOptionDialog(4);
    if (name == "GitarrengriffFormActn")
        return OpenOptionDialog(5);
    if (name == "AkkordformActn")
        return OpenOptionDialog(6);
    // The repeat actions also start with "Taktstr", and the frame actions with "Taktzahlen", so
    // they must be tested before those prefix tests.
    if (name == "TaktstrWdh1Actn" || name == "TaktstrWdh2Actn")
        d.RepeatBarlineForm = static_cast<uint8_t>(tag);
    else if (is("Taktstr"))
        d.BarLineForm = static_cast<uint8_t>(tag);
    else if (is("TaktzahlenRahmen") || name == "TaktzahlenKreisActn" || name == "TaktzahlenOvalActn")
        d.BarNumberFrame = static_cast<uint8_t>(tag);
    else if (is("Taktzahlen"))
        d.BarNumberWhere = static_cast<uint8_t>(tag);
    else if (name == "GliederungOhneActn")
        d.OutlineMarks = 0;
    else if (name == "GliederungAlphaActn" || name == "GliederungNumerischActn" || name == "GliederungRoemischActn")
        d.OutlineMarks = static_cast<uint8_t>(tag + (d.OutlineMarks >= 1 && d.OutlineMarks <= 9 ? (d.OutlineMarks - 1) % 3 : 0));
    else if (name == "GliederungRahmenOhneActn" || name == "GliederungsRahmenEckig" || name == "GliederungRahmenRund") {
        // Keeps the kind and replaces the frame. For example, OutlineMarks 6 with the frame-less
        // tag 0 gives (5/3)*3 + 1 + 0 = 4. A frame choice is ignored while no outline kind is set.
        if (d.OutlineMarks >= 1 && d.OutlineMarks <= 9)
            d.OutlineMarks = static_cast<uint8_t>((d.OutlineMarks - 1) / 3 * 3 + 1 + tag);
    } else if (name == "Pausen_zusammen0_actn")
        d.Options |= 2;
    else if (name == "Pausen_zuasmmen5_actn" || name == "Pausen_zusammen10_actn" || name == "Pausen_nurBalken") {
        // Choosing a number of bars also clears bit 2 of Options, which would otherwise hide it;
        // see LayoutSheetButtonState.
        d.MultiBarRests = static_cast<uint8_t>(tag);
        d.Options &= static_cast<uint8_t>(~2);
    } else if (name == "PausenzeileOKactn" || name == "PausenzeileKOactn")
        d.RestStaves = static_cast<uint8_t>(tag);
    else if (name == "ZeilenanfangSchluesselActn" || name == "SatzanfangSchluesselActn"
        || name == "KeinSchluesselZeilenanfangActn")
        d.ClefAtLineStart = static_cast<uint8_t>(tag);
    else if (name == "ZeilenanfangVorzeichenActn")
        d.KeyAtLineStart = d.KeyAtLineStart ? 0 : 1;
    else if (name == "BeschriftungNIXactn")
        d.InstrumentLabels = 0;
    else if (name == "BeschriftungLangKurzActn" || name == "BeschriftungLangActn" || name == "BeschriftungKurzKurzActn") {
        // The label actions set the short flag Joins[0] and the long flag Joins[2] on every staff
        // row alike, then turn labels on.
        const bool shortLabel = name != "BeschriftungLangActn";
        const bool longLabel = name != "BeschriftungKurzKurzActn";
        if (StaffRows)
            for (const auto& row : *StaffRows) {
                row->Joins[0] = shortLabel ? 1 : 0;
                row->Joins[2] = longLabel ? 1 : 0;
            }
        d.InstrumentLabels = 1;
    } else if (name == "TrennstricheWEGactn" || name == "TrennstricheActn")
        d.Separators = static_cast<uint8_t>(tag);
    else if (name == "GitarrenGriffOKActn")
        d.SheetOptions[12] |= 1;
    else if (name == "GitarrengriffWEGFormActn")
        d.SheetOptions[12] &= static_cast<uint8_t>(~1);
    else if (name == "XolenbeschriftungOKactn" || name == "XolenbeschriftungKOactn") {
        if (HeaderCopy)
            SetTupletsLabelledInConcept(*HeaderCopy, name == "XolenbeschriftungOKactn");
    }
    UpdateLayoutSheetActions();
}

// Dialogs 0 to 3 get copies of the values and write them back only on mrOk. Dialog 4 is built from
// the work, the sheet and the row list. Dialogs 5 and 6 get pointers to the sheet's option blocks,
// and their result is not checked here. Each case ends by refreshing the button faces.
void TLayoutbogenForm::OpenOptionDialog(int which)
{
    if (!SheetCopy || !StaffRows)
        return;
    TSystemDef& d = *SheetCopy;
    switch (which) {
    case 0: {
        TLOBTaktstricheForm form(this);
        form.BarLineStyle = d.BarLineForm;
        form.RepeatStyle = d.RepeatBarlineForm;
        form.FormShow();
        if (form.exec() == mrOk) {
            d.BarLineForm = form.BarLineStyle;
            d.RepeatBarlineForm = form.RepeatStyle;
        }
        break;
    }
    case 1: {
        TLOBTaktzahlenForm form(m_work, this);
        form.Block = BarNumberBlockOf(d);
        // The bar-number dialog is given eight times the first staff's line height, with 20
        // assumed when there are no rows.
        const TStaffEntry* first = StaffRows->Count() > 0 ? (*StaffRows)[0] : nullptr;
        form.StaffHeight = (first ? first->LineHeight : 20) * 8;
        form.FormShow();
        if (form.exec() == mrOk)
            PutBarNumberBlock(d, form.Block);
        break;
    }
    case 2: {
        TLOBGliederungszeichenForm form(this);
        form.Style = d.OutlineMarks;
        form.Height = d.Setting8;
        form.FormShow();
        if (form.exec() == mrOk) {
            d.OutlineMarks = form.Style;
            d.Setting8 = form.Height;
        }
        break;
    }
    case 3: {
        TLOBPausenForm form(this);
        // The rest dialog is also given the grid's current row count.
        form.Fill(d.Options, d.MultiBarRests, d.RestStaves, stimmengrid->rowCount());
        if (form.exec() == mrOk)
            form.Read(d.Options, d.MultiBarRests, d.RestStaves);
        break;
    }
    case 4: {
        TLOBInstrBeschrForm form(m_work, d, *StaffRows, this);
        form.FormShow();
        form.exec();
        break;
    }
    case 5: {
        TGitgriffDarstellungForm form(this);
        form.DisplayBlock = &d.SheetOptions;
        form.exec();
        break;
    }
    case 6: {
        TAkkordsymbolDarstellungForm form(this);
        form.DisplayBlock = &d.SheetOptions;
        form.DisplaySettings = &d.SheetSettings;
        form.exec();
        break;
    }
    default:
        break;
    }
    UpdateLayoutSheetActions();
}

// Copies text, icon and tooltip of each group's chosen action onto the button face; an action name
// that does not exist leaves the face as it was.
void TLayoutbogenForm::UpdateLayoutSheetActions()
{
    if (!SheetCopy || !StaffRows)
        return;
    const TLayoutSheetButtonState s = LayoutSheetButtonState(*SheetCopy, *StaffRows, HeaderCopy);
    auto show = [this](const char* button, const std::string& action) {
        QToolButton* b = Buttons.at(button);
        if (auto it = Actions.find(action); it != Actions.end()) {
            b->setText(it->second->text());
            b->setIcon(it->second->icon());
            b->setToolTip(it->second->toolTip());
        }
    };
    show("Taktstrichbutton1", s.BarLine);
    show("Taktstrichbutton2", s.Repeat);
    show("Taktzahlenbtn", s.BarNumbers);
    show("TaktzahlenRahmenBtn", s.BarNumberFrame);
    // The frame button is disabled while no bar numbering is chosen; its tooltip then gives the
    // reason in place of the action's tooltip that show just set.
    Buttons.at("TaktzahlenRahmenBtn")->setEnabled(s.BarNumberFrameEnabled);
    if (!s.BarNumberFrameEnabled)
        Buttons.at("TaktzahlenRahmenBtn")->setToolTip(Q(s.FrameHint));
    show("gliederungsbtn", s.Outline);
    show("Gliederungsrahmenbtn", s.OutlineFrame);
    show("pausenbtn", s.Rests);
    show("pausensystembtn", s.RestLines);
    show("instrumentenbtn", s.Labels);
    show("Trennstrichebtn", s.Separators);
    show("gitgriffbtn", s.Diagrams);
    show("akkordformbtn", "AkkordformActn");
    if (!s.Tuplets.empty())
        show("xolenbeschriftungbtn", s.Tuplets);
    // The clef button keeps a fixed face; its current state is given by its tooltip and the check
    // marks of its menu actions.
    QToolButton* clef = Buttons.at("zeilenanfangbtn");
    clef->setText(QStringLiteral("Schlüssel"));
    clef->setIcon(LayoutSheetActionIcon("zeilenanfangbtn"));
    clef->setToolTip(Q(s.ClefHint));
    const int clefValue = SheetCopy->ClefAtLineStart;
    Actions.at("ZeilenanfangSchluesselActn")->setChecked(clefValue == 1);
    Actions.at("SatzanfangSchluesselActn")->setChecked(clefValue == 0);
    Actions.at("KeinSchluesselZeilenanfangActn")->setChecked(clefValue == 2);
    Actions.at("ZeilenanfangVorzeichenActn")->setChecked(SheetCopy->KeyAtLineStart != 0);
    // Hiding rest staves is offered only with more than one row, in line with
    // ClearRestLinesWhenSingle.
    Actions.at("PausenzeileKOactn")->setEnabled(stimmengrid->rowCount() > 1);
}

// Fills every control from SheetCopy and StaffRows and must run after both are set; with either
// missing nothing is shown. Concept mode (DisplayMode 1) shows density and tuplet labels and hides
// the sheet-only controls, including name, template button, join buttons and join columns.
void TLayoutbogenForm::FormShow()
{
    if (!SheetCopy || !StaffRows)
        return;
    const bool conceptMode = DisplayMode == 1;
    const bool sheet = !conceptMode;
    Buttons.at("xolenbeschriftungbtn")->setVisible(conceptMode);
    for (QWidget* w : { static_cast<QWidget*>(Enotendichte), findChild<QWidget*>(QStringLiteral("LNotendichte")),
             findChild<QWidget*>(QStringLiteral("LNotendichteProzent")) })
        w->setVisible(conceptMode);
    for (QWidget* w : { static_cast<QWidget*>(Hakenbutton), static_cast<QWidget*>(schweifbutton),
             static_cast<QWidget*>(strichVbutton), static_cast<QWidget*>(strichHbutton),
             static_cast<QWidget*>(Buttons.at("zeilenanfangbtn")), static_cast<QWidget*>(Buttons.at("Trennstrichebtn")),
             static_cast<QWidget*>(Buttons.at("instrumentenbtn")), static_cast<QWidget*>(Buttons.at("pausenbtn")),
             static_cast<QWidget*>(Buttons.at("pausensystembtn")), static_cast<QWidget*>(Elobname),
             static_cast<QWidget*>(BAlsVorlagSpeich) })
        w->setVisible(sheet);
    setWindowTitle(conceptMode ? QStringLiteral("Konzeptdarstellung")
                           : TemplateSheet ? QStringLiteral("Vorlage-Layoutbogen")
                                           : QStringLiteral("Layoutbogen"));
    // Tab 2 is the "intern" tab with id and staff count.
    Pages->setTabVisible(2, false);
    Pages->setCurrentIndex(0);
    Elobname->setText(Q(SheetCopy->Name.substr(0, 40)));
    // DistanceAbove is in tenths of a point; for example, 125 shows as 12.5 written in the current
    // locale.
    Eabstandoben->setText(QLocale().toString(SheetCopy->DistanceAbove / 10.0, 'f', 1));
    Enotendichte->setText(QString::number(SheetCopy->NoteDensity));
    EMemo->setPlainText(MemoLines(SheetCopy->Description));
    Lid->setText(QString::number(SheetCopy->Id));
    LStaffCount->setText(QString::number(StaffRows->Count()));

    const QStringList captions = { QStringLiteral("Verb v"), QStringLiteral("Stimme"), QStringLiteral("Verb h"),
        QStringLiteral("Zeilen-\nhöhe [pt]"), QStringLiteral("Abstand [pt]"), QStringLiteral("Stichn.\nGröße [%]"),
        QStringLiteral("Ebene 1\nGröße [%]"), QStringLiteral("Ebene 2\nGröße [%]"), QStringLiteral("Ebene 3\nGröße [%]"),
        QStringLiteral("Ebene 4\nGröße [%]"), QStringLiteral("Ebene 5\nGröße [%]"), QStringLiteral("Ebene 6\nGröße [%]"),
        QStringLiteral("Taktstr."), QStringLiteral("Zentr."), QStringLiteral("Hilfsl."), QStringLiteral("Farbe"),
        QStringLiteral("Häuser") };
    stimmengrid->setHorizontalHeaderLabels(captions);
    for (int c = 0; c < SheetGridColumns; ++c)
        stimmengrid->setColumnWidth(c, c == ColJoinFront ? 50 : c == ColVoice ? 170 : c == ColJoinBehind ? 24 : c == ColGap ? 84 : c < ColBarLine ? 70 : 24);
    stimmengrid->setColumnHidden(ColJoinFront, !sheet);
    stimmengrid->setColumnHidden(ColJoinBehind, !sheet);

    std::vector<std::pair<QString, int>> voices;
    // A template sheet has no work voices, so it offers 121 numbered voices (indices 0 to 120),
    // the same bound FillRow checks. Otherwise the work's voices are offered; with
    // Header.SettingsValue2 set to 1 they are sorted by name for the locale. The stable sort keeps
    // equal names in voice order, and each item keeps its index.
    if (TemplateSheet) {
        for (int i = 0; i < 121; ++i)
            voices.emplace_back(QStringLiteral("Stimme %1").arg(i + 1), i);
    } else {
        for (int i = 0; i < VoiceCount(); ++i)
            voices.emplace_back(Q(GetVoiceDisplayName(m_work.VoiceList[i])), i);
        if (m_work.Header.SettingsValue2 == 1)
            std::stable_sort(voices.begin(), voices.end(),
                [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
    }
    // The delegate gets the grid as parent, and a new one is set on each FormShow. Grid first,
    // then faces, then the join buttons' state from the current selection.
    stimmengrid->setItemDelegate(new TSheetGridDelegate(std::move(voices), stimmengrid));
    FillLayoutSheetGrid();
    UpdateLayoutSheetActions();
    stimmengridSelectionChanged();
}

// Makes fresh items for every column of the row. Join and toggle columns are not editable, and the
// entry pointer and voice index go onto the voice cell. m_filling keeps the selection handler from
// running on half-built rows.
void TLayoutbogenForm::FillRow(int row, TStaffEntry* entry)
{
    m_filling = true;
    auto cell = [&](int c) {
        auto* item = new QTableWidgetItem;
        if (c == ColJoinFront || c == ColJoinBehind || c >= ColBarLine)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        if (c >= ColHeight && c < ColBarLine)
            item->setTextAlignment(Qt::AlignCenter);
        stimmengrid->setItem(row, c, item);
        return item;
    };
    for (int c = 0; c < SheetGridColumns; ++c)
        cell(c);
    QTableWidgetItem* voiceItem = stimmengrid->item(row, ColVoice);
    voiceItem->setData(EntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(entry)));
    voiceItem->setData(VoiceRole, entry->Voice);
    // A voice is valid from 0 up to 120 for a template sheet, or up to VoiceCount() - 1 otherwise.
    const bool valid = entry->Voice >= 0 && (TemplateSheet ? entry->Voice < 121 : entry->Voice < VoiceCount());
    if (valid) {
        voiceItem->setText(TemplateSheet ? QStringLiteral("Stimme %1").arg(entry->Voice + 1)
                                         : Q(GetVoiceDisplayName(m_work.VoiceList[entry->Voice])));
        stimmengrid->item(row, ColHeight)->setText(QString::number(entry->LineHeight));
        // Distance is stored in tenths and shown in points, like DistanceAbove.
        stimmengrid->item(row, ColGap)->setText(QLocale().toString(entry->Distance / 10.0, 'f', 1));
        stimmengrid->item(row, ColCue)->setText(QString::number(entry->CueSize));
        for (int l = 0; l < 6; ++l)
            stimmengrid->item(row, ColLayer1 + l)->setText(QString::number(LayerSizeShown(*entry, l)));
    } else {
        // A voice the work does not have: the row stays empty and its entry
        // is kept as it is.
        for (int c = 0; c < SheetGridColumns; ++c)
            if (c != ColVoice)
                stimmengrid->item(row, c)->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    // m_filling is cleared before the toggles are drawn; rows with a missing voice get no toggle
    // icons.
    m_filling = false;
    if (valid)
        RefreshToggles(row);
}

// Sets each toggle cell's icon from its entry field. Rows without an entry are skipped.
void TLayoutbogenForm::RefreshToggles(int row)
{
    const TStaffEntry* e = RowEntry(row);
    if (!e)
        return;
    for (int c = ColBarLine; c <= ColVoltas; ++c)
        stimmengrid->item(row, c)->setIcon(QIcon(TogglePicture(ToggleValue(*e, c) != 0)));
}

// Clearing the row count first drops all old items, so every row is rebuilt from StaffRows in list
// order.
void TLayoutbogenForm::FillLayoutSheetGrid()
{
    stimmengrid->setRowCount(0);
    stimmengrid->setRowCount(StaffRows->Count());
    for (int i = 0; i < StaffRows->Count(); ++i) {
        TStaffEntry* e = (*StaffRows)[i];
        // The first staff may not draw its bar line through from above or leave out voltas, so
        // both are forced off here as in MoveRow and stimmengridButtonClick.
        if (i == 0) {
            e->Setting2 = 0;
            e->Flags[5] = 0;
        }
        FillRow(i, e);
    }
    RefreshBraceColumns();
    BuildUsedLevelMap();
    ClearRestLinesWhenSingle();
    UpdateLayoutSheetActions();
}

// A single staff cannot hide rest staves, so the setting is cleared; SstimmeDELClick calls this
// after removing a row.
void TLayoutbogenForm::ClearRestLinesWhenSingle()
{
    if (SheetCopy && stimmengrid->rowCount() < 2)
        SheetCopy->RestStaves = 0;
}

// The pointer points into StaffRows and stays usable only while the list still owns that entry; a
// missing voice item gives null.
TStaffEntry* TLayoutbogenForm::RowEntry(int row) const
{
    const QTableWidgetItem* item = stimmengrid->item(row, ColVoice);
    return item ? reinterpret_cast<TStaffEntry*>(item->data(EntryRole).value<quintptr>()) : nullptr;
}

// Returns the stored state (Flags[1] for the brace, Flags[0] for the bracket) when it is not 0.
// Otherwise the row counts as inside (4) only when the nearest set state above is a start and the
// nearest set state below is an end. For example, states 1, 0, 0, 2 make rows 1 and 2 report 4,
// while 1, 0 with no end gives 0.
int TLayoutbogenForm::GetBraceNumberOfRow(int row, bool brace) const
{
    const TStaffEntry* e = RowEntry(row);
    if (!e)
        return 0;
    const int own = brace ? e->Flags[1] : e->Flags[0];
    if (own != 0)
        return own;
    // Inside a group: a start above with no end between, and an end below.
    for (int r = row - 1; r >= 0; --r) {
        const TStaffEntry* up = RowEntry(r);
        const int s = up ? (brace ? up->Flags[1] : up->Flags[0]) : 0;
        if (s == 2 || s == 3)
            return 0;
        // A start or alone state below, met before an end, means the group above never closed
        // around this row.
        if (s == 1) {
            for (int d = row + 1; d < stimmengrid->rowCount(); ++d) {
                const TStaffEntry* down = RowEntry(d);
                const int t = down ? (brace ? down->Flags[1] : down->Flags[0]) : 0;
                if (t == 2)
                    return 4;
                if (t == 1 || t == 3)
                    return 0;
            }
            return 0;
        }
    }
    return 0;
}

// Redraws both join columns from the entries. The icon size matches the 44×22 pixmaps of
// JoinPicture.
void TLayoutbogenForm::RefreshBraceColumns()
{
    for (int r = 0; r < stimmengrid->rowCount(); ++r) {
        const TStaffEntry* e = RowEntry(r);
        if (!e)
            continue;
        stimmengrid->item(r, ColJoinFront)->setIcon(QIcon(
            JoinPicture(GetBraceNumberOfRow(r, true), GetBraceNumberOfRow(r, false), StaffLinesJoinedInFront(*e))));
        stimmengrid->item(r, ColJoinBehind)->setIcon(StaffLineJoinedBehind(*e) ? QIcon(BehindPicture()) : QIcon());
    }
    stimmengrid->setIconSize(QSize(44, 22));
}

// Keeps twelve used-layer flags per row. Template sheets mark every layer used, and rows without a
// valid voice keep all flags false. The six layer cells then get the base colour when used and the
// button colour when not, so sizes of unused layers stand out.
void TLayoutbogenForm::BuildUsedLevelMap()
{
    const int rows = stimmengrid->rowCount();
    m_usedLayers.assign(static_cast<size_t>(std::max(rows, 0)), {});
    for (int r = 0; r < rows; ++r) {
        auto& used = m_usedLayers[static_cast<size_t>(r)];
        if (TemplateSheet) {
            used.fill(true);
            continue;
        }
        const TStaffEntry* e = RowEntry(r);
        if (!e || e->Voice < 0 || e->Voice >= VoiceCount())
            continue;
        used = VoiceLayers(e->Voice);
    }
    const QColor window = palette().color(QPalette::Base);
    const QColor face = palette().color(QPalette::Button);
    for (int r = 0; r < rows; ++r)
        for (int l = 0; l < 6; ++l)
            if (QTableWidgetItem* item = stimmengrid->item(r, ColLayer1 + l))
                item->setBackground(LayerUsed(r, l) ? window : face);
}

// try_emplace value-initialises a new entry, so every flag starts false. Each bar element then
// marks its layer, and layers 1 to 12 go to indices 0 to 11; any other layer number is ignored.
const std::array<bool, 12>& TLayoutbogenForm::VoiceLayers(int voice)
{
    // A voice is read once while the dialog is open: rebuilding the map on
    // every selection change must not walk whole voices again.
    auto [it, added] = m_voiceLayers.try_emplace(voice);
    if (added) {
        const TVoice* v = m_work.VoiceList[voice];
        for (int b = 0; b < v->Bars.Count(); ++b)
            for (const auto& el : v->Bars[b]->Elements) {
                const int layer = GetElementLayer(el.get());
                if (layer >= 1 && layer <= 12)
                    it->second[static_cast<size_t>(layer - 1)] = true;
            }
    }
    return it->second;
}

// Out-of-range rows or layers read as unused.
bool TLayoutbogenForm::LayerUsed(int row, int layer) const
{
    if (row < 0 || row >= static_cast<int>(m_usedLayers.size()) || layer < 0 || layer >= 12)
        return false;
    return m_usedLayers[static_cast<size_t>(row)][static_cast<size_t>(layer)];
}

// Only cells in the given column count, so selecting just voice cells gives no rows for the join
// columns. Indexes are sorted and duplicates removed.
std::vector<int> TLayoutbogenForm::SelectedRows(int column) const
{
    std::vector<int> rows;
    for (const QModelIndex& i : stimmengrid->selectionModel()->selectedIndexes())
        if (i.column() == column)
            rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Only the first contiguous run of selected rows is changed. For example, with rows 2, 3, 4 and 7
// selected, row 2 becomes start (1), 3 inside (0) and 4 end (2), and row 7 is untouched. A single
// row becomes 3, and turning the button off clears the whole run to 0.
void TLayoutbogenForm::JoinRun(bool brace, bool down)
{
    const std::vector<int> rows = SelectedRows(ColJoinFront);
    if (rows.empty())
        return;
    // The run: the first selected row and those selected below it without a gap.
    int last = rows.front();
    for (size_t i = 1; i < rows.size() && rows[i] == last + 1; ++i)
        last = rows[i];
    for (int r = rows.front(); r <= last; ++r) {
        TStaffEntry* e = RowEntry(r);
        if (!e)
            continue;
        uint8_t state = 0;
        // Inside rows are stored as 0; GetBraceNumberOfRow works out the inside state 4 when
        // drawing.
        if (down)
            state = rows.front() == last ? 3 : r == rows.front() ? 1 : r == last ? 2 : 0;
        (brace ? e->Flags[1] : e->Flags[0]) = state;
    }
    RefreshBraceColumns();
}

// The "Klammer" button sets the bracket flags (Flags[0]) and the "Schweif" button the brace flags
// (Flags[1]).
void TLayoutbogenForm::HakenbuttonClick() { JoinRun(false, Hakenbutton->isChecked()); }
void TLayoutbogenForm::schweifbuttonClick() { JoinRun(true, schweifbutton->isChecked()); }

// Sets Flags[2] on every row selected in the front join column, not just the first run.
void TLayoutbogenForm::strichVbuttonClick()
{
    for (int r : SelectedRows(ColJoinFront))
        if (TStaffEntry* e = RowEntry(r))
            e->Flags[2] = strichVbutton->isChecked() ? 1 : 0;
    RefreshBraceColumns();
}

// Sets Flags[3] on every row selected in the behind join column.
void TLayoutbogenForm::strichHbuttonClick()
{
    for (int r : SelectedRows(ColJoinBehind))
        if (TStaffEntry* e = RowEntry(r))
            e->Flags[3] = strichHbutton->isChecked() ? 1 : 0;
    RefreshBraceColumns();
}

// Sets the join buttons to the selection's state. The line buttons are checked only when every
// selected row has the line; an empty selection unchecks them. The layer map is rebuilt each time,
// so a voice chosen in the combo box changes the shading.
void TLayoutbogenForm::stimmengridSelectionChanged()
{
    if (m_filling)
        return;
    auto all = [this](int column, auto test) {
        const std::vector<int> rows = SelectedRows(column);
        if (rows.empty())
            return false;
        return std::all_of(rows.begin(), rows.end(), [&](int r) {
            const TStaffEntry* e = RowEntry(r);
            return e && test(*e);
        });
    };
    strichVbutton->setChecked(all(ColJoinFront, [](const TStaffEntry& e) { return StaffLinesJoinedInFront(e); }));
    strichHbutton->setChecked(all(ColJoinBehind, [](const TStaffEntry& e) { return StaffLineJoinedBehind(e); }));
    const std::vector<int> rows = SelectedRows(ColJoinFront);
    auto run = [&](bool brace) {
        if (rows.empty())
            return false;
        int last = rows.front();
        for (size_t i = 1; i < rows.size() && rows[i] == last + 1; ++i)
            last = rows[i];
        const TStaffEntry* a = RowEntry(rows.front());
        const TStaffEntry* z = RowEntry(last);
        if (!a || !z)
            return false;
        const int s = brace ? a->Flags[1] : a->Flags[0];
        const int t = brace ? z->Flags[1] : z->Flags[0];
        // Only the two ends of the first run are checked: a start or alone at the top and an end
        // or alone at the bottom. Rows in between are not examined.
        return (s == 1 || s == 3) && (t == 2 || t == 3);
    };
    schweifbutton->setChecked(run(true));
    Hakenbutton->setChecked(run(false));
    BuildUsedLevelMap();
}

// Flips the clicked toggle between 0 and 1. Rows whose voice is negative are ignored.
void TLayoutbogenForm::stimmengridButtonClick(int row, int column)
{
    if (column < ColBarLine || column > ColVoltas)
        return;
    TStaffEntry* e = RowEntry(row);
    if (!e || e->Voice < 0)
        return;
    // The first staff has nothing above to draw through to, and no voltas of
    // its own to leave out.
    if (row == 0 && (column == ColBarLine || column == ColVoltas))
        return;
    SetToggle(*e, column, ToggleValue(*e, column) == 0);
    RefreshToggles(row);
}

// The new entry copies the first row's settings, or defaults when the list is empty, then gets
// voice 0 and no bracket or brace so it cannot open a group. It is appended to StaffRows but
// inserted in the grid at the current row (0 when none), so list and grid order differ until
// StoreLayoutSheetFromForm reorders the list.
void TLayoutbogenForm::SstimmeINSClick()
{
    if (!StaffRows)
        return;
    auto entry = std::make_unique<TStaffEntry>();
    if (StaffRows->Count() > 0)
        *entry = *(*StaffRows)[0];
    else
        InitStaffEntryDefaults(*entry, 0);
    entry->Voice = 0;
    entry->Flags[0] = 0;
    entry->Flags[1] = 0;
    const int row = std::max(0, stimmengrid->currentRow());
    TStaffEntry* e = StaffRows->Add(std::move(entry));
    stimmengrid->insertRow(row);
    FillRow(row, e);
    RefreshBraceColumns();
    BuildUsedLevelMap();
    UpdateLayoutSheetActions();
}

// At least one row always stays. The grid row goes first and the entry is deleted from StaffRows
// afterwards, so no cell is left holding the pointer to a deleted entry. With no current row
// RowEntry gives null and nothing happens.
void TLayoutbogenForm::SstimmeDELClick()
{
    if (!StaffRows || stimmengrid->rowCount() <= 1)
        return;
    const int row = stimmengrid->currentRow();
    TStaffEntry* e = RowEntry(row);
    if (!e)
        return;
    stimmengrid->removeRow(row);
    const int index = StaffRows->IndexOf(e);
    if (index >= 0)
        StaffRows->Delete(index);
    ClearRestLinesWhenSingle();
    RefreshBraceColumns();
    BuildUsedLevelMap();
    UpdateLayoutSheetActions();
}

// Swaps all items of two rows, including the voice cell with its entry pointer, so each entry
// travels with its cells; StaffRows itself is reordered only on store. For example, Ctrl+Up on row
// 1 swaps rows 1 and 0, and the first-row rule then applies to the entry now on top.
void TLayoutbogenForm::MoveRow(int delta)
{
    const int row = stimmengrid->currentRow();
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= stimmengrid->rowCount())
        return;
    const int column = stimmengrid->currentColumn();
    for (int c = 0; c < SheetGridColumns; ++c) {
        QTableWidgetItem* a = stimmengrid->takeItem(row, c);
        QTableWidgetItem* b = stimmengrid->takeItem(to, c);
        stimmengrid->setItem(row, c, b);
        stimmengrid->setItem(to, c, a);
    }
    // The staff now first draws no bar line through from above and keeps
    // its voltas.
    if (TStaffEntry* first = RowEntry(0)) {
        first->Setting2 = 0;
        first->Flags[5] = 0;
        RefreshToggles(0);
    }
    stimmengrid->setCurrentCell(to, std::max(0, column));
    RefreshBraceColumns();
    BuildUsedLevelMap();
}

bool TLayoutbogenForm::eventFilter(QObject* watched, QEvent* event)
{
    // Keys reach the grid itself only while no cell editor is open.
    if (watched == stimmengrid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert) {
            SstimmeINSClick();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            SstimmeDELClick();
            return true;
        }
        // Ctrl+Up moves the current row up and Ctrl+Down moves it down; other keys go on to the
        // normal handling.
        if ((key->modifiers() & Qt::ControlModifier) && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            MoveRow(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return TMvdDialog::eventFilter(watched, event);
}

// After a confirmation, sets the rows to either the concept sheet's staves (their voices) or to
// all the work's voices in order. Existing entries are reused in place and missing ones appended.
// Each gets fixed defaults, such as Distance 500 tenths (50 pt), line height 20, cue size 80 and
// layer sizes 100.
void TLayoutbogenForm::Refill(bool conceptVoices)
{
    if (!StaffRows || !SheetCopy)
        return;
    if (!MainWindowHooks().AskYesNo("Bestehende Stimmenauswahl wird \xFC" "berschrieben. Fortfahren?"))
        return;
    const TSystemDef& conceptSheet = m_work.ConceptSystemDef;
    const int count = conceptVoices ? conceptSheet.Staves.Count() : VoiceCount();
    for (int i = 0; i < count; ++i) {
        if (i >= StaffRows->Count())
            StaffRows->Add(std::make_unique<TStaffEntry>());
        TStaffEntry& e = *(*StaffRows)[i];
        e.Voice = conceptVoices ? conceptSheet.Staves[i]->Voice : i;
        e.Setting2 = 1;
        e.Flags[0] = 0;
        e.Flags[1] = 0;
        e.Setting9 = 0;
        e.Byte6 = 1;
        e.Flags[4] = 0;
        e.Distance = 500;
        e.Setting8 = 1;
        e.LineHeight = 20;
        e.CueSize = 80;
        for (int l = 0; l < 6; ++l)
            e.Sizes[static_cast<size_t>(l)] = 100;
    }
    // Surplus entries are removed only when refilling from the concept sheet, and never the last
    // one. Refilling from the work's voices leaves entries beyond the voice count as they were.
    if (conceptVoices)
        while (StaffRows->Count() > count && StaffRows->Count() > 1)
            StaffRows->Delete(StaffRows->Count() - 1);
    FillLayoutSheetGrid();
}

void TLayoutbogenForm::BitBtn2Click() { Refill(false); }
void TLayoutbogenForm::BitBtn3Click() { Refill(true); }

// Writes the form into SheetCopy and the grid's cells into their entries. The description is cut
// to 55 bytes and the name to 40. In concept mode an empty name field keeps the stored name. Gap
// and density text that gives no number keeps the old values.
void TLayoutbogenForm::StoreLayoutSheetFromForm()
{
    if (!SheetCopy || !StaffRows)
        return;
    // An open cell editor hands its value to the grid first.
    stimmengrid->setCurrentIndex(QModelIndex());
    TSystemDef& d = *SheetCopy;
    d.Description = MemoText(EMemo->toPlainText()).substr(0, 55);
    if (DisplayMode != 1 || !Elobname->text().isEmpty())
        d.Name = B(Elobname->text()).substr(0, 40);
    d.DistanceAbove = TypedSystemGap(B(Eabstandoben->text()), d.DistanceAbove);
    if (DisplayMode == 1)
        d.NoteDensity = TypedDensity(B(Enotendichte->text()), d.NoteDensity);
    std::vector<TStaffEntry*> order;
    for (int r = 0; r < stimmengrid->rowCount(); ++r) {
        TStaffEntry* e = RowEntry(r);
        if (!e)
            continue;
        order.push_back(e);
        const QTableWidgetItem* voice = stimmengrid->item(r, ColVoice);
        // A row showing no voice was filled with an empty voice cell by FillRow; it still keeps
        // its place in the order.
        if (voice->text().isEmpty())
            continue; // a voice the work lacks: the entry stays as it was
        e->Voice = voice->data(VoiceRole).toInt();
        auto number = [&](int c) { return StrToFloatLoose(B(stimmengrid->item(r, c)->text())); };
        // Points to tenths, clamped to 0…32767: 12.5 becomes 125. Line height and cue size are
        // rounded without a clamp here, because their editors already limit the values.
        e->Distance = static_cast<int32_t>(Round(std::clamp(number(ColGap) * 10.0, 0.0, 32767.0)));
        e->LineHeight = static_cast<int32_t>(Round(number(ColHeight)));
        e->CueSize = static_cast<int32_t>(Round(number(ColCue)));
        for (int l = 0; l < 6; ++l)
            e->Sizes[static_cast<size_t>(l)] = static_cast<uint16_t>(std::clamp<int64_t>(Round(number(ColLayer1 + l)), 0, 0xFFFF));
    }
    // The list follows the grid's order.
    std::vector<std::unique_ptr<TStaffEntry>> owned = StaffRows->ReleaseAll();
    for (TStaffEntry* e : order)
        for (auto& p : owned)
            if (p.get() == e) {
                StaffRows->Add(std::move(p));
                break;
            }
    for (auto& p : owned)
        if (p)
            StaffRows->Add(std::move(p));
}

// Always reports success; a sheet with fewer than two staves cannot hide rest staves.
bool TLayoutbogenForm::StoreValues()
{
    StoreLayoutSheetFromForm();
    if (SheetCopy && StaffRows && StaffRows->Count() < 2)
        SheetCopy->RestStaves = 0;
    return true;
}

// The question quotes the name as it stands in the field. The form is stored into SheetCopy first
// so the template gets the current edits. The template is a separate TSystemDef whose staff rows
// are fresh copies of the entries, so SheetCopy and StaffRows are not shared with it.
void TLayoutbogenForm::BAlsVorlagSpeichClick()
{
    if (!SheetCopy || !StaffRows)
        return;
    const std::string name = B(Elobname->text());
    const std::string question = "Soll dieser Layoutbogen unter seinem Namen \"" + name
        + "\" in die Vorlagenliste aufgenommen werden? (Die Vorlagenliste kann \xFC" "ber den Men\xFCpunkt "
          "Parameter\x95Layoutbogenvorlage gepflegt werden.)";
    if (!MainWindowHooks().AskYesNo(question))
        return;
    StoreLayoutSheetFromForm();
    // The template file holds the sheet with its rows.
    TSystemDef sheet;
    AssignSystemDef(&sheet, SheetCopy);
    sheet.Staves.Clear();
    for (const auto& row : *StaffRows)
        sheet.Staves.Add(std::make_unique<TStaffEntry>(*row));
    // A fresh installation has no folder for the file yet; a failure is
    // told by the append itself.
    std::error_code ignored;
    // The error_code overload does not throw, so a folder that cannot be made leaves the outcome
    // to AppendLayoutSheetTemplate.
    std::filesystem::create_directories(std::filesystem::path(Settings.LobVorlage).parent_path(), ignored);
    AppendLayoutSheetTemplate(Settings.LobVorlage, sheet);
}

} // namespace mvd
