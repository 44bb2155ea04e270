// Layout pages leaving the program: print jobs on a printer or into a PDF
// file, the page loop they share, one page as an enhanced metafile, and the
// page on the clipboard. Every routine restores the view state it changes,
// also when drawing fails.
#pragma once

#include "DrawContext.h"
#include "ViewState.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdint>
#include <string>

namespace mvd {

struct TScoreViewContext;
class TPageTarget;

// The PDF printer component: the file a PDF job writes and whether the
// finished file is opened with the desktop's viewer.
struct TPdfPrinter {
    QString FileName;
    bool OpenWhenFinished = false;
};
TPdfPrinter& PdfPrinter();
// The printer print jobs go to: a queue name, empty for the system default.
QString& SelectedPrinter();

// The request as the print dialog starts: pages 1 to 999, both parities, one
// copy, 100 percent, no shift, no background text.
TPrintRequest PrintDialogDefaults();

// Runs a print job: mode 0 on the printer (or, with ToFile, into the file
// FileName), mode 1 into the PDF printer component's file. False when the
// job failed; the user has been told why and nothing partial is left.
bool PrintPages(TScoreViewContext& view, TPrintRequest request, int mode);

struct TRenderedPages {
    int Drawn = 0; // page drawings made, copies included
    int32_t ContentBottom = 0; // the y the last drawn page reached
};

// The page loop: fromPage -1 every layout, -2 every layout marked for
// printing, otherwise pages fromPage to toPage of LastLayout, drawn into the
// target with the context's canvas. Throws what drawing or the target
// throws, after putting the view state back.
TRenderedPages RenderPages(TScoreViewContext& view, TDrawContext c, const QRect& clip, int fromPage,
    int toPage, TPageTarget& target);

// One page of the layout last shown as an enhanced metafile (576 dpi);
// empty with problem set (Windows-1252) when the page cannot be made.
QByteArray PageMetafile(TScoreViewContext& view, int pageNumber, std::string& problem);

// The page as SVG (music as outlines) and as PNG at 300 dpi, the clipboard's
// other flavours.
QByteArray PageSvg(TScoreViewContext& view, int pageNumber, std::string& problem);
QByteArray PagePng(TScoreViewContext& view, int pageNumber, std::string& problem);

// The clipboard flavours of a page.
inline constexpr char EmfMimeType[] = "application/x-openoffice-emf;windows_formatname=\"Image EMF\"";

// Saves page pageNumber into fileName, or puts it on the clipboard as
// metafile, SVG and PNG. False (with a message) when it could not.
bool ExportPageMetafile(TScoreViewContext& view, const QString& fileName, bool toClipboard, int pageNumber);
// The page holding aktzeile to the clipboard; nothing in the concept view.
void CopyPageToClipboard(TScoreViewContext& view);

} // namespace mvd
