/*
 * Draws and caches the small square pictures shown for commands, undo entries, note values, memory
 * slots and percussion heads. Picture is the hub for numbered images: it checks a cache keyed by
 * index and size, asks HasPicture whether the index means anything, and lets DrawIndex pick a
 * drawing. That drawing is a lock icon, a memory-slot or percussion icon scaled from elsewhere, a
 * note on a staff for the two note runs, or a row of the EntryPictures table. A second,
 * string-keyed cache holds note values, command pictures, the filled slot and whole-action
 * pictures. ForAction tries a command picture, then the action's index, then draws from its
 * handler and tag, and falls back to a text tile.
 */
#include "ActionImages.h"

#include "CommandPictures.h"
#include "KeyAction.h"
#include "KitWidgets.h"
#include "MusicChar.h"
#include "PercussionActions.h"
#include "SpeicherPropForm.h"
#include "StaffSigns.h"
#include "SymbolCatalogue.h"
#include "SymbolPictures.h"

#include <QFontMetricsF>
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

// Undo entries' pictures: what the step changed. A drawing of the part of
// the work (the whole work a page, bars a staff with bar lines, a voice its
// staff, with + or - when it was made or removed), the picture of the
// command that records it, or the sign it set (a chord name, a figure).
enum class TEntryKind { Work, Bars, Voice, NewVoice, VoiceGone, Command, Sign, FilledSlot, Symbol };
// One row of the undo-entry table; Index is the image index that HasPicture and DrawIndex look
// for.
struct TEntryPicture {
    int Index;
    TEntryKind Kind;
    const char* What; // the command (Command) or the sign's text (Sign)
};
// Searched linearly by Index, and the indexes are distinct, so the first match is the only one;
// 528 and 632 show the same command picture.
constexpr std::array<TEntryPicture, 20> EntryPictures = { {
    { 30, TEntryKind::Work, nullptr }, { 37, TEntryKind::Bars, nullptr }, { 64, TEntryKind::Bars, nullptr },
    { 73, TEntryKind::Command, "EditPaste1" }, { 101, TEntryKind::Command, "trans_alternative_actn" },
    { 104, TEntryKind::Command, "Trans_takt_neu_actn" }, { 105, TEntryKind::Work, nullptr },
    { 108, TEntryKind::NewVoice, nullptr }, { 145, TEntryKind::Sign, "6-" }, { 146, TEntryKind::Sign, "-|" },
    { 171, TEntryKind::Sign, "C7" }, { 174, TEntryKind::Sign, "6" }, { 305, TEntryKind::Symbol, nullptr },
    { 490, TEntryKind::Voice, nullptr }, { 491, TEntryKind::VoiceGone, nullptr },
    { 528, TEntryKind::Command, "tast_tabulatur_actn" }, { 632, TEntryKind::Command, "tast_tabulatur_actn" },
    { 639, TEntryKind::FilledSlot, nullptr }, { 640, TEntryKind::Command, "EditCopy1" },
    { 652, TEntryKind::Bars, nullptr },
} };

