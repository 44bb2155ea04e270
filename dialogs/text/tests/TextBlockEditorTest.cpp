// The text-block editor and the margin lines: the style changes of the
// text and paragraph commands, the placement fields with their units, the
// files the editor opens and saves, the placeholders, the size a block can
// hold, and the margin-line list with its undo.
#include "../../kit/tests/DialogTestSupport.h"

#include "BufferList.h"
#include "EditZahl.h"
#include "KitWidgets.h"
#include "Layout.h"
#include "LayoutItems.h"
#include "ProcessState.h"
#include "RandzeilenForm.h"
#include "RichEditForm.h"
#include "RichTextStyles.h"
#include "TextBlockEditor.h"
#include "Voice.h"
#include "Work.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <functional>

namespace mvd::test {
namespace {

namespace fs = std::filesystem;

// Runs the action on the next modal dialog of the class as soon as it is
// open (dialogs opened from dialogs included).
void OnNextDialog(const char* objectName, std::function<void(QDialog*)> act)
{
    // The dialog's exec() blocks the test, so a parentless timer polls every 5 ms from inside the
    // dialog's event loop. It keeps polling until a modal widget with the given object name is on
    // top.
    auto* timer = new QTimer;
    timer->setInterval(5);
    const QString name = QString::fromLatin1(objectName);
    QObject::connect(timer, &QTimer::timeout, [timer, act, name] {
        // activeModalWidget is the topmost modal, so a dialog opened over another one is found
        // once it is shown.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != name)
            return;
        // Stopping before act matters because act may start another modal loop, as the margin-line
        // test does, during which this timer would fire again and act twice.
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

std::string Text(const std::vector<uint8_t>& bytes)
{
    // Copies the bytes unchanged so that find can search the RTF output.
    return std::string(bytes.begin(), bytes.end());
}

TEST(RichTextStyles, CommandsChangeACopyOfTheStyle)
{
    const TRichViewStyles fresh;
    // The fresh table has six text styles; style 0 is "Normal text" in Arial 10, and paragraph
    // style 1 is centred.
    ASSERT_EQ(fresh.TextStyles().size(), 6u);
    EXPECT_EQ(fresh.TextStyles()[0].Name, QStringLiteral("Normal text"));
    EXPECT_EQ(fresh.TextStyles()[0].FontName, QStringLiteral("Arial"));
    EXPECT_EQ(fresh.TextStyles()[0].Size, 10);
    EXPECT_EQ(fresh.ParaStyles()[1].Alignment, AlignCentreCode);

    const TTextStyle normal = fresh.TextStyles()[0];
    TTextControls c;
    c.Bold = true;
    c.Italic = true;
    c.Underline = true;
    c.FontName = QStringLiteral("Courier New");
    c.Size = 10.5;
    c.Colour = QColor(255, 0, 0);
    c.Background = QColor(255, 255, 0);
    c.DialogFont.FontName = QStringLiteral("Times");
    c.DialogFont.Size = 36;
    c.DialogFont.Italic = true;
    c.DialogFont.Colour = QColor(0, 0, 255);
    // Renders a style as "font size flags colour background", with "-" for no background.
    auto show = [](const TTextStyle& s) {
        return QStringLiteral("%1 %2%3%4%5 %6 %7")
            .arg(s.FontName)
            .arg(s.Size)
            .arg(s.Bold ? "b" : "")
            .arg(s.Italic ? "i" : "")
            .arg(s.Underline ? "u" : "")
            .arg(s.Colour.name())
            .arg(s.Background ? s.Background->name() : QStringLiteral("-"));
    };
    // Each command takes only its own attribute from the controls; TextFontDialog takes the dialog
    // font's name, size, italic flag and colour together.
    const std::pair<int, const char*> textRows[] = {
        { TextBold, "Arial 10b #000000 -" },
        { TextItalic, "Arial 10i #000000 -" },
        { TextUnderline, "Arial 10u #000000 -" },
        { TextFontName, "Courier New 10 #000000 -" },
        { TextFontDialog, "Times 36i #0000ff -" },
        { TextSize, "Arial 10.5 #000000 -" },
        { TextColour, "Arial 10 #ff0000 -" },
        { TextBackground, "Arial 10 #000000 #ffff00" },
    };
    for (const auto& [code, expected] : textRows) {
        const TTextStyle changed = ChangeTextStyle(code, normal, c);
        EXPECT_EQ(show(changed), QString::fromLatin1(expected)) << code;
        EXPECT_FALSE(changed.Standard) << code;
    }
    // Clearing: the toggles as they now stand, a transparent background.
    TTextStyle marked = normal;
    marked.Bold = true;
    marked.Background = QColor(1, 2, 3);
    // With default controls a toggle command yields false and the background command removes the
    // background.
    EXPECT_FALSE(ChangeTextStyle(TextBold, marked, TTextControls()).Bold);
    EXPECT_FALSE(ChangeTextStyle(TextBackground, marked, TTextControls()).Background.has_value());

    TParaStyle para;
    para.FirstIndent = 10;
    para.LeftIndent = 40;
    para.RightIndent = 30;
    TParaControls p;
    p.Alignment = AlignJustifyCode;
    p.MarkerPosition = 100;
    p.GripOffset = 4;
    p.RulerWidth = 500;
    p.Dialog.LineSpacing = 150;
    p.Dialog.SpaceBefore = 6.4;
    p.Dialog.SpaceAfter = 3;
    p.Dialog.FirstIndent = -12;
    p.Dialog.LeftIndent = 24;
    p.Dialog.RightIndent = 5000;
    auto showPara = [](const TParaStyle& s) {
        return QStringLiteral("a%1 f%2 l%3 r%4 sb%5 sa%6 ls%7")
            .arg(s.Alignment)
            .arg(s.FirstIndent)
            .arg(s.LeftIndent)
            .arg(s.RightIndent)
            .arg(s.SpaceBefore)
            .arg(s.SpaceAfter)
            .arg(s.LineSpacing);
    };
    // The paragraph starts at f10 l40 r30. IndentMore and IndentLess move the left indent by 20.
    // ParaDialog rounds 6.4 points to 6 and ends the 5000 right indent at 2112.
    const std::pair<int, const char*> paraRows[] = {
        { ParaAlignment, "a3 f10 l40 r30 sb0 sa0 ls100" },
        { ParaIndentMore, "a0 f10 l60 r30 sb0 sa0 ls100" },
        { ParaIndentLess, "a0 f10 l20 r30 sb0 sa0 ls100" },
        // 100 + 4 - 6 - 10
        { ParaLeftMarker, "a0 f10 l88 r30 sb0 sa0 ls100" },
        // 500 + 4 - 100 - 2 - 12
        { ParaRightMarker, "a0 f10 l40 r390 sb0 sa0 ls100" },
        // 100 + 4 - 6
        { ParaFirstMarker, "a0 f98 l40 r30 sb0 sa0 ls100" },
        { ParaDialog, "a0 f-12 l24 r2112 sb6 sa3 ls150" },
    };
    for (const auto& [code, expected] : paraRows)
        EXPECT_EQ(showPara(ChangeParaStyle(code, para, p)), QString::fromLatin1(expected)) << code;
}

TEST(RichTextStyles, IndentsRulerAndSizeBoxStayInTheirBounds)
{
    TParaStyle s;
    // Eleven steps of 20 from 0 would reach 220; the left indent stops at 200.
    for (int i = 0; i < 11; ++i)
        s = ChangeParaStyle(ParaIndentMore, s, TParaControls());
    EXPECT_EQ(s.LeftIndent, 200);
    s.LeftIndent = 30;
    // From 30, the first step gives 10 and the second gives 0, not -10.
    s = ChangeParaStyle(ParaIndentLess, s, TParaControls());
    s = ChangeParaStyle(ParaIndentLess, s, TParaControls());
    EXPECT_EQ(s.LeftIndent, 0);
    // Markers released left of the text never give negative indents.
    TParaControls far;
    far.MarkerPosition = -50;
    far.RulerWidth = 100;
    EXPECT_EQ(ChangeParaStyle(ParaLeftMarker, s, far).LeftIndent, 0);
    far.MarkerPosition = 400;
    EXPECT_EQ(ChangeParaStyle(ParaRightMarker, s, far).RightIndent, 0);

    s.FirstIndent = 10;
    s.LeftIndent = 40;
    s.RightIndent = 30;
    // The left and right marks add a 12-pixel offset to the indents: 40 + 12 = 52 on the left, and
    // 500 - 30 - 12 = 458 on the right.
    const TRulerMarks marks = RulerMarksOf(s, 500);
    EXPECT_EQ(marks.First, 12);
    EXPECT_EQ(marks.Left, 52);
    EXPECT_EQ(marks.Right, 458);

    // A comma counts as the decimal sign. Text that is not a number, including "nan", gives 10.
    // Sizes round to half points, so 10.3 becomes 10.5, and they are held between 1 and 1638.
    const std::pair<const char*, double> sizes[] = {
        { "abc", 10 }, { "", 10 }, { "10,5", 10.5 }, { "10.3", 10.5 }, { "36", 36 }, { "0", 1 }, { "99999", 1638 },
        { "nan", 10 },
    };
    for (const auto& [text, size] : sizes)
        EXPECT_EQ(SizeFromText(QString::fromLatin1(text)), size) << text;
}

class TextBlockEditorTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The process id in the name keeps parallel test runs out of each other's folders.
        folder = fs::temp_directory_path() / ("mvd-textblock-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The file chooser returns whatever the test puts in ChosenFile. Every yes/no question is
        // answered yes, and every three-way question is recorded and answered with Answer.
        MainWindowHooks().ChooseFile = [this](const TFileChoice&) { return ChosenFile; };
        MainWindowHooks().AskYesNo = [](const std::string&) { return true; };
        AskYesNoCancelHook() = [this](const std::string& text) {
            Questions.push_back(text);
            return Answer;
        };
    }
    void TearDown() override
    {
        // The fixture's hook captures `this`, so the default is restored before the fixture is
        // destroyed, keeping later tests off the dangling lambda.
        AskYesNoCancelHook() = [](const std::string&) { return 2; };
        fs::remove_all(folder);
        DialogTest::TearDown();
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& name) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    TLayout& AddLayout()
    {
        auto layout = std::make_unique<TLayout>();
        layout->LayoutName = "Partitur";
        return *CurrentWork().LayoutList.Add(std::move(layout));
    }
    // Reads the editor's text without formatting, with paragraphs separated by line breaks.
    static QString Typed(Tricheditform& form) { return form.rve->document()->toPlainText(); }
    static double CurrentStyleSize(Tricheditform& form) { return form.rve->currentCharFormat().fontPointSize(); }

    fs::path folder;
    std::string ChosenFile;
    std::vector<std::string> Questions;
    int Answer = mrYes;
};

TEST_F(TextBlockEditorTest, StyleNumbersFollowTheTable)
{
    Tricheditform form;
    form.SetDocument({});
    form.FormShow();
    // Counted before any edit, so the first style created by a command gets this index.
    const int designed = static_cast<int>(RVS_dialog().TextStyles().size());
    form.rve->textCursor().insertText(QStringLiteral("eins zwei"));
    EXPECT_EQ(form.StatusStyle->text(), QStringLiteral("Style : 0"));
    EXPECT_EQ(form.StatusGeaendert->text(), QStringLiteral("Geändert"));
    // Bold on "eins" is a new style; bold on "zwei" finds it again.
    for (auto [from, to] : { std::pair { 0, 4 }, std::pair { 5, 9 } }) {
        QTextCursor c = form.rve->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        form.rve->setTextCursor(c);
        form.FettActn->trigger();
        // The first bold press creates style `designed`; the second press finds the same style and
        // reuses it.
        EXPECT_EQ(form.StatusStyle->text(), QStringLiteral("Style : %1").arg(designed));
    }
    // Only one style was added for both words.
    EXPECT_EQ(RVS_dialog().TextStyles().size(), static_cast<size_t>(designed + 1));
    // Eleven presses on the indent button end at 200 pixels (3000 twips).
    QAction* more = form.findChild<QAction*>(QStringLiteral("EinzugGroesserActn"));
    for (int i = 0; i < 11; ++i)
        more->trigger();
    EXPECT_EQ(form.rve->textCursor().blockFormat().leftMargin(), 200);
    // A size box without a number applies 10 points.
    form.cmbFontSize->setEditText(QStringLiteral("36"));
    // The size box applies its text when editing finishes, so the signal is emitted by hand.
    emit form.cmbFontSize->lineEdit()->editingFinished();
    EXPECT_EQ(CurrentStyleSize(form), 36);
    form.cmbFontSize->setEditText(QStringLiteral("abc"));
    emit form.cmbFontSize->lineEdit()->editingFinished();
    EXPECT_EQ(CurrentStyleSize(form), 10);
    // The font chooser knows whole points: handing back the size it was
    // given keeps the half point, another size is taken.
    form.cmbFontSize->setEditText(QStringLiteral("10,5"));
    emit form.cmbFontSize->lineEdit()->editingFinished();
    QAction* chooser = form.findChild<QAction*>(QStringLiteral("ZeichensatzActn"));
    int offered = 0;
    DialogKitHooks().ChooseFont = [&offered](TFontRec& font) {
        offered = font.Size;
        return true;
    };
    chooser->trigger();
    // The font chooser is offered -11 for 10.5 points; because it hands the font back unchanged,
    // the half point stays.
    EXPECT_EQ(offered, -11);
    EXPECT_EQ(CurrentStyleSize(form), 10.5);
    DialogKitHooks().ChooseFont = [](TFontRec& font) {
        font.Size = -14;
        return true;
    };
    chooser->trigger();
    EXPECT_EQ(CurrentStyleSize(form), 14);
    // Restores the default hooks so the ChooseFont lambdas above do not leak into later code.
    ResetDialogKitHooks();
    form.cmbFontSize->setEditText(QStringLiteral("abc"));
    emit form.cmbFontSize->lineEdit()->editingFinished();
    form.ZentriertActn->trigger();
    // RTF sizes are in half points and indents in twips, so the 10-point fallback shows as \fs20
    // and the 200-pixel indent as \li3000. No 36-point \fs72 remains, because every later size
    // change replaced it.
    form.OKbtn->click();
    const std::string rtf = Text(form.Document);
    EXPECT_NE(rtf.find("\\qc\\li3000"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\fs20\\b"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\fs72"), std::string::npos) << rtf;
}

TEST_F(TextBlockEditorTest, PastingKeepsTextAndFormatsButNoPictures)
{
    Tricheditform form;
    form.SetDocument({});
    form.FormShow();
    auto* mime = new QMimeData;
    // The HTML carries bold text and an image; the editor keeps the bold text and drops the image.
    mime->setHtml(QStringLiteral("<p>vor <b>fett</b><img src=\"bild.png\" width=\"20\" height=\"20\"> nach</p>"));
    QGuiApplication::clipboard()->setMimeData(mime);
    form.rve->paste();
    EXPECT_EQ(Typed(form), QStringLiteral("vor fett nach"));
    const QString all = form.rve->document()->toHtml();
    EXPECT_FALSE(all.contains(QStringLiteral("<img"))) << all.toStdString();
    QTextCursor c(form.rve->document());
    // Position 6 lies inside "fett", so the bold format from the HTML must have survived the
    // paste.
    c.setPosition(6);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    // Plain text comes in as it is.
    QGuiApplication::clipboard()->setText(QStringLiteral(" und mehr"));
    form.rve->moveCursor(QTextCursor::End);
    form.rve->paste();
    EXPECT_EQ(Typed(form), QStringLiteral("vor fett nach und mehr"));
}

TEST_F(TextBlockEditorTest, PlacementFieldsKeepTheirUnits)
{
    TTextBlockPlacement block;
    block.Flags = 1 | 4;
    block.FirstPage = 2;
    block.LastPage = 9;
    block.VerticalPosition = 57;
    // Each unit takes two bits: the first field uses cm (1), the second mm (2), the third an
    // out-of-range 3, and the fourth points (0).
    block.UnitCodes = 1 | (2 << 2) | (3 << 4) | (0 << 6); // a code above 2 counts as 2
    block.SpaceBefore = 28;
    block.FixedHeight = 100;
    block.SecondPosition = 77;
    block.InsertMode = 3;
    OnNextDialog("richeditform", [](QDialog* d) {
        auto& form = *static_cast<Tricheditform*>(d);
        // 57 points (2,01 cm) read 2 cm again, with two decimals.
        EXPECT_EQ(form.EYpos->Edit()->text(), QStringLiteral("2,00"));
        EXPECT_EQ(form.EYpos->Unit(), 1);
        EXPECT_EQ(form.Eplatzhoehe->Unit(), 2);
        EXPECT_TRUE(form.RBfix->isChecked());
        EXPECT_FALSE(form.CSeiteU->isChecked());
        EXPECT_TRUE(form.CSeiteG->isChecked());
        EXPECT_TRUE(form.EvonSeite->isEnabled());
        // Flowing greys the fixed fields; fixed again ticks both parities.
        form.RBfortlaufend->setChecked(true);
        EXPECT_FALSE(form.EYpos->isEnabled());
        EXPECT_FALSE(form.CSeiteU->isEnabled());
        form.RBfix->setChecked(true);
        EXPECT_TRUE(form.CSeiteU->isChecked());
        form.Eplatzunten->SetUnit(2);
        TypeAndLeave(form.Eplatzunten->Edit(), QStringLiteral("5"));
        TypeAndLeave(form.EvonSeite, QStringLiteral("3"));
        form.OKbtn->click();
    });
    const auto tag = RunTextBlockEditor(nullptr, block, TTextBlockEditorMode::Change);
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(*tag, 0);
    EXPECT_EQ(block.Flags, 7);
    EXPECT_EQ(block.VerticalPosition, 57);
    // Field one stays 1 and field two stays 2. The third field's 3 is stored as 2, and the fourth
    // field takes the mm unit set on Eplatzunten.
    EXPECT_EQ(block.UnitCodes, 1 | (2 << 2) | (2 << 4) | (2 << 6));
    // 5 mm is 5 / 25.4 * 72 = 14.17 points, stored as 14.
    EXPECT_EQ(block.SpaceAfter, 14); // 5 mm
    EXPECT_EQ(block.FirstPage, 3);
    EXPECT_EQ(block.SecondPosition, 0);
    // The editor keeps InsertMode from the block and never writes it.
    EXPECT_EQ(block.InsertMode, 3);

    // A Y position typed as 2 cm is stored as 57 points; spaces and the
    // height typed with decimals in cm and mm come back as typed, never
    // rounded to whole units.
    block.UnitCodes = 0;
    OnNextDialog("richeditform", [](QDialog* d) {
        auto& form = *static_cast<Tricheditform*>(d);
        form.EYpos->SetUnit(1);
        TypeAndLeave(form.EYpos->Edit(), QStringLiteral("2"));
        EXPECT_EQ(form.EYpos->Edit()->text(), QStringLiteral("2,00"));
        form.Eplatzoben->SetUnit(1);
        TypeAndLeave(form.Eplatzoben->Edit(), QStringLiteral("0,42"));
        form.Eplatzhoehe->SetUnit(2);
        TypeAndLeave(form.Eplatzhoehe->Edit(), QStringLiteral("8,5"));
        form.Eplatzunten->SetUnit(1);
        TypeAndLeave(form.Eplatzunten->Edit(), QStringLiteral("1,27"));
        form.OKbtn->click();
    });
    ASSERT_TRUE(RunTextBlockEditor(nullptr, block, TTextBlockEditorMode::Change));
    // 2 cm is 2 / 2.54 * 72 = 56.7 points, stored as 57. The other fields work the same way: 0,42
    // cm gives 11.9 and stores 12, 8,5 mm gives 24.09 and stores 24, and 1,27 cm stores 36.
    EXPECT_EQ(block.VerticalPosition, 57);
    EXPECT_EQ(block.UnitCodes & 3, 1);
    EXPECT_EQ(block.SpaceBefore, 12);
    EXPECT_EQ(block.FixedHeight, 24);
    EXPECT_EQ(block.SpaceAfter, 36);
    OnNextDialog("richeditform", [](QDialog* d) {
        auto& form = *static_cast<Tricheditform*>(d);
        EXPECT_EQ(form.Eplatzoben->Edit()->text(), QStringLiteral("0,42"));
        EXPECT_EQ(form.Eplatzhoehe->Edit()->text(), QStringLiteral("8,50"));
        EXPECT_EQ(form.Eplatzunten->Edit()->text(), QStringLiteral("1,27"));
        d->reject();
    });
    // Rejecting the form gives no tag, so the block keeps the values just checked.
    EXPECT_FALSE(RunTextBlockEditor(nullptr, block, TTextBlockEditorMode::Change));

    // Cancel leaves the block as it was.
    const TTextBlockPlacement before = block;
    OnNextDialog("richeditform", [](QDialog* d) {
        static_cast<Tricheditform*>(d)->rve->setPlainText(QStringLiteral("anders"));
        d->reject();
    });
    EXPECT_FALSE(RunTextBlockEditor(nullptr, block, TTextBlockEditorMode::Change));
    // The text typed before the cancel is not in the block's document.
    EXPECT_EQ(block.Document, before.Document);
    EXPECT_EQ(block.Flags, before.Flags);
}

TEST_F(TextBlockEditorTest, InsertAndMarginModesAndTheSizeLimit)
{
    struct Case {
        TTextBlockEditorMode Mode;
        int32_t Flags;
        bool Ok, Insert, Flowing;
    };
    // An Insert on a block with Flags 0 starts with OK disabled and both insert buttons usable.
    // Every other case has OK enabled, and only MarginLine disables the flowing option.
    const Case cases[] = {
        { TTextBlockEditorMode::Insert, 0, false, true, true },
        { TTextBlockEditorMode::Insert, 1, true, false, true },
        { TTextBlockEditorMode::Change, 0, true, false, true },
        { TTextBlockEditorMode::MarginLine, 1, true, false, false },
    };
    for (const Case& k : cases) {
        TTextBlockPlacement block;
        block.Flags = k.Flags;
        OnNextDialog("richeditform", [&k](QDialog* d) {
            auto& form = *static_cast<Tricheditform*>(d);
            EXPECT_EQ(form.OKbtn->isEnabled(), k.Ok);
            EXPECT_EQ(form.EinfuegenVORbtn->isVisible() && form.EinfuegenVORbtn->isEnabled(), k.Insert);
            EXPECT_EQ(form.RBfortlaufend->isEnabled(), k.Flowing);
            d->reject();
        });
        RunTextBlockEditor(nullptr, block, k.Mode);
    }
    // The insert buttons close with their Tags.
    TTextBlockPlacement block;
    OnNextDialog("richeditform", [](QDialog* d) { static_cast<Tricheditform*>(d)->EinfuegenNACHbtn->click(); });
    // The "after" insert button closes the editor with Tag 1.
    EXPECT_EQ(RunTextBlockEditor(nullptr, block, TTextBlockEditorMode::Insert), std::optional<int>(1));

    // A document the block cannot hold keeps the editor open.
    Tricheditform form;
    form.SetDocument({});
    form.FormShow();
    // 70000 characters exceed the 65535-byte limit a block can hold.
    form.rve->setPlainText(QString(70000, u'x'));
    // open() shows the form without blocking, so the test can keep clicking while it stays
    // visible.
    form.open();
    form.OKbtn->click();
    EXPECT_TRUE(form.isVisible());
    ASSERT_FALSE(Messages.empty());
    EXPECT_EQ(Messages.back(), "Der Text ist zu umfangreich f\xFCr einen Textblock (h\xF6" "chstens 65535 Bytes).");
    // A refused document is not stored; the form's Document stays as SetDocument left it.
    EXPECT_TRUE(form.Document.empty());
    form.rve->setPlainText(QStringLiteral("kurz"));
    form.OKbtn->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), mrOk);
}

TEST_F(TextBlockEditorTest, FilesOpenAndSaveByTheirExtension)
{
    const std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green255\\blue0;}"
                            "\\qc\\f0\\fs21\\b Titel\\par\\pard\\highlight1 \\'e4\\'f6\\'fc\\'df\\'80 \\u937? \\{\\}\\\\\\par}";
    WriteFile("a.rtf", rtf);
    WriteFile("b.RTF", rtf);
    // An .rvf file holding RTF opens like .rtf; d.rvf holds other bytes and is refused.
    WriteFile("c.rvf", rtf);
    WriteFile("d.rvf", "RVF\x01\x02 fremd");
    // The UTF-8 byte-order mark is dropped and CRLF, CR and LF each become a paragraph break.
    // f.txt is not valid UTF-8 but still reads as "grüß".
    WriteFile("e.txt", "\xEF\xBB\xBF" "\xC3\xA4" "eins\r\nzwei\rdrei\n");
    WriteFile("f.txt", "gr\xFC\xDF\n");
    WriteFile("g.doc", rtf);
    WriteFile("h", rtf);
    // Files of the largest size the editor opens, and one byte more.
    constexpr uintmax_t Largest = 16u * 1024 * 1024;
    for (const auto& [name, size] : { std::pair { "grenze.rtf", Largest }, std::pair { "gross.rtf", Largest + 1 },
             std::pair { "gross.txt", Largest + 1 } }) {
        WriteFile(name, "");
        fs::resize_file(folder / name, size);
    }
    const QString rich = QString::fromUtf8("Titel\näöüß€ Ω {}\\");
    struct Case {
        const char* Name;
        bool Read;
        QString Text; // the document afterwards
        const char* Message;
    };
    const Case cases[] = {
        { "a.rtf", true, rich, nullptr },
        { "b.RTF", true, rich, nullptr },
        { "c.rvf", true, rich, nullptr },
        { "d.rvf", false, QStringLiteral("vorher"), "Dateiformat kann nicht importiert werden!" },
        { "e.txt", true, QString::fromUtf8("äeins\nzwei\ndrei"), nullptr },
        { "f.txt", true, QString::fromUtf8("grüß"), nullptr },
        { "g.doc", false, QStringLiteral("vorher"), "Dateiformat kann nicht importiert werden!" },
        { "h", false, QStringLiteral("vorher"), "Dateiformat kann nicht importiert werden!" },
        { "grenze.rtf", false, QStringLiteral("vorher"), "Dateiformat kann nicht importiert werden!" },
        { "gross.rtf", false, QStringLiteral("vorher"), "Datei ist zu gro\xDF." },
        { "gross.txt", false, QStringLiteral("vorher"), "Datei ist zu gro\xDF." },
    };
    for (const Case& k : cases) {
        Tricheditform form;
        // Every form starts with "vorher", so a failed open can be seen to leave the document
        // unchanged.
        form.SetDocument({ 'v', 'o', 'r', 'h', 'e', 'r' });
        form.FormShow();
        Messages.clear();
        EXPECT_EQ(form.OpenFile(Path(k.Name)), k.Read) << k.Name;
        EXPECT_EQ(Typed(form), k.Text) << k.Name;
        // Only the first message counts; a case without a message expects none.
        EXPECT_EQ(Messages.empty() ? std::string() : Messages.front(), k.Message ? k.Message : "") << k.Name;
    }

