/*
 * Opens a work file, lays out its concept line and writes it to disk as a PNG of the score
 * window's painting, marks included. RenderConceptLine runs the steps in order: OpenRenderWork
 * makes the file the current work, the view is set up, PaintConceptLine lays out and paints, the
 * view is released, and SaveRenderImage writes the image. PaintConceptLine sets the global cursor
 * and view state it paints with. Every failure leaves a German message in problem and maps to a
 * result code.
 */
#include "ConceptRender.h"

#include "DrawContext.h"

#include "BarColumns.h"
#include "Delphi.h"
#include "ProcessState.h"
#include "ScoreView.h"
#include "Selection.h"
#include "StaffSigns.h"
#include "TextCodec.h"
#include "ViewState.h"
#include "Work.h"
#include "WorkSaving.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cctype>
#include <limits>

namespace mvd {

namespace {

constexpr int EmptyImageSide = 16;

int64_t ToPixelsRoundedUp(int64_t model, const TScoreViewContext& view)
{
    // Integer ceiling of model × ZoomNum / ZoomDen, e.g. 1001 units at ZoomNum 50 gives (50050 +
    // 249) / 250 = 201 pixels.
    return (model * view.ZoomNum + view.ZoomDen - 1) / view.ZoomDen;
}

std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return s;
}

} // namespace

QImage PaintConceptLine(TScoreViewContext& view, int zoomPercent, std::string& problem)
{
    Cursor.CurrentLayout = -1;
    // Zero or a negative percent takes the work's own zoom; either way the result is kept within
    // 20 to 700.
    const int zoom = std::clamp(zoomPercent > 0 ? zoomPercent : int { WorkHeader().ViewSettings.Zoom }, 20, 700);
    // Percent 100 gives ZoomNum 50 over ZoomDen 250, one device pixel per five model units.
    view.ZoomNum = static_cast<int32_t>(Round(zoom / 2.0));
    view.ZoomDen = 250;
    TSystemDef& sheet = ConceptSystemDef();
    // A note density of 100 gives a stretch of 12.
    ViewState.SystemStretch = Round(sheet.NoteDensity * 12.0 / 100.0);
    ValidateCursorStaffSet(view);
    view.FirstColumnX = 0;
    view.FirstBar = 0;
    int32_t height = 0;
    if (VoiceList().Count() > 0 && sheet.Staves.Count() > 0)
        height = BuildBarColumns(view, 0, 0, std::numeric_limits<int64_t>::max(), GetMaxBarIndex(&sheet), nullptr,
            &sheet, view.BarColumns, nullptr);
    // When nothing was laid out, a 16-pixel white square is returned instead of a null image, so
    // the caller still writes a file.
    if (view.BarColumns.Empty()) {
        QImage blank(EmptyImageSide, EmptyImageSide, QImage::Format_RGB32);
        blank.fill(Qt::white);
        return blank;
    }
    const TBarColumn& last = *view.BarColumns.Last();
    // Summed as 64-bit so a far-right column cannot overflow 32 bits.
    const int64_t w = ToPixelsRoundedUp(int64_t { last.X } + ColumnWidth(last), view);
    const int64_t h = ToPixelsRoundedUp(height, view);
    // The side and pixel limits are checked before allocating; the null result makes
    // RenderConceptLine report CannotWrite.
    if (w < 1 || h < 1 || w > MaxImageSide || h > MaxImageSide || w * h > MaxImagePixels) {
        problem = "Bild zu gro\xDF: " + std::to_string(w) + " x " + std::to_string(h)
            + " Pixel. Kleinere Vergr\xF6\xDF" "erung mit --zoom w\xE4hlen.";
        return {};
    }
    // The whole line is the visible area, so the marks never scroll it.
    ViewState.VisibleArea = { 0, 0, std::numeric_limits<int32_t>::max() / 2, height };
    view.ScrollShift = 0;
    QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TCanvas canvas(painter);
        TDrawContext target;
        InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
        PaintScoreWindow(view, target, QRect(0, 0, image.width(), image.height()));
    }
    return image;
}

void SetToolColours()
{
    // Clearing first leaves every index not set below at 0, which MakeRGB yields for black.
    ViewState.DefaultColours.fill(0);
    ViewState.DefaultColours[0] = MakeRGB(255, 0, 0);
    ViewState.DefaultColours[1] = MakeRGB(0, 0, 255);
    ViewState.DefaultColours[4] = MakeRGB(0, 160, 0);
    ViewState.DefaultColours[6] = MakeRGB(128, 128, 128);
    ViewState.DefaultColours[7] = MakeRGB(128, 128, 128);
    ViewState.DefaultColours[8] = MakeRGB(192, 192, 192);
}

bool OpenRenderWork(const std::string& path, std::string& problem)
{
    if (IsFolderPath(path)) {
        problem = FolderRefusalText(path);
        return false;
    }
    const std::string ext = Upper(QFileInfo(ToQString(path)).suffix().toStdString());
    // The suffix is upper-cased first, so the extension matches in any letter case.
    if (ext != "MVD" && ext != "~MVD") {
        problem = "Unbekanntes Dateiformat: " + path;
        return false;
    }
    if (!QFileInfo::exists(ToQString(path))) {
        problem = "Datei nicht gefunden: " + path;
        return false;
    }
    if (!OpenWork(path, false)) {
        // A message already in problem is kept; only an empty one gets the generic text.
        if (problem.empty())
            problem = "Datei kann nicht ge\xF6" "ffnet werden: " + path;
        return false;
    }
    problem.clear();
    return true;
}

TConceptRenderResult SaveRenderImage(const QImage& image, const std::string& out, std::string& problem)
{
    QSaveFile file(ToQString(out));
    // QSaveFile writes to a temporary file and replaces out only on commit; cancelWriting discards
    // it, so a failure at any of the three steps leaves no partial file.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        file.cancelWriting();
        problem = "Bild kann nicht geschrieben werden: " + out;
        return TConceptRenderResult::CannotWrite;
    }
    return TConceptRenderResult::Written;
}

TConceptRenderResult RenderConceptLine(const std::string& path, int zoomPercent, const std::string& out,
    std::string& problem)
{
    if (!OpenRenderWork(path, problem))
        return TConceptRenderResult::CannotOpen;
    TScoreViewContext view;
    InitScoreView(view, nullptr);
    const QImage image = PaintConceptLine(view, zoomPercent, problem);
    // Released before the null check, so the view is freed on both paths.
    DoneScoreView(view);
    if (image.isNull())
        return TConceptRenderResult::CannotWrite;
    return SaveRenderImage(image, out, problem);
}

} // namespace mvd
