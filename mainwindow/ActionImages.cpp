#include "ActionImages.h"

#include "CommandPictures.h"
#include "KeyAction.h"
#include "KitWidgets.h"
#include "MusicChar.h"
#include "PercussionActions.h"
#include "SpeicherPropForm.h"
#include "SymbolCatalogue.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace mvd {

namespace {

// The staff step of the bottom line; the top line is eight steps higher.
constexpr int BottomLineStep = 16;
constexpr int TopLineStep = BottomLineStep + 8;

// Undo entries' pictures: what the step did, in a few letters.
struct TEntryPicture {
    int Index;
    const char* Text;
};
constexpr std::array<TEntryPicture, 20> EntryPictures = { {
    { 30, "Wrk" }, { 37, "Tkt" }, { 64, "Tkt" }, { 73, "+" }, { 101, "alt" }, { 104, "Tr" }, { 105, "Wrk" },
    { 108, "St+" }, { 145, "6-" }, { 146, "-|" }, { 171, "C7" }, { 174, "6" }, { 305, "Sym" }, { 490, "St" },
    { 491, "St-" }, { 528, "Rtr" }, { 632, "Tab" }, { 639, "Eig" }, { 640, "Zw" }, { 652, "Tkt" },
} };

// A note of value d drawn with pen strokes, so it needs no font: head,
// stem and flags fill the square.
void DrawNote(QPainter& p, int d, int size)
{
    const double s = size;
    const double headW = s * 0.38;
    const double headH = s * 0.26;
    const QPointF head(s * 0.36, s * 0.76);
    p.save();
    p.translate(head);
    p.rotate(-20);
    const QRectF ellipse(-headW / 2, -headH / 2, headW, headH);
    p.setBrush(d >= 2 ? QBrush(Qt::black) : Qt::NoBrush);
    p.setPen(QPen(Qt::black, std::max(1.0, s / 14)));
    p.drawEllipse(ellipse);
    p.restore();
    if (d == 0)
        return;
    const double stemX = head.x() + headW / 2 - 0.5;
    const double top = s * 0.08;
    p.setPen(QPen(Qt::black, std::max(1.0, s / 16)));
    p.drawLine(QPointF(stemX, head.y() - headH * 0.2), QPointF(stemX, top));
    for (int flag = 0; flag < d - 2; ++flag) {
        const double y = top + flag * s * 0.16;
        QPainterPath path(QPointF(stemX, y));
        path.cubicTo(QPointF(stemX + s * 0.1, y + s * 0.12), QPointF(stemX + s * 0.32, y + s * 0.16),
            QPointF(stemX + s * 0.22, y + s * 0.36));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

void DrawRest(QPainter& p, int size)
{
    const double s = size;
    p.setPen(QPen(Qt::black, std::max(1.5, s / 9), Qt::SolidLine, Qt::RoundCap));
    QPainterPath path(QPointF(s * 0.4, s * 0.1));
    path.lineTo(QPointF(s * 0.62, s * 0.35));
    path.lineTo(QPointF(s * 0.42, s * 0.55));
    path.lineTo(QPointF(s * 0.62, s * 0.75));
    path.quadTo(QPointF(s * 0.3, s * 0.7), QPointF(s * 0.48, s * 0.92));
    p.drawPath(path);
}

// A black head on a five-line staff at the step; a step beyond the picture
// moves the staff, so the head and the ledger lines between stay in view.
void DrawStaffNote(QPainter& p, int step, int size)
{
    const double s = size;
    const double gap = std::floor(s / 5.0); // 3 at 16, 4 at 22: lines fall on whole pixels
    const double half = gap / 2;
    double bottom = std::round((s + 4 * gap) / 2) - 0.5;
    double y = bottom - (step - BottomLineStep) * half;
    const double margin = half + 1.5;
    if (y < margin)
        bottom += margin - y;
    else if (y > s - margin)
        bottom -= y - (s - margin);
    y = bottom - (step - BottomLineStep) * half;
    const double left = 0.5;
    const double right = s - 0.5;
    const double x = s * 0.55;
    const double headW = gap * 1.5;
    p.setPen(QPen(QColor(90, 90, 90), 1));
    for (int line = 0; line < 5; ++line)
        p.drawLine(QPointF(left, bottom - line * gap), QPointF(right, bottom - line * gap));
    // Ledger lines from the staff to the head.
    for (int ledger = BottomLineStep - 2; ledger >= step; ledger -= 2) {
        const double ly = bottom - (ledger - BottomLineStep) * half;
        p.drawLine(QPointF(x - headW * 0.9, ly), QPointF(x + headW * 0.9, ly));
    }
    for (int ledger = TopLineStep + 2; ledger <= step; ledger += 2) {
        const double ly = bottom - (ledger - BottomLineStep) * half;
        p.drawLine(QPointF(x - headW * 0.9, ly), QPointF(x + headW * 0.9, ly));
    }
    p.save();
    p.translate(x, y);
    p.rotate(-20);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(-headW / 2, -gap * 0.55, headW, gap * 1.1));
    p.restore();
    // The stem points away from the middle line, as on a staff.
    p.setPen(QPen(Qt::black, 1));
    const double stemLength = gap * 3.2;
    if (step < BottomLineStep + 4)
        p.drawLine(QPointF(x + headW / 2 - 0.5, y), QPointF(x + headW / 2 - 0.5, y - stemLength));
    else
        p.drawLine(QPointF(x - headW / 2 + 0.5, y), QPointF(x - headW / 2 + 0.5, y + stemLength));
}

// The empty memory slot: a dashed frame with nothing in it.
void DrawEmptySlot(QPainter& p, int size)
{
    const double s = size;
    QPen pen(QColor(120, 120, 120), 1, Qt::DashLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(s * 0.15 + 0.5, s * 0.15 + 0.5, s * 0.7, s * 0.7), s / 10, s / 10);
}

void DrawText(QPainter& p, const QString& text, int size, bool tile)
{
    if (tile) {
        p.setPen(QColor(110, 120, 140));
        p.setBrush(QColor(228, 234, 244));
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
    }
    QFont font = p.font();
    const int chars = std::max<int>(1, static_cast<int>(text.size()));
    int pixels = std::max(6, static_cast<int>(size * (chars <= 1 ? 0.8 : chars == 2 ? 0.62 : 0.46)));
    font.setBold(chars <= 2);
    // Three wide letters must not run over the tile's edges.
    for (; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(text) <= size - 2)
            break;
    }
    font.setPixelSize(pixels);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
}

// The first music-font glyph of the symbol kind a symbol command inserts.
uint8_t SymbolGlyphOf(int32_t tag)
{
    for (int kind = 70; kind < 70 + SymbolKindCount; ++kind)
        if (const TSymbolKindInfo* info = SymbolKindInfo(kind); info && info->ActionTag == tag)
            return info->GlyphCodes.empty() ? 0 : info->GlyphCodes.front();
    return 0;
}

void DrawGlyph(QPainter& p, uint8_t glyph, int size)
{
    static const QString family = MusicFontFamily();
    QFont font(family);
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setPixelSize(size);
    p.setFont(font);
    p.setPen(Qt::black);
    const QString text(MusicChar(glyph));
    const QRectF ink = QFontMetricsF(font).tightBoundingRect(text);
    // Scaled into the square when the glyph is larger than it.
    const double scale = ink.isEmpty() ? 1.0 : std::min(1.0, (size - 2) / std::max(ink.width(), ink.height()));
    p.save();
    p.translate(size / 2.0, size / 2.0);
    p.scale(scale, scale);
    p.drawText(QPointF(-ink.center().x(), -ink.center().y()), text);
    p.restore();
}

QPixmap Blank(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap Scaled(const QPixmap& pixmap, int size)
{
    if (pixmap.isNull() || pixmap.size() == QSize(size, size))
        return pixmap;
    return pixmap.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool HasPicture(int index)
{
    int step = 0;
    if (TActionImages::NoteRunStep(index, step) || index == EmptyMemorySlotImage || index == LockedImage
        || index == UnlockedImage)
        return true;
    const auto& slotImages = MemorySlotImages();
    if (std::find(slotImages.begin(), slotImages.end(), index) != slotImages.end())
        return true;
    for (int head = 0; head < 20; ++head)
        if (PercussionImageIndex(head) == index)
            return true;
    return std::any_of(EntryPictures.begin(), EntryPictures.end(), [index](const TEntryPicture& e) { return e.Index == index; });
}

// An icon whose pictures are drawn when a size is first asked for.
class TCommandIconEngine : public QIconEngine {
public:
    TCommandIconEngine(QString name, QString caption)
        : m_name(std::move(name))
        , m_caption(std::move(caption))
    {
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::clamp(std::min(size.width(), size.height()), 4, 256);
        const QPixmap picture = img_win().CommandPicture(m_name, m_caption, side);
        if (mode != QIcon::Disabled)
            return picture;
        QImage faded = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < faded.height(); ++y)
            for (int x = 0; x < faded.width(); ++x) {
                const QRgb c = faded.pixel(x, y);
                const int grey = qGray(c) / 2 + 110;
                faded.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(c) / 2));
            }
        return QPixmap::fromImage(faded);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return { QSize(SmallPictureSize, SmallPictureSize), QSize(LargePictureSize, LargePictureSize) };
    }
    QIconEngine* clone() const override { return new TCommandIconEngine(m_name, m_caption); }
    QString key() const override { return QStringLiteral("mvdCommand"); }

private:
    QString m_name;
    QString m_caption;
};

} // namespace

