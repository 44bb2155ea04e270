// The style table of the text-block editor: text and paragraph styles that
// every editor of the run shares, and the style changes its commands make.
// A command never edits a format in place: it derives a new style from the
// current one and looks it up in the table, appending it when it is new, so
// that equal formats always carry the same style number.
#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

class QTextBlockFormat;
class QTextCharFormat;

namespace mvd {

struct TTextStyle {
    QString Name;
    bool Standard = false; // one of the designed styles
    QString FontName = QStringLiteral("Arial");
    double Size = 10; // points, halves kept
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    QColor Colour { 0, 0, 0 };
    std::optional<QColor> Background; // none: transparent
    bool Jump = false;

    // Equal in every property that shows; name and origin do not count.
    bool SameLook(const TTextStyle& other) const;
};

// Paragraph alignments in the order of the commands' codes.
enum : int { AlignLeftCode = 0, AlignRightCode = 1, AlignCentreCode = 2, AlignJustifyCode = 3 };

struct TParaStyle {
    QString Name;
    bool Standard = false;
    int Alignment = AlignLeftCode;
    // Document pixels of 1/96 inch, the unit of QTextBlockFormat margins.
    double FirstIndent = 0;
    double LeftIndent = 0;
    double RightIndent = 0;
    double SpaceBefore = 0; // points
    double SpaceAfter = 0; // points
    int LineSpacing = 100; // percent

    bool SameLook(const TParaStyle& other) const;
};

// What the editor's controls hold when a text command runs.
struct TTextControls {
    bool Bold = false, Italic = false, Underline = false; // the toggles as they now stand
    QString FontName; // font box
    TTextStyle DialogFont; // the font dialog's choice (name, size, styles, colour)
    double Size = 10; // size box, already read
    QColor Colour;
    std::optional<QColor> Background;
};

// Text command codes.
enum : int {
    TextBold = 1,
    TextItalic = 2,
    TextUnderline = 3,
    TextFontName = 4,
    TextFontDialog = 5,
    TextSize = 6,
    TextColour = 7,
    TextBackground = 8,
};

TTextStyle ChangeTextStyle(int code, const TTextStyle& style, const TTextControls& controls);

// What the editor's controls hold when a paragraph command runs.
struct TParaControls {
    int Alignment = AlignLeftCode; // the alignment button that is down
    double MarkerPosition = 0; // where the released ruler marker stands
    double GripOffset = 0; // half the marker's width
    double RulerWidth = 0;
    TParaStyle Dialog; // the paragraph dialog's values
};

enum : int {
    ParaAlignment = 1,
    ParaIndentMore = 2,
    ParaIndentLess = 3,
    ParaLeftMarker = 5,
    ParaRightMarker = 6,
    ParaFirstMarker = 7,
    ParaDialog = 8,
};

// The step and the bound of the indent buttons, document pixels.
inline constexpr double IndentStep = 20;
inline constexpr double IndentButtonLimit = 200;
// What RTF stores (22 inches) in document pixels and points.
inline constexpr double MaxIndentPixels = 2112;
inline constexpr double MaxSpacingPoints = 1584;
inline constexpr int MaxLineSpacing = 1000;

TParaStyle ChangeParaStyle(int code, const TParaStyle& style, const TParaControls& controls);

// Where the three ruler markers stand for a paragraph style.
struct TRulerMarks {
    double First = 0;
    double Left = 0;
    double Right = 0;
};
TRulerMarks RulerMarksOf(const TParaStyle& style, double rulerWidth);

class TRichViewStyles {
public:
    TRichViewStyles();

    const std::vector<TTextStyle>& TextStyles() const { return m_text; }
    const std::vector<TParaStyle>& ParaStyles() const { return m_para; }

    // The index of the style that looks the same, appended as a style that
    // is not a designed one when there is none.
    int FindOrAddText(const TTextStyle& style);
    int FindOrAddPara(const TParaStyle& style);

private:
    std::vector<TTextStyle> m_text;
    std::vector<TParaStyle> m_para;
};

// The main window's style object, shared by every editor for the run.
TRichViewStyles& RVS_dialog();

// Conversions between styles and the document's formats. A format without
// a family or size takes the document's default.
TTextStyle TextStyleOf(const QTextCharFormat& format, const QString& defaultFamily, double defaultSize);
QTextCharFormat CharFormatOf(const TTextStyle& style);
TParaStyle ParaStyleOf(const QTextBlockFormat& format);
// The block format with the style's properties put in; others kept.
QTextBlockFormat BlockFormatOf(const TParaStyle& style, QTextBlockFormat format);

// A size box's text as points: no number gives 10; halves kept, 1..1638.
double SizeFromText(const QString& text);

} // namespace mvd
