#include "RtfCodec.h"

#include "Cp1252.h"
#include "RtfText.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>

QT_BEGIN_NAMESPACE
// The resolution QTextDocumentLayout takes format lengths in; it scales them
// by the paint device's resolution against this one.
Q_GUI_EXPORT int qt_defaultDpi();
QT_END_NAMESPACE

namespace mvd {

namespace {

constexpr double TwipsPerInch = 1440.0;
// Deeper groups share the state of the deepest one kept: a bound on memory
// that no real document reaches.
constexpr size_t MaxGroupDepth = 256;
// Word's own limits: font sizes up to 1638 points, lengths up to 22 inches.
constexpr int32_t MaxHalfPoints = 3276;
constexpr int32_t MaxTwips = 31680;
constexpr int DefaultHalfPoints = 24;
// Table columns beyond this many are merged into the last one.
constexpr int MaxTableColumns = 64;

// 31680 twips are 22 inches at 1440 twips per inch.
int32_t ClampTwips(int32_t value)
{
    return std::clamp(value, -MaxTwips, MaxTwips);
}

double TwipsToPixels(int32_t twips)
{
    // If DocumentPixelsPerInch is 96, 720 twips give 48 pixels.
    return ClampTwips(twips) * DocumentPixelsPerInch() / TwipsPerInch;
}

int32_t PixelsToTwips(double pixels)
{
    // Rounds to whole twips: one pixel at 96 dpi gives 15 twips.
    return ClampTwips(static_cast<int32_t>(std::lround(pixels * TwipsPerInch / DocumentPixelsPerInch())));
}

// Where text tokens go: into the document, nowhere, into the font table, or into the colour table.
enum class TDestination : uint8_t { Text, Skip, FontTable, ColourTable };

enum class TVertical : uint8_t { Normal, Super, Sub };

struct TCharState {
    int32_t Font = -1; // -1: the default font
    int32_t HalfPoints = DefaultHalfPoints;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strike = false;
    int32_t Colour = 0; // index into the colour table; 0 automatic
    int32_t Background = 0; // index into the colour table; 0 none
    TVertical Vertical = TVertical::Normal;
    // Equality decides when a pending run must be inserted before the next character.
    bool operator==(const TCharState&) const = default;
};

struct TParaState {
    Qt::Alignment Align = Qt::AlignLeft;
    int32_t Left = 0; // twips
    int32_t Right = 0;
    int32_t First = 0;
    int32_t Before = 0;
    int32_t After = 0;
    // Positive is a minimum line height, negative an exact one. With Multiple it is in 240ths of a
    // line.
    int32_t Spacing = 0; // \sl
    bool Multiple = false; // \slmult1
    // Set by \intbl and cleared only by \pard, so a paragraph leaves a table only after a \pard.
    bool InTable = false;
};

struct TGroupState {
    TCharState Char;
    TParaState Para;
    int32_t UnicodeSkip = 1;
    TDestination Destination = TDestination::Text;
};

bool IsSkippedDestination(std::string_view word)
{
    // Groups whose text must not reach the document: metadata, pictures, headers and footers,
    // field instructions, footnotes and similar.
    static constexpr std::array<std::string_view, 26> Skipped = {
        "stylesheet", "info", "pict", "object", "objdata", "header", "headerl", "headerr", "headerf", "footer",
        "footerl", "footerr", "footerf", "fldinst", "listtable", "listoverridetable", "revtbl", "rsidtbl",
        "generator", "filetbl", "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl",
        "footnote",
    };
    return std::find(Skipped.begin(), Skipped.end(), word) != Skipped.end();
}

class TRtfReader {
public:
    TRtfReader(std::string_view rtf, QTextDocument& document)
        : m_rtf(rtf)
        , m_document(document)
        , m_cursor(&document)
    {
    }

