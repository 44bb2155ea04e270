/*
 * Provides the text-block editor dialog: a rich text area with a formatting tool row, an indent
 * ruler, placement and spacing fields, and a list of macros that can be inserted. The caller fills
 * the public fields and calls SetDocument, then FormShow moves them into the controls. Close reads
 * the controls back into the same fields and ends the dialog with mrOk. Every format change goes
 * through ApplyTextCommand or ApplyParaCommand, which register each new style with RVS_dialog, and
 * CaretMoved then mirrors the caret's style back into the tools and ruler. The flag m_busy is
 * shared by these methods and stops loading and control updates from counting as edits or running
 * commands.
 */
#include "RichEditForm.h"

#include "Delphi.h"
#include "DialogKit.h"
#include "EditZahl.h"
#include "FontRec.h"
#include "Hooks.h"
#include "KitWidgets.h"
#include "LayoutItems.h"
#include "Placeholders.h"
#include "ProcessState.h"
#include "RtfCodec.h"
#include "RtfText.h"
#include "TextBlockEditor.h"
#include "TextCodec.h"
#include "TextRoutines.h"
#include "TextformatForm.h"
#include "ViewState.h"
#include "Voice.h"
#include "Work.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace mvd {

namespace {

// Files beyond this are not read: a text block holds at most 64 KiB.
constexpr qint64 MaxOpenedFileSize = 16 * 1024 * 1024;
// Width in pixels of a ruler marker's triangle; used for drawing, for hit tests, and for the grip
// offset.
constexpr int MarkerWidth = 8;

// Shared by the open and save choosers; OpenFile and SaveFile still check the extension
// themselves.
const char* const Filter = "RichText Format Files (*.rtf);;RichView Format Files (*.rvf);;Text (*.txt)";

// The text area takes what a text block keeps: pasted rich text brings its
// text and formats, while images and other embedded objects stay behind
// (the block's RTF has no place for them).
class TRichEditArea : public QTextEdit {
public:
    using QTextEdit::QTextEdit;

protected:
    // Refuses data that carries neither HTML nor plain text, so a drop or paste of only an image
    // is not accepted.
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        // Plain text alone is enough, so any source with text can be dropped or pasted.
        return source->hasHtml() || source->hasText();
    }
    // Rich data is first built into a scratch document so its embedded objects can be stripped
    // before anything reaches the edited text.
    void insertFromMimeData(const QMimeData* source) override
    {
        if (source->hasHtml()) {
            // The scratch document is local, so anything it parsed is thrown away once the
            // fragment has been taken from it.
            QTextDocument scratch;
            scratch.setHtml(source->html());
            // Every embedded object stands in the text as this one character, so finding and
            // deleting each occurrence removes every object.
            const QString object(QChar::ObjectReplacementCharacter);
            // Each search restarts from the previous cursor, so every occurrence is found in a
            // single pass.
            for (QTextCursor c = scratch.find(object); !c.isNull(); c = scratch.find(object, c))
                c.removeSelectedText();
            // Inserting at the current cursor replaces any selection, just as a normal paste does.
            textCursor().insertFragment(QTextDocumentFragment(&scratch));
        } else if (source->hasText()) {
            // Plain text takes the current typing format, because insertText is given no format of
            // its own.
            textCursor().insertText(source->text());
        }
        ensureCursorVisible();
    }
};

// Entry is the German caption shown in the macro list; Token is the placeholder text that is
// inserted into the block.
struct TMacroEntry {
    const char* Entry;
    const char* Token;
};
// These sixteen fixed entries come first in the list; FormShow adds one entry per verse of each
// voice after them.
constexpr std::array<TMacroEntry, 16> Macros = { {
    { "Dateipfad", "<DATEIPFAD>" },
    { "Dateiname", "<DATEI>" },
    { "Pfad", "<PFAD>" },
    { "Werkname", "<WERK>" },
    { "Besetzung", "<BESETZUNG>" },
    { "Bearbeiter", "<BEARBEITER>" },
    { "Setzer", "<SETZER>" },
    { "Verlagsnummer", "<NUMMER>" },
    { "Komponist", "<KOMPONIST>" },
    { "Datum", "<DATUM>" },
    { "Zeit", "<ZEIT>" },
    { "Layoutname", "<LAYOUT>" },
    { "Seitenzahl", "<SEITE>" },
    { "Stimme", "<STIMME>" },
    { "Instrument (Stimme)", "<INSTRUMENT>" },
    { "Instrument kurz (Stimme)", "<INSTRUMENTKURZ>" },
} };

// Passes user messages through the main window hook, so this dialog never opens a message box of
// its own.
void Message(const QString& text)
{
    // The text is converted to the program's std::string encoding before it reaches the hook.
    MainWindowHooks().ShowMessage(FromQString(text));
}

// Turns a length edit's unit into a two-bit code: 0 stays 0, 1 stays 1, and every other unit
// becomes 2. Close packs these codes into UnitCodes.
int UnitCodeOf(const TLengthEdit* edit)
{
    const int unit = edit->Unit();
    return unit == 0 ? 0 : unit == 1 ? 1 : 2;
}

// The copy takes the array's size, so embedded zero bytes are kept rather than ending the string.
std::string Bytes(const QByteArray& data)
{
    return std::string(data.constData(), static_cast<size_t>(data.size()));
}

// Text files: UTF-8 when the bytes are valid UTF-8 (a byte-order mark
// skipped), else Windows-1252; any line ends; one final line end is the
// file's, not an empty paragraph.
QString DecodeTextFile(QByteArray data)
{
    // Skips a UTF-8 byte-order mark so it does not turn into a character at the start of the text.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // A stateless decoder treats the whole array as one complete input, so hasError also reports a
    // sequence left cut off at the end.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(data);
    if (utf8.hasError())
        text = ToQString(Bytes(data));
    // CRLF pairs are replaced before lone CRs. Otherwise "a\r\nb" would turn into two line breaks,
    // one empty paragraph too many.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // Example: "a\r\nb\r\n" becomes "a\nb\n" and then "a\nb". Only one final newline is removed,
    // so "a\n\n" keeps one empty last paragraph.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// What a tool button shows; its caption is the button's hint.
QString ShortLabel(const char* action)
{
    // Pairs an action's object name with its button label. The lookup is linear, which is enough
    // for this handful of entries.
    static const std::pair<const char*, const char*> Labels[] = {
        { "FettActn", "F" }, { "KursivActn", "K" }, { "UnterstrichenActn", "U" }, { "ZeichensatzActn", "Aa" },
        { "TextfarbeActn", "Farbe" }, { "HintergrundActn", "Hgrd." }, { "LinksbuendigActn", "\u2261\u2190" },
        { "ZentriertActn", "\u2261" }, { "RechtsbuendigActn", "\u2192\u2261" }, { "BlocksatzActn", "\u2630" },
        { "EinzugKleinerActn", "\u00AB" }, { "EinzugGroesserActn", "\u00BB" }, { "AbsatzformatActn", "\u00B6" },
    };
    for (const auto& [name, label] : Labels)
        if (std::strcmp(name, action) == 0)
            return QString::fromUtf8(label);
    // An action without a short label shows its object name on its button.
    return QString::fromLatin1(action);
}

} // namespace