TActionImages& img_win()
{
    static TActionImages images;
    return images;
}

bool TActionImages::NoteRunStep(int index, int& step)
{
    for (const int run : { PositionNoteRun, ClefNoteRun })
        if (index >= run + LowestNoteRunStep && index <= run + HighestNoteRunStep) {
            step = index - run;
            return true;
        }
    return false;
}

void TActionImages::DrawAtStartUp()
{
    if (m_drawn)
        return;
    m_drawn = true;
    for (int index = 0; index < 1024; ++index)
        if (HasPicture(index))
            for (const int size : { SmallPictureSize, LargePictureSize })
                Picture(index, size);
}

QPixmap TActionImages::DrawIndex(int index, int size) const
{
    if (index == LockedImage || index == UnlockedImage)
        return LockIcon(index == LockedImage, size);
    const auto& slotImages = MemorySlotImages();
    if (std::find(slotImages.begin(), slotImages.end(), index) != slotImages.end())
        return Scaled(MemorySlotIcon(index).pixmap(size, size), size);
    for (int head = 0; head < 20; ++head)
        if (PercussionImageIndex(head) == index)
            return Scaled(PercussionIcon(index).pixmap(24, 24), size);
    QPixmap pixmap = Blank(size);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        int step = 0;
        if (NoteRunStep(index, step)) {
            DrawStaffNote(p, step, size);
        } else if (index == EmptyMemorySlotImage) {
            DrawEmptySlot(p, size);
        } else {
            const auto* entry = std::find_if(EntryPictures.begin(), EntryPictures.end(),
                [index](const TEntryPicture& e) { return e.Index == index; });
            if (entry == EntryPictures.end())
                return QPixmap();
            DrawText(p, QString::fromUtf8(entry->Text), size, true);
        }
    }
    return pixmap;
}