    void Run()
    {
        // The base state is never popped (CloseGroup keeps one), so State() always has a group to
        // return.
        m_stack.push_back(TGroupState {});
        for (const TRtfToken& t : TokenizeRtf(m_rtf)) {
            switch (t.Kind) {
            case TRtfTokenKind::GroupOpen:
                OpenGroup();
                break;
            case TRtfTokenKind::GroupClose:
                CloseGroup();
                break;
            case TRtfTokenKind::Text:
                Character(t.Char);
                break;
            case TRtfTokenKind::ControlSymbol:
                Symbol(t.Char);
                break;
            case TRtfTokenKind::ControlWord:
                Word(t);
                break;
            }
            // Recorded after each token, so the next token knows whether it opens its group;
            // EnterDestination depends on this.
            m_atGroupStart = t.Kind == TRtfTokenKind::GroupOpen;
        }
        Flush();
        // The last paragraph takes the final state's formats unless a \par, \cell or \row already
        // set them. A trailing \par adds no empty paragraph, because Place creates the next block
        // only when content follows.
        if (!m_cellMove && !m_newRow && !m_paragraphPending) {
            m_cursor.setBlockFormat(BlockFormat(State().Para));
            m_cursor.setBlockCharFormat(CharFormat(State().Char));
        }
        // After a table the document ends in Qt's empty paragraph, which is collapsed; otherwise
        // trailing blanks are dropped.
        if (m_table)
            CollapseBlock(m_document.lastBlock());
        else if (!m_paragraphPending)
            DropTrailingBlanks();
    }

private:
    TGroupState& State() { return m_stack.back(); }

    void OpenGroup()
    {
        // The pending run is inserted before the state changes, so it keeps the format it was
        // gathered in.
        Flush();
        m_unicodeLeft = 0;
        if (m_stack.size() < MaxGroupDepth)
            m_stack.push_back(State());
        else
            ++m_overflow;
    }

    void CloseGroup()
    {
        Flush();
        m_unicodeLeft = 0;
        if (m_overflow > 0)
            --m_overflow;
        else if (m_stack.size() > 1)
            m_stack.pop_back();
    }

    // A destination word or "\*" only opens a destination as the group's
    // first token.
    void EnterDestination(TDestination destination)
    {
        // Once a group is skipped, a destination word inside it cannot make its text visible
        // again. After "\*" the next word is no longer the first token, so the skip stands.
        if (m_atGroupStart && State().Destination != TDestination::Skip)
            State().Destination = destination;
    }