// Three markers over the text: the first-line indent at the top, the left
// and right indents at the bottom. A marker follows the mouse while the
// button is held; releasing it after a move hands its position on.
class TRichEditRuler : public QWidget {
public:
    // Starts with default marks at zero, no drag in progress and no callbacks set; the form sets
    // both callbacks right after creating it.
    explicit TRichEditRuler(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("Ruler"));
        // The height is fixed: the top half holds the first-line marker and the bottom half the
        // other two, and hit tests split at height()/2.
        setFixedHeight(22);
        // Without tracking, move events arrive only while a button is held, which is the only time
        // a marker follows the mouse.
        setMouseTracking(false);
    }

    // The caret's marks are ignored while a marker is being dragged, so a caret update during the
    // drag cannot snap it back.
    void SetMarks(const TRulerMarks& marks)
    {
        if (m_dragged < 0)
            m_marks = marks;
        update();
    }
    const TRulerMarks& Marks() const { return m_marks; }

    // Code, marker position, grip offset, ruler width.
    std::function<void(int, double, double, double)> OnReleased;
    // The right marker stands at a distance from the ruler's end.
    std::function<void()> OnResized;

protected:
    // A new width changes where the marks are drawn; the form's OnResized recomputes them through
    // CaretMoved.
    void resizeEvent(QResizeEvent*) override
    {
        if (OnResized)
            OnResized();
    }

    // Draws a baseline along the bottom, a tick every 12 pixels with a longer one every 48
    // (half-length 4 instead of 1), and then the three markers.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        p.setPen(palette().mid().color());
        p.drawLine(0, height() - 1, width(), height() - 1);
        for (int x = 0; x < width(); x += 12)
            p.drawLine(x, height() / 2 - (x % 48 == 0 ? 4 : 1), x, height() / 2 + (x % 48 == 0 ? 4 : 1));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(palette().text().color());
        p.setBrush(palette().button());
        Marker(p, m_marks.First, true);
        Marker(p, m_marks.Left, false);
        Marker(p, m_marks.Right, false);
    }

    // Top-half clicks can only take the first-line marker and bottom-half clicks the right or left
    // one. Right is tested before Left, so it wins where the two overlap.
    void mousePressEvent(QMouseEvent* e) override
    {
        const double x = e->position().x();
        const bool top = e->position().y() < height() / 2.0;
        // A press that misses every marker leaves m_dragged at -1, and the move and release
        // handlers then do nothing.
        m_dragged = -1;
        if (top && Hit(m_marks.First, x))
            m_dragged = ParaFirstMarker;
        else if (!top && Hit(m_marks.Right, x))
            m_dragged = ParaRightMarker;
        else if (!top && Hit(m_marks.Left, x))
            m_dragged = ParaLeftMarker;
        m_moved = false;
        // The grip is always half a marker (4 pixels), so the marker's centre, not its left edge,
        // follows the mouse.
        m_grip = MarkerWidth / 2.0;
        m_pressX = x;
    }

    // Example: with m_grip 4, a drag to x = 150 puts the marker at 146; the position is clamped to
    // 0..width().
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (m_dragged < 0)
            return;
        const double at = std::clamp(e->position().x() - m_grip, 0.0, static_cast<double>(width()));
        // The move flag is set once the mouse leaves its press position, so a plain click on a
        // marker changes no indent.
        m_moved = m_moved || e->position().x() != m_pressX;
        (m_dragged == ParaFirstMarker ? m_marks.First : m_dragged == ParaLeftMarker ? m_marks.Left : m_marks.Right)
            = at;
        update();
    }

    // Runs the move handler first, so the release position is the final one even when no move
    // event arrived for it.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        mouseMoveEvent(e);
        const int code = m_dragged;
        // The drag is cleared before the callback, so SetMarks calls made while the indent is
        // applied are no longer ignored.
        m_dragged = -1;
        if (code < 0 || !m_moved || !OnReleased)
            return;
        const double at = code == ParaFirstMarker ? m_marks.First
            : code == ParaLeftMarker               ? m_marks.Left
                                                   : m_marks.Right;
        // Passes the grip and the current width so the receiver can turn the marker's pixel
        // position back into an indent.
        OnReleased(code, at, m_grip, width());
    }

private:
    // Accepts a one-pixel margin on each side. Example: a marker at 100 is hit by any x from 99 to
    // 109.
    static bool Hit(double marker, double x) { return x >= marker - 1 && x <= marker + MarkerWidth + 1; }

    // Top markers point down from the top edge and bottom markers point up from the bottom edge;
    // each is MarkerWidth wide and about half the ruler tall.
    void Marker(QPainter& p, double x, bool top) const
    {
        const double h = height() / 2.0 - 1;
        QPolygonF shape;
        if (top)
            shape << QPointF(x, 0) << QPointF(x + MarkerWidth, 0) << QPointF(x + MarkerWidth / 2.0, h);
        else
            shape << QPointF(x, height() - 1) << QPointF(x + MarkerWidth, height() - 1)
                  << QPointF(x + MarkerWidth / 2.0, height() - 1 - h);
        p.drawPolygon(shape);
    }

    TRulerMarks m_marks;
    int m_dragged = -1;
    bool m_moved = false;
    double m_grip = 0;
    double m_pressX = 0;
};