// A note of value d drawn with pen strokes, so it needs no font: head,
// stem and flags fill the square.
void DrawNote(QPainter& p, int d, int size)
{
    // The head sits low and left and the stem rises at its right, so flags have room above.
    const double s = size;
    const double headW = s * 0.38;
    const double headH = s * 0.26;
    const QPointF head(s * 0.36, s * 0.76);
    p.save();
    p.translate(head);
    p.rotate(-20);
    const QRectF ellipse(-headW / 2, -headH / 2, headW, headH);
    // Values 0 and 1 get hollow heads; from 2 on the head is filled.
    p.setBrush(d >= 2 ? QBrush(Qt::black) : Qt::NoBrush);
    p.setPen(QPen(Qt::black, std::max(1.0, s / 14)));
    p.drawEllipse(ellipse);
    p.restore();
    // Value 0 has a head only, with no stem or flags.
    if (d == 0)
        return;
    const double stemX = head.x() + headW / 2 - 0.5;
    const double top = s * 0.08;
    p.setPen(QPen(Qt::black, std::max(1.0, s / 16)));
    p.drawLine(QPointF(stemX, head.y() - headH * 0.2), QPointF(stemX, top));
    // Value d gets d - 2 flags, each 0.16 of the side lower than the last: 2 has none and 5 has
    // three.
    for (int flag = 0; flag < d - 2; ++flag) {
        const double y = top + flag * s * 0.16;
        QPainterPath path(QPointF(stemX, y));
        path.cubicTo(QPointF(stemX + s * 0.1, y + s * 0.12), QPointF(stemX + s * 0.32, y + s * 0.16),
            QPointF(stemX + s * 0.22, y + s * 0.36));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

// A rest drawn as one round-capped zigzag stroke, so it needs no font.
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

// The treble clef over the staff whose bottom line is at y bottom, its curl
// round the second line, squeezed into the left third of the picture.
void DrawTrebleClef(QPainter& p, double bottom, double gap, int size)
{
    // Looked up once, on the first call, and kept for the life of the program.
    static const QString family = MusicFontFamily();
    const TClefGlyph clef = ClefGlyph(0);
    // Without a glyph the staff is drawn with no clef.
    if (!clef.Glyph)
        return;
    QFont font(family);
    font.setStyleStrategy(QFont::NoFontMerging);
    // Four gaps tall, at least 4 pixels: a gap of 3 gives 12 pixels.
    font.setPixelSize(std::max(4, static_cast<int>(std::lround(4 * gap))));
    const QString text(MusicChar(clef.Glyph));
    const QRectF ink = QFontMetricsF(font).tightBoundingRect(text);
    if (ink.isEmpty())
        return;
    const double width = size * 0.3;
    // Only narrows, never widens: at size 16 the clef gets 4.8 pixels, so ink 9 pixels wide is
    // squeezed to about 0.53.
    const double squeeze = std::min(1.0, width / ink.width());
    p.save();
    p.setFont(font);
    p.setPen(Qt::black);
    // The glyph's origin stands on the line the clef names.
    p.translate(0.5 - ink.left() * squeeze, bottom + clef.Steps * gap / 2);
    p.scale(squeeze, 1.0);
    p.drawText(QPointF(0, 0), text);
    p.restore();
}

// A black head on a five-line staff at the step; a step beyond the picture
// moves the staff, so the head and the ledger lines between stay in view.
// The clef layout's run shows a treble clef at the left: its keys mean
// pitches in the clef, while the key-position layout's keys mean places on
// the staff, whatever the clef.
void DrawStaffNote(QPainter& p, int step, int size, bool clef)
{
    const double s = size;
    const double gap = std::floor(s / 5.0); // 3 at 16, 4 at 22: lines fall on whole pixels
    const double half = gap / 2;
    // Centres the four gaps in the square on a half pixel: at size 16 and gap 3, bottom is 13.5
    // and the lines fall at 13.5, 10.5, 7.5, 4.5 and 1.5.
    double bottom = std::round((s + 4 * gap) / 2) - 0.5;
    // Each step is half a gap higher, so step 16 sits on the bottom line and step 24 on the top
    // line.
    double y = bottom - (step - BottomLineStep) * half;
    const double margin = half + 1.5;
    // At size 16 the margin is 3; step 30 first lands at -7.5, so bottom moves down by 10.5 to 24
    // and the head comes back to y 3, with the lower staff lines now outside the picture.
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
    // The clef is drawn over the lines but under the head and its ledger lines.
    if (clef)
        DrawTrebleClef(p, bottom, gap, size);
    // Ledger lines from the staff to the head.
    for (int ledger = BottomLineStep - 2; ledger >= step; ledger -= 2) {
        const double ly = bottom - (ledger - BottomLineStep) * half;
        p.drawLine(QPointF(x - headW * 0.9, ly), QPointF(x + headW * 0.9, ly));
    }
    // The same above the top line: step 27 gets one ledger line, at 26.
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
    // Steps under the middle line (20) take a stem up at the head's right; the middle line and
    // above take it down at the left.
    if (step < BottomLineStep + 4)
        p.drawLine(QPointF(x + headW / 2 - 0.5, y), QPointF(x + headW / 2 - 0.5, y - stemLength));
    else
        p.drawLine(QPointF(x - headW / 2 + 0.5, y), QPointF(x - headW / 2 + 0.5, y + stemLength));
}

// A filled memory slot without a picture of its own: a frame holding a note.
void DrawFilledSlot(QPainter& p, int size)
{
    const double s = size;
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(QColor(236, 236, 236));
    // The frame takes the middle 70% of the side, the same frame DrawEmptySlot dashes.
    p.drawRoundedRect(QRectF(s * 0.15 + 0.5, s * 0.15 + 0.5, s * 0.7, s * 0.7), s / 10, s / 10);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.save();
    p.translate(s * 0.45, s * 0.62);
    p.rotate(-20);
    p.drawEllipse(QRectF(-s * 0.12, -s * 0.08, s * 0.24, s * 0.16));
    p.restore();
    p.setPen(QPen(Qt::black, std::max(1.0, s / 16)));
    p.drawLine(QPointF(s * 0.56, s * 0.6), QPointF(s * 0.56, s * 0.27));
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

// Declared ahead because DrawEntry draws sign entries with it.
void DrawText(QPainter& p, const QString& text, int size, bool tile);

// A few staff lines across the picture, from top to bottom of the square.
void DrawStaffLines(QPainter& p, double top, double bottom, double left, double right)
{
    p.setPen(QPen(QColor(70, 70, 70), 1));
    for (int line = 0; line < 5; ++line) {
        // Five lines a quarter of the span apart, each rounded to a whole pixel plus 0.5 so a
        // 1-pixel pen stays sharp.
        const double y = std::round(top + (bottom - top) * line / 4) + 0.5;
        p.drawLine(QPointF(left, y), QPointF(right, y));
    }
}

// Draws one table row by its kind: a page with two staves, a staff with three bar lines, a voice
// staff with a green plus or red minus, a command's picture, a sign's text, the filled slot, or
// the picture of symbol kind 77.
void DrawEntry(QPainter& p, const TEntryPicture& entry, int size)
{
    const double s = size;
    switch (entry.Kind) {
    case TEntryKind::Work:
        p.setPen(QPen(QColor(70, 70, 70), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.2 + 0.5, 0.5, s * 0.6, s - 1));
        DrawStaffLines(p, s * 0.15, s * 0.4, s * 0.28, s * 0.72);
        DrawStaffLines(p, s * 0.55, s * 0.8, s * 0.28, s * 0.72);
        break;
    case TEntryKind::Bars:
        DrawStaffLines(p, s * 0.25, s * 0.75, 0.5, s - 0.5);
        p.setPen(QPen(Qt::black, std::max(1.0, s / 16)));
        for (const double x : { s * 0.1, s * 0.5, s * 0.9 })
            p.drawLine(QPointF(std::round(x) + 0.5, s * 0.25), QPointF(std::round(x) + 0.5, s * 0.75 + 1));
        break;
    case TEntryKind::Voice:
    case TEntryKind::NewVoice:
    case TEntryKind::VoiceGone: {
        const bool mark = entry.Kind != TEntryKind::Voice;
        // With a mark, the staff stops at 0.62 of the side to leave room for the plus or minus at
        // the right.
        DrawStaffLines(p, s * 0.3, s * 0.8, 0.5, mark ? s * 0.62 : s - 0.5);
        if (mark) {
            const QColor colour = entry.Kind == TEntryKind::NewVoice ? QColor(20, 130, 40) : QColor(200, 30, 30);
            p.setPen(QPen(colour, std::max(1.5, s / 9), Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(s * 0.66, s * 0.2), QPointF(s * 0.96, s * 0.2));
            if (entry.Kind == TEntryKind::NewVoice)
                p.drawLine(QPointF(s * 0.81, s * 0.05), QPointF(s * 0.81, s * 0.35));
        }
        break;
    }
    case TEntryKind::Command:
        p.drawPixmap(QRect(0, 0, size, size), CommandIcon(QString::fromLatin1(entry.What)).pixmap(size, size));
        break;
    case TEntryKind::Sign:
        // Signs are drawn with no tile behind them, unlike the text fallback in ForAction.
        DrawText(p, QString::fromLatin1(entry.What), size, false);
        break;
    case TEntryKind::FilledSlot:
        DrawFilledSlot(p, size);
        break;
    case TEntryKind::Symbol:
        p.drawPixmap(0, 0, SymbolKindPicture(77, size));
        break;
    }
}

// Starts from a size set by length and shrinks one pixel at a time until the text fits within size
// - 2; at size 16, "C7" starts at 9 pixels, bold.
void DrawText(QPainter& p, const QString& text, int size, bool tile)
{
    if (tile) {
        p.setPen(QColor(110, 120, 140));
        p.setBrush(QColor(228, 234, 244));
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
    }
    QFont font = p.font();
    // Empty text counts as one character, so it takes the one-letter size.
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

// The symbol kind a symbol command inserts; 0 for none.
int SymbolKindOf(int32_t tag)
{
    // Symbol kinds run from 70, so 0 can never stand for a real kind; the first kind whose
    // ActionTag matches wins.
    for (int kind = 70; kind < 70 + SymbolKindCount; ++kind)
        if (const TSymbolKindInfo* info = SymbolKindInfo(kind); info && info->ActionTag == tag)
            return kind;
    return 0;
}

// Whether the command has a picture of its own (CommandPictures.h).
bool HasCommandPicture(const QString& name)
{
    // An empty name never matches, so callers need not check for it.
    if (name.isEmpty())
        return false;
    const auto& pictures = CommandPictures();
    return std::any_of(pictures.begin(), pictures.end(),
        [&name](const TCommandPicture& picture) { return name == QLatin1String(picture.Action); });
}

// A transparent square, so only what is painted on it shows.
QPixmap Blank(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Null pixmaps and ones already at the size come back as they are; others are stretched to a
// square, ignoring their aspect ratio.
QPixmap Scaled(const QPixmap& pixmap, int size)
{
    if (pixmap.isNull() || pixmap.size() == QSize(size, size))
        return pixmap;
    return pixmap.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Must agree with DrawIndex: each index accepted here has a branch there, and Picture uses this
// test to avoid drawing and caching indexes with no meaning.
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
    // Keeps only the command's name; every picture is fetched from img_win when asked for.
    explicit TCommandIconEngine(QString name)
        : m_name(std::move(name))
    {
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        // Sizes outside 4 to 256 are clamped; CommandPicture clamps again to 255 and caches each
        // name and side, so repeated requests cost one lookup.
        const int side = std::clamp(std::min(size.width(), size.height()), 4, 256);
        const QPixmap picture = img_win().CommandPicture(m_name, side);
        if (mode != QIcon::Disabled)
            return picture;
        // Disabled pictures are faded to light grey at half the alpha: black becomes 110, white
        // 255 / 2 + 110 = 237.
        QImage faded = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < faded.height(); ++y)
            for (int x = 0; x < faded.width(); ++x) {
                const QRgb c = faded.pixel(x, y);
                const int grey = qGray(c) / 2 + 110;
                faded.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(c) / 2));
            }
        return QPixmap::fromImage(faded);
    }
    // The icon is always square, on the smaller side of the request.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        // Only the two standard sizes are listed, although pixmap draws any size.
        return { QSize(SmallPictureSize, SmallPictureSize), QSize(LargePictureSize, LargePictureSize) };
    }
    // A clone shares no state but the name, so copies of the icon stay independent.
    QIconEngine* clone() const override { return new TCommandIconEngine(m_name); }
    QString key() const override { return QStringLiteral("mvdCommand"); }

private:
    QString m_name;
};

} // namespace

// A function-local static, built on first call; the icon engines reach the caches through it.
TActionImages& img_win()
{
    static TActionImages images;
    return images;
}

// An index is in a run when its offset from the run's start lies between LowestNoteRunStep and
// HighestNoteRunStep; that offset is the staff step, and the position run is checked first.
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
    // A second call does nothing, so the prefill runs once.
    if (m_drawn)
        return;
    m_drawn = true;
    // Only indexes 0 to 1023 are drawn in advance, at both sizes; higher ones are still drawn on
    // demand by Picture.
    for (int index = 0; index < 1024; ++index)
        if (HasPicture(index))
            for (const int size : { SmallPictureSize, LargePictureSize })
                Picture(index, size);
}

