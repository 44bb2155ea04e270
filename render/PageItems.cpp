#include "PageItems.h"

#include "Delphi.h"
#include "DrawContextGuards.h"
#include "FontRec.h"
#include "Layout.h"
#include "ProcessState.h"
#include "RichText.h"
#include "RtfCodec.h"
#include "ScoreDraw.h"
#include "TextCodec.h"
#include "ViewState.h"
#include "Work.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <list>
#include <memory>
#include <string_view>

namespace mvd {

namespace {

constexpr int MaxPrefixCharacters = 100;
constexpr char CarriageReturn = '\r';
constexpr int MusicCharacterDigits = 3;
constexpr int MaxMusicCharacter = 255;
// Decoded pictures kept between drawings: a page rarely shows more.
constexpr size_t PictureCacheSize = 4;

int32_t Clamp32(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

const TLayout* CurrentLayoutOrNull()
{
    const TLayoutList& layouts = LayoutList();
    const int index = Cursor.CurrentLayout;
    return index >= 0 && index < layouts.Count() ? layouts[index] : nullptr;
}

// The page set-up item named, else the layout's first one; a layout without
// any gives a page of zero size, on which nothing is placed.
const TPageSetup& PageSetupOf(int index)
{
    static const TPageSetup None {};
    const TLayout* layout = CurrentLayoutOrNull();
    if (!layout)
        return None;
    const TLayoutItemList& items = layout->Items;
    if (index >= 0 && index < items.Count())
        if (const TPageSetup* setup = items[index]->As<TPageSetup>())
            return *setup;
    for (int i = 0; i < items.Count(); ++i)
        if (const TPageSetup* setup = items[i]->As<TPageSetup>())
            return *setup;
    return None;
}

bool IsOdd(int32_t page)
{
    return page % 2 != 0;
}

// On odd pages of a double-sided layout the right margin is the left one.
int32_t LeftMarginOf(const TPageSetup& setup, int32_t page)
{
    return setup.DoubleSided && IsOdd(page) ? setup.RightMargin : setup.LeftMargin;
}

int32_t RightMarginOf(const TPageSetup& setup, int32_t page)
{
    return setup.DoubleSided && IsOdd(page) ? setup.LeftMargin : setup.RightMargin;
}

int32_t TextBlockFontHeight(const TTextBlockItem& block)
{
    return Clamp32(static_cast<int64_t>(block.Block.Font.Size) * (StaffStep * 8 / 20));
}

int32_t LineAdvance(int32_t scaledHeight, int32_t lineSpacing)
{
    const double advance = static_cast<double>(scaledHeight) / 100.0 * lineSpacing;
    return Clamp32(static_cast<int64_t>(Round(std::clamp(advance, -2e9, 2e9))));
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithWord(std::string_view text, std::string_view lowerWord)
{
    if (text.size() < lowerWord.size())
        return false;
    for (size_t i = 0; i < lowerWord.size(); ++i)
        if (LowerAscii(text[i]) != lowerWord[i])
            return false;
    return true;
}

// "DD.MM.YYYY" or "HH:MM" of the fields with the leading zeros of each
// part left out, except for the minutes.
std::string WithoutLeadingZeros(const std::string& text, bool keepLast)
{
    std::string out;
    size_t partStart = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '.' && text[i] != ':')
            continue;
        std::string part = text.substr(partStart, i - partStart);
        const bool last = i == text.size();
        if (!(last && keepLast))
            while (part.size() > 1 && part.front() == '0')
                part.erase(part.begin());
        out += part;
        if (!last)
            out += text[i];
        partStart = i + 1;
    }
    return out;
}

// The words after "#", matched in this order ("dateipfad" before "datei");
// each has the value of the rich-text field of its name in upper case.
constexpr std::array<std::string_view, 10> TextPlaceholders = {
    "seite", "dateipfad", "datei", "werk", "datum", "zeit", "layout", "bearbeiter", "setzer", "komponist",
};

std::string TextPlaceholderValue(std::string_view word, int32_t page)
{
    std::string name(word);
    for (char& ch : name)
        ch = static_cast<char>(ch - 'a' + 'A');
    const std::string value = ExpandTextMacro(name, Cursor.CurrentLayout, page);
    if (word == "datum" || word == "zeit")
        return WithoutLeadingZeros(value, word == "zeit");
    return value;
}

// The number of the three digits after "#nnn"; -1 when they are not three
// digits.
int ThreeDigitNumber(std::string_view text)
{
    if (text.size() < MusicCharacterDigits)
        return -1;
    int n = 0;
    for (int i = 0; i < MusicCharacterDigits; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

// A run of a text block's line: text in the block's font, or one music
// character (Code 0..255).
struct TLinePiece {
    std::string Text;
    int Code = -1;
};

// The music font at the block's scaled height; the caller keeps the font
// with a TFontGuard.
void SelectBlockMusicFont(TDrawContext c, int32_t height)
{
    TCanvasFont font = c.Canvas->Font();
    font.Name = ToQString(MusicFont.Name);
    font.Height = height;
    font.Italic = font.Bold = font.Underline = false;
    c.Canvas->SetFont(font);
}

int32_t PieceWidth(TDrawContext c, const TLinePiece& piece, int32_t musicHeight)
{
    if (piece.Code < 0)
        return ContextTextWidth(c, piece.Text);
    const TFontGuard font(c);
    SelectBlockMusicFont(c, musicHeight);
    return ContextTextWidth(c, piece.Text);
}

// The runs of a line stand one after the other, the whole line aligned at
// x; drawing each run at x itself would put the music characters over the
// text around them.
void DrawLinePieces(TDrawContext c, const std::vector<TLinePiece>& pieces, int32_t x, int32_t y,
    int32_t musicHeight)
{
    if (pieces.size() == 1 && pieces[0].Code < 0) {
        DrawTextAligned(c, x, y, pieces[0].Text);
        return;
    }
    std::vector<int32_t> widths;
    int64_t total = 0;
    for (const TLinePiece& piece : pieces)
        total += widths.emplace_back(PieceWidth(c, piece, musicHeight));
    int64_t left = c.Align == 1 ? x - total / 2 : c.Align == 2 ? x - total : x;
    TDrawContext plain = c;
    plain.Align = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].Code < 0) {
            DrawTextAligned(plain, Clamp32(left), y, pieces[i].Text);
        } else {
            const TFontGuard font(c);
            SelectBlockMusicFont(c, musicHeight);
            DrawTextAligned(plain, Clamp32(left), y, pieces[i].Text);
        }
        left += widths[i];
    }
}

// One line of a text block from `begin` up to its CR or the text's end,
// drawn with its placeholders filled in; returns where the line ends.
size_t DrawTextLine(TDrawContext c, const std::string& text, size_t begin, int32_t x, int32_t y, int32_t page,
    int32_t musicHeight)
{
    std::vector<TLinePiece> pieces(1);
    size_t i = begin;
    while (i < text.size() && text[i] != CarriageReturn) {
        if (text[i] != '#') {
            pieces.back().Text += text[i++];
            continue;
        }
        const std::string_view rest = std::string_view(text).substr(i + 1);
        const auto match = std::find_if(TextPlaceholders.begin(), TextPlaceholders.end(),
            [&](std::string_view word) { return StartsWithWord(rest, word); });
        const int code = ThreeDigitNumber(rest);
        if (match != TextPlaceholders.end()) {
            pieces.back().Text += TextPlaceholderValue(*match, page);
            i += 1 + match->size();
        } else if (code >= 0 && code <= MaxMusicCharacter) {
            pieces.push_back(TLinePiece { std::string(1, static_cast<char>(code)), code });
            pieces.emplace_back();
            i += 1 + MusicCharacterDigits;
        } else if (code >= 0) {
            // Music codes are bytes: a larger number names no character and
            // stays text.
            pieces.back().Text.append(text, i, 1 + MusicCharacterDigits);
            i += 1 + MusicCharacterDigits;
        } else {
            ++i;
        }
    }
    std::erase_if(pieces, [](const TLinePiece& p) { return p.Code < 0 && p.Text.empty(); });
    if (!pieces.empty())
        DrawLinePieces(c, pieces, x, y, musicHeight);
    return i;
}

// ---- pictures ----

struct TDecodedPicture {
    uint64_t Digest = 0;
    size_t Size = 0;
    QImage Image;
};

uint64_t Digest(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 14695981039346656037ULL;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ULL;
    }
    return h;
}