// Order of the layout: menu bar, tool row, ruler, text area (the only part that stretches),
// placement and macro panels, status bar.
Tricheditform::Tricheditform(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("richeditform"));
    setWindowTitle(QStringLiteral("Textblock"));
    BuildMenus();
    Body()->addWidget(BuildTools());
    Ruler = new TRichEditRuler(this);
    Body()->addWidget(Ruler);
    rve = new TRichEditArea(this);
    rve->setObjectName(QStringLiteral("rve"));
    rve->setAcceptRichText(true);
    rve->setMinimumSize(480, 200);
    Body()->addWidget(rve, 1);
    auto* lower = new QHBoxLayout;
    lower->addWidget(BuildPlacement(), 2);
    lower->addWidget(BuildMacros(), 1);
    Body()->addLayout(lower);
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    StatusGeaendert = new QLabel(status);
    StatusGeaendert->setObjectName(QStringLiteral("StatusGeaendert"));
    StatusGeaendert->setMinimumWidth(90);
    StatusStyle = new QLabel(status);
    StatusStyle->setObjectName(QStringLiteral("StatusStyle"));
    status->addWidget(StatusGeaendert);
    status->addWidget(StatusStyle, 1);
    Body()->addWidget(status);

    EinfuegenVORbtn = new QPushButton(QStringLiteral("Einfügen VOR aktueller Zeile"), this);
    EinfuegenVORbtn->setObjectName(QStringLiteral("EinfuegenVORbtn"));
    EinfuegenNACHbtn = new QPushButton(QStringLiteral("Einfügen NACH aktueller Zeile"), this);
    EinfuegenNACHbtn->setObjectName(QStringLiteral("EinfuegenNACHbtn"));
    // The insert buttons sit ahead of the inherited buttons and stay hidden until FormShow finds
    // InsertButtons set.
    ButtonRow()->insertWidget(0, EinfuegenVORbtn);
    ButtonRow()->insertWidget(1, EinfuegenNACHbtn);
    EinfuegenVORbtn->hide();
    EinfuegenNACHbtn->hide();
    // The tag ends up in InsertPosition: -1 inserts before the current line, 1 after it, and OK
    // passes 0.
    connect(EinfuegenVORbtn, &QPushButton::clicked, this, [this] { Close(-1); });
    connect(EinfuegenNACHbtn, &QPushButton::clicked, this, [this] { Close(1); });
    OKbtn->setText(QStringLiteral("&OK"));
    // Enter belongs to the text and the size box, never to a closing button.
    for (QPushButton* b : { OKbtn, cancelbtn, EinfuegenVORbtn, EinfuegenNACHbtn }) {
        b->setDefault(false);
        b->setAutoDefault(false);
    }

    // A finished ruler drag becomes a paragraph command that carries the marker's position, and it
    // applies to every selected paragraph.
    Ruler->OnReleased = [this](int code, double at, double grip, double width) {
        TParaControls c;
        c.MarkerPosition = at;
        c.GripOffset = grip;
        c.RulerWidth = width;
        ApplyParaCommand(code, c);
    };
    // A new ruler width has to redraw the marks, since RulerMarksOf turns the paragraph's indents
    // into pixels for a given width.
    Ruler->OnResized = [this] { CaretMoved(); };
    connect(rve, &QTextEdit::cursorPositionChanged, this, [this] { CaretMoved(); });
    connect(rve, &QTextEdit::currentCharFormatChanged, this, [this] { CaretMoved(); });
    // Loading sets m_busy, so only changes made after loading mark the text as changed.
    connect(rve->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_busy)
            StatusGeaendert->setText(QStringLiteral("Geändert"));
    });
    resize(760, 640);
}

Tricheditform::~Tricheditform() = default;

// Each action is owned by the dialog. The caption is also its tooltip, which matters for tool
// buttons that show only a short label.
QAction* Tricheditform::ToolAction(const char* name, const QString& caption, bool checkable)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(caption);
    action->setCheckable(checkable);
    return action;
}