    Tricheditform form;
    form.SetDocument({});
    form.FormShow();
    ASSERT_TRUE(form.OpenFile(Path("a.rtf")));
    // Saved as the editor's format, as RTF: the bytes the block keeps, the
    // same again when read and saved once more.
    ASSERT_TRUE(form.SaveFile(Path("out.rvf")));
    ASSERT_TRUE(form.SaveFile(Path("out.rtf")));
    const std::string saved = ReadFile("out.rtf");
    // The .rvf and .rtf outputs are both identical to the bytes the block would keep.
    EXPECT_EQ(saved, Text(form.DocumentBytes()));
    EXPECT_EQ(ReadFile("out.rvf"), saved);
    EXPECT_NE(saved.find("\\highlight1"), std::string::npos);
    ASSERT_TRUE(form.OpenFile(Path("out.rtf")));
    ASSERT_TRUE(form.SaveFile(Path("again.rtf")));
    // Reading the saved RTF and saving it again gives the same bytes.
    EXPECT_EQ(ReadFile("again.rtf"), saved);
    ASSERT_TRUE(form.SaveFile(Path("out.txt")));
    // Text output is UTF-8 without a byte-order mark, with a line feed after each paragraph.
    EXPECT_EQ(ReadFile("out.txt"), "Titel\n\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xE2\x82\xAC \xCE\xA9 {}\\\n");
    // Other extensions and unwritable places write nothing and say so.
    Messages.clear();
    EXPECT_FALSE(form.SaveFile(Path("out.doc")));
    EXPECT_FALSE(fs::exists(folder / "out.doc"));
    EXPECT_FALSE(form.SaveFile(Path("missing/x.rtf")));
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[0], "Dateiformat kann nicht exportiert werden!");
    // The write-failure message names the full path.
    EXPECT_EQ(Messages[1], "Datei konnte nicht gespeichert werden: " + Path("missing/x.rtf"));
}

