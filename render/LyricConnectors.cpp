#include "LyricConnectors.h"

#include "Bar.h"
#include "BarColumn.h"
#include "ScoreDraw.h"
#include "ScoreElement.h"
#include "SignSupport.h"
#include "TextSigns.h"
#include "Work.h"

#include <string>

namespace mvd {

namespace {

// The kind of connector a syllable asks for towards the next one; -1 none.
int ConnectorKind(std::string_view from, std::string_view to)
{
    if (from.ends_with('_') && to.starts_with('_'))
        return 1;
    if (from.size() >= 2 && from.ends_with("--"))
        return 2;
    if (from.ends_with('-'))
        return 0;
    return -1;
}

std::string SyllableText(const TBarColumn& column, int voice, int textIndex)
{
    TBar* bar = GetBar(voice, column.Bar);
    return textIndex >= 0 && static_cast<size_t>(textIndex) < bar->TextLines.size()
        ? bar->TextLines[static_cast<size_t>(textIndex)]
        : std::string();
}

// Half the width of a syllable without the connector it ends with.
int64_t HalfWidthWithoutConnector(const TDrawContext& c, std::string_view s)
{
    const size_t ownLength = s.size() > 1 && s.ends_with("--") ? s.size() - 2 : (s.empty() ? 0 : s.size() - 1);
    return ContextTextWidth(c, s.substr(0, ownLength)) / 2;
}

} // namespace

bool SyllableLeadsOn(const TBarColumn&, const TLyricAnchor& anchor)
{
    return anchor.LeadsOn != 0;
}

void DrawLyricConnector(TDrawContext& c, int32_t x0, std::string_view s, int kind, int32_t y, std::string_view t,
    int32_t x1)
{
    const int64_t hs = HalfWidthWithoutConnector(c, s);
    const size_t nextLength = !t.empty() && (t.ends_with('-') || t.ends_with('_')) ? t.size() - 1 : t.size();
    const int64_t ht = ContextTextWidth(c, t.substr(0, nextLength)) / 2;
    const int64_t a = x0 + hs;
    const int64_t b = x1 - ht;
    // A hyphen over a long melisma repeats as spaced hyphens do, each
    // centred in its share of the gap, rather than standing alone.
    if (kind == 0 && HeadShift != 0 && ((b - a) / 5) / HeadShift >= 2)
        kind = 2;
    if (kind == 0) {
        c.Align = 1;
        DrawTextAligned(c, SafeCoord((x0 + hs + x1 - ht) / 2), y, "-");
    } else if (kind == 1) {
        const int64_t w = ContextTextWidth(c, "_");
        // An underscore at most one unit wide gives no step to repeat by.
        if (w > 1) {
            const int64_t n = (b - a) / (w - 1);
            if (n >= 0) {
                c.Align = 0;
                for (int64_t i = 0; i <= 2 * n; ++i)
                    DrawTextAligned(c, SafeCoord(a + (i * w) / 2), y, "_");
            }
        }
    } else if (kind == 2 && HeadShift != 0) {
        const int64_t k = ((b - a) / 5) / HeadShift;
        if (k > 0) {
            const int64_t spacing = (b - a) / k;
            const int64_t count = spacing != 0 ? (b - a) / spacing : 0;
            c.Align = 1;
            for (int64_t i = 1; i <= count; ++i)
                DrawTextAligned(c, SafeCoord(a - spacing / 2 + i * spacing), y, "-");
        }
    }
    c.Align = SyllableAlignment;
}

bool DrawLyricToNextSyllable(TDrawContext c, TBarColumnList& columns, TBar& bar, int elementIndex, int barIndex,
    int staffIndex)
{
    if (elementIndex < 0 || elementIndex >= bar.Elements.Count() || staffIndex < 0)
        return false;
    TScoreElement* e = bar.Elements[elementIndex];
    const int verse = GetElementByte(e, 9);
    const int layer = GetElementLayer(e);
    const int voice = bar.VoiceIndex;
    bool haveRemembered = false;
    int32_t rememberedX = 0;
    std::string rememberedText;
    bool ownMet = false;
    int32_t ownY = 0;
    for (int ci = 0; ci < columns.Count(); ++ci) {
        const TBarColumn* column = columns.At(ci);
        const auto& lists = column->Spacing.LyricLists;
        if (static_cast<size_t>(staffIndex) >= lists.size())
            continue;
        for (const TLyricAnchor& a : lists[static_cast<size_t>(staffIndex)]) {
            if (a.Voice != voice || a.Layer != layer)
                continue;
            const int32_t x = SafeCoord(int64_t { column->X } + a.X + HeadShift / 2);
            if (column->Bar == barIndex && a.ElementId == e->Id) {
                const std::string own = SyllableText(*column, voice, a.TextIndex);
                if (haveRemembered) {
                    const int kind = ConnectorKind(rememberedText, own);
                    if (kind >= 0)
                        DrawLyricConnector(c, rememberedX, rememberedText, kind, a.Y, own, x);
                }
                haveRemembered = true;
                rememberedX = x;
                rememberedText = own;
                ownMet = true;
                ownY = a.Y;
                continue;
            }
            if (a.Verse != verse)
                continue;
            if (ownMet) {
                // The next syllable draws this connector itself when its
                // column is drawn in this pass.
                if (a.Drawn && ci > columns.DrawnLast) {
                    const std::string next = SyllableText(*column, voice, a.TextIndex);
                    const int kind = ConnectorKind(rememberedText, next);
                    if (kind >= 0)
                        DrawLyricConnector(c, rememberedX, rememberedText, kind, a.Y, next, x);
                }
                return true;
            }
            if (a.Drawn) {
                haveRemembered = true;
                rememberedX = x;
                rememberedText = SyllableText(*column, voice, a.TextIndex);
            }
        }
    }
    // The verse goes on in the next line: hyphens run from the syllable to
    // the line's end instead of standing hard against it.
    // A syllable that leaves no room for them keeps its own.
    const int kind = ownMet ? ConnectorKind(rememberedText, "") : -1;
    if (kind != 0 && kind != 2)
        return false;
    const TBarColumn* last = columns.At(columns.Count() - 1);
    const int64_t lineEnd = int64_t { last->X } + ColumnWidth(*last);
    if (lineEnd - rememberedX - HalfWidthWithoutConnector(c, rememberedText) < 2 * int64_t { ContextTextWidth(c, "-") })
        return false;
    DrawLyricConnector(c, rememberedX, rememberedText, kind, ownY, "", SafeCoord(lineEnd));
    return true;
}

} // namespace mvd