// Every action is also added to the dialog itself, and with the WidgetWithChildrenShortcut context
// its key works wherever the focus lies inside the dialog.
void Tricheditform::BuildMenus()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* file = bar->addMenu(QStringLiteral("Datei"));
    QMenu* edit = bar->addMenu(QStringLiteral("Bearbeiten"));
    auto add = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys,
                   std::function<void()> run) {
        QAction* a = ToolAction(name, caption);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        menu->addAction(a);
        connect(a, &QAction::triggered, this, [run] { run(); });
    };
    // A new text starts empty, typing in the first registered text style rather than whatever
    // format the caret had last.
    add(file, "NeuActn", QStringLiteral("Neu"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] {
        rve->clear();
        rve->setCurrentCharFormat(CharFormatOf(RVS_dialog().TextStyles().front()));
    });
    add(file, "OeffnenActn", QStringLiteral("Ö&ffnen..."), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { OpenCommand(); });
    add(file, "SichernAlsActn", QStringLiteral("Sichern als..."), QKeySequence(), [this] { SaveCommand(); });
    add(edit, "UndoActn", QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { rve->undo(); });
    add(edit, "RedoActn", QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { rve->redo(); });
    add(edit, "AusschneidenActn", QStringLiteral("Ausschneiden"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] { rve->cut(); });
    add(edit, "KopierenActn", QStringLiteral("Kopieren"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { rve->copy(); });
    add(edit, "EinfuegenActn", QStringLiteral("Einfügen"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { rve->paste(); });
    // Deletes only the selection and has no effect without one.
    add(edit, "LoeschenActn", QStringLiteral("Löschen"), QKeySequence(),
        [this] { rve->textCursor().removeSelectedText(); });
    layout()->setMenuBar(bar);
}

QWidget* Tricheditform::BuildTools()
{
    // A row of its own rather than a tool bar: every tool stays in sight
    // however narrow the window (a tool bar hides the last ones in a menu).
    auto* tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("ToolBar1"));
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // The font box is editable but NoInsert, so a typed name is used without being added to the
    // list.
    cmbFont = new QComboBox(tools);
    cmbFont->setObjectName(QStringLiteral("cmbFont"));
    cmbFont->setEditable(true);
    cmbFont->setInsertPolicy(QComboBox::NoInsert);
    cmbFont->addItems(QFontDatabase::families());
    cmbFont->setMinimumContentsLength(14);
    cmbFontSize = new QComboBox(tools);
    cmbFontSize->setObjectName(QStringLiteral("cmbFontSize"));
    cmbFontSize->setEditable(true);
    cmbFontSize->setInsertPolicy(QComboBox::NoInsert);
    for (int size : { 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72 })
        cmbFontSize->addItem(QString::number(size));
    cmbFontSize->setMinimumContentsLength(4);
    row->addWidget(cmbFont);
    row->addWidget(cmbFontSize);
    // A font is applied only when an entry is activated; just typing a name applies nothing until
    // it is chosen.
    connect(cmbFont, &QComboBox::activated, this, [this] { TextCommand(TextFontName); });
    // Size changes come both from choosing an entry and from finishing typed input; ApplyFontSize
    // drops the repeat when both fire for the same value.
    connect(cmbFontSize, &QComboBox::activated, this, [this] { ApplyFontSize(); });
    connect(cmbFontSize->lineEdit(), &QLineEdit::editingFinished, this, [this] { ApplyFontSize(); });

    // Each tool keeps its command code in the action's data, shows a short label on its button,
    // and the action is also added to the dialog so its shortcut reaches any child.
    auto tool = [this, tools, row](const char* name, const QString& caption, bool checkable, int tag,
                    std::function<void()> run, const QKeySequence& keys = QKeySequence()) {
        QAction* a = ToolAction(name, caption, checkable);
        a->setData(tag);
        a->setIconText(ShortLabel(name));
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(a);
        auto* button = new QToolButton(tools);
        button->setDefaultAction(a);
        button->setObjectName(QString::fromLatin1(name));
        row->addWidget(button);
        connect(a, &QAction::triggered, this, [run] { run(); });
        return a;
    };
    row->addSpacing(8);
    FettActn = tool("FettActn", QStringLiteral("Fett"), true, TextBold, [this] { TextCommand(TextBold); },
        QKeySequence(Qt::CTRL | Qt::Key_B));
    KursivActn = tool("KursivActn", QStringLiteral("Kursiv"), true, TextItalic, [this] { TextCommand(TextItalic); },
        QKeySequence(Qt::CTRL | Qt::Key_I));
    UnterstrichenActn = tool("UnterstrichenActn", QStringLiteral("Unterstrichen"), true, TextUnderline,
        [this] { TextCommand(TextUnderline); }, QKeySequence(Qt::CTRL | Qt::Key_U));
    tool("ZeichensatzActn", QStringLiteral("Zeichensatz"), false, 0, [this] { ChooseDialogFont(); });
    tool("TextfarbeActn", QStringLiteral("Textfarbe festlegen"), false, 0, [this] { ChooseTextColour(); });
    tool("HintergrundActn", QStringLiteral("Texthintergrundfarbe festlegen"), false, 0,
        [this] { ChooseBackground(); });
    row->addSpacing(8);
    // The exclusive group checks exactly one alignment. By the time triggered fires, the clicked
    // action is already checked, so ParaCommand reads the new choice.
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    LinksbuendigActn = tool("LinksbuendigActn", QStringLiteral("Linksbündig"), true, AlignLeftCode,
        [this] { ParaCommand(ParaAlignment); });
    ZentriertActn = tool("ZentriertActn", QStringLiteral("Zentriert"), true, AlignCentreCode,
        [this] { ParaCommand(ParaAlignment); });
    RechtsbuendigActn = tool("RechtsbuendigActn", QStringLiteral("Rechtsbündig"), true, AlignRightCode,
        [this] { ParaCommand(ParaAlignment); });
    BlocksatzActn = tool("BlocksatzActn", QStringLiteral("Blocksatz"), true, AlignJustifyCode,
        [this] { ParaCommand(ParaAlignment); });
    for (QAction* a : { LinksbuendigActn, ZentriertActn, RechtsbuendigActn, BlocksatzActn })
        group->addAction(a);
    row->addSpacing(8);
    tool("EinzugKleinerActn", QStringLiteral("Einrückung verkleinern"), false, 0,
        [this] { ParaCommand(ParaIndentLess); });
    tool("EinzugGroesserActn", QStringLiteral("Einrückung vergrößern"), false, 0,
        [this] { ParaCommand(ParaIndentMore); });
    tool("AbsatzformatActn", QStringLiteral("Absatzformat"), false, 0, [this] { ShowParagraphDialog(); });
    row->addStretch(1);
    return tools;
}

// RBfortlaufend and RBfix share a parent, so they exclude each other; RTBauto and RTBfix do the
// same inside their own box.
QWidget* Tricheditform::BuildPlacement()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* position = new QGroupBox(QStringLiteral(" Positionierung "), box);
    auto* grid = new QGridLayout(position);
    RBfortlaufend = new QRadioButton(QStringLiteral("im Notenumbruch"), position);
    RBfortlaufend->setObjectName(QStringLiteral("RBfortlaufend"));
    RBfix = new QRadioButton(QStringLiteral("feste Y-Position"), position);
    RBfix->setObjectName(QStringLiteral("RBfix"));
    EYpos = new TLengthEdit(QStringLiteral("EYpos"), TLengthEdit::PageItemUnits, position);
    CSeiteU = new QCheckBox(QStringLiteral("ungerade Seiten"), position);
    CSeiteU->setObjectName(QStringLiteral("CSeiteU"));
    CSeiteG = new QCheckBox(QStringLiteral("gerade Seiten"), position);
    CSeiteG->setObjectName(QStringLiteral("CSeiteG"));
    EvonSeite = new TEditZahl(position);
    EvonSeite->setObjectName(QStringLiteral("EvonSeite"));
    EvonSeite->SetDecimals(0);
    EbisSeite = new TEditZahl(position);
    EbisSeite->setObjectName(QStringLiteral("EbisSeite"));
    EbisSeite->SetDecimals(0);
    grid->addWidget(RBfortlaufend, 0, 0, 1, 2);
    grid->addWidget(RBfix, 1, 0);
    grid->addWidget(EYpos, 1, 1, 1, 3);
    grid->addWidget(CSeiteU, 2, 0);
    grid->addWidget(CSeiteG, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Seite von"), position), 3, 0);
    grid->addWidget(EvonSeite, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("bis"), position), 3, 2);
    grid->addWidget(EbisSeite, 3, 3);
    auto* space = new QGroupBox(QStringLiteral(" Platz "), box);
    auto* spaceGrid = new QGridLayout(space);
    Eplatzoben = new TLengthEdit(QStringLiteral("Eplatzoben"), TLengthEdit::PageItemUnits, space);
    Eplatzunten = new TLengthEdit(QStringLiteral("Eplatzunten"), TLengthEdit::PageItemUnits, space);
    Eplatzhoehe = new TLengthEdit(QStringLiteral("Eplatzhoehe"), TLengthEdit::PageItemUnits, space);
    RTBauto = new QRadioButton(QStringLiteral("automatisch"), space);
    RTBauto->setObjectName(QStringLiteral("RTBauto"));
    RTBfix = new QRadioButton(QStringLiteral("feste Höhe"), space);
    RTBfix->setObjectName(QStringLiteral("RTBfix"));
    spaceGrid->addWidget(new QLabel(QStringLiteral("oberhalb Textblock"), space), 0, 0);
    spaceGrid->addWidget(Eplatzoben, 0, 1, 1, 2);
    spaceGrid->addWidget(new QLabel(QStringLiteral("Textblock selbst"), space), 1, 0);
    spaceGrid->addWidget(RTBauto, 1, 1);
    spaceGrid->addWidget(RTBfix, 1, 2);
    spaceGrid->addWidget(Eplatzhoehe, 2, 1, 1, 2);
    spaceGrid->addWidget(new QLabel(QStringLiteral("unterhalb Textblock"), space), 3, 0);
    spaceGrid->addWidget(Eplatzunten, 3, 1, 1, 2);
    column->addWidget(position);
    column->addWidget(space);
    // Only RBfix is connected: its toggled signal fires for both radio buttons changing, since one
    // is always unchecked when the other is checked.
    connect(RBfix, &QRadioButton::toggled, this, [this] { ApplyPlacementChoice(); });
    return box;
}