TEST_F(TextBlockEditorTest, PlaceholdersOfferVersesAndShowValues)
{
    TVoice* second = AddVoice(2);
    // Three verses on the second voice add the last three placeholder entries, rows 16 to 18.
    second->Verses = { "a", "b", "c" };
    {
        Tricheditform form;
        form.SetDocument({});
        form.FormShow();
        ASSERT_EQ(form.LBmakro->count(), 19);
        EXPECT_EQ(form.LBmakro->item(0)->text(), QStringLiteral("Dateipfad"));
        EXPECT_EQ(form.LBmakro->item(16)->text(), QStringLiteral("<STR2,2>"));
        EXPECT_EQ(form.LBmakro->item(18)->text(), QStringLiteral("<STR2,4>"));
        // The concept view has no layout to fill values in.
        EXPECT_TRUE(form.MInhalt->isHidden());
        form.LBmakro->setCurrentRow(12);
        form.Makroeinfuegenbtn->click();
        // Inserting row 12 types its placeholder at the cursor of the empty document.
        EXPECT_EQ(Typed(form), QStringLiteral("<SEITE>"));
    }
    AddLayout();
    Cursor.CurrentLayout = 0;
    WorkHeader().Title = "Eins\x85Zwei";
    Tricheditform form;
    form.SetDocument({});
    form.FormShow();
    EXPECT_FALSE(form.MInhalt->isHidden());
    form.LBmakro->setCurrentRow(3);
    // With a layout present, selecting row 3 shows the work title, with the byte between the words
    // shown as a line break.
    EXPECT_EQ(form.MInhalt->toPlainText(), QStringLiteral("Eins\nZwei"));
}