QPixmap TActionImages::DrawIndex(int index, int size) const
{
    // The order of tests matters: lock, memory-slot and percussion indexes are handled here and
    // never reach the note runs or the entry table.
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
        // The painter lives in its own block so it has finished before the pixmap is returned.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        int step = 0;
        if (NoteRunStep(index, step)) {
            // The start of the run the index fell in tells which layout it is: only the clef run
            // draws the clef.
            DrawStaffNote(p, step, size, index - step == ClefNoteRun);
        } else if (index == EmptyMemorySlotImage) {
            DrawEmptySlot(p, size);
        } else {
            const auto* entry = std::find_if(EntryPictures.begin(), EntryPictures.end(),
                [index](const TEntryPicture& e) { return e.Index == index; });
            // An index with no table row gives a null pixmap.
            if (entry == EntryPictures.end())
                return QPixmap();
            DrawEntry(p, *entry, size);
        }
    }
    return pixmap;
}

QPixmap TActionImages::Picture(int index, int size)
{
    // Clamping the size below 256 keeps the key unique: index 30 at size 16 is 30 * 256 + 16 =
    // 7696, and no size spills into the next index.
    size = std::clamp(size, 4, 255);
    if (index < 0)
        return QPixmap();
    const qint64 key = static_cast<qint64>(index) * 256 + size;
    if (auto it = m_byIndex.constFind(key); it != m_byIndex.constEnd())
        return *it;
    // Indexes without a meaning are not cached, so each request for them runs HasPicture again.
    if (!HasPicture(index))
        return QPixmap();
    const QPixmap pixmap = DrawIndex(index, size);
    m_byIndex.insert(key, pixmap);
    return pixmap;
}