QWidget* Tricheditform::BuildMacros()
{
    auto* box = new QGroupBox(QStringLiteral(" Makros "), this);
    auto* column = new QVBoxLayout(box);
    LBmakro = new QListWidget(box);
    LBmakro->setObjectName(QStringLiteral("LBmakro"));
    Makroeinfuegenbtn = new QPushButton(QStringLiteral("einfügen"), box);
    Makroeinfuegenbtn->setObjectName(QStringLiteral("Makroeinfuegenbtn"));
    LInhalt = new QLabel(QStringLiteral("Inhalt"), box);
    LInhalt->setObjectName(QStringLiteral("LInhalt"));
    MInhalt = new QPlainTextEdit(box);
    MInhalt->setObjectName(QStringLiteral("MInhalt"));
    MInhalt->setReadOnly(true);
    MInhalt->setMaximumHeight(60);
    column->addWidget(LBmakro, 1);
    column->addWidget(Makroeinfuegenbtn);
    column->addWidget(LInhalt);
    column->addWidget(MInhalt);
    // The value preview follows the list selection; InsertMacro inserts the token itself, not its
    // expanded value.
    connect(LBmakro, &QListWidget::currentRowChanged, this, [this] { ShowMacroValue(); });
    connect(Makroeinfuegenbtn, &QPushButton::clicked, this, [this] { InsertMacro(); });
    return box;
}

// The previous m_busy value is restored afterwards rather than cleared, so a call made while
// already busy stays busy.
void Tricheditform::SetDocument(const std::vector<uint8_t>& bytes)
{
    const bool busy = m_busy;
    m_busy = true;
    ReadDocument(bytes);
    m_busy = busy;
}

// The RTF bytes are read into the document, the undo history is cleared so loading cannot be
// undone, and every style found is registered.
void Tricheditform::ReadDocument(const std::vector<uint8_t>& bytes)
{
    QTextDocument* document = rve->document();
    ReadRtf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), *document);
    document->clearUndoRedoStacks();
    // An empty document gives no format to pick up, so typing starts in the first registered text
    // style.
    if (bytes.empty())
        rve->setCurrentCharFormat(CharFormatOf(RVS_dialog().TextStyles().front()));
    LookUpStyles();
}

// Imported text is inserted in one step, in the first text style, which becomes both the
// paragraph's and the typing format.
void Tricheditform::SetPlainText(const QString& text)
{
    rve->clear();
    QTextCursor cursor(rve->document());
    const QTextCharFormat normal = CharFormatOf(RVS_dialog().TextStyles().front());
    cursor.setBlockCharFormat(normal);
    cursor.insertText(text, normal);
    rve->setCurrentCharFormat(normal);
}

// Adds every paragraph style and every fragment's text style in the document to RVS_dialog's
// tables, so the indexes used later exist for everything that was loaded.
void Tricheditform::LookUpStyles()
{
    const QTextDocument* document = rve->document();
    const QFont font = document->defaultFont();
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        RVS_dialog().FindOrAddPara(ParaStyleOf(b.blockFormat()));
        for (auto it = b.begin(); !it.atEnd(); ++it)
            RVS_dialog().FindOrAddText(TextStyleOf(it.fragment().charFormat(), font.family(), font.pointSizeF()));
    }
}

std::vector<uint8_t> Tricheditform::DocumentBytes() const
{
    return WriteRtf(*rve->document());
}

// A unit above 2 is shown as unit 2, matching UnitCodeOf, which also folds every other unit into
// 2.
void Tricheditform::SetLength(TLengthEdit* edit, int32_t points, int unit)
{
    edit->SetUnit(std::min(unit, 2));
    // With the two decimals the length was typed with: shown without them,
    // 0,42 cm would read 0 and OK would store that.
    edit->SetPoints(points);
}

