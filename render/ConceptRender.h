// The whole concept line of the current work drawn into one image, as the
// score window paints it with its marks: the render tool, tests and the fuzz
// target share it.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>

namespace mvd {

struct TScoreViewContext;

enum class TConceptRenderResult : int { Written = 0, CannotOpen = 1, Usage = 2, CannotWrite = 3 };

// Largest image side and pixel count the line may take.
inline constexpr int64_t MaxImageSide = 32767;
inline constexpr int64_t MaxImagePixels = int64_t { 1 } << 27;

// Lays out bars 0 to the last of the concept sheet from x 0 with no width
// limit at zoom percent (0: the work's) and paints them with the marks.
// An image that would be too large stays null and problem says why
// (Windows-1252).
QImage PaintConceptLine(TScoreViewContext& view, int zoomPercent, std::string& problem);

// The colours the tool draws with until the settings file provides them:
// cursor red, selection blue, notation black, references green, invisible
// elements grey.
void SetToolColours();

// Opens the work file at path (".mvd" or ".~mvd") as the current work;
// false with the German message in problem when it cannot.
bool OpenRenderWork(const std::string& path, std::string& problem);
// Writes the image as PNG to out, or leaves no file there.
TConceptRenderResult SaveRenderImage(const QImage& image, const std::string& out, std::string& problem);

// Opens the work file at path (".mvd" or ".~mvd") as the current work and
// writes the line as PNG to out. problem receives the German message of a
// failure; a failed write leaves no file at out.
TConceptRenderResult RenderConceptLine(const std::string& path, int zoomPercent, const std::string& out,
    std::string& problem);

} // namespace mvd