// If either size has no picture the whole icon is null, so callers never get an icon with only one
// size.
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
    // Values outside 0 to 5 take the nearest end, so the drawing never gets more than three flags.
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
            // The painter is ended before the pixmap goes into the cache, so the cached copy holds
            // the finished drawing.
            p.end();
            it = m_byKey.insert(key, pixmap);
        }
        icon.addPixmap(*it);
    }
    return icon;
}

// Keeps the caption before its tab, drops accelerator ampersands and "...", and returns its last
// word if that is one to three characters and not the whole caption; otherwise the first three
// characters: "Insert C7\tCtrl+7" gives "C7", "Transpose" gives "Tra".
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

// Caches per name and size, including the null pixmap of a name without an icon, so a missing icon
// is not looked up again; an empty name never reaches CommandIcon.
QPixmap TActionImages::CommandPicture(const QString& name, int size)
{
    size = std::clamp(size, 4, 255);
    const QString key = QStringLiteral("#cmd|%1|%2").arg(name).arg(size);
    if (auto it = m_byKey.constFind(key); it != m_byKey.constEnd())
        return *it;
    QPixmap pixmap;
    if (const QIcon own = name.isEmpty() ? QIcon() : CommandIcon(name); !own.isNull())
        pixmap = Scaled(own.pixmap(size, size), size);
    m_byKey.insert(key, pixmap);
    return pixmap;
}