// Runs with m_busy set: setting RBfix fires ApplyPlacementChoice, which must not check both page
// boxes over the stored Flags.
void Tricheditform::FormShow()
{
    m_busy = true;
    // Bit 1 is the fixed Y position, bit 2 odd pages and bit 4 even pages; Close builds Flags from
    // the same bits.
    RBfix->setChecked((Flags & 1) != 0);
    RBfortlaufend->setChecked((Flags & 1) == 0);
    CSeiteU->setChecked((Flags & 2) != 0);
    CSeiteG->setChecked((Flags & 4) != 0);
    // UnitCodes holds four two-bit unit codes, lowest first: Y position, space above, height,
    // space below.
    SetLength(EYpos, VerticalPosition, UnitCodes & 3);
    SetLength(Eplatzoben, SpaceBefore, (UnitCodes >> 2) & 3);
    SetLength(Eplatzhoehe, FixedHeight, (UnitCodes >> 4) & 3);
    SetLength(Eplatzunten, SpaceAfter, (UnitCodes >> 6) & 3);
    EvonSeite->SetValue(FirstPage);
    EbisSeite->SetValue(LastPage);
    RTBfix->setChecked(FixedHeightFlag == 1);
    RTBauto->setChecked(FixedHeightFlag != 1);
    // With FixedOnly set, the block cannot be placed in the flow of the notes; only the fixed
    // position stays selectable.
    RBfortlaufend->setEnabled(!FixedOnly);
    EinfuegenVORbtn->setVisible(InsertButtons);
    EinfuegenNACHbtn->setVisible(InsertButtons);
    ApplyPlacementChoice();

    LBmakro->clear();
    for (const TMacroEntry& m : Macros) {
        auto* item = new QListWidgetItem(QString::fromUtf8(m.Entry), LBmakro);
        item->setData(Qt::UserRole, QString::fromLatin1(m.Token));
    }
    // One token per verse of each voice, with the voice counted from 1 and the verse number
    // starting at 2. Example: a first voice with two verses gives <STR1,2> and <STR1,3>.
    for (int v = 0; v < VoiceList().Count(); ++v)
        for (size_t n = 0; n < VoiceList()[v]->Verses.size(); ++n) {
            const QString token = QStringLiteral("<STR%1,%2>").arg(v + 1).arg(n + 2);
            auto* item = new QListWidgetItem(token, LBmakro);
            item->setData(Qt::UserRole, token);
        }
    // Macro values can only be previewed against a layout, so the preview is hidden when no layout
    // is current.
    const bool layoutShown = Cursor.CurrentLayout >= 0;
    LInhalt->setVisible(layoutShown);
    MInhalt->setVisible(layoutShown);
    LBmakro->setCurrentRow(0);
    ShowMacroValue();
    StatusGeaendert->clear();
    m_busy = false;
    // Called after m_busy is cleared so it is not skipped, and it fills the tools and ruler from
    // the caret's style.
    CaretMoved();
    rve->setFocus();
}

// Turning on the fixed position checks both page boxes, but only on a user change, not while
// FormShow restores stored values.
void Tricheditform::ApplyPlacementChoice()
{
    const bool fixed = RBfix->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*> { EYpos, EvonSeite, EbisSeite, CSeiteU, CSeiteG })
        w->setEnabled(fixed);
    if (fixed && !m_busy) {
        CSeiteU->setChecked(true);
        CSeiteG->setChecked(true);
    }
    // With insert buttons shown, a flowing block can only be inserted before or after a line,
    // while a fixed one is accepted with OK.
    if (InsertButtons) {
        EinfuegenVORbtn->setEnabled(!fixed);
        EinfuegenNACHbtn->setEnabled(!fixed);
        OKbtn->setEnabled(fixed);
    }
}

void Tricheditform::OKbtnClick()
{
    Close(0);
}

// A text too large for a block leaves the dialog open and every field unchanged; otherwise all
// fields are written before done(mrOk).
void Tricheditform::Close(int tag)
{
    std::vector<uint8_t> bytes = DocumentBytes();
    if (bytes.size() > MaxRichTextDocumentSize) {
        Message(QStringLiteral("Der Text ist zu umfangreich für einen Textblock (höchstens 65535 Bytes)."));
        return;
    }
    Document = std::move(bytes);
    // Example: fixed position with odd pages only gives 1 + 2 = 3.
    Flags = (RBfix->isChecked() ? 1 : 0) + (CSeiteU->isChecked() ? 2 : 0) + (CSeiteG->isChecked() ? 4 : 0);
    FirstPage = StrToIntRounded(FromQString(EvonSeite->text()));
    LastPage = StrToIntRounded(FromQString(EbisSeite->text()));
    // Lengths are rounded to whole points and clamped into the int32 range before they are stored.
    auto points = [](const TLengthEdit* edit) {
        return static_cast<int32_t>(std::clamp<int64_t>(Round(edit->Points()), INT32_MIN, INT32_MAX));
    };
    SpaceBefore = points(Eplatzoben);
    SpaceAfter = points(Eplatzunten);
    FixedHeight = points(Eplatzhoehe);
    VerticalPosition = points(EYpos);
    FixedHeightFlag = RTBfix->isChecked() ? 1 : 0;
    InsertPosition = tag;
    // Example: unit codes 1, 0, 2 and 1 for Y position, space above, height and space below give 1
    // + 0 + 32 + 64 = 97.
    UnitCodes = static_cast<uint8_t>(UnitCodeOf(EYpos) + 4 * UnitCodeOf(Eplatzoben) + 16 * UnitCodeOf(Eplatzhoehe)
        + 64 * UnitCodeOf(Eplatzunten));
    done(mrOk);
}

// Uses the caret's typing format, with the document's default font filling any family or size the
// format leaves out.
TTextStyle Tricheditform::CurrentTextStyle() const
{
    const QFont font = rve->document()->defaultFont();
    return TextStyleOf(rve->currentCharFormat(), font.family(), font.pointSizeF());
}

TParaStyle Tricheditform::CurrentParaStyle() const
{
    return ParaStyleOf(rve->textCursor().blockFormat());
}

// Takes a snapshot of the tool row; what ChangeTextStyle reads from it for each command code is
// decided there.
TTextControls Tricheditform::Controls() const
{
    TTextControls c;
    c.Bold = FettActn->isChecked();
    c.Italic = KursivActn->isChecked();
    c.Underline = UnterstrichenActn->isChecked();
    c.FontName = cmbFont->currentText();
    c.Size = SizeFromText(cmbFontSize->currentText());
    return c;
}

