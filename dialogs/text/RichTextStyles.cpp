/*
 * Implements the style arithmetic and the shared style table of the text-block editor.
 * ChangeTextStyle and ChangeParaStyle copy the current style, set one property from the controls
 * and drop its name and designed flag; FindOrAddText and FindOrAddPara on the table from
 * RVS_dialog then match it by SameLook or append it. TextStyleOf and ParaStyleOf read styles out
 * of Qt formats, while CharFormatOf and BlockFormatOf write them back, converting paragraph
 * spacing between points and document pixels. Font sizes are rounded to half points and clamped to
 * 1..MaxFontSize wherever they enter.
 */
#include "RichTextStyles.h"

#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>

namespace mvd {

namespace {

// Word's bound on font sizes, kept in half points.
constexpr double MaxFontSize = 1638;
// Converts points to 1/96-inch document pixels: a 12 pt spacing becomes 16 px in BlockFormatOf and
// 12 pt again in ParaStyleOf.
constexpr double PixelsPerPoint = 96.0 / 72.0;

// Every property not passed in keeps the TTextStyle default: Arial, 10 pt, no background.
TTextStyle Designed(const char* name, bool bold, bool italic, bool underline, QColor colour, bool jump)
{
    TTextStyle s;
    s.Name = QString::fromLatin1(name);
    s.Standard = true;
    s.Bold = bold;
    s.Italic = italic;
    s.Underline = underline;
    s.Colour = colour;
    s.Jump = jump;
    return s;
}

bool SameColour(const std::optional<QColor>& a, const std::optional<QColor>& b)
{
    // An absent background equals only an absent one; two present ones compare by rgb(), so alpha
    // does not count.
    return a.has_value() == b.has_value() && (!a || a->rgb() == b->rgb());
}

double HalfPoints(double points)
{
    // Rounds to the nearest half point: 10.3 gives 20.6, then 21, then 10.5.
    return std::round(points * 2) / 2;
}

} // namespace

bool TTextStyle::SameLook(const TTextStyle& o) const
{
    // Name and Standard are left out, so a derived style that looks like a designed one finds the
    // designed entry.
    return FontName == o.FontName && Size == o.Size && Bold == o.Bold && Italic == o.Italic
        && Underline == o.Underline && Colour.rgb() == o.Colour.rgb() && SameColour(Background, o.Background)
        && Jump == o.Jump;
}

bool TParaStyle::SameLook(const TParaStyle& o) const
{
    return Alignment == o.Alignment && FirstIndent == o.FirstIndent && LeftIndent == o.LeftIndent
        && RightIndent == o.RightIndent && SpaceBefore == o.SpaceBefore && SpaceAfter == o.SpaceAfter
        && LineSpacing == o.LineSpacing;
}

TTextStyle ChangeTextStyle(int code, const TTextStyle& style, const TTextControls& c)
{
    // A derived style is never a designed one; an unknown code returns the original style
    // untouched, name included.
    TTextStyle s = style;
    s.Name.clear();
    s.Standard = false;
    switch (code) {
    case TextBold:
        s.Bold = c.Bold;
        break;
    case TextItalic:
        s.Italic = c.Italic;
        break;
    case TextUnderline:
        s.Underline = c.Underline;
        break;
    case TextFontName:
        // A font box that is empty or holds only spaces leaves the font unchanged.
        if (!c.FontName.trimmed().isEmpty())
            s.FontName = c.FontName.trimmed();
        break;
    case TextFontDialog:
        s.FontName = c.DialogFont.FontName;
        // A dialog size of 0.2 rounds to 0 and is clamped up to 1.
        s.Size = std::clamp(HalfPoints(c.DialogFont.Size), 1.0, MaxFontSize);
        s.Bold = c.DialogFont.Bold;
        s.Italic = c.DialogFont.Italic;
        s.Underline = c.DialogFont.Underline;
        s.Colour = c.DialogFont.Colour;
        break;
    case TextSize:
        s.Size = std::clamp(HalfPoints(c.Size), 1.0, MaxFontSize);
        break;
    case TextColour:
        s.Colour = c.Colour;
        break;
    case TextBackground:
        s.Background = c.Background;
        break;
    default:
        return style;
    }
    return s;
}

TParaStyle ChangeParaStyle(int code, const TParaStyle& style, const TParaControls& c)
{
    TParaStyle s = style;
    s.Name.clear();
    s.Standard = false;
    switch (code) {
    case ParaAlignment:
        s.Alignment = std::clamp(c.Alignment, 0, 3);
        break;
    // From 190 the step gives 200; from 200 it stays 200; from 250, min gives 200 and max keeps
    // 250.
    case ParaIndentMore:
        // A paragraph already beyond the buttons' bound stays where it is.
        s.LeftIndent = std::max(s.LeftIndent, std::min(s.LeftIndent + IndentStep, IndentButtonLimit));
        break;
    case ParaIndentLess:
        // Never below zero: an indent of 10 becomes 0.
        s.LeftIndent = std::max(s.LeftIndent - IndentStep, 0.0);
        break;
    case ParaLeftMarker:
        // Marker at 100 with grip 4 and a first indent of 20 gives 100 + 4 - 6 - 20 = 78.
        s.LeftIndent = std::clamp(c.MarkerPosition + c.GripOffset - 6 - s.FirstIndent, 0.0, MaxIndentPixels);
        break;
    case ParaRightMarker:
        s.RightIndent
            = std::clamp(c.RulerWidth + c.GripOffset - c.MarkerPosition - 2 - 12, 0.0, MaxIndentPixels);
        break;
    case ParaFirstMarker:
        // The first indent may be negative, for a hanging first line, so it is clamped on both
        // sides.
        s.FirstIndent = std::clamp(c.MarkerPosition + c.GripOffset - 6, -MaxIndentPixels, MaxIndentPixels);
        break;
    case ParaDialog:
        // The dialog's values are rounded to whole units; line spacing stays within 1..1000
        // percent.
        s.LineSpacing = std::clamp(c.Dialog.LineSpacing, 1, MaxLineSpacing);
        s.SpaceBefore = std::clamp(std::round(c.Dialog.SpaceBefore), 0.0, MaxSpacingPoints);
        s.SpaceAfter = std::clamp(std::round(c.Dialog.SpaceAfter), 0.0, MaxSpacingPoints);
        s.FirstIndent = std::clamp(std::round(c.Dialog.FirstIndent), -MaxIndentPixels, MaxIndentPixels);
        s.LeftIndent = std::clamp(std::round(c.Dialog.LeftIndent), 0.0, MaxIndentPixels);
        s.RightIndent = std::clamp(std::round(c.Dialog.RightIndent), 0.0, MaxIndentPixels);
        break;
    default:
        return style;
    }
    return s;
}

TRulerMarks RulerMarksOf(const TParaStyle& style, double rulerWidth)
{
    // With width 600 and a right indent of 90, the right marker stands at 600 - 96 - 6 = 498.
    return { style.FirstIndent + 2, style.LeftIndent + style.FirstIndent + 2,
        rulerWidth - (style.RightIndent + 6) - 6 };
}

TRichViewStyles::TRichViewStyles()
{
    const QColor black(0, 0, 0);
    // The designed text styles fill indices 0..5 in this order, so index 0 is the normal text.
    m_text = {
        Designed("Normal text", false, false, false, black, false),
        Designed("Heading", true, false, false, QColor(0, 0, 255), false),
        Designed("Subheading", true, false, false, QColor(0, 0, 128), false),
        Designed("Keywords", false, true, false, QColor(128, 0, 0), false),
        Designed("Jump 1", false, false, true, QColor(0, 128, 0), true),
        Designed("Jump 2", false, false, true, QColor(0, 128, 0), true),
    };
    TParaStyle normal;
    normal.Name = QStringLiteral("Paragraph Style");
    normal.Standard = true;
    // The two designed paragraph styles differ only in alignment.
    TParaStyle centred = normal;
    centred.Name = QStringLiteral("Centered");
    centred.Alignment = AlignCentreCode;
    m_para = { normal, centred };
}

int TRichViewStyles::FindOrAddText(const TTextStyle& style)
{
    // The first match wins, so a style that looks the same as a designed one returns that designed
    // entry.
    for (size_t i = 0; i < m_text.size(); ++i)
        if (m_text[i].SameLook(style))
            return static_cast<int>(i);
    // An appended style is never marked designed, even when the caller passed Standard true.
    TTextStyle added = style;
    added.Standard = false;
    m_text.push_back(added);
    return static_cast<int>(m_text.size()) - 1;
}

int TRichViewStyles::FindOrAddPara(const TParaStyle& style)
{
    for (size_t i = 0; i < m_para.size(); ++i)
        if (m_para[i].SameLook(style))
            return static_cast<int>(i);
    TParaStyle added = style;
    added.Standard = false;
    m_para.push_back(added);
    return static_cast<int>(m_para.size()) - 1;
}

TRichViewStyles& RVS_dialog()
{
    // Built on the first call and shared for the rest of the run; the table only grows.
    static TRichViewStyles styles;
    return styles;
}

TTextStyle TextStyleOf(const QTextCharFormat& f, const QString& defaultFamily, double defaultSize)
{
    TTextStyle s;
    // Only the first family counts; a format without one takes the default family.
    const QString family = f.fontFamilies().toStringList().value(0);
    s.FontName = family.isEmpty() ? defaultFamily : family;
    s.Size = HalfPoints(f.fontPointSize() > 0 ? f.fontPointSize() : defaultSize);
    // Demi-bold and heavier read as bold, and CharFormatOf writes them back as Bold.
    s.Bold = f.fontWeight() >= QFont::DemiBold;
    s.Italic = f.fontItalic();
    s.Underline = f.fontUnderline();
    // Without a foreground brush the colour keeps the black default.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        s.Colour = f.foreground().color().toRgb();
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        s.Background = f.background().color().toRgb();
    s.Jump = f.isAnchor();
    return s;
}

QTextCharFormat CharFormatOf(const TTextStyle& s)
{
    QTextCharFormat f;
    // Every property is set explicitly, so applying this format replaces the run's look rather
    // than merging into it.
    f.setFontFamilies(QStringList { s.FontName });
    f.setFontPointSize(s.Size);
    f.setFontWeight(s.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.Italic);
    f.setFontUnderline(s.Underline);
    f.setForeground(s.Colour);
    if (s.Background)
        f.setBackground(*s.Background);
    else
        f.clearBackground();
    f.setAnchor(s.Jump);
    return f;
}

TParaStyle ParaStyleOf(const QTextBlockFormat& f)
{
    TParaStyle s;
    // Any horizontal value not listed, including none, reads as left.
    switch (f.alignment() & Qt::AlignHorizontal_Mask) {
    case Qt::AlignRight:
        s.Alignment = AlignRightCode;
        break;
    case Qt::AlignHCenter:
        s.Alignment = AlignCentreCode;
        break;
    case Qt::AlignJustify:
        s.Alignment = AlignJustifyCode;
        break;
    default:
        s.Alignment = AlignLeftCode;
        break;
    }
    s.FirstIndent = f.textIndent();
    s.LeftIndent = f.leftMargin();
    s.RightIndent = f.rightMargin();
    s.SpaceBefore = f.topMargin() / PixelsPerPoint;
    s.SpaceAfter = f.bottomMargin() / PixelsPerPoint;
    // Only proportional line heights become a percentage; fixed and minimum heights read as 100.
    s.LineSpacing = f.lineHeightType() == QTextBlockFormat::ProportionalHeight
        ? std::clamp(static_cast<int>(std::lround(f.lineHeight())), 1, MaxLineSpacing)
        : 100;
    return s;
}

QTextBlockFormat BlockFormatOf(const TParaStyle& s, QTextBlockFormat f)
{
    // Indexed by the alignment codes 0..3; the clamp keeps an out-of-range code inside the array.
    static constexpr Qt::Alignment Alignments[] = { Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter,
        Qt::AlignJustify };
    f.setAlignment(Alignments[std::clamp(s.Alignment, 0, 3)]);
    f.setTextIndent(s.FirstIndent);
    f.setLeftMargin(s.LeftIndent);
    f.setRightMargin(s.RightIndent);
    f.setTopMargin(s.SpaceBefore * PixelsPerPoint);
    f.setBottomMargin(s.SpaceAfter * PixelsPerPoint);
    // Any percentage other than 100 replaces whatever line height the format carried.
    if (s.LineSpacing == 100 && f.lineHeightType() != QTextBlockFormat::ProportionalHeight)
        return f; // a fixed or minimum line height read from a file stays
    f.setLineHeight(s.LineSpacing, QTextBlockFormat::ProportionalHeight);
    return f;
}

double SizeFromText(const QString& text)
{
    bool ok = false;
    // Accepts a decimal comma: "10,5" gives 10.5, "abc" gives 10, and "0.2" is clamped to 1.
    double size = QString(text).replace(u',', u'.').trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(size))
        return 10;
    return std::clamp(HalfPoints(size), 1.0, MaxFontSize);
}

} // namespace mvd