class MarginLinesTest : public TextBlockEditorTest {
protected:
    void SetUp() override
    {
        TextBlockEditorTest::SetUp();
        // The layout gets a flowing block with Flags 0 and a margin line with Flags 1|2 on pages 2
        // to 5; only the margin line belongs in the list.
        layout = &AddLayout();
        Cursor.CurrentLayout = 0;
        auto flowing = std::make_unique<TLayoutItem>();
        flowing->Kind = ItemRichText;
        TTextBlockPlacement text;
        text.Document = { 'f', 'l', 'i', 'e', 's', 's' };
        flowing->Payload = text;
        layout->Items.Add(std::move(flowing));
        auto header = std::make_unique<TLayoutItem>();
        header->Kind = ItemRichText;
        TTextBlockPlacement line;
        line.Flags = 1 | 2;
        line.FirstPage = 2;
        line.LastPage = 5;
        line.Document = { 'K', 'o', 'p', 'f' };
        header->Payload = line;
        layout->Items.Add(std::move(header));
    }
    std::vector<uint8_t> Items() const
    {
        // Serialises the whole item list so tests can compare it byte for byte.
        TMemoryStream s;
        WriteLayoutItems(s, layout->Items);
        return s.Data;
    }
    static QString Rows(const TRandzeilenForm& form)
    {
        // Each row reads "from-to parity text", and rows are joined with "|".
        QStringList rows;
        for (int i = 0; i < form.ListView1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* r = form.ListView1->topLevelItem(i);
            rows << QStringLiteral("%1-%2 %3 %4").arg(r->text(0), r->text(1), r->text(2), r->text(3));
        }
        return rows.join(u'|');
    }
    TLayout* layout = nullptr;
};