// Pictures are decoded once and kept for the following pages and repaints,
// keyed by their bytes, not their address, so an edited or freed item never
// shows a stale picture.
const QImage& DecodedPicture(const std::vector<uint8_t>& bytes)
{
    static std::list<TDecodedPicture> cache;
    const uint64_t digest = Digest(bytes);
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->Digest == digest && it->Size == bytes.size()) {
            cache.splice(cache.begin(), cache, it);
            return cache.front().Image;
        }
    }
    cache.push_front(TDecodedPicture { digest, bytes.size(), DecodeJpeg(bytes) });
    if (cache.size() > PictureCacheSize)
        cache.pop_back();
    return cache.front().Image;
}

// Maps the four sides with the context and stretches the picture into them.
void DrawGraphicStretched(TDrawContext c, int64_t left, int64_t top, int64_t right, int64_t bottom,
    const QImage& image)
{
    const int32_t l = ScaleToDevice(c, left);
    const int32_t t = ScaleToDevice(c, top);
    const int32_t r = ScaleToDevice(c, right);
    const int32_t b = ScaleToDevice(c, bottom);
    if (r <= l || b <= t)
        return;
    QPainter& p = c.Canvas->Painter();
    const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRect(l, t, r - l, b - t), image);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

std::unique_ptr<QTextDocument> ReadDocument(const std::vector<uint8_t>& stream)
{
    return RtfToDocument(std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()));
}

