/*
 * Fills in angle-bracket fields of rich text, and lays out and draws rich text in model units.
 * ExpandMacrosInDocument walks paragraphs from a root-frame item. For each field, ExpandInFragment
 * cuts out the bracketed text and InsertMacroValue puts in the value that ExpandTextMacro finds in
 * the work header, the layouts, the voices or the page number. LayoutRichText lays out against a
 * 576-dpi image, and DrawLaidOutRichText paints that layout through a scaled painter.
 */
#include "RichText.h"

#include "Layout.h"
#include "Placeholders.h"
#include "RtfCodec.h"
#include "TextCodec.h"
#include "TextRoutines.h"
#include "Work.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string_view>

namespace mvd {

namespace {

constexpr double ModelUnitsPerInch = 576.0;
constexpr double MetresPerInch = 0.0254;

// Qt reads a device's resolution from its dots per metre, rounded; the
// value is chosen so that the rounding gives exactly 576.
QPaintDevice& ModelUnitDevice()
{
    // Built once, on first use; one pixel is enough, as only its resolution is read. 576 / 0.0254
    // is 22677.17, stored as 22677 dots per metre, and 22677 * 0.0254 = 575.996 rounds back to
    // 576.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMetre = static_cast<int>(std::lround(ModelUnitsPerInch / MetresPerInch));
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return device;
}

const TLayout* LayoutAt(int layout)
{
    const TLayoutList& layouts = LayoutList();
    // A layout number out of range gives null, which makes the LAYOUT field empty.
    return layout >= 0 && layout < layouts.Count() ? layouts[layout] : nullptr;
}

// The dialog preview's form of "<DATUM>" and "<ZEIT>", so that preview and
// page agree.
std::string PreviewValue(const char* field)
{
    // The text is copied into a byte vector, the form ExpandHeaderFooterPlaceholders edits in
    // place.
    std::vector<uint8_t> text(field, field + std::char_traits<char>::length(field));
    ExpandHeaderFooterPlaceholders(text, -1, 0);
    return std::string(text.begin(), text.end());
}

std::string FileNameOf(const std::string& path)
{
    // Both separators count: "a/b\\c" gives "c".
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string FolderOf(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    // Keeps the trailing separator: "a/b/c" gives "a/b/", and a bare name gives an empty folder.
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string VerseText(int32_t verse, int32_t voice)
{
    // Voices count from 1; a number above the voice count gives the error text instead of a value.
    if (VoiceList().Count() < voice)
        return "Ung\xFCltige Stimmennummer";
    const std::vector<std::string>& verses = VoiceList()[voice - 1]->Verses;
    // Verse numbers start at 2: verse 2 is Verses[0]. A verse of 0, such as from "STR2" without a
    // comma, gives the error text.
    if (verse < 2 || static_cast<size_t>(verse - 2) >= verses.size())
        return "Ung\xFCltige Strophennummer";
    std::string text;
    for (char c : verses[static_cast<size_t>(verse - 2)]) {
        // Memo line separators become CR LF, which InsertMacroValue turns into new paragraphs.
        if (c == MemoLineSeparator)
            text += "\r\n";
        else
            text += c;
    }
    return text;
}

// A whole number, blanks around it allowed; anything else counts as 0.
int32_t FieldNumber(std::string_view text)
{
    // " 12 " gives 12. "1a", an empty text, or a number beyond int64 gives 0. Values between the
    // int32 and int64 limits are clamped.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

std::string FieldValue(const std::string& name, int layout, int32_t pageNumber)
{
    if (name.size() > 3 && name.compare(0, 3, "STR") == 0) {
        const size_t comma = name.find(',');
        const std::string_view rest = std::string_view(name).substr(3);
        // For "STR2,3" rest is "2,3" and the comma sits at 4, so the voice is read from "2" and
        // the verse from "3". Verse 3 of voice 2 is Verses[1].
        const int32_t voice = FieldNumber(rest.substr(0, comma == std::string::npos ? rest.size() : comma - 3));
        // Without a comma the verse is 0. A voice of 0 (as from "STRx") falls through to the name
        // lookup, which does not know the name.
        const int32_t verse = comma == std::string::npos ? 0 : FieldNumber(std::string_view(name).substr(comma + 1));
        return ExpandTextMacro(name, layout, pageNumber, verse, voice);
    }
    // Names of three letters or fewer, including "STR" itself, are looked up as plain names.
    return ExpandTextMacro(name, layout, pageNumber);
}

// The position where the root frame's item `item` begins; the document's
// end when there are fewer items.
int ItemPosition(const QTextDocument& document, int item)
{
    int index = 0;
    const QTextFrame* root = document.rootFrame();
    // Items before `item` are passed over. A table or other frame gives its first position, and a
    // paragraph gives its block position.
    for (auto it = root->begin(); !it.atEnd(); ++it, ++index) {
        if (index < item)
            continue;
        if (const QTextFrame* frame = it.currentFrame())
            return frame->firstPosition();
        return it.currentBlock().position();
    }
    return document.characterCount();
}

// Fills in the first field of the fragment at or after pos and returns the
// position just after its value; -1 when the fragment holds none.
int ExpandInFragment(QTextDocument& document, const QTextFragment& fragment, int pos, int layout,
    int32_t pageNumber)
{
    const QString text = fragment.text();
    int open = -1;
    // Scanning starts at pos inside this fragment, so fields already filled in earlier in it are
    // not read again.
    for (int i = std::max(0, pos - fragment.position()); i < text.size(); ++i) {
        if (text[i] == u'<') {
            // The last '<' before a '>' wins: "<<SEITE>" fills in SEITE and leaves the first '<'
            // as text. A '>' with no '<' before it is ignored.
            open = i;
        } else if (text[i] == u'>' && open >= 0) {
            const std::string value
                = FieldValue(FromQString(text.mid(open + 1, i - open - 1)), layout, pageNumber);
            // The format is taken before the removal, since editing the document invalidates the
            // fragment.
            const QTextCharFormat format = fragment.charFormat();
            int at = fragment.position() + open;
            QTextCursor cursor(&document);
            cursor.setPosition(at);
            cursor.setPosition(fragment.position() + i + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            // InsertMacroValue moves `at` past the inserted value. The function returns at once
            // because the fragment no longer matches the document.
            InsertMacroValue(document, at, format, value);
            return at;
        }
    }
    return -1;
}

} // namespace

std::string ExpandTextMacro(const std::string& name, int layout, int32_t pageNumber, int32_t verse, int32_t voice)
{
    // Any voice from 1 on is taken as a verse request, whatever the name.
    if (voice >= 1)
        return VerseText(verse, voice);
    const TWorkHeader& h = WorkHeader();
    if (name == "DATEIPFAD")
        return h.FilePath;
    if (name == "DATEI")
        return FileNameOf(h.FilePath);
    if (name == "PFAD")
        return FolderOf(h.FilePath);
    const std::pair<const char*, const std::string*> texts[] = {
        { "WERK", &h.Title },
        { "BEARBEITER", &h.Arranger },
        { "NUMMER", &h.Number },
        { "SETZER", &h.Setter },
        { "BESETZUNG", &h.Instrumentation },
        { "KOMPONIST", &h.Composer },
    };
    for (const auto& [field, value] : texts)
        if (name == field)
            return *value;
    if (name == "DATUM")
        return PreviewValue("<DATUM>");
    if (name == "ZEIT")
        return PreviewValue("<ZEIT>");
    if (name == "LAYOUT") {
        const TLayout* l = LayoutAt(layout);
        return l ? l->LayoutName : std::string();
    }
    if (name == "SEITE")
        return std::to_string(pageNumber);
    if (name == "STIMME" || name == "INSTRUMENT" || name == "INSTRUMENTKURZ") {
        const TVoice* v = FirstLineVoiceOfLayout(layout);
        if (!v)
            return std::string();
        return name == "STIMME" ? v->Header.Name : name == "INSTRUMENT" ? v->Header.InstrumentName
                                                                          : v->Header.ShortName;
    }
    return "Ung\xFCltiger Makroname";
}

void InsertMacroValue(QTextDocument& document, int& position, const QTextCharFormat& format,
    const std::string& value)
{
    if (value.empty())
        return;
    QTextCursor cursor(&document);
    // Clamped to the document's last valid cursor position, so an out-of-range position still
    // inserts at the end.
    cursor.setPosition(std::clamp(position, 0, std::max(0, document.characterCount() - 1)));
    size_t start = 0;
    for (;;) {
        const size_t end = value.find("\r\n", start);
        // "a\r\nb" inserts "a", opens a paragraph with the current block format, then inserts "b".
        // A value ending in CR LF leaves an empty paragraph after it.
        cursor.insertText(ToQString(value.substr(start, end == std::string::npos ? std::string::npos : end - start)),
            format);
        if (end == std::string::npos)
            break;
        cursor.insertBlock(cursor.blockFormat(), format);
        start = end + 2;
    }
    position = cursor.position();
}

void ExpandMacrosInDocument(QTextDocument& document, int firstItem, int layout, int32_t pageNumber)
{
    // A negative firstItem is treated as 0.
    int pos = ItemPosition(document, std::max(0, firstItem));
    // Cells of tables are paragraphs in document order, so one walk over
    // the paragraphs also fills in every cell.
    while (pos < document.characterCount() - 1) {
        const QTextBlock block = document.findBlock(pos);
        if (!block.isValid())
            break;
        // Each field filled in removes its brackets, so the walk ends even
        // where an empty value leaves pos where it was.
        int next = block.position() + block.length();
        // Without a field, the walk goes on at the next block. After a filled-in field it goes on
        // just past the value, since the block's fragments have changed.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragments wholly before pos hold only text already scanned.
            if (!fragment.isValid() || pos >= fragment.position() + fragment.length())
                continue;
            const int after = ExpandInFragment(document, fragment, pos, layout, pageNumber);
            if (after >= 0) {
                next = after;
                break;
            }
        }
        pos = next;
    }
}

void ExpandMacrosInStream(std::vector<uint8_t>& stream, int layout, int32_t pageNumber)
{
    const std::unique_ptr<QTextDocument> document
        = RtfToDocument(std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()));
    // The whole stream is parsed, expanded from its first item and written back. Formatting the
    // reader does not keep is lost in the round trip.
    ExpandMacrosInDocument(*document, 0, layout, pageNumber);
    stream = WriteRtf(*document);
}

int32_t LayoutRichText(QTextDocument& document, int32_t width)
{
    // With no margin, the text starts at the document's (0, 0), which DrawLaidOutRichText places
    // at x, y.
    document.setDocumentMargin(0);
    document.documentLayout()->setPaintDevice(&ModelUnitDevice());
    // A negative width is laid out as 0.
    document.setTextWidth(std::max(0, width));
    const double height = document.size().height();
    // The height is rounded up, so 120.2 units reserve 121, and the result stays within 0 and
    // RichTextHeightLimit.
    return static_cast<int32_t>(std::clamp(std::ceil(height), 0.0, static_cast<double>(RichTextHeightLimit)));
}

void DrawLaidOutRichText(TDrawContext c, QTextDocument& document, int32_t x, int32_t y)
{
    // With no canvas, or a divisor of 0, nothing is drawn rather than dividing by zero.
    if (!c.Canvas || c.Divisor == 0)
        return;
    QPainter& p = c.Canvas->Painter();
    // save and restore keep the translation, scale and clip from reaching later drawing.
    p.save();
    // Multiplier 1 and Divisor 4 draw at 0.25 device pixels per model unit.
    const double scale = static_cast<double>(c.Multiplier) / c.Divisor;
    // The origin is moved in device pixels before scaling, so everything after is in model units.
    p.translate(ScaleToDevice(c, x), ScaleToDevice(c, y));
    p.scale(scale, scale);
    QAbstractTextDocumentLayout::PaintContext context;
    // Text with no colour of its own is drawn in black, whatever the application palette holds.
    context.palette.setColor(QPalette::Text, Qt::black);
    // Only the height is limited: italic overhang and words wider than the
    // block stay visible beside it, as the layout placed them.
    const double width = std::max(0.0, document.textWidth());
    // For a width of 1000 the clip runs from x = -51000 to x = 52000 and from y = 0 to 50000.
    context.clip = QRectF(-width - RichTextHeightLimit, 0, 3 * width + 2 * RichTextHeightLimit, RichTextHeightLimit);
    p.setClipRect(context.clip, Qt::IntersectClip);
    document.documentLayout()->draw(&p, context);
    p.restore();
}

} // namespace mvd