TEST_F(MarginLinesTest, ListCommandsWorkOnTheItemList)
{
    const std::pair<int, const char*> words[] = { { 1, "inaktiv" }, { 3, "ungerade" }, { 5, "gerade" }, { 7, "immer" } };
    for (const auto& [flags, word] : words)
        EXPECT_STREQ(MarginLineParityWord(flags), word);

    TRandzeilenForm form(layout->Items);
    form.FillList();
    // The flowing block is not listed.
    EXPECT_EQ(Rows(form), QStringLiteral("2-5 ungerade Kopf"));
    // "Neu" untouched: inactive, pages 1 to 999, 300 points down.
    OnNextDialog("richeditform", [](QDialog* d) {
        auto& editor = *static_cast<Tricheditform*>(d);
        editor.rve->setPlainText(QStringLiteral("Seite <SEITE>"));
        editor.OKbtn->click();
    });
    // BitBtn2 is "Neu", which opens the editor on a fresh block and appends the result.
    form.BitBtn2->click();
    EXPECT_EQ(Rows(form), QStringLiteral("2-5 ungerade Kopf|1-999 inaktiv Seite <SEITE>"));
    ASSERT_EQ(layout->Items.Count(), 3);
    const TTextBlockPlacement& added = *layout->Items[2]->As<TTextBlockPlacement>();
    EXPECT_EQ(added.Flags, 1);
    EXPECT_EQ(added.VerticalPosition, 300);

    // "Kopieren" of the second row, with even pages ticked.
    form.ListView1->setCurrentItem(form.ListView1->topLevelItem(1));
    OnNextDialog("richeditform", [](QDialog* d) {
        auto& editor = *static_cast<Tricheditform*>(d);
        editor.CSeiteG->setChecked(true);
        editor.OKbtn->click();
    });
    // BitBtn3 copies the selected row, with the editor's changes applied to the copy.
    form.BitBtn3->click();
    EXPECT_EQ(Rows(form),
        QStringLiteral("2-5 ungerade Kopf|1-999 inaktiv Seite <SEITE>|1-999 gerade Seite <SEITE>"));
    // "Ändern" keeps the selection on the changed row.
    form.ListView1->setCurrentItem(form.ListView1->topLevelItem(0));
    OnNextDialog("richeditform", [](QDialog* d) {
        auto& editor = *static_cast<Tricheditform*>(d);
        TypeAndLeave(editor.EbisSeite, QStringLiteral("7"));
        editor.OKbtn->click();
    });
    // BitBtn4 is "Ändern"; the new last page shows in the first row.
    form.BitBtn4->click();
    EXPECT_TRUE(Rows(form).startsWith(QStringLiteral("2-7 ungerade Kopf|")));
    EXPECT_EQ(form.ListView1->currentItem(), form.ListView1->topLevelItem(0));
    // "Löschen": No and Cancel keep the line, Yes removes it.
    for (int answer : { mrNo, mrCancel, mrYes }) {
        Answer = answer;
        form.ListView1->setCurrentItem(form.ListView1->topLevelItem(1));
        form.BitBtn5->click();
    }
    EXPECT_EQ(Questions, std::vector<std::string>(3, "Diese Randzeile entfernen?"));
    EXPECT_EQ(Rows(form), QStringLiteral("2-7 ungerade Kopf|1-999 gerade Seite <SEITE>"));
    // Index 0 is still the flowing block, with Flags unchanged.
    EXPECT_EQ(layout->Items[0]->As<TTextBlockPlacement>()->Flags, 0); // the flowing block stays
}