    void Character(char c)
    {
        if (m_unicodeLeft > 0) {
            --m_unicodeLeft;
            return;
        }
        switch (State().Destination) {
        case TDestination::Skip:
            return;
        case TDestination::FontTable:
            FontTableCharacter(c);
            return;
        case TDestination::ColourTable:
            // Only ';' matters in the colour table, where it closes an entry; the components come
            // as control words.
            if (c == ';')
                CommitColour();
            return;
        case TDestination::Text:
            // Plain bytes are read as Windows-1252.
            Append(QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<uint8_t>(c)))));
            return;
        }
    }

    void Symbol(char c)
    {
        m_unicodeLeft = 0;
        switch (c) {
        case '*':
            // "\*" marks an optional destination; this reader skips any such group it meets at the
            // group's start.
            EnterDestination(TDestination::Skip);
            return;
        case '~':
            // \~ is a non-breaking space, \- a soft hyphen and \_ a non-breaking hyphen.
            AppendText(QChar(0x00A0));
            return;
        case '-':
            AppendText(QChar(0x00AD));
            return;
        case '_':
            AppendText(QChar(0x2011));
            return;
        // A backslash before a line break acts as \par.
        case '\r':
        case '\n':
            if (State().Destination == TDestination::Text)
                EndParagraph();
            return;
        default:
            return;
        }
    }

    void AppendText(QChar c)
    {
        if (State().Destination == TDestination::Text)
            Append(c);
    }

    void Word(const TRtfToken& t)
    {
        m_unicodeLeft = 0;
        const std::string_view w = t.Word;
        const int32_t p = t.Param;
        // "\b" and "\b1" switch on, and "\b0" switches off.
        const bool on = !t.HasParam || p != 0;
        TGroupState& s = State();
        // Destination words are checked first so that they work in any group; whether they take
        // effect is up to EnterDestination.
        if (w == "fonttbl")
            return EnterDestination(TDestination::FontTable);
        if (w == "colortbl")
            return EnterDestination(TDestination::ColourTable);
        if (IsSkippedDestination(w))
            return EnterDestination(TDestination::Skip);
        if (s.Destination == TDestination::FontTable) {
            // In the font table only \f matters: it numbers the name that the next ';' completes.
            if (w == "f")
                m_fontNumber = p;
            return;
        }
        if (s.Destination == TDestination::ColourTable) {
            ColourWord(w, p);
            return;
        }
        if (w == "u") {
            Unicode(p);
            // Set after Unicode, since this method cleared m_unicodeLeft on entry.
            m_unicodeLeft = s.UnicodeSkip;
            return;
        }
        if (w == "uc") {
            // The count belongs to the group state, so it returns to the outer value when the
            // group closes.
            s.UnicodeSkip = std::clamp(p, 0, 16);
            return;
        }
        if (s.Destination == TDestination::Skip)
            return;
        if (w == "deff")
            m_defaultFont = p;
        else if (CharWord(w, p, on, t.HasParam))
            return;
        else if (ParaWord(w, p))
            return;
        else if (w == "par")
            EndParagraph();
        else if (w == "line")
            Append(QChar::LineSeparator);
        else if (w == "tab")
            Append(QChar('\t'));
        else if (w == "cell")
            EndCell();
        else if (w == "row")
            EndRow();
        else if (w == "trowd")
            m_cellx.clear();
        else if (w == "cellx")
            m_cellx.push_back(ClampTwips(p));
        else if (auto special = SpecialCharacter(w))
            Append(*special);
    }

    static std::optional<QChar> SpecialCharacter(std::string_view w)
    {
        // Named typographic characters that RTF writes as control words.
        static constexpr std::pair<std::string_view, char16_t> Words[] = {
            { "emdash", 0x2014 }, { "endash", 0x2013 }, { "bullet", 0x2022 }, { "lquote", 0x2018 },
            { "rquote", 0x2019 }, { "ldblquote", 0x201C }, { "rdblquote", 0x201D }, { "emspace", 0x2003 },
            { "enspace", 0x2002 },
        };
        for (const auto& [word, c] : Words)
            if (w == word)
                return QChar(c);
        return std::nullopt;
    }

    bool CharWord(std::string_view w, int32_t p, bool on, bool hasParam)
    {
        TCharState& c = State().Char;
        // \plain resets only character properties; paragraph properties need \pard.
        if (w == "plain")
            c = TCharState {};
        else if (w == "f")
            c.Font = p;
        else if (w == "fs")
            c.HalfPoints = hasParam ? std::clamp(p, 1, MaxHalfPoints) : DefaultHalfPoints;
        else if (w == "b")
            c.Bold = on;
        else if (w == "i")
            c.Italic = on;
        else if (w == "ul")
            c.Underline = on;
        else if (w == "ulnone")
            c.Underline = false;
        else if (w == "strike")
            c.Strike = on;
        else if (w == "cf")
            c.Colour = p;
        else if (w == "highlight" || w == "cb" || w == "chcbpat")
            c.Background = p;
        else if (w == "super")
            c.Vertical = TVertical::Super;
        else if (w == "sub")
            c.Vertical = TVertical::Sub;
        else if (w == "nosupersub")
            c.Vertical = TVertical::Normal;
        else
            return false;
        return true;
    }

    bool ParaWord(std::string_view w, int32_t p)
    {
        TParaState& a = State().Para;
        // \pard also clears InTable, which is what takes the text out of a table.
        if (w == "pard")
            a = TParaState {};
        else if (w == "ql")
            a.Align = Qt::AlignLeft;
        else if (w == "qc")
            a.Align = Qt::AlignHCenter;
        else if (w == "qr")
            a.Align = Qt::AlignRight;
        else if (w == "qj")
            a.Align = Qt::AlignJustify;
        else if (w == "li")
            a.Left = ClampTwips(p);
        else if (w == "ri")
            a.Right = ClampTwips(p);
        else if (w == "fi")
            a.First = ClampTwips(p);
        else if (w == "sb")
            a.Before = ClampTwips(p);
        else if (w == "sa")
            a.After = ClampTwips(p);
        else if (w == "sl")
            a.Spacing = ClampTwips(p);
        else if (w == "slmult")
            a.Multiple = p != 0;
        else if (w == "intbl")
            a.InTable = true;
        else
            return false;
        return true;
    }

    // \uN counts UTF-16 units as signed 16-bit numbers; anything outside
    // that range names no character, and a surrogate half without its
    // partner is dropped.
    void Unicode(int32_t n)
    {
        if (n < -32768 || n > 65535)
            return;
        const char16_t unit = static_cast<char16_t>(n < 0 ? n + 65536 : n);
        // A high half waits for the low half. A low half with no high half is dropped. A high half
        // followed by any other unit is discarded, because m_highSurrogate is overwritten or
        // cleared.
        if (QChar::isHighSurrogate(unit)) {
            m_highSurrogate = unit;
            return;
        }
        if (QChar::isLowSurrogate(unit)) {
            if (m_highSurrogate != 0) {
                AppendText(QChar(m_highSurrogate));
                AppendText(QChar(unit));
            }
            m_highSurrogate = 0;
            return;
        }
        m_highSurrogate = 0;
        AppendText(QChar(unit));
    }

    void FontTableCharacter(char c)
    {
        // "{\f0\fnil Arial;}" stores "Arial" under number 0. Other words in the entry are ignored,
        // and blanks around the name are trimmed.
        if (c == ';') {
            // Only the first 1024 distinct font numbers are stored, and names are cut at 256
            // bytes, so a hostile table cannot grow without end.
            if (m_fonts.size() < 1024)
                m_fonts[m_fontNumber] = QString::fromStdU32String(Decode(m_fontName)).trimmed();
            m_fontName.clear();
        } else if (m_fontName.size() < 256) {
            m_fontName += c;
        }
    }

    static std::u32string Decode(const std::string& bytes)
    {
        std::u32string out;
        for (char c : bytes)
            out += Cp1252ToUnicode(static_cast<uint8_t>(c));
        return out;
    }

    void ColourWord(std::string_view w, int32_t p)
    {
        // Components are clamped to 0..255.
        const int v = std::clamp(p, 0, 255);
        if (w == "red")
            m_colour.setRed(v);
        else if (w == "green")
            m_colour.setGreen(v);
        else if (w == "blue")
            m_colour.setBlue(v);
        else
            return;
        m_colourSet = true;
    }

    void CommitColour()
    {
        // An entry with no components, such as the table's leading ';', is stored empty and means
        // automatic. So in "{\colortbl;\red255\green0\blue0;}", \cf1 is red.
        if (m_colours.size() < 1024)
            m_colours.push_back(m_colourSet ? std::optional<QColor>(m_colour) : std::nullopt);
        m_colour = QColor(0, 0, 0);
        m_colourSet = false;
    }

    void Append(QChar c)
    {
        if (State().Destination != TDestination::Text)
            return;
        // A change of character state ends the current run.
        if (!m_pending.isEmpty() && !(m_pendingChar == State().Char))
            Flush();
        if (m_pending.isEmpty()) {
            // The first character of a run places the cursor, so table cells and new paragraphs
            // come into being only when content arrives.
            Place();
            m_pendingChar = State().Char;
        }
        m_pending += c;
    }

    void Flush()
    {
        if (m_pending.isEmpty())
            return;
        m_cursor.insertText(m_pending, CharFormat(m_pendingChar));
        m_pending.clear();
    }

    QTextCharFormat CharFormat(const TCharState& c) const
    {
        QTextCharFormat f;
        // A font of -1 means the \deff font. An unknown or empty name sets no family, so the
        // document's default font applies.
        const auto font = m_fonts.find(c.Font < 0 ? m_defaultFont : c.Font);
        if (font != m_fonts.end() && !font->second.isEmpty())
            f.setFontFamilies(QStringList { font->second });
        // \fs21 gives 10.5 pt.
        f.setFontPointSize(c.HalfPoints / 2.0);
        f.setFontWeight(c.Bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(c.Italic);
        f.setFontUnderline(c.Underline);
        f.setFontStrikeOut(c.Strike);
        // Index 0, an index beyond the table, and automatic entries set no colour, so the
        // document's default colour applies.
        if (c.Colour > 0 && static_cast<size_t>(c.Colour) < m_colours.size() && m_colours[c.Colour])
            f.setForeground(*m_colours[c.Colour]);
        if (c.Background > 0 && static_cast<size_t>(c.Background) < m_colours.size() && m_colours[c.Background])
            f.setBackground(*m_colours[c.Background]);
        if (c.Vertical != TVertical::Normal)
            f.setVerticalAlignment(c.Vertical == TVertical::Super ? QTextCharFormat::AlignSuperScript
                                                                  : QTextCharFormat::AlignSubScript);
        return f;
    }

    static QTextBlockFormat BlockFormat(const TParaState& a)
    {
        QTextBlockFormat f;
        f.setAlignment(a.Align);
        f.setLeftMargin(TwipsToPixels(a.Left));
        f.setRightMargin(TwipsToPixels(a.Right));
        f.setTextIndent(TwipsToPixels(a.First));
        f.setTopMargin(TwipsToPixels(a.Before));
        f.setBottomMargin(TwipsToPixels(a.After));
        if (a.Spacing != 0) {
            if (a.Multiple)
                f.setLineHeight(std::abs(a.Spacing) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
            else if (a.Spacing > 0)
                f.setLineHeight(TwipsToPixels(a.Spacing), QTextBlockFormat::MinimumHeight);
            else
                f.setLineHeight(TwipsToPixels(-a.Spacing), QTextBlockFormat::FixedHeight);
        }
        return f;
    }

    // A table in QTextDocument always has a paragraph before and after it;
    // one that only stands there because the table opens or closes the
    // document takes no room.
    void CollapseBlock(const QTextBlock& block)
    {
        // Length 1 is only the block's separator, so only an empty block is collapsed.
        if (!block.isValid() || block.length() > 1)
            return;
        QTextBlockFormat f = block.blockFormat();
        // The format is copied so that only the line height changes.
        f.setLineHeight(0, QTextBlockFormat::FixedHeight);
        QTextCursor(block).setBlockFormat(f);
    }

    // Text blocks converted from the older form end in "\par} }": the blank
    // between the braces is document text, but not a line of its own. A
    // paragraph of blanks that a \par ends is the document's own.
    void DropTrailingBlanks()
    {
        const QTextBlock last = m_document.lastBlock();
        const QTextBlock before = last.previous();
        // Only a last block that is not empty, is all blanks, follows another block and was not
        // ended by \par qualifies; the caller checks the \par case.
        if (m_table || !before.isValid() || last.text().isEmpty() || !last.text().trimmed().isEmpty())
            return;
        if (QTextCursor(before).currentTable() || QTextCursor(last).currentTable())
            return;
        QTextCursor blanks(&m_document);
        // The selection starts at the separator before the last block, so the whole blank line
        // goes, not just its blanks.
        blanks.setPosition(last.position() - 1);
        blanks.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
        blanks.removeSelectedText();
    }

    // Puts the cursor where the next content goes: into the table cell a
    // \cell or \row left it before, out of a table the paragraph no longer
    // belongs to, or into a new paragraph after a \par.
    void Place()
    {
        const TParaState& a = State().Para;
        if (a.InTable) {
            if (!m_table) {
                // The column count comes from the row's \cellx count, at least 1 and at most 64.
                // insertTable leaves the cursor in the first cell.
                const int columns = std::clamp(static_cast<int>(m_cellx.size()), 1, MaxTableColumns);
                const bool atStart = m_cursor.position() == 0;
                m_table = m_cursor.insertTable(1, columns, TableFormat(columns));
                // A table at the very start gets Qt's empty paragraph before it, which should take
                // no room.
                if (atStart)
                    CollapseBlock(m_document.begin());
                m_row = 0;
                m_column = 0;
                m_newRow = false;
                m_cellMove = false;
                m_paragraphPending = false;
            }
            if (m_newRow) {
                // The first content after a \row opens the next row and goes to its first cell.
                m_table->appendRows(1);
                m_row = m_table->rows() - 1;
                m_column = 0;
                m_newRow = false;
                m_cellMove = true;
            }
            if (m_cellMove) {
                if (m_column >= MaxTableColumns) {
                    // Cells past the 64th append to the end of the last cell, merging their
                    // content.
                    m_cursor = m_table->cellAt(m_row, MaxTableColumns - 1).lastCursorPosition();
                } else {
                    if (m_column >= m_table->columns())
                        m_table->appendColumns(m_column - m_table->columns() + 1);
                    m_cursor = m_table->cellAt(m_row, m_column).firstCursorPosition();
                }
                m_cellMove = false;
                m_paragraphPending = false;
            }
        } else if (m_table) {
            // The position just after the table is the paragraph Qt keeps behind it.
            m_cursor.setPosition(m_table->lastPosition() + 1);
            m_table = nullptr;
            m_cellMove = false;
            m_newRow = false;
            m_paragraphPending = false;
        }
        if (m_paragraphPending) {
            // The new block gets a default block format. EndParagraph sets its real one once the
            // paragraph ends.
            m_cursor.insertBlock(QTextBlockFormat(), CharFormat(State().Char));
            m_paragraphPending = false;
        }
    }

    QTextTableFormat TableFormat(int columns) const
    {
        QTextTableFormat f;
        f.setBorder(0);
        f.setCellPadding(0);
        f.setCellSpacing(0);
        QList<QTextLength> widths;
        int32_t left = 0;
        for (int i = 0; i < columns && i < static_cast<int>(m_cellx.size()); ++i) {
            // Each width is the distance between successive edges: \cellx1440\cellx4320 gives 1440
            // and 2880 twips. A negative distance counts as 0.
            widths.append(QTextLength(QTextLength::FixedLength, TwipsToPixels(std::max(0, m_cellx[i] - left))));
            left = m_cellx[i];
        }
        // Widths are set only if every column has one; otherwise Qt chooses the widths.
        if (widths.size() == columns)
            f.setColumnWidthConstraints(widths);
        return f;
    }

    // A paragraph's properties are those in force at its end.
    void EndParagraph()
    {
        if (State().Destination != TDestination::Text)
            return;
        Flush();
        // Place runs even for an empty paragraph, so "\par\par" still makes the blank line
        // between.
        Place();
        // Formats are set at the paragraph's end, using the state in force then.
        m_cursor.setBlockFormat(BlockFormat(State().Para));
        m_cursor.setBlockCharFormat(CharFormat(State().Char));
        m_paragraphPending = true;
    }

    void EndCell()
    {
        // A \cell outside a table paragraph is ignored.
        if (!State().Para.InTable)
            return;
        Flush();
        Place();
        m_cursor.setBlockFormat(BlockFormat(State().Para));
        // The next content goes into the cell to the right, which Place finds or creates.
        ++m_column;
        m_cellMove = true;
        m_paragraphPending = false;
    }

    void EndRow()
    {
        // A \row with no table open is ignored.
        if (!m_table)
            return;
        Flush();
        // The row is opened only when content follows, so a final \row leaves no empty row.
        m_newRow = true;
        m_cellMove = false;
        m_paragraphPending = false;
    }

    std::string_view m_rtf;
    QTextDocument& m_document;
    QTextCursor m_cursor;
    std::vector<TGroupState> m_stack;
    // The number of opens beyond MaxGroupDepth that are still open.
    size_t m_overflow = 0;
    bool m_atGroupStart = false;
    int32_t m_unicodeLeft = 0;
    // A high surrogate waiting for its low half; 0 when none waits.
    char16_t m_highSurrogate = 0;

    std::map<int32_t, QString> m_fonts;
    int32_t m_defaultFont = 0;
    // The font number whose name the font table is gathering.
    int32_t m_fontNumber = 0;
    std::string m_fontName;
    std::vector<std::optional<QColor>> m_colours;
    QColor m_colour { 0, 0, 0 };
    bool m_colourSet = false;

    QString m_pending;
    TCharState m_pendingChar;
    // A \par was seen, and the next content must open a new paragraph.
    bool m_paragraphPending = false;

    QTextTable* m_table = nullptr;
    // Right edges, in twips, from the latest row definition.
    std::vector<int32_t> m_cellx;
    int m_row = 0;
    int m_column = 0;
    bool m_newRow = false;
    bool m_cellMove = false;
};

void ReadPlainText(std::string_view bytes, QTextDocument& document)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // CR, LF and CR LF each end one paragraph: "a\r\nb\rc" gives three paragraphs.
        if (c == '\r') {
            text += QChar::ParagraphSeparator;
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            text += QChar::ParagraphSeparator;
        } else {
            text += QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<uint8_t>(c))));
        }
    }
    QTextCursor cursor(&document);
    // insertText splits at paragraph separators into blocks in the document's default format.
    cursor.insertText(text);
}

