// Fonts a work names that this computer lacks, and the notice that lists
// them. The notice is kept here as data; the window that shows it belongs to
// the user interface.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace mvd {

struct TWorkHeader;

inline constexpr char16_t MissingFontsCaption[] = u"Schriften";
inline constexpr char16_t MissingFontsText[]
    = u"Es sind nicht alle Schriften des Werkes auf diesem Computer verf\u00fcgbar";

// Font names compare without regard to case. Needs a QGuiApplication.
bool IsFontInstalled(const QString& name);

// The names (Windows-1252) of the work's text fonts and its music font that
// are not installed, each once, in the order the work names them.
std::vector<std::string> FindMissingFonts(const TWorkHeader& header);

// The list the notice shows: one line per missing font.
class TMissingFontsNotice {
public:
    // A name already listed (in any case) is not added again.
    void Add(const QString& name);
    void Clear() { lines_.clear(); }
    bool IsEmpty() const { return lines_.isEmpty(); }
    const QStringList& Lines() const { return lines_; }

private:
    QStringList lines_;
};

// The notice for the work, or an empty one when all its fonts are installed.
TMissingFontsNotice MissingFontsNotice(const TWorkHeader& header);

} // namespace mvd