QPixmap TActionImages::Picture(int index, int size)
{
    size = std::clamp(size, 4, 255);
    if (index < 0)
        return QPixmap();
    const qint64 key = static_cast<qint64>(index) * 256 + size;
    if (auto it = m_byIndex.constFind(key); it != m_byIndex.constEnd())
        return *it;
    if (!HasPicture(index))
        return QPixmap();
    const QPixmap pixmap = DrawIndex(index, size);
    m_byIndex.insert(key, pixmap);
    return pixmap;
}

QIcon TActionImages::Icon(int index)
{
    QIcon icon;
    for (const int size : { SmallPictureSize, LargePictureSize }) {
        const QPixmap picture = Picture(index, size);
        if (picture.isNull())
            return QIcon();
        icon.addPixmap(picture);
    }
    return icon;
}

QIcon TActionImages::NoteValue(int d)
{
    d = std::clamp(d, 0, 5);
    QIcon icon;
    for (const int size : { SmallPictureSize, LargePictureSize }) {
        const QString key = QStringLiteral("#value|%1|%2").arg(d).arg(size);
        auto it = m_byKey.constFind(key);
        if (it == m_byKey.constEnd()) {
            QPixmap pixmap = Blank(size);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            DrawNote(p, d, size);
            p.end();
            it = m_byKey.insert(key, pixmap);
        }
        icon.addPixmap(*it);
    }
    return icon;
}

