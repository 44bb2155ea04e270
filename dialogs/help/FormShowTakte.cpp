/*
 * Shows one line of the concept sheet starting at a typed bar and at a typed zoom, drawn by a
 * TScoreViewContext the dialog owns. The view is set up in the constructor and released in the
 * destructor. Editing either field only schedules a repaint; PaintBoxPaint does the work on every
 * paint. It reads the bar field, lays out bar columns across the viewport, sizes the paint box to
 * the line's height, marks the bar's column, draws the line and then resets the columns.
 */
#include "FormShowTakte.h"

#include "BarColumns.h"
#include "Canvas.h"
#include "Delphi.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "StaffSigns.h"
#include "TextRoutines.h"
#include "Work.h"

#include <QCheckBox>
#include <QImage>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace mvd {

namespace {

// Hands every paint event to the form, so all drawing is in PaintBoxPaint; it keeps a reference to
// the form, whose widgets it is destroyed with.
class TPaintBox : public QWidget {
public:
    TPaintBox(TFormShowTakte& form, QWidget* parent)
        : QWidget(parent)
        , m_form(form)
    {
        setObjectName(QStringLiteral("PaintBox1"));
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        m_form.PaintBoxPaint(painter, event->rect());
    }

private:
    TFormShowTakte& m_form;
};

// Device pixels to model units: 860 px at 50/250 gives 860 * 250 / 50 = 4300. A multiplier of zero
// or below returns the pixels unchanged instead of dividing by zero.
int64_t ToModel(int64_t pixels, int32_t divisor, int32_t multiplier)
{
    return multiplier > 0 ? pixels * divisor / multiplier : pixels;
}

} // namespace