int32_t TextWidthOfPage(const TPageSetup& setup)
{
    return Clamp32(std::max<int64_t>(
        0, (static_cast<int64_t>(setup.PageWidth) - setup.LeftMargin - setup.RightMargin) * 8));
}

} // namespace

// Qt's JPEG reader keeps its allocation limit, so a picture that declares a
// huge size is refused before any pixels are allocated, and a damaged one
// ends in an error rather than ending the process.
QImage DecodeJpeg(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return QImage();
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
        static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false);
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

int32_t GetTextPrefixWidth(TDrawContext c, const std::string& text, int n)
{
    const size_t count = static_cast<size_t>(std::clamp(n, 0, MaxPrefixCharacters));
    return ContextTextWidth(c, std::string_view(text).substr(0, count));
}

int32_t GetTextBlockHeight(const TTextBlockItem& block)
{
    const int64_t lines = std::count(block.Text.begin(), block.Text.end(), CarriageReturn) + 1;
    return Clamp32(-lines * LineAdvance(TextBlockFontHeight(block), block.Block.LineSpacing));
}

void DrawPageText(TDrawContext c, const TTextBlockItem& block, int32_t& y, int32_t pageNumber, int pageSetupIndex)
{
    const TPageSetup& setup = PageSetupOf(pageSetupIndex);
    const TTextBlockRec& b = block.Block;
    const int64_t left = LeftMarginOf(setup, pageNumber);
    const int64_t right = RightMarginOf(setup, pageNumber);
    const int64_t marginX = ViewState.PageViewMarginX;
    int64_t x = 0;
    uint8_t align = 0;
    switch (b.Alignment) {
    case 3:
        x = (setup.PageWidth - right) * 8 - static_cast<int64_t>(b.RightIndent) * 8 / 10 + marginX;
        align = 2;
        break;
    case 4:
        x = (setup.PageWidth - right + left) * 4 + (static_cast<int64_t>(b.LeftIndent) - b.RightIndent) * 4 / 10
            + marginX;
        align = 1;
        break;
    default:
        x = left * 8 + (static_cast<int64_t>(b.LeftIndent) + b.FirstIndent) * 8 / 10 + marginX;
        break;
    }
    const uint8_t savedAlign = c.Align;
    SetTextAlignMode(c, align);
    const TFontGuard keepFont(c);
    TFontRec font = b.Font;
    font.Size = TextBlockFontHeight(block);
    RestoreFont(c, font);
    const int32_t advance = LineAdvance(font.Size, b.LineSpacing);

    int64_t lineY = y + static_cast<int64_t>(b.SpaceBefore) * 4 / 5;
    const std::string& text = block.Text;
    size_t i = 0;
    bool first = true;
    for (;;) {
        lineY -= advance;
        i = DrawTextLine(c, text, i, Clamp32(x), Clamp32(lineY), pageNumber, font.Size);
        if (first) {
            x -= static_cast<int64_t>(b.FirstIndent) * 8 / 10;
            first = false;
        }
        if (i >= text.size())
            break;
        i += 2; // the CR and the line feed after it
    }
    SetTextAlignMode(c, savedAlign);
    y = Clamp32(lineY + static_cast<int64_t>(b.SpaceAfter) * 4 / 5);
}

