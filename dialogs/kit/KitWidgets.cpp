/*
 * Implements the shared dialog widgets. Colour lists paint each entry in the voice's colour
 * through a delegate, and an event filter repaints the closed box's field the same way. Glyph
 * lists paint music-font characters from a glyph string, both in the drop-down and in the box's
 * own field. The font button reads one common byte of the selection to show a font and writes a
 * chosen font's id back into it. The length edit keeps a value in points and converts it to and
 * from the chosen unit. Finally, three icons are drawn in proportions of their size.
 */
#include "KitWidgets.h"

#include "DialogKit.h"
#include "EditZahl.h"
#include "FontRec.h"
#include "FontTable.h"
#include "MusicChar.h"
#include "MusicFont.h"
#include "PageUnits.h"
#include "Selection.h"
#include "TextCodec.h"
#include "Voice.h"
#include "Work.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStylePainter>

namespace mvd {

// The voice is only pointed to, not owned, so it must stay valid for as long as the list paints.
TVoiceColourDelegate::TVoiceColourDelegate(const TVoice* voice, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_voice(voice)
{
}

namespace {

// A missing voice or a colour number the voice lacks paints black, so all eight entries can always
// be drawn.
QColor VoiceColour(const TVoice* voice, int n)
{
    if (!voice || n < 0 || n >= static_cast<int>(voice->Header.Colours.size()))
        return Qt::black;
    return ColorRefToQColor(voice->Header.Colours[static_cast<size_t>(n)]);
}

// The number sits 20 pixels in from the left, white on dark colours (lightness below 110) and
// black otherwise. save and restore hand the painter back unchanged.
void PaintColourEntry(QPainter* painter, const QRect& rect, const QColor& colour, int n, bool selected)
{
    painter->save();
    painter->fillRect(rect, colour);
    painter->setPen(colour.lightness() < 110 ? Qt::white : Qt::black);
    painter->drawText(rect.adjusted(20, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::number(n + 1));
    if (selected) {
        painter->setPen(QPen(Qt::DashLine));
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

// A combo box that draws its chosen entry as its list does.
class TColourComboPainter : public QObject {
public:
    // Parented to the box, so it is deleted with it.
    TColourComboPainter(QComboBox* box, const TVoice* voice)
        : QObject(box)
        , m_box(box)
        , m_voice(voice)
    {
        box->installEventFilter(this);
    }
    // Only the box's paint events are taken. The frame is drawn with no text, then the edit field
    // is filled with the chosen colour. Returning true keeps QComboBox from painting its own text
    // over it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_box || event->type() != QEvent::Paint)
            return false;
        QStylePainter painter(m_box);
        QStyleOptionComboBox option;
        option.initFrom(m_box);
        option.editable = false;
        option.currentText.clear();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = m_box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, m_box);
        const int n = m_box->currentIndex();
        if (n >= 0)
            PaintColourEntry(&painter, field.adjusted(1, 1, -1, -1), VoiceColour(m_voice, n), n, false);
        else if (!m_box->isEnabled())
            painter.fillRect(field, m_box->palette().color(QPalette::Disabled, QPalette::Button));
        return true;
    }

private:
    QComboBox* m_box;
    const TVoice* m_voice;
};

} // namespace

void TVoiceColourDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row number is the colour number.
    PaintColourEntry(painter, option.rect, VoiceColour(m_voice, index.row()), index.row(),
        option.state & QStyle::State_Selected);
}

void FillColourBox(QComboBox* box, const TVoice* voice)
{
    // Clearing first keeps repeated calls from adding more entries beyond the eight labelled 1 to
    // 8.
    box->clear();
    for (int n = 0; n < 8; ++n)
        box->addItem(QString::number(n + 1));
    box->setItemDelegate(new TVoiceColourDelegate(voice, box));
    new TColourComboPainter(box, voice);
}

QString MusicFontFamily()
{
    // The static is initialised once, so the font is registered only on the first call; an empty
    // family name from registration falls back to the fixed name.
    static const QString family = [] {
        const QString f = RegisterMusicFont();
        return f.isEmpty() ? QStringLiteral("Orvillo") : f;
    }();
    return family;
}

TMusicGlyphDelegate::TMusicGlyphDelegate(std::vector<uint8_t> glyphs, int pixelHeight, int left, int above,
    QObject* parent)
    : QStyledItemDelegate(parent)
    , m_glyphs(std::move(glyphs))
    , m_pixelHeight(pixelHeight)
    , m_left(left)
    , m_above(above)
{
}

void TMusicGlyphDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    // Text begins one row height plus 10 pixels in, leaving room for the glyph on the left. Rows
    // past the end of the glyph string get text only.
    painter->fillRect(option.rect, option.palette.color(QPalette::Base));
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.color(QPalette::Highlight).lighter(170));
    const int row = index.row();
    painter->setPen(Qt::black);
    painter->drawText(option.rect.adjusted(option.rect.height() + 10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
        index.data().toString());
    if (row >= 0 && row < static_cast<int>(m_glyphs.size())) {
        QFont font(MusicFontFamily());
        font.setPixelSize(std::max(1, m_pixelHeight));
        painter->setFont(font);
        // Clipping keeps a tall glyph inside its own item.
        painter->setClipRect(option.rect);
        // The glyph's origin lies on its baseline: the box's top less the
        // offset, one font height down.
        const QPoint origin(option.rect.left() + m_left, option.rect.top() - m_above + m_pixelHeight);
        // Example: an item top of 100, above 10 and a height of 42 put the baseline at y 132.
        painter->drawText(origin, QString(MusicChar(m_glyphs[static_cast<size_t>(row)])));
    }
    painter->restore();
}

QSize TMusicGlyphDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The height is fixed at 60 whatever the font size.
    size.setHeight(60);
    return size;
}