// Without a selection only the typing format changes, so the command affects what is typed next.
void Tricheditform::ApplyTextCommand(int code, const TTextControls& controls)
{
    const QFont font = rve->document()->defaultFont();
    QTextCursor cursor = rve->textCursor();
    if (!cursor.hasSelection()) {
        const TTextStyle style = ChangeTextStyle(code, CurrentTextStyle(), controls);
        RVS_dialog().FindOrAddText(style);
        rve->setCurrentCharFormat(CharFormatOf(style));
    } else {
        // Each run of one format in the selection gets its own new style.
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        std::vector<std::tuple<int, int, TTextStyle>> runs;
        for (QTextBlock b = rve->document()->findBlock(start); b.isValid() && b.position() < end; b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                const int from = std::max(start, f.position());
                const int to = std::min(end, f.position() + f.length());
                if (from < to)
                    runs.emplace_back(from, to,
                        ChangeTextStyle(code, TextStyleOf(f.charFormat(), font.family(), font.pointSizeF()), controls));
            }
        // All runs are formatted inside one edit block, so one undo reverts the whole command.
        cursor.beginEditBlock();
        for (const auto& [from, to, style] : runs) {
            RVS_dialog().FindOrAddText(style);
            QTextCursor run(rve->document());
            run.setPosition(from);
            run.setPosition(to, QTextCursor::KeepAnchor);
            run.setCharFormat(CharFormatOf(style));
        }
        cursor.endEditBlock();
    }
    CaretMoved();
}

// Each paragraph touched by the selection gets its own changed style, so a relative command such
// as an indent change applies to each paragraph's own value.
void Tricheditform::ApplyParaCommand(int code, const TParaControls& controls)
{
    QTextCursor cursor = rve->textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    cursor.beginEditBlock();
    // The test is <=, so without a selection only the caret's paragraph changes, and a paragraph
    // that starts exactly at the selection end is included too.
    for (QTextBlock b = rve->document()->findBlock(start); b.isValid() && (b.position() <= end); b = b.next()) {
        const TParaStyle style = ChangeParaStyle(code, ParaStyleOf(b.blockFormat()), controls);
        RVS_dialog().FindOrAddPara(style);
        // The block's current format is passed along so BlockFormatOf keeps whatever the paragraph
        // style does not describe.
        QTextCursor(b).setBlockFormat(BlockFormatOf(style, b.blockFormat()));
    }
    cursor.endEditBlock();
    CaretMoved();
}

void Tricheditform::TextCommand(int code)
{
    ApplyTextCommand(code, Controls());
}

// The alignment is read from whichever alignment action is checked, and Left is the fallback when
// none is.
void Tricheditform::ParaCommand(int code)
{
    TParaControls c;
    c.Alignment = ZentriertActn->isChecked() ? AlignCentreCode
        : RechtsbuendigActn->isChecked()     ? AlignRightCode
        : BlocksatzActn->isChecked()         ? AlignJustifyCode
                                             : AlignLeftCode;
    ApplyParaCommand(code, c);
}

// Skips a size equal to the caret's current size when nothing is selected, so the two signals that
// fire for one entry apply it only once.
void Tricheditform::ApplyFontSize()
{
    if (m_busy)
        return;
    const double size = SizeFromText(cmbFontSize->currentText());
    if (size == CurrentTextStyle().Size && !rve->textCursor().hasSelection())
        return;
    TextCommand(TextSize);
}

// The font chooser works with a font record: the size is passed as a negated whole number and
// colours as colour references.
void Tricheditform::ChooseDialogFont()
{
    const TTextStyle now = CurrentTextStyle();
    TFontRec font;
    font.Name = FromQString(now.FontName);
    font.Size = -static_cast<int32_t>(std::lround(now.Size));
    font.Bold = now.Bold ? FontStyleOn : 0;
    font.Italic = now.Italic ? FontStyleOn : 0;
    font.Underline = now.Underline ? FontStyleOn : 0;
    font.Colour = QColorToColorRef(now.Colour);
    if (!ChooseFont(font))
        return;
    TTextControls c = Controls();
    c.DialogFont.FontName = ToQString(font.Name);
    // The chooser knows whole points only: a size it hands back unchanged
    // keeps the half point the text had.
    const int chosen = std::clamp(std::abs(font.Size), 1, 72);
    // Example: text at 10.5 points is offered as 11. If 11 comes back, 10.5 is kept; if 12 comes
    // back, 12 is used. Sizes are clamped to 1..72.
    c.DialogFont.Size = chosen == std::lround(now.Size) ? now.Size : chosen;
    c.DialogFont.Bold = font.Bold != 0;
    c.DialogFont.Italic = font.Italic != 0;
    c.DialogFont.Underline = font.Underline != 0;
    c.DialogFont.Colour = ColorRefToQColor(font.Colour);
    ApplyTextCommand(TextFontDialog, c);
}

// A cancelled colour choice changes nothing.
void Tricheditform::ChooseTextColour()
{
    uint32_t colour = QColorToColorRef(CurrentTextStyle().Colour);
    if (!ChooseColour(colour))
        return;
    TTextControls c = Controls();
    c.Colour = ColorRefToQColor(colour);
    ApplyTextCommand(TextColour, c);
}

// Yes makes the background transparent, No opens a colour choice seeded with the current
// background (white if there is none), and Cancel or any other answer does nothing.
void Tricheditform::ChooseBackground()
{
    const int answer = AskYesNoCancelHook()("Hintergrund f\xFCr ausgew\xE4hlten Text transparent?");
    TTextControls c = Controls();
    if (answer == mrYes) {
        c.Background.reset();
    } else if (answer == mrNo) {
        uint32_t colour = QColorToColorRef(CurrentTextStyle().Background.value_or(QColor(255, 255, 255)));
        if (!ChooseColour(colour))
            return;
        c.Background = ColorRefToQColor(colour);
    } else {
        return;
    }
    ApplyTextCommand(TextBackground, c);
}

// The paragraph dialog is modal and starts from the caret's paragraph style; its values reach
// every selected paragraph only through ParaDialog.
void Tricheditform::ShowParagraphDialog()
{
    TtextformatForm form(this);
    form.SetValues(CurrentParaStyle());
    if (form.exec() != mrOk)
        return;
    TParaControls c;
    c.Dialog = form.Values();
    ApplyParaCommand(ParaDialog, c);
}

// The index is added to the style table if the caret's style is new.
int Tricheditform::CaretTextStyle()
{
    return RVS_dialog().FindOrAddText(CurrentTextStyle());
}

