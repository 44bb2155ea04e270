// The small window that lists the fonts of a work this computer lacks. It is
// shown without blocking after a work's font table has been read and deletes
// itself when closed.
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace mvd {

struct TWorkHeader;

class Tschriften_fehlen_form : public QWidget {
public:
    Tschriften_fehlen_form();

    // Adds the name unless it is listed already (in any case).
    void AddFont(const QString& name);
    QStringList Fonts() const;

private:
    void BitBtn1Click();

    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;
};

// The window of the current load, if it found missing fonts.
Tschriften_fehlen_form* MissingFontsWindow();
// Starts a new load: the next missing font makes a new window.
void ForgetMissingFontsWindow();
// Lists the work's missing fonts in the window of this load, creating and
// showing it when there are any. Fill MainWindowHooks().FontTableRead with it.
void ReportMissingFonts(const TWorkHeader& header);

} // namespace mvd