QIcon TActionImages::ForCommand(const QString& name)
{
    // Names without their own picture get a null icon rather than an engine that would draw
    // nothing.
    if (!HasCommandPicture(name))
        return QIcon();
    return QIcon(new TCommandIconEngine(name));
}

QIcon TActionImages::ForEntry(int index)
{
    return Icon(index);
}

// Built like NoteValue, one cached pixmap per standard size.
QIcon TActionImages::FilledSlot()
{
    QIcon icon;
    for (const int size : { SmallPictureSize, LargePictureSize }) {
        const QString key = QStringLiteral("#slot|%1").arg(size);
        auto it = m_byKey.constFind(key);
        if (it == m_byKey.constEnd()) {
            QPixmap pixmap = Blank(size);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            DrawFilledSlot(p, size);
            p.end();
            it = m_byKey.insert(key, pixmap);
        }
        icon.addPixmap(*it);
    }
    return icon;
}

QPixmap TActionImages::ForAction(const TAction& action, int size)
{
    size = std::clamp(size, 4, 255);
    const QString name = QString::fromStdString(action.Name);
    const QString caption = QString::fromStdString(action.Caption);
    // Every field that can change the drawing is in the key, so editing the name, caption,
    // handler, tag or index draws the action anew.
    const QString key = QStringLiteral("#act|%1|%2|%3|%4|%5|%6")
                            .arg(name, caption, QString::fromStdString(action.Handler))
                            .arg(action.Tag)
                            .arg(action.ImageIndex)
                            .arg(size);
    if (auto it = m_byKey.constFind(key); it != m_byKey.constEnd())
        return *it;
    QPixmap pixmap;
    // A command with a picture file, or an index with a meaning, shows that.
    if (HasCommandPicture(name))
        pixmap = CommandPicture(name, size);
    else
        pixmap = Picture(action.ImageIndex, size);
    if (pixmap.isNull()) {
        pixmap = Blank(size);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Only the key_Execute handler gives tags 50 to 70 their note, rest and accidental
        // meanings.
        const bool engine = action.Handler == "key_Execute";
        // Tags 201 to 290 are looked up as symbol kinds whatever the handler, but a key_Execute
        // note, rest or accidental tag is tested first and wins.
        const int kind = action.Tag >= 201 && action.Tag <= 290 ? SymbolKindOf(action.Tag) : 0;
        // Tag 51 gives value 0, a hollow head alone; tag 53 gives value 2, a filled head and stem
        // with no flag.
        if (engine && action.Tag >= 51 && action.Tag <= 56)
            DrawNote(p, action.Tag - 51, size);
        else if (engine && action.Tag == 50)
            DrawRest(p, size);
        else if (engine && action.Tag >= 68 && action.Tag <= 70)
            DrawText(p, QString(QChar(action.Tag == 68 ? 0x266D : action.Tag == 69 ? 0x266E : 0x266F)), size, false);
        else if (kind)
            p.drawPixmap(0, 0, SymbolKindPicture(kind, size));
        else
            DrawText(p, ActionTileText(caption), size, true);
    }
    // Fallback drawings are cached under the same key, so they are drawn once per action and size.
    m_byKey.insert(key, pixmap);
    return pixmap;
}

} // namespace mvd