TGlyphComboBox::TGlyphComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setMinimumHeight(64);
}

void TGlyphComboBox::SetGlyphs(const std::vector<uint8_t>& glyphs, int pixelHeight, int left, int above)
{
    // Replaces all items and installs a new delegate holding its own copy of the glyphs; item i is
    // labelled "Typ i+1".
    m_glyphs = glyphs;
    m_pixelHeight = pixelHeight;
    clear();
    for (size_t i = 0; i < glyphs.size(); ++i)
        addItem(QStringLiteral("Typ %1").arg(i + 1));
    setItemDelegate(new TMusicGlyphDelegate(glyphs, pixelHeight, left, above, this));
}

void TGlyphComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame is drawn without text, because the box paints its own text and glyph into the
    // field.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const int n = currentIndex();
    if (n < 0 || n >= static_cast<int>(m_glyphs.size())) {
        // No type chosen: the field shows the button face.
        painter.fillRect(field, palette().color(QPalette::Button));
        return;
    }
    // A disabled box shows the button colour behind the chosen type.
    painter.fillRect(field, palette().color(isEnabled() ? QPalette::Base : QPalette::Button));
    painter.setPen(Qt::black);
    painter.drawText(field.adjusted(field.height() + 10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, itemText(n));
    QFont font(MusicFontFamily());
    // The glyph is capped at the field height, with its baseline three quarters down: a field 24
    // high with a pixel height of 42 gives size 24 and a baseline 18 below the top.
    font.setPixelSize(std::min(m_pixelHeight, std::max(1, field.height())));
    painter.setFont(font);
    painter.setClipRect(field);
    painter.drawText(QPoint(field.left() + 5, field.top() + field.height() * 3 / 4),
        QString(MusicChar(m_glyphs[static_cast<size_t>(n)])));
}

TFontButton::TFontButton(const QString& name, QLabel* label, QWidget* parent)
    : QPushButton(QStringLiteral("Schrift \u00e4ndern"), parent)
    , m_label(label)
{
    setObjectName(name);
    connect(this, &QPushButton::clicked, this, [this] { Choose(); });
}