int32_t GetRichTextHeight(const TTextBlockPlacement& block, const TPageSetup& setup)
{
    const int64_t spaces = static_cast<int64_t>(block.SpaceBefore) + block.SpaceAfter;
    if (block.FixedHeightFlag)
        return Clamp32((block.FixedHeight + spaces) * 8);
    const std::unique_ptr<QTextDocument> document = ReadDocument(block.Document);
    if (CurrentLayoutOrNull())
        ExpandMacrosInDocument(*document, 0, Cursor.CurrentLayout, 1);
    return Clamp32(LayoutRichText(*document, TextWidthOfPage(setup)) + spaces * 8);
}

void DrawRichTextItem(TDrawContext c, const TTextBlockPlacement& block, int32_t y, int32_t pageNumber,
    int pageSetupIndex)
{
    const TPageSetup& setup = PageSetupOf(pageSetupIndex);
    const int64_t x = static_cast<int64_t>(LeftMarginOf(setup, pageNumber)) * 8 + ViewState.PageViewMarginX;
    const std::unique_ptr<QTextDocument> document = ReadDocument(block.Document);
    ExpandMacrosInDocument(*document, 0, Cursor.CurrentLayout, pageNumber);
    LayoutRichText(*document, TextWidthOfPage(setup));
    DrawLaidOutRichText(c, *document, Clamp32(x), Clamp32(y + static_cast<int64_t>(block.SpaceBefore) * 8));
}

void DrawPictureItem(TDrawContext c, const TPictureItem& picture, int32_t& y, int pageSetupIndex)
{
    const TPageSetup& setup = PageSetupOf(pageSetupIndex);
    const QImage& image = DecodedPicture(picture.Jpeg);
    const int64_t w = image.width();
    const int64_t h = image.height();
    const int64_t marginX = ViewState.PageViewMarginX;
    const int64_t marginY = ViewState.PageViewMarginY;
    const int64_t pageWidth = setup.PageWidth;
    const int64_t pageHeight = setup.PageHeight;
    const bool drawable = w > 0 && h > 0;
    if (picture.WholePage) {
        if (!drawable || pageWidth <= 0 || pageHeight <= 0)
            return;
        if (h * pageWidth > pageHeight * w) {
            const int64_t width = w * pageHeight * 8 / h;
            const int64_t left = (pageWidth * 8 - width) / 2 + marginX;
            DrawGraphicStretched(c, left, marginY, left + width, pageHeight * 8 + marginY, image);
        } else {
            const int64_t height = h * pageWidth * 8 / w;
            const int64_t top = (pageHeight * 8 - height) / 2 + marginY;
            DrawGraphicStretched(c, marginX, top, pageWidth * 8 + marginX, top + height, image);
        }
        return;
    }
    const int64_t top = y + static_cast<int64_t>(picture.SpaceBefore) * 8;
    const int64_t left = static_cast<int64_t>(LeftMarginOf(setup, ViewState.CurrentPage)) * 8 + marginX;
    const int64_t height = static_cast<int64_t>(picture.Height) * 8;
    if (drawable)
        DrawGraphicStretched(c, left, top, left + w * height / h, top + height, image);
    y = Clamp32(top + (static_cast<int64_t>(picture.Height) + picture.SpaceAfter) * 8);
}

int32_t MeasureRichTextHeight(TDrawContext, int32_t width, const std::vector<uint8_t>& stream)
{
    const std::unique_ptr<QTextDocument> document = ReadDocument(stream);
    return LayoutRichText(*document, width);
}

void DrawRichText(TDrawContext c, int32_t x, int32_t y, const std::vector<uint8_t>& stream, int32_t width)
{
    const std::unique_ptr<QTextDocument> document = ReadDocument(stream);
    LayoutRichText(*document, width);
    DrawLaidOutRichText(c, *document, x, y);
}

} // namespace mvd
