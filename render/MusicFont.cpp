#include "MusicFont.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace mvd {

namespace {

// The build tree's copy serves tests and runs from the build folder; an
// installed program carries the font next to its executable.
QStringList CandidatePaths()
{
    QStringList paths;
#ifdef MVD_ORVILLO_FONT_PATH
    paths << QStringLiteral(MVD_ORVILLO_FONT_PATH);
#endif
    const QString dir = QCoreApplication::applicationDirPath();
    paths << dir + QStringLiteral("/Orvillo.otf") << dir + QStringLiteral("/fonts/Orvillo.otf")
          << dir + QStringLiteral("/../share/melvard/fonts/Orvillo.otf");
    return paths;
}

QString registeredFamily;

QString LoadFirstFound()
{
    for (const QString& path : CandidatePaths()) {
        if (!QFileInfo::exists(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            return families.first();
    }
    return {};
}

} // namespace

QString RegisterMusicFont()
{
    static const QString family = registeredFamily = LoadFirstFound();
    return family;
}

QString RegisteredMusicFont()
{
    return registeredFamily;
}

} // namespace mvd