// Must come before Fill and Choose. Without a selection, Fill leaves the label empty, and Choose
// shows the font and reports it but writes nothing.
void TFontButton::Setup(TActiveBuffer* selection, int byteNumber, int slotA, int slotB, int fallbackEntry)
{
    m_selection = selection;
    m_byte = byteNumber;
    m_slotA = slotA;
    m_slotB = slotB;
    m_fallback = fallbackEntry;
}

void TFontButton::Fill()
{
    // The state is reset first, so any early return leaves an empty label and HasFont false.
    m_hasFont = false;
    if (m_label)
        m_label->clear();
    if (!m_selection)
        return;
    Terg_int r;
    GetSelectionCommonByte(m_selection, m_byte, r);
    // When the selected elements hold different ids, no font is shown.
    if (!r.AllEqual)
        return;
    const TWorkHeader& header = CurrentWork().Header;
    const int index = FindFontEntryById(header, r.Value);
    // The entry at the found index must carry the same id; otherwise nothing is shown.
    if (index < 0 || index >= static_cast<int>(header.FontTable.size()) || header.FontTable[static_cast<size_t>(index)].Id != r.Value)
        return;
    ShowFont(header.FontTable[static_cast<size_t>(index)].Font);
}

void TFontButton::ShowFont(const TFontRec& font)
{
    m_font = font;
    m_hasFont = true;
    if (m_label)
        m_label->setText(ToQString(DescribeFontRec(font)));
}

const TFontRec& TFontButton::Font() const
{
    return m_font;
}

void TFontButton::Choose()
{
    // The dialog starts from the shown font, else from the fallback table entry, else from a
    // default TFontRec.
    TFontRec font;
    const TWorkHeader& header = CurrentWork().Header;
    if (m_hasFont)
        font = m_font;
    else if (m_fallback >= 0 && m_fallback < static_cast<int>(header.FontTable.size()))
        font = header.FontTable[static_cast<size_t>(m_fallback)].Font;
    // A cancelled choice changes nothing.
    if (!ChooseFont(font))
        return;
    ShowFont(font);
    // The id comes from the work's font table, using the two slots given to Setup.
    const int id = FindFontInWork(CurrentWork().Header, font, m_slotA, m_slotB);
    if (m_selection)
        SetSelectionByte(m_selection, m_byte, id);
    if (OnChosen)
        OnChosen(font, id);
}

TLengthEdit::TLengthEdit(const QString& name, TUnitOrder order, QWidget* parent)
    : QWidget(parent)
    , m_order(order)
{
    setObjectName(name);
    // Both unit lists start with pt at index 0, so index 0 means points in either order.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_edit = new TEditZahl(this);
    m_edit->setObjectName(name + QStringLiteral("Wert"));
    m_edit->SetDecimals(2);
    m_unit = new QComboBox(this);
    m_unit->setObjectName(name + QStringLiteral("Einheit"));
    if (order == PageSetupUnits)
        m_unit->addItems({ QStringLiteral("pt"), QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("in") });
    else
        m_unit->addItems({ QStringLiteral("pt"), QStringLiteral("cm"), QStringLiteral("mm") });
    m_unit->setCurrentIndex(0);
    row->addWidget(m_edit, 1);
    row->addWidget(m_unit);
    // Changing the unit redisplays the stored points in the new unit instead of reinterpreting the
    // typed number. Leaving the edit stores the typed value as points, so m_points follows both.
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this] { SetPoints(m_points); });
    m_edit->OnExit = [this](TEditZahl*) { m_points = Points(); };
}

void TLengthEdit::SetPoints(double points)
{
    m_points = points;
    // The control writes the number, with its two decimals and the marks
    // every other number of the dialogs has.
    m_edit->SetValue(m_order == PageSetupUnits ? ConvertPageUnit(UnitPoints, Unit(), points)
                                               : ItemUnitValue(Unit(), points));
}