// Sets m_busy while it fills the tools, so ApplyFontSize ignores these updates and a call coming
// from inside is skipped.
void Tricheditform::CaretMoved()
{
    if (m_busy)
        return;
    m_busy = true;
    const TTextStyle text = CurrentTextStyle();
    cmbFont->setEditText(text.FontName);
    cmbFontSize->setEditText(QString::number(text.Size));
    FettActn->setChecked(text.Bold);
    KursivActn->setChecked(text.Italic);
    UnterstrichenActn->setChecked(text.Underline);
    const TParaStyle para = CurrentParaStyle();
    // The array is ordered Left, Right, Centre, Justify and is indexed by the paragraph's
    // alignment clamped to 0..3.
    QAction* const aligned[] = { LinksbuendigActn, RechtsbuendigActn, ZentriertActn, BlocksatzActn };
    aligned[std::clamp(para.Alignment, 0, 3)]->setChecked(true);
    Ruler->SetMarks(RulerMarksOf(para, Ruler->width()));
    // Shows the caret style's index; FindOrAddText registers the style if it is not yet known.
    StatusStyle->setText(QStringLiteral("Style : %1").arg(RVS_dialog().FindOrAddText(text)));
    m_busy = false;
}

// Expands the selected token for the current layout and page (at least page 1) and shows the
// result, starting a new line at each byte 13 or 133.
void Tricheditform::ShowMacroValue()
{
    const QListWidgetItem* item = LBmakro->currentItem();
    if (!item || Cursor.CurrentLayout < 0) {
        MInhalt->clear();
        return;
    }
    // The token is expanded as bytes because ExpandHeaderFooterPlaceholders works on a byte vector
    // in place.
    const std::string token = FromQString(item->data(Qt::UserRole).toString());
    std::vector<uint8_t> value(token.begin(), token.end());
    ExpandHeaderFooterPlaceholders(value, Cursor.CurrentLayout, std::max(1, ViewState.CurrentPage));
    QStringList lines;
    std::string line;
    for (uint8_t byte : value) {
        if (byte == 13 || byte == 133) {
            lines << ToQString(line);
            line.clear();
        } else {
            line += static_cast<char>(byte);
        }
    }
    // The last line is added even when it is empty, so a value ending in a break shows a trailing
    // empty line.
    lines << ToQString(line);
    MInhalt->setPlainText(lines.join(u'\n'));
}

void Tricheditform::InsertMacro()
{
    const QListWidgetItem* item = LBmakro->currentItem();
    if (!item)
        return;
    // Inserts the placeholder token, replacing any selection, and hands the focus back to the text
    // so typing can go on.
    rve->textCursor().insertText(item->data(Qt::UserRole).toString());
    rve->setFocus();
}

// A cancelled chooser returns an empty path, and nothing is opened.
void Tricheditform::OpenCommand()
{
    TFileChoice choice;
    choice.Mode = TFileChoice::OpenFile;
    choice.Title = "\xC3\x96" "ffnen";
    choice.Filter = Filter;
    choice.DefaultSuffix = "rvf";
    const std::string path = AskForFile(choice);
    if (!path.empty())
        OpenFile(path);
}

// Before an existing file is overwritten the user is asked; answering no cancels the save.
void Tricheditform::SaveCommand()
{
    TFileChoice choice;
    choice.Mode = TFileChoice::SaveFile;
    choice.Title = "Sichern als";
    choice.Filter = Filter;
    choice.DefaultSuffix = "rvf";
    const std::string path = AskForFile(choice);
    if (path.empty())
        return;
    const QString name = QString::fromStdString(path);
    if (QFileInfo::exists(name)
        && !MainWindowHooks().AskYesNo(FromQString(name + QStringLiteral(" existiert bereits. Ersetzen?"))))
        return;
    SaveFile(path);
}

// A missing file fails without a message. Other failures report one and leave the document as it
// was.
bool Tricheditform::OpenFile(const std::string& path)
{
    const QString name = QString::fromStdString(path);
    const QFileInfo info(name);
    if (!info.exists())
        return false;
    const QString extension = info.suffix().toUpper();
    // The extension is compared in upper case, so .rtf and .RTF are both accepted.
    if (extension != QLatin1String("RTF") && extension != QLatin1String("RVF") && extension != QLatin1String("TXT")) {
        Message(QStringLiteral("Dateiformat kann nicht importiert werden!"));
        return false;
    }
    if (info.size() > MaxOpenedFileSize) {
        Message(QStringLiteral("Datei ist zu groß."));
        return false;
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        Message(QStringLiteral("Datei kann nicht gelesen werden: ") + name);
        return false;
    }
    // Reads at most one byte past the limit, so a file that grew after the size check is still
    // rejected and never read in full.
    const QByteArray data = file.read(MaxOpenedFileSize + 1);
    if (data.size() > MaxOpenedFileSize) {
        Message(QStringLiteral("Datei ist zu groß."));
        return false;
    }
    if (extension == QLatin1String("TXT")) {
        SetPlainText(DecodeTextFile(data));
    } else {
        // RTF and RVF files alike must pass the RTF check, because both are read as RTF.
        const std::string bytes = Bytes(data);
        if (!IsRtfDocument(bytes)) {
            Message(QStringLiteral("Dateiformat kann nicht importiert werden!"));
            return false;
        }
        // Loading here runs without m_busy, and the text is marked changed below in any case,
        // since it differs from the block's stored text.
        ReadDocument(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    StatusGeaendert->setText(QStringLiteral("Geändert"));
    CaretMoved();
    return true;
}

// RTF and RVF are both written as the block's RTF bytes. TXT is plain UTF-8 text, and any other
// extension is refused.
bool Tricheditform::SaveFile(const std::string& path)
{
    const QString name = QString::fromStdString(path);
    const QString extension = QFileInfo(name).suffix().toUpper();
    QByteArray data;
    if (extension == QLatin1String("RTF") || extension == QLatin1String("RVF")) {
        const std::vector<uint8_t> bytes = DocumentBytes();
        data = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    } else if (extension == QLatin1String("TXT")) {
        QStringList lines;
        for (QTextBlock b = rve->document()->begin(); b.isValid(); b = b.next())
            lines << b.text().replace(QChar::LineSeparator, u'\n');
        // The closing newline matches DecodeTextFile, which drops one final line end, so saving
        // and reopening adds no empty paragraph.
        data = (lines.join(u'\n') + u'\n').toUtf8();
    } else {
        Message(QStringLiteral("Dateiformat kann nicht exportiert werden!"));
        return false;
    }
    // Written under a temporary name and renamed: a failed save keeps the
    // file that was there.
    QSaveFile file(name);
    // Writing stops at the first failing step, and the message covers opening, a short write and
    // the final rename alike.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        Message(QStringLiteral("Datei konnte nicht gespeichert werden: ") + name);
        return false;
    }
    return true;
}

} // namespace mvd