// ---- writing ----

class TRtfWriter {
public:
    explicit TRtfWriter(const QTextDocument& document)
        : m_document(document)
    {
    }

    std::string Run()
    {
        // The body is written first because writing it fills the font and colour tables that the
        // head lists.
        WriteFrame(m_document.rootFrame());
        // \deff0 makes the first font indexed the default.
        std::string head = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
        for (size_t i = 0; i < m_fonts.size(); ++i)
            head += "{\\f" + std::to_string(i) + "\\fnil " + EscapeText(m_fonts[i]) + ";}";
        head += "}";
        if (!m_colours.empty()) {
            // The leading ';' is the automatic entry, which is why ColourIndex counts from 1.
            head += "{\\colortbl;";
            for (const QColor& c : m_colours)
                head += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue"
                    + std::to_string(c.blue()) + ";";
            head += "}";
        }
        head += "\\uc1\n";
        return head + m_body + "}";
    }

private:
    void WriteFrame(const QTextFrame* frame)
    {
        bool afterTable = false;
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (const QTextFrame* child = it.currentFrame()) {
                if (const auto* table = qobject_cast<const QTextTable*>(child))
                    WriteTable(*table);
                else
                    WriteFrame(child);
                afterTable = true;
                continue;
            }
            // The empty paragraph that follows a table at the document's
            // end is Qt's, not the document's.
            auto next = it;
            ++next;
            if (afterTable && next.atEnd() && it.currentBlock().length() == 1)
                break;
            WriteBlock(it.currentBlock(), false);
            // Every paragraph, including the last, ends with \par. A reader stops at the last one
            // and adds no empty paragraph.
            m_body += "\\par\n";
            afterTable = false;
        }
    }

    void WriteTable(const QTextTable& table)
    {
        const QTextTableFormat format = table.format();
        const QList<QTextLength> widths = format.columnWidthConstraints();
        for (int r = 0; r < table.rows(); ++r) {
            m_body += "\\trowd";
            int32_t right = 0;
            for (int c = 0; c < table.columns(); ++c) {
                const bool fixed = c < widths.size() && widths[c].type() == QTextLength::FixedLength;
                // Fixed widths are kept. Any other column is written as one inch (1440 twips), so
                // edges keep rising from left to right.
                right += fixed ? PixelsToTwips(widths[c].rawValue()) : 1440;
                m_body += "\\cellx" + std::to_string(right);
            }
            m_body += "\n";
            for (int c = 0; c < table.columns(); ++c) {
                const QTextTableCell cell = table.cellAt(r, c);
                // A cell spanning several is written once, at its corner.
                if (cell.row() != r || cell.column() != c) {
                    // The covered cell is written empty, so the column count still matches the
                    // \cellx list.
                    m_body += "\\pard\\intbl\\cell\n";
                    continue;
                }
                for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                    // Nested frames inside a cell are not written.
                    if (it.currentFrame())
                        continue;
                    if (it != cell.begin())
                        m_body += "\\par\n";
                    WriteBlock(it.currentBlock(), true);
                }
                m_body += "\\cell\n";
            }
            m_body += "\\row\n";
        }
        // Closes the table's paragraph state before the text that follows.
        m_body += "\\pard\n";
    }

    void WriteBlock(const QTextBlock& block, bool inTable)
    {
        const QTextBlockFormat f = block.blockFormat();
        m_body += "\\pard";
        if (inTable)
            m_body += "\\intbl";
        switch (f.alignment() & Qt::AlignHorizontal_Mask) {
        case Qt::AlignHCenter:
            m_body += "\\qc";
            break;
        case Qt::AlignRight:
            m_body += "\\qr";
            break;
        case Qt::AlignJustify:
            m_body += "\\qj";
            break;
        default:
            m_body += "\\ql";
            break;
        }
        // Lengths that round to 0 twips are left out.
        Length("li", f.leftMargin());
        Length("ri", f.rightMargin());
        Length("fi", f.textIndent());
        Length("sb", f.topMargin());
        Length("sa", f.bottomMargin());
        switch (f.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            // The reverse of the reader: 150 per cent gives \sl360\slmult1.
            m_body += "\\sl" + std::to_string(std::lround(f.lineHeight() * 240.0 / 100.0)) + "\\slmult1";
            break;
        case QTextBlockFormat::MinimumHeight:
            m_body += "\\sl" + std::to_string(PixelsToTwips(f.lineHeight())) + "\\slmult0";
            break;
        case QTextBlockFormat::FixedHeight:
            // A zero fixed height, as CollapseBlock sets, is not written, so it reads back as a
            // normal line.
            if (f.lineHeight() <= 0)
                break;
            m_body += "\\sl-" + std::to_string(PixelsToTwips(f.lineHeight())) + "\\slmult0";
            break;
        default:
            break;
        }
        // The paragraph mark carries the block's character format, which
        // sets the height of an empty line.
        m_body += CharWords(block.charFormat()) + " ";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            // Each fragment is in its own group, so its format cannot reach the next one.
            m_body += "{" + CharWords(fragment.charFormat()) + " " + EscapeText(fragment.text()) + "}";
        }
    }

    void Length(const char* word, double pixels)
    {
        const int32_t twips = PixelsToTwips(pixels);
        if (twips != 0)
            m_body += std::string("\\") + word + std::to_string(twips);
    }

    std::string CharWords(const QTextCharFormat& f)
    {
        // \plain first means only the properties written here apply, and none from earlier in the
        // paragraph.
        std::string w = "\\plain";
        const QString family = f.fontFamilies().toStringList().value(0);
        w += "\\f" + std::to_string(FontIndex(family));
        const double size = f.fontPointSize();
        // An unset size reads as 0 and writes no \fs, so the reader takes its default of 24 half
        // points.
        if (size > 0)
            w += "\\fs" + std::to_string(std::clamp<long>(std::lround(size * 2), 1, MaxHalfPoints));
        // Weights from demi-bold up count as bold.
        if (f.fontWeight() >= QFont::DemiBold)
            w += "\\b";
        if (f.fontItalic())
            w += "\\i";
        if (f.fontUnderline())
            w += "\\ul";
        if (f.fontStrikeOut())
            w += "\\strike";
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            w += "\\cf" + std::to_string(ColourIndex(f.foreground().color()));
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            w += "\\highlight" + std::to_string(ColourIndex(f.background().color()));
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            w += "\\super";
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            w += "\\sub";
        return w;
    }

    size_t FontIndex(const QString& family)
    {
        // A format with no family is written as Arial. Equal names share one index.
        const QString name = family.isEmpty() ? QStringLiteral("Arial") : family;
        const auto it = std::find(m_fonts.begin(), m_fonts.end(), name);
        if (it != m_fonts.end())
            return static_cast<size_t>(it - m_fonts.begin());
        m_fonts.push_back(name);
        return m_fonts.size() - 1;
    }

    size_t ColourIndex(const QColor& colour)
    {
        // Colours are compared as RGB, ignoring alpha. Index 0 is reserved for the automatic
        // entry, so the first colour is 1.
        const QColor rgb = colour.toRgb();
        for (size_t i = 0; i < m_colours.size(); ++i)
            if (m_colours[i].rgb() == rgb.rgb())
                return i + 1;
        m_colours.push_back(rgb);
        return m_colours.size();
    }

    static std::string EscapeText(const QString& text)
    {
        static constexpr char Hex[] = "0123456789abcdef";
        std::string out;
        for (const QChar q : text) {
            const char16_t u = q.unicode();
            switch (u) {
            case '\\':
                out += "\\\\";
                continue;
            case '{':
                out += "\\{";
                continue;
            case '}':
                out += "\\}";
                continue;
            case '\t':
                out += "\\tab ";
                continue;
            // Both line and paragraph separators inside a fragment are written as \line.
            case QChar::LineSeparator:
            case QChar::ParagraphSeparator:
                out += "\\line ";
                continue;
            case 0x00A0:
                out += "\\~";
                continue;
            case 0x00AD:
                out += "\\-";
                continue;
            case 0x2011:
                out += "\\_";
                continue;
            default:
                break;
            }
            const int byte = QChar::isSurrogate(u) ? -1 : UnicodeToCp1252(u);
            // Printable ASCII goes out as is. Other Windows-1252 bytes go out as hex: 'é' gives
            // "\'e9".
            if (byte >= 0x20 && byte < 0x80) {
                out += static_cast<char>(byte);
            } else if (byte >= 0) {
                out += "\\'";
                out += Hex[byte >> 4];
                out += Hex[byte & 15];
            } else {
                out += "\\u" + std::to_string(static_cast<int16_t>(u)) + "?";
            }
        }
        return out;
    }

    const QTextDocument& m_document;
    std::string m_body;
    std::vector<QString> m_fonts;
    std::vector<QColor> m_colours;
};

} // namespace

double DocumentPixelsPerInch()
{
    return qt_defaultDpi();
}

void ReadRtf(std::string_view bytes, QTextDocument& document)
{
    // Anything already in the document is discarded first.
    document.clear();
    // RTF's default size; the family is the system's sans serif, as a font
    // the table does not name.
    document.setDefaultFont(QFont(QStringLiteral("Arial"), DefaultHalfPoints / 2));
    // Bytes that IsRtfDocument does not accept are read as plain Windows-1252 text.
    if (IsRtfDocument(bytes))
        TRtfReader(bytes, document).Run();
    else
        ReadPlainText(bytes, document);
}

std::unique_ptr<QTextDocument> RtfToDocument(std::string_view bytes)
{
    auto document = std::make_unique<QTextDocument>();
    // Building and expanding the document then records no undo steps.
    document->setUndoRedoEnabled(false);
    ReadRtf(bytes, *document);
    return document;
}

std::vector<uint8_t> WriteRtf(const QTextDocument& document)
{
    const std::string rtf = TRtfWriter(document).Run();
    return std::vector<uint8_t>(rtf.begin(), rtf.end());
}

} // namespace mvd