double TLengthEdit::Points() const
{
    // Reads the edit itself rather than m_points, so text typed before leaving the edit is
    // counted. Page set-up units convert the number, while item units parse the text together with
    // the unit name.
    if (m_order == PageSetupUnits)
        return ConvertPageUnit(Unit(), UnitPoints, static_cast<double>(m_edit->GetValue()));
    return UnitTextToPoints(FromQString(m_edit->text()), FromQString(m_unit->currentText()));
}

int TLengthEdit::Unit() const
{
    // An empty unit box (index -1) counts as the first unit.
    return std::max(0, m_unit->currentIndex());
}

void TLengthEdit::SetUnit(int unit)
{
    m_unit->setCurrentIndex(unit);
}

QPixmap LockIcon(bool locked, int size)
{
    // Everything is drawn in fractions of size, so the icon scales.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The shackle: closed over the body, or swung open to the right.
    p.setPen(QPen(QColor(90, 90, 90), s / 10));
    p.setBrush(Qt::NoBrush);
    const QRectF shackle(s * 0.28, s * 0.08, s * 0.44, s * 0.5);
    // Qt arc angles are in sixteenths of a degree. The closed shackle is a half circle; the open
    // one is moved right and up and spans 160 degrees from 20.
    if (locked)
        p.drawArc(shackle, 0, 180 * 16);
    else
        p.drawArc(shackle.translated(s * 0.22, -s * 0.06), 20 * 16, 160 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(locked ? QColor(200, 150, 30) : QColor(120, 170, 90));
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.42, s * 0.64, s * 0.5), s * 0.08, s * 0.08);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(s * 0.5, s * 0.64), s * 0.06, s * 0.06);
    return pixmap;
}

QPixmap WarningIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A triangle with a bar and a dot inside it.
    QPainterPath triangle;
    triangle.moveTo(s * 0.5, s * 0.05);
    triangle.lineTo(s * 0.97, s * 0.92);
    triangle.lineTo(s * 0.03, s * 0.92);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(120, 80, 0), s / 16));
    p.setBrush(QColor(250, 200, 30));
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(s * 0.45, s * 0.32, s * 0.1, s * 0.34));
    p.drawEllipse(QPointF(s * 0.5, s * 0.78), s * 0.06, s * 0.06);
    return pixmap;
}

QPixmap BarlineIcon(int code, int height)
{
    // Example: a height of 24 gives a space of 4, staff lines from y 4 to y 20, and a pixmap 36
    // wide with its right edge at 34.
    const qreal space = height / 6.0;
    const qreal top = space;
    const qreal bottom = top + 4 * space;
    QPixmap pixmap(qRound(height * 1.5), height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal right = pixmap.width() - 2.0;
    p.setPen(QPen(Qt::black, 1));
    for (int line = 0; line < 5; ++line)
        p.drawLine(QPointF(1, top + line * space), QPointF(right, top + line * space));
    // Each stroke extends leftwards from x across the full staff height.
    const auto stroke = [&](qreal x, qreal width) { p.fillRect(QRectF(x - width, top, width, bottom - top), Qt::black); };
    switch (code) {
    case 1:
        stroke(right, 1.5);
        break;
    case 2:
        stroke(right, 1.5);
        stroke(right - 4, 1.5);
        break;
    case 3:
        // A thick and a thin stroke, with dots centred in the two middle spaces.
        stroke(right, 3.5);
        stroke(right - 6, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (const qreal y : { top + 1.5 * space, top + 2.5 * space })
            p.drawEllipse(QPointF(right - 11, y), space * 0.35, space * 0.35);
        break;
    case 6:
        // Dashes fill 55 percent of each space; any code without a case draws the staff alone.
        for (qreal y = top; y < bottom; y += space)
            p.fillRect(QRectF(right - 1.5, y, 1.5, space * 0.55), Qt::black);
        break;
    default:
        break;
    }
    return pixmap;
}

} // namespace mvd