QString ActionTileText(const QString& caption)
{
    QString plain = caption.section(QLatin1Char('\t'), 0, 0);
    plain.remove(QLatin1Char('&'));
    plain.remove(QStringLiteral("..."));
    plain = plain.trimmed();
    const QString last = plain.section(QLatin1Char(' '), -1);
    if (!last.isEmpty() && last.size() <= 3 && last != plain)
        return last;
    return plain.left(3);
}

QPixmap TActionImages::CommandPicture(const QString& name, const QString& caption, int size)
{
    size = std::clamp(size, 4, 255);
    const QString key = QStringLiteral("#cmd|%1|%2|%3").arg(name, caption).arg(size);
    if (auto it = m_byKey.constFind(key); it != m_byKey.constEnd())
        return *it;
    QPixmap pixmap;
    if (const QIcon own = name.isEmpty() ? QIcon() : CommandIcon(name); !own.isNull())
        pixmap = Scaled(own.pixmap(size, size), size);
    if (pixmap.isNull()) {
        pixmap = Blank(size);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        DrawText(p, ActionTileText(caption), size, true);
    }
    m_byKey.insert(key, pixmap);
    return pixmap;
}

QIcon TActionImages::ForCommand(const QString& name, const QString& caption)
{
    return QIcon(new TCommandIconEngine(name, caption));
}

QIcon TActionImages::ForEntry(int index, const QString& caption)
{
    const QIcon own = Icon(index);
    if (!own.isNull())
        return own;
    QIcon icon;
    for (const int size : { SmallPictureSize, LargePictureSize })
        icon.addPixmap(CommandPicture(QString(), caption, size));
    return icon;
}

QPixmap TActionImages::ForAction(const TAction& action, int size)
{
    size = std::clamp(size, 4, 255);
    const QString name = QString::fromStdString(action.Name);
    const QString caption = QString::fromStdString(action.Caption);
    const QString key = QStringLiteral("#act|%1|%2|%3|%4|%5|%6")
                            .arg(name, caption, QString::fromStdString(action.Handler))
                            .arg(action.Tag)
                            .arg(action.ImageIndex)
                            .arg(size);
    if (auto it = m_byKey.constFind(key); it != m_byKey.constEnd())
        return *it;
    QPixmap pixmap;
    // A command with a picture file, or an index with a meaning, shows that.
    if (!name.isEmpty() && !CommandIcon(name).isNull())
        pixmap = CommandPicture(name, caption, size);
    else
        pixmap = Picture(action.ImageIndex, size);
    if (pixmap.isNull()) {
        pixmap = Blank(size);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const bool engine = action.Handler == "key_Execute";
        const uint8_t glyph = action.Tag >= 201 && action.Tag <= 290 ? SymbolGlyphOf(action.Tag) : 0;
        if (engine && action.Tag >= 51 && action.Tag <= 56)
            DrawNote(p, action.Tag - 51, size);
        else if (engine && action.Tag == 50)
            DrawRest(p, size);
        else if (engine && action.Tag >= 68 && action.Tag <= 70)
            DrawText(p, QString(QChar(action.Tag == 68 ? 0x266D : action.Tag == 69 ? 0x266E : 0x266F)), size, false);
        else if (glyph > 32)
            DrawGlyph(p, glyph, size);
        else
            DrawText(p, ActionTileText(caption), size, true);
    }
    m_byKey.insert(key, pixmap);
    return pixmap;
}

} // namespace mvd