TFormShowTakte::TFormShowTakte(QWidget* parent)
    : QDialog(parent)
    , m_view(std::make_unique<TScoreViewContext>())
{
    setObjectName(QStringLiteral("FormShowTakte"));
    setWindowTitle(QStringLiteral("FormShowTakte"));
    InitScoreView(*m_view, nullptr);
    // 50/250 is what Edit1Change makes of the field's initial "100".
    m_view->ZoomNum = 50;
    m_view->ZoomDen = 250;

    auto* layout = new QVBoxLayout(this);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->horizontalScrollBar()->setObjectName(QStringLiteral("ScrollBox1Horizontal"));
    ScrollBox1->verticalScrollBar()->setObjectName(QStringLiteral("ScrollBox1Vertikal"));
    PaintBox1 = new TPaintBox(*this, ScrollBox1);
    // Painting sizes it to the line; until then it fills the window.
    PaintBox1->resize(860, 300);
    ScrollBox1->setWidget(PaintBox1);
    layout->addWidget(ScrollBox1, 1);

    auto* panel = new QHBoxLayout;
    Edit1 = new QLineEdit(QStringLiteral("100"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaximumWidth(60);
    VonTakt = new QLineEdit(QStringLiteral("5"), this);
    VonTakt->setObjectName(QStringLiteral("VonTakt"));
    VonTakt->setMaximumWidth(60);
    CheckBox1 = new QCheckBox(QStringLiteral("Ja"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("Nein"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    Button1 = new QPushButton(QStringLiteral("Schliessen"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    const auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    panel->addWidget(label("Label1", "Zoom:"));
    panel->addWidget(Edit1);
    panel->addWidget(label("Label2", "%"));
    panel->addSpacing(16);
    panel->addWidget(label("Label3", "Takt:"));
    panel->addWidget(VonTakt);
    panel->addSpacing(16);
    panel->addWidget(label("Label4", "System:"));
    panel->addWidget(CheckBox1);
    panel->addWidget(CheckBox2);
    panel->addStretch(1);
    panel->addWidget(Button1);
    layout->addLayout(panel);

    // textChanged also fires when the text is set by code, so any change repaints.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(VonTakt, &QLineEdit::textChanged, this, [this] { VonTaktChange(); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    resize(900, 420);
}

TFormShowTakte::~TFormShowTakte() { DoneScoreView(*m_view); }

int32_t TFormShowTakte::Multiplier() const { return m_view->ZoomNum; }
int32_t TFormShowTakte::Divisor() const { return m_view->ZoomDen; }

void TFormShowTakte::Edit1Change()
{
    // The score window's zoom: percent / 2 over 250, within its range.
    bool ok = false;
    const int p = Edit1->text().trimmed().toInt(&ok);
    if (!ok || p <= 0)
        return;
    // "100" gives 50/250, and "1000" is clamped to 700, giving 350/250; text that is not a number,
    // or is zero or below, keeps the old zoom.
    m_view->ZoomNum = static_cast<int32_t>(Round(std::clamp(p, 20, 700) / 2.0));
    m_view->ZoomDen = 250;
    PaintBox1->update();
}

// The bar is only read while painting, so a repaint is all that is needed.
void TFormShowTakte::VonTaktChange() { PaintBox1->update(); }

void TFormShowTakte::PaintBoxPaint(QPainter& painter, const QRect& clip)
{
    TScoreViewContext& view = *m_view;
    TSystemDef& sheet = ConceptSystemDef();
    const int32_t last = std::max(0, GetMaxBarIndex(&sheet));
    // The field counts from 1 and the bars from 0: "5" selects bar 4. The value is clamped to
    // 0..last. Only a number past the last bar turns the mark off; a number below 1 is clamped to
    // bar 0 and still marked.
    const int32_t typed = StrToIntRounded(VonTakt->text().toStdString()) - 1;
    m_bar = std::clamp(typed, 0, last);
    m_marked = typed <= last;
    view.FirstBar = m_bar;
    view.FirstColumnX = 0;

    const int32_t div = view.ZoomDen;
    const int32_t mul = view.ZoomNum;
    // The viewport's width in model units is the room the line's columns are laid out in.
    const int64_t width = ToModel(ScrollBox1->viewport()->width(), div, mul);
    int32_t height = 0;
    // Without voices or staves no columns are built and the height stays 0.
    if (VoiceList().Count() > 0 && sheet.Staves.Count() > 0)
        height = BuildBarColumns(view, 0, m_bar, width, last, nullptr, &sheet, view.BarColumns, nullptr);
    // The paint box is as tall as the line and as wide as the window.
    const QSize wanted(ScrollBox1->viewport()->width(), static_cast<int>(std::max<int64_t>(1, int64_t { height } * mul / div + 1)));
    // A resize during a paint causes another paint, so it is done only when the size differs.
    if (PaintBox1->size() != wanted)
        PaintBox1->resize(wanted);

    TModelClip m;
    m.Left = static_cast<int32_t>(ToModel(clip.left(), div, mul));
    m.Top = static_cast<int32_t>(ToModel(clip.top(), div, mul));
    // The exclusive right edge is used, plus one model unit, so integer division cannot cut off
    // the last partial unit: right() 99 at 50/250 gives 100 * 5 + 1 = 501.
    m.Right = static_cast<int32_t>(ToModel(int64_t { clip.right() } + 1, div, mul) + 1);
    m.Bottom = static_cast<int32_t>(ToModel(int64_t { clip.bottom() } + 1, div, mul) + 1);

    int32_t x0 = 0;
    int32_t x1 = m.Right;
    bool found = false;
    // The marked span runs from the bar's column to the next column's X, or to the clip's right
    // edge for the last column.
    for (int i = 0; i < view.BarColumns.Count(); ++i) {
        const TBarColumn& column = *view.BarColumns.At(i);
        if (column.Bar != m_bar)
            continue;
        found = true;
        x0 = column.X;
        x1 = i + 1 < view.BarColumns.Count() ? view.BarColumns.At(i + 1)->X : m.Right;
        break;
    }
    int32_t shift = 0;
    if (!view.BarColumns.Empty()) {
        const TBarColumn& end = *view.BarColumns.Last();
        // Centres the line: half the gap between the last column's end and the clip's right edge,
        // never negative. With an end at 4000 and Right at 4300 the shift is 150.
        shift = std::max<int32_t>(0, (m.Right - (end.X + ColumnWidth(end))) / 2);
    }

    // Drawn into a picture of the clip first, as the score window draws.
    QImage picture(clip.size(), QImage::Format_RGB32);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        // The picture covers only the clip, so drawing is moved into its coordinates; the yellow
        // fill is the background behind the line.
        p.translate(-clip.left(), -clip.top());
        p.fillRect(clip, Qt::yellow);
        TCanvas canvas(p);
        TDrawContext c;
        InitDrawContext(c, &canvas, div, mul);
        BeginScoreDraw(c, div, mul);
        // The dark red block is drawn before the line so the notes stay on top of it.
        if (found && m_marked) {
            const TSavedBrush brush = SetContextBrush(c, MakeRGB(128, 0, 0), Qt::SolidPattern);
            ContextFillRect(c, x0 + shift, m.Top, x1 + shift, m.Bottom);
            RestoreContextBrush(c, brush);
        }
        if (!view.BarColumns.Empty())
            DrawBarColumnLine(view, c, shift, nullptr, view.BarColumns, m, -1, 0);
        EndScoreDraw(c);
        DoneDrawContext(c);
    }
    painter.drawImage(clip.topLeft(), picture);
    // Columns are cleared after every paint, so the next paint rebuilds them from the current
    // fields.
    ResetBarColumns(view, false);
}

} // namespace mvd
