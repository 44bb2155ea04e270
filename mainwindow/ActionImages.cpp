#include "ActionImages.h"

#include "CommandPictures.h"
#include "KeyAction.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace mvd {

namespace {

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

    void DrawText(QPainter& p, const QString& text, int size, bool tile)
    {
        if (tile) {
            p.setPen(QColor(110, 120, 140));
            p.setBrush(QColor(228, 234, 244));
            p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
        }
        QFont font = p.font();
        const int chars = std::max<int>(1, static_cast<int>(text.size()));
        font.setPixelSize(std::max(6, static_cast<int>(size * (chars <= 1 ? 0.8 : chars == 2 ? 0.62 : 0.46))));
        font.setBold(chars <= 2);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
    }

    QPixmap Blank(int size)
    {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        return pixmap;
    }

} // namespace

QIcon NoteValueImage(int d, int size)
{
    QPixmap pixmap = Blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawNote(p, std::clamp(d, 0, 5), size);
    p.end();
    return QIcon(pixmap);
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

QPixmap ActionImage(const TAction& action, int size)
{
    size = std::clamp(size, 4, 256);
    static QHash<QString, QPixmap> cache;
    const QString name = QString::fromStdString(action.Name);
    const QString caption = QString::fromStdString(action.Caption);
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name, caption).arg(action.Tag).arg(size);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QPixmap pixmap = Blank(size);
    const QIcon own = name.isEmpty() ? QIcon() : CommandIcon(name);
    if (!own.isNull()) {
        pixmap = own.pixmap(size, size);
        if (pixmap.width() != size)
            pixmap = pixmap.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const bool engine = action.Handler == "key_Execute";
        if (engine && action.Tag >= 51 && action.Tag <= 56)
            DrawNote(p, action.Tag - 51, size);
        else if (engine && action.Tag == 50)
            DrawRest(p, size);
        else if (engine && action.Tag >= 68 && action.Tag <= 70)
            DrawText(p, QString(QChar(action.Tag == 68 ? 0x266D : action.Tag == 69 ? 0x266E : 0x266F)), size, false);
        else
            DrawText(p, ActionTileText(caption), size, true);
    }
    cache.insert(key, pixmap);
    return pixmap;
}

} // namespace mvd
