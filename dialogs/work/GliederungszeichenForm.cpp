/*
 * Edits the outline marks of one voice's bars in place: each bar that MarkedBars reports gets a
 * row holding its mark and bar number, and the buttons write Header.OutlineMark of the bars
 * directly before refilling or updating the list. The bar frame names the target bar, and the
 * number spin box and the two-letter field hold the mark, each updating the other through
 * OutlineMarkText and OutlineMarkValue. m_guard stops their echo. Clicks on a column header set
 * m_sort, which SortRows applies after every refill. On OK the marks are passed on through
 * CopyMarksToFollowers.
 */
#include "GliederungszeichenForm.h"

#include "Bar.h"
#include "OutlineMarkEdits.h"
#include "SingleBarFrame.h"
#include "TextCodec.h"
#include "Voice.h"
#include "Work.h"
#include "WithName.h"
#include "WorkInPlace.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mvd {

namespace {

// Holds the 0-based bar index on column 0 of each row.
constexpr int BarRole = Qt::UserRole + 1;

// The mark's letters come first, then " / " and the number, so mark 3 ends in " / 3".
QString RowCaption(int mark)
{
    return QString::fromLatin1(OutlineMarkText(mark)) + QStringLiteral(" / ") + QString::number(mark);
}

} // namespace

TGliederungszeichenForm::TGliederungszeichenForm(int voice, QWidget* parent)
    : TMvdDialog(parent)
    , m_voice(voice)
{
    setObjectName(QStringLiteral("GliederungszeichenForm"));
    setProperty(EditsWorkInPlaceProperty, true);
    setWindowTitle(QStringLiteral("Gliederungszeichen"));
    OKbtn->setText(QStringLiteral("&OK"));
    auto* row = new QHBoxLayout;
    LVGliederungszeichen = WithName(new QTreeWidget(this), "LVGliederungszeichen");
    LVGliederungszeichen->setRootIsDecorated(false);
    LVGliederungszeichen->setHeaderLabels({ QStringLiteral("Gliederung"), QStringLiteral("Takt") });
    LVGliederungszeichen->setSelectionBehavior(QAbstractItemView::SelectRows);
    LVGliederungszeichen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVGliederungszeichen->setMinimumSize(Scaled(220), Scaled(260));
    LVGliederungszeichen->header()->setSectionsClickable(true);
    connect(LVGliederungszeichen->header(), &QHeaderView::sectionClicked, this,
        [this](int c) { LVGliederungszeichenColumnClick(c); });
    connect(LVGliederungszeichen, &QTreeWidget::itemSelectionChanged, this,
        [this] { LVGliederungszeichenSelectItem(); });
    row->addWidget(LVGliederungszeichen);

    auto* right = new QGridLayout;
    right->addWidget(new QLabel(QStringLiteral("in Takt:"), this), 0, 0);
    Taktnummer = WithName(new Ttndframe(this), "Taktnummer");
    Taktnummer->ETaktbereich->setObjectName(QStringLiteral("ETaktbereich"));
    Taktnummer->Auswaehlen->setObjectName(QStringLiteral("Auswaehlen"));
    right->addWidget(Taktnummer, 0, 1);
    right->addWidget(new QLabel(QStringLiteral("Nummer:"), this), 1, 0);
    GlNummer = WithName(new QSpinBox(this), "GlNummer");
    // The range starts at 1, so the value 0 that deleting writes cannot be entered as a mark.
    GlNummer->setRange(1, MaxOutlineMark);
    GlNummer->setValue(1);
    right->addWidget(GlNummer, 1, 1);
    right->addWidget(new QLabel(QStringLiteral("Buchstaben:"), this), 2, 0);
    GlBuchstabe = WithName(new QLineEdit(this), "GlBuchstabe");
    // At most two letters, in either case; the validator also allows an empty field.
    GlBuchstabe->setMaxLength(2);
    GlBuchstabe->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z]{0,2}")), GlBuchstabe));
    right->addWidget(GlBuchstabe, 2, 1);
    connect(GlNummer, &QSpinBox::valueChanged, this, [this] { GlNummerChange(); });
    connect(GlBuchstabe, &QLineEdit::textChanged, this, [this] { GlBuchstabeChange(); });
    struct TButton {
        QPushButton** Field;
        const char* Name;
        QString Caption;
        void (TGliederungszeichenForm::*Click)();
    };
    const TButton buttons[] = {
        { &BNeuEinf, "BNeuEinf", QStringLiteral("neu einf\u00fcgen"), &TGliederungszeichenForm::BNeuEinfClick },
        { &BLoeschen, "BLoeschen", QStringLiteral("l\u00f6schen"), &TGliederungszeichenForm::BLoeschenClick },
        { &BitBtn4, "BitBtn4", QStringLiteral("\u00e4ndern"), &TGliederungszeichenForm::BitBtn4Click },
        { &BNeuDurchnum, "BNeuDurchnum", QStringLiteral("neu durchnumerieren"),
            &TGliederungszeichenForm::BNeuDurchnumClick },
        { &BitBtn2, "BitBtn2", QStringLiteral("alle l\u00f6schen"), &TGliederungszeichenForm::BitBtn2Click },
        { &BitBtn3, "BitBtn3", QStringLiteral("alle Satzanf\u00e4nge setzen"), &TGliederungszeichenForm::BitBtn3Click },
    };
    int line = 3;
    for (const TButton& b : buttons) {
        *b.Field = WithName(new QPushButton(b.Caption, this), b.Name);
        (*b.Field)->setAutoDefault(false);
        // Each lambda keeps its button's member-function pointer, so every button calls its own
        // handler.
        connect(*b.Field, &QPushButton::clicked, this, [this, click = b.Click] { (this->*click)(); });
        right->addWidget(*b.Field, line++, 0, 1, 2);
    }
    right->setRowStretch(line, 1);
    row->addLayout(right);
    Body()->addLayout(row);
    auto* note = new QLabel(QStringLiteral("Die Darstellungsform (r\u00f6mische/arabische Z\u00e4hlung, Umrandung) wird im "
                                           "Layoutbogen bzw. den Darstellungsoptionen des Konzepts festgelegt. Diese "
                                           "k\u00f6nnen \u00fcber die Taste [F9] aufgerufen werden. "),
        this);
    note->setWordWrap(true);
    Body()->addWidget(note);
}

