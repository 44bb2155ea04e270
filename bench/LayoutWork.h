// A work whose layout shows every kind of page item: a rich-text title with
// fields, an older text block with "#" placeholders, a picture in the flow
// and one that fills a page, indents, a vertical space, a double-sided pair
// of pages, a blank page and a fixed footer on odd pages. The render tool's
// fixture bench/fixtures/layout-work.mvd is written from it.
#pragma once

#include "DefaultParameterSet.h"
#include "LineBreaking.h"
#include "PageBreaking.h"
#include "PageLayouts.h"
#include "ViewWorks.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

namespace mvd::bench {

constexpr int LayoutWorkBars = 24;

// A small JPEG of a sunset: a gradient with a sun and a horizon.
inline std::vector<uint8_t> LayoutWorkPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(40, 60, 140));
    sky.setColorAt(1, QColor(250, 170, 90));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(255, 220, 80));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(width * 0.6, height * 0.62), height * 0.18, height * 0.18);
    painter.fillRect(QRectF(0, height * 0.7, width, height * 0.3), QColor(30, 70, 40));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return { bytes.begin(), bytes.end() };
}

inline std::vector<uint8_t> Rtf(const std::string& text)
{
    return { text.begin(), text.end() };
}

inline void AddLine(TLayout& layout, int first, int count)
{
    TSystemLine line;
    for (int b = first; b < first + count; ++b)
        line.BarEntries.push_back(TBarEntry { 1, static_cast<int16_t>(b), 0, 0, 0, std::nullopt });
    line.BarEntryCount = static_cast<int32_t>(line.BarEntries.size());
    test::AddLayoutItem(layout, ItemSystemLine, std::move(line));
}

inline void BuildLayoutWork(TWork& work)
{
    // The parameter set a new work of the program carries.
    work.ParameterSet = DefaultParameterSet();
    work.Header.Title = "Fr\xFChlingslied";
    work.Header.Composer = "Anna Beispiel";
    work.Header.Arranger = "Bernd Satz";
    work.Header.ViewSettings.Zoom = 100;
    work.ConceptSystemDef.NoteDensity = 130;
    work.ConceptSystemDef.KeyAtLineStart = 1;
    work.ConceptSystemDef.ClefAtLineStart = 1;
    test::AddArialFontTable(work);
    TVoice* upper = test::AddViewVoice(work, "Sopran");
    TVoice* lower = test::AddViewVoice(work, "Bass");
    work.ConceptSystemDef.Staves[0]->Flags[0] = 1;
    work.ConceptSystemDef.Staves[1]->Flags[0] = 2;
    work.ConceptSystemDef.Staves[1]->Setting2 = 1;
    // A rising and falling tune over a bass in halves, in G major.
    const int tune[] = { 20, 21, 22, 23, 24, 23, 22, 21 };
    for (int b = 0; b < LayoutWorkBars; ++b) {
        TBar* u = test::AddViewBar(upper, 4, 4, 0, 9);
        TBar* l = test::AddViewBar(lower, 4, 4, 1, 9);
        if (b > 0) {
            // The time signature stands in the first bar only.
            u->Header.MetreDisplay |= 0x80;
            l->Header.MetreDisplay |= 0x80;
        }
        for (int q = 0; q < 4; ++q)
            test::AddViewNote(u, 1 + q * 32, 4, tune[(b + q) % 8]);
        test::AddViewNote(l, 1, 3, 16 + b % 3);
        test::AddViewNote(l, 65, 3, 18 - b % 3);
    }

    auto layout = std::make_unique<TLayout>();
    layout->LayoutName = "Liederheft";
    layout->ZoomPercent = 80;
    auto add = [&](uint8_t kind, TLayoutItemPayload payload) {
        test::AddLayoutItem(*layout, kind, std::move(payload));
    };
    TPageSetup setup;
    setup.PageWidth = 595;
    setup.PageHeight = 842;
    setup.TopMargin = 50;
    setup.BottomMargin = 60;
    setup.LeftMargin = 70;
    setup.RightMargin = 40;
    setup.DoubleSided = 1;
    setup.FirstPage = 1;
    add(ItemPageSetup, setup);
    auto sheet = CreateItemSystemDef();
    AssignSystemDef(sheet.get(), &work.ConceptSystemDef);
    sheet->Id = 1;
    sheet->Name = "Layoutbogen 1";
    add(ItemSheetUse, std::move(sheet));
    // The footer on odd pages, fixed 40 points above the paper's bottom.
    TTextBlockPlacement footer;
    footer.Flags = 1 | 2;
    footer.FirstPage = 1;
    footer.LastPage = 99;
    footer.VerticalPosition = 842 - 40;
    footer.Document
        = Rtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\qr\\f0\\fs16 <WERK> \\endash  Seite <SEITE>\\par}");
    add(ItemRichText, std::move(footer));
    TTextBlockPlacement title;
    title.SpaceAfter = 10;
    title.Document = Rtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
                         "{\\colortbl;\\red150\\green30\\blue30;}"
                         "\\qc\\f0\\fs48\\b\\cf1 <WERK>\\b0\\cf0\\par"
                         "\\fs24\\i f\\'fcr <STIMME> und <INSTRUMENTKURZ>\\i0\\par"
                         "\\qr\\f1\\fs20 Musik: <KOMPONIST>\\line Satz: <BEARBEITER>\\par}");
    add(ItemRichText, std::move(title));
    TTextBlockItem older;
    older.Block.Font.Name = "Arial";
    older.Block.Font.Size = -10;
    older.Block.Font.Italic = FontStyleOn;
    older.Block.Alignment = 2;
    older.Block.LineSpacing = 100;
    older.Block.SpaceAfter = 60;
    older.Text = "Aus dem Liederheft \x84#werk\x93, Seite #seite";
    add(ItemTextBlock, std::move(older));
    TIndentItem permanent;
    permanent.Left = 150;
    permanent.Permanent = 1;
    add(ItemIndent, permanent);
    AddLine(*layout, 0, 4);
    AddLine(*layout, 4, 4);
    add(ItemVerticalSpace, TVerticalSpace { 300, 0, {} });
    TIndentItem once;
    once.Left = 600;
    once.Right = 600;
    add(ItemIndent, once);
    AddLine(*layout, 8, 3);
    TPictureItem inFlow;
    inFlow.SpaceBefore = 10;
    inFlow.SpaceAfter = 10;
    inFlow.Height = 120;
    inFlow.Jpeg = LayoutWorkPicture(320, 160);
    add(ItemPicture, std::move(inFlow));
    AddLine(*layout, 11, 4);
    add(ItemPageBreak, TPageBreakItem { 1, 0, 0 });
    // Page 2, the even page of the pair: the margins change sides.
    AddLine(*layout, 15, 3);
    AddLine(*layout, 18, 3);
    AddLine(*layout, 21, 3);
    add(ItemPageBreak, TPageBreakItem { 1, 0, 0 });
    // Page 3 stays blank; page 4 is the picture alone.
    add(ItemPageBreak, TPageBreakItem { 1, 0, 0 });
    TPictureItem wholePage;
    wholePage.Height = 700;
    wholePage.WholePage = 1;
    wholePage.Jpeg = LayoutWorkPicture(400, 300);
    add(ItemPicture, std::move(wholePage));
    TLayout* added = work.LayoutList.Add(std::move(layout));
    // The breaks the layout commands would leave: page 1 is too full for
    // all its lines.
    int32_t kept = 0;
    ComputePageBreaks(added->Items, kept);
}

} // namespace mvd::bench
