/*
 * Finds which of the fonts a work names are not available to Qt and gathers them for the notice.
 * FindMissingFonts walks the font table's entries in order and then the music font. Each name
 * passes through AddIfMissing, which skips empty names, names already collected and installed
 * names. IsFontInstalled accepts a family Qt lists, or a Windows name from its table whose
 * Liberation face is listed. MissingFontsNotice converts each name to a QString and adds it
 * through Add, which again drops duplicates that differ only in case.
 */
#include "MissingFonts.h"

#include <utility>

#include "FontRec.h"
#include "TextCodec.h"
#include "WorkHeader.h"

#include <QFontDatabase>

#include <algorithm>

namespace mvd {

namespace {

bool ContainsName(const std::vector<std::string>& names, const QString& name)
{
    // Each stored name is converted with ToQString for every comparison, so the check costs one
    // conversion per name already collected.
    return std::any_of(names.begin(), names.end(),
        [&name](const std::string& n) { return ToQString(n).compare(name, Qt::CaseInsensitive) == 0; });
}

void AddIfMissing(std::vector<std::string>& missing, const std::string& name)
{
    const QString qname = ToQString(name);
    // The installed check comes last, so the font database is queried only for non-empty names not
    // yet listed.
    if (name.empty() || ContainsName(missing, qname) || IsFontInstalled(qname))
        return;
    missing.push_back(name);
}

} // namespace

// The families include fonts the program registered itself, such as its
// music font. Works name Windows fonts; a metric-compatible face installed in
// their place draws them with the same widths, so they are not missing.
bool IsFontInstalled(const QString& name)
{
    static const std::pair<const char*, const char*> MetricCompatible[] = {
        {"Arial", "Liberation Sans"},
        {"Helvetica", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Times", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},
    };
    const QStringList families = QFontDatabase::families();
    if (families.contains(name, Qt::CaseInsensitive))
        return true;
    for (const auto& [windowsName, standIn] : MetricCompatible)
        if (name.compare(QLatin1String(windowsName), Qt::CaseInsensitive) == 0)
            return families.contains(QLatin1String(standIn), Qt::CaseInsensitive);
    return false;
}

std::vector<std::string> FindMissingFonts(const TWorkHeader& header)
{
    std::vector<std::string> missing;
    for (const TFontTableEntry& entry : header.FontTable)
        AddIfMissing(missing, entry.Font.Name);
    AddIfMissing(missing, header.MusicFont);
    return missing;
}

void TMissingFontsNotice::Add(const QString& name)
{
    if (!lines_.contains(name, Qt::CaseInsensitive))
        lines_.append(name);
}

TMissingFontsNotice MissingFontsNotice(const TWorkHeader& header)
{
    TMissingFontsNotice notice;
    for (const std::string& name : FindMissingFonts(header))
        notice.Add(ToQString(name));
    return notice;
}

} // namespace mvd