void TGliederungszeichenForm::FormShow()
{
    Taktnummer->SetShorthandHint();
    // The frame starts at bar 1 of the voice.
    Taktnummer->SetBar(1, m_voice);
    m_guard = false;
    // Setting the text runs GlBuchstabeChange with m_guard down, which sets the spin box back to
    // the value it gives.
    GlBuchstabe->setText(QString::fromLatin1(OutlineMarkText(GlNummer->value())));
    FillMarkList();
}

void TGliederungszeichenForm::FillMarkList()
{
    LVGliederungszeichen->clear();
    for (const int b : MarkedBars(m_voice))
        AddRow(b);
    // Every refill applies the last chosen sort again.
    SortRows();
}

void TGliederungszeichenForm::AddRow(int bar)
{
    const int mark = VoiceList()[m_voice]->Bars[bar]->Header.OutlineMark;
    auto* item = new QTreeWidgetItem(LVGliederungszeichen);
    item->setText(0, RowCaption(mark));
    // The bar shows 1-based, so bar index 4 reads "§5".
    item->setText(1, QStringLiteral("\u00a7%1").arg(bar + 1));
    item->setData(0, BarRole, bar);
}

int TGliederungszeichenForm::SelectedBar() const
{
    const QList<QTreeWidgetItem*> selected = LVGliederungszeichen->selectedItems();
    // Only the first selected row counts; -1 when no row is selected.
    return selected.isEmpty() ? -1 : selected.first()->data(0, BarRole).toInt();
}

int TGliederungszeichenForm::FrameBar() const
{
    // A voice without bars has no bar the frame could name.
    const int bar = Taktnummer->GetBar(m_voice) - 1;
    // The frame is 1-based. For a voice with no bars, the frame's bar 1 becomes index 0 against a
    // count of 0, so the result is -1.
    return bar >= 0 && bar < VoiceList()[m_voice]->Bars.Count() ? bar : -1;
}

void TGliederungszeichenForm::LVGliederungszeichenSelectItem()
{
    const int bar = SelectedBar();
    if (bar < 0)
        return;
    // The selected row's bar goes into the frame and its mark into the spin box; GlNummerChange
    // then shows the mark's letters.
    Taktnummer->SetBar(bar + 1, m_voice);
    GlNummer->setValue(VoiceList()[m_voice]->Bars[bar]->Header.OutlineMark);
}

void TGliederungszeichenForm::GlNummerChange()
{
    if (m_guard)
        return;
    m_guard = true;
    GlBuchstabe->setText(QString::fromLatin1(OutlineMarkText(GlNummer->value())));
    // Clears the red tint and tooltip left by refused letters, since the field now shows a mark
    // that exists.
    GlBuchstabe->setStyleSheet(QString());
    GlBuchstabe->setToolTip(QString());
    m_guard = false;
}

void TGliederungszeichenForm::GlBuchstabeChange()
{
    if (m_guard)
        return;
    m_guard = true;
    const int value = OutlineMarkValue(FromQString(GlBuchstabe->text()));
    // Letters past the largest mark are shown as refused; the number keeps
    // the last mark that exists.
    const bool tooLarge = value > MaxOutlineMark || value < 0;
    GlBuchstabe->setStyleSheet(tooLarge ? QStringLiteral("QLineEdit { background: #ff8080; }") : QString());
    GlBuchstabe->setToolTip(tooLarge ? QStringLiteral("h\u00f6chstens IU (255)") : QString());
    if (!tooLarge)
        GlNummer->setValue(value);
    m_guard = false;
}