TEST_F(MarginLinesTest, CancelRestoresTheListWithoutUndoEntries)
{
    const std::vector<uint8_t> before = Items();
    for (bool confirm : { false, true }) {
        // The dialog adds a line and deletes the first one, leaving one row. It then closes with
        // OK or with BitBtn1, the cancel button.
        OnNextDialog("RandzeilenForm", [confirm](QDialog* d) {
            auto& form = *static_cast<TRandzeilenForm*>(d);
            // Updates are held off while the margin-line dialog is open.
            EXPECT_TRUE(Modes.NoUpdate);
            OnNextDialog("richeditform", [](QDialog* e) { static_cast<Tricheditform*>(e)->OKbtn->click(); });
            form.BitBtn2->click();
            form.ListView1->setCurrentItem(form.ListView1->topLevelItem(0));
            form.BitBtn5->click();
            EXPECT_EQ(form.ListView1->topLevelItemCount(), 1);
            (confirm ? form.OKbtn : form.BitBtn1)->click();
        });
        Randzeilen_ActnExecute(nullptr);
        // The update hold is lifted again after the dialog closes, whichever way it closed.
        EXPECT_FALSE(Modes.NoUpdate);
        EXPECT_EQ(RedoList().Count(), 0);
        if (!confirm) {
            // Cancel restores the item bytes and records no undo entry.
            EXPECT_EQ(Items(), before);
            EXPECT_EQ(UndoList().Count(), 0);
        }
    }
    // Only the confirmed run adds an undo entry, and undoing it restores the original bytes.
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Randzeilen \xE4ndern");
    EXPECT_NE(Items(), before);
    Undo();
    EXPECT_EQ(Items(), before);
}

} // namespace
} // namespace mvd::test
