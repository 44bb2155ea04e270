/*
 * Helpers shared by the layout dialogs: painted icons for the eight list symbols, and a combo box
 * of those symbols keyed by tag. They also turn a stored day count into date text and build the
 * message for a failed write of the template file. The picker stores each tag as item data, so
 * SetListSymbol and ListSymbol deal in tags rather than combo positions.
 */
#include "LayoutDialogParts.h"

#include <QComboBox>
#include <QDateTime>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace mvd {

// A small page picture per symbol: the symbols differ by shape and mark.
QIcon ListSymbolIcon(int tag)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(60, 60, 60));
    // Tag 8 is drawn as a wide page; every other tag as a tall one.
    const bool landscape = tag == 8;
    const QRect page = landscape ? QRect(1, 4, 14, 9) : QRect(3, 1, 10, 14);
    p.fillRect(page, Qt::white);
    p.drawRect(page);
    // Tag 1 gives one staff line, tag 2 two, tag 4 four, and every other tag three.
    const int staves = tag == 1 ? 1 : tag == 2 ? 2 : tag == 4 ? 4 : 3;
    // Tags 1 to 4, 7 and 8 draw lines, as do tags outside 1 to 8 such as 0 or 9. Tag 5 draws a
    // blue dot and tag 6 an orange one.
    if (tag <= 4 || tag >= 7) {
        for (int s = 0; s < staves; ++s) {
            // The lines are spread over the page height. For a tall page (top 1, height 14) with
            // three staves, y = 3 + s*11/3 in integer steps gives 3, 6 and 10.
            const int y = page.top() + 2 + s * (page.height() - 3) / staves;
            p.drawLine(page.left() + 2, y, page.right() - 2, y);
        }
    } else {
        p.setBrush(tag == 5 ? QColor(80, 120, 200) : QColor(200, 120, 40));
        p.drawEllipse(page.center(), 3, 3);
    }
    return QIcon(picture);
}

QComboBox* MakeListSymbolPicker(QWidget* parent)
{
    auto* picker = new QComboBox(parent);
    picker->setObjectName(QStringLiteral("ImagePicker1"));
    const char16_t* names[] = { u"Einzelstimme", u"Klavier", u"Stimmen", u"Partitur", u"Zwischenablage",
        u"Transkription", u"Hochformat", u"Querformat" };
    // Tag n gets names[n-1] and carries n as item data.
    for (int tag = 1; tag <= 8; ++tag)
        picker->addItem(ListSymbolIcon(tag), QString::fromUtf16(names[tag - 1]), tag);
    return picker;
}

void SetListSymbol(QComboBox* picker, int tag)
{
    const int index = picker->findData(tag);
    // findData gives -1 for an unknown tag, and the first item (tag 1) is shown instead.
    picker->setCurrentIndex(index < 0 ? 0 : index);
}

int ListSymbol(const QComboBox* picker)
{
    // An empty picker has no current data, and toInt then gives 0.
    return picker->currentData().toInt();
}

QString DateTimeText(double stored)
{
    // Days from the epoch; a value no calendar reaches (a damaged file's)
    // shows no date.
    constexpr double MostDays = 1e8;
    // The negated test also rejects NaN and infinity, since any comparison with NaN is false.
    if (!(std::fabs(stored) <= MostDays))
        return {};
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    // Rounds to the nearest second, halves away from zero. For example, 1.5 days gives 129600
    // seconds, which is 31.12.1899 12:00.
    const qint64 seconds = static_cast<qint64>(stored * 86400.0 + (stored >= 0 ? 0.5 : -0.5));
    // German, as every dialog writes dates, whatever the system's locale.
    return epoch.addSecs(seconds).toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

std::string TemplateFileFailure(const std::string& path)
{
    // The path goes into the message unchanged.
    return "Vorlagendatei konnte unter " + path + " nicht angelegt werden! Bitte Datentr\xE4ger und Schreibrechte pr\xFC" "fen!";
}

} // namespace mvd