void TGliederungszeichenForm::BNeuEinfClick()
{
    // The spin box value overwrites any mark the frame's bar had; nothing happens when the frame
    // names no bar.
    const int bar = FrameBar();
    if (bar < 0)
        return;
    VoiceList()[m_voice]->Bars[bar]->Header.OutlineMark = static_cast<uint8_t>(GlNummer->value());
    // Refilled: a bar marked before keeps a single row, and its old row
    // cannot clear the new mark later.
    FillMarkList();
}

void TGliederungszeichenForm::BLoeschenClick()
{
    // Clears only the first selected row's bar and deletes just that row; there is no refill, so
    // the row order stays.
    const QList<QTreeWidgetItem*> selected = LVGliederungszeichen->selectedItems();
    if (selected.isEmpty())
        return;
    VoiceList()[m_voice]->Bars[selected.first()->data(0, BarRole).toInt()]->Header.OutlineMark = 0;
    delete selected.first();
}

void TGliederungszeichenForm::BitBtn4Click()
{
    // Moves the selected mark: the old bar is cleared first, so if the old bar and the frame's bar
    // are the same it keeps the new value. If the frame names no bar, the old mark is only
    // removed; with no row selected nothing changes.
    const int old = SelectedBar();
    const int bar = FrameBar();
    if (old >= 0) {
        VoiceList()[m_voice]->Bars[old]->Header.OutlineMark = 0;
        if (bar >= 0)
            VoiceList()[m_voice]->Bars[bar]->Header.OutlineMark = static_cast<uint8_t>(GlNummer->value());
    }
    FillMarkList();
}

void TGliederungszeichenForm::BNeuDurchnumClick()
{
    // Bars are passed to RenumberMarks in the order the rows are shown now. The captions are then
    // updated in place, without sorting again.
    std::vector<int> bars;
    for (int i = 0; i < LVGliederungszeichen->topLevelItemCount(); ++i)
        bars.push_back(LVGliederungszeichen->topLevelItem(i)->data(0, BarRole).toInt());
    RenumberMarks(m_voice, bars);
    for (int i = 0; i < LVGliederungszeichen->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = LVGliederungszeichen->topLevelItem(i);
        item->setText(0, RowCaption(VoiceList()[m_voice]->Bars[item->data(0, BarRole).toInt()]->Header.OutlineMark));
    }
}

void TGliederungszeichenForm::BitBtn2Click()
{
    // Every listed bar is set to 0 before the rows go.
    for (int i = 0; i < LVGliederungszeichen->topLevelItemCount(); ++i)
        VoiceList()[m_voice]->Bars[LVGliederungszeichen->topLevelItem(i)->data(0, BarRole).toInt()]->Header.OutlineMark = 0;
    LVGliederungszeichen->clear();
}

void TGliederungszeichenForm::BitBtn3Click()
{
    MarkMovementStarts(m_voice);
    FillMarkList();
}

void TGliederungszeichenForm::LVGliederungszeichenColumnClick(int column)
{
    // Only columns 0 and 1 count. From {0,0}, clicking column 1 gives 1 (ascending), again -1,
    // again 1; clicking column 0 then sets column 1 back to 0.
    if (column < 0 || column > 1)
        return;
    m_sort[static_cast<size_t>(column)] = m_sort[static_cast<size_t>(column)] == 1 ? -1 : 1;
    m_sort[static_cast<size_t>(1 - column)] = 0;
    SortRows();
}

void TGliederungszeichenForm::SortRows()
{
    // With neither column sorted the rows keep the order MarkedBars gave.
    const int column = m_sort[1] != 0 ? 1 : m_sort[0] != 0 ? 0 : -1;
    if (column < 0)
        return;
    const int direction = m_sort[static_cast<size_t>(column)];
    // The rows are taken out, sorted and put back. The bar column sorts by number, so §9 comes
    // before §10, while the mark column compares caption text with the locale.
    QList<QTreeWidgetItem*> rows = LVGliederungszeichen->invisibleRootItem()->takeChildren();
    // Because the sort is stable, rows with equal keys keep their previous order.
    std::stable_sort(rows.begin(), rows.end(), [column, direction](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const int order = column == 1 ? a->data(0, BarRole).toInt() - b->data(0, BarRole).toInt()
                                      : QString::localeAwareCompare(a->text(0), b->text(0));
        return direction > 0 ? order < 0 : order > 0;
    });
    LVGliederungszeichen->invisibleRootItem()->addChildren(rows);
}

bool TGliederungszeichenForm::StoreValues()
{
    // The marks are already in the bars, so OK only copies them to the following voices.
    CopyMarksToFollowers(m_voice);
    return true;
}

} // namespace mvd
