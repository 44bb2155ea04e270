// The bar-reference shorthand: reading references against a voice with
// three movements, the typing and Delete rewrites, the frames and the
// choosers.
#include "BarRangeChooser.h"
#include "BarRangeFrame.h"
#include "BarReference.h"
#include "SingleBarChooser.h"
#include "SingleBarFrame.h"
#include "SpinEditEx.h"
#include "SpinEditFrame.h"

#include "ControlsTestSupport.h"
#include "../../model/tests/ModelTestSupport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QKeyEvent>
#include <QTimer>

#include <vector>

namespace mvd {
namespace {

using test::ParseMarked;
using test::WriteMarked;

// One bar for the fixtures: Number is the bar number as written in the bar header, Flags its
// section flags (1 starts a movement in the fixtures, 3 the third one) and Mark its outline mark,
// left at 0 on bars that carry none.
struct TBarSetup {
    int Number;
    int Flags = 0;
    int Mark = 0;
};

// Appends a voice whose bars carry the numbers, section flags and outline
// marks given.
void AddVoiceOf(const std::vector<TBarSetup>& bars)
{
    // Each call appends a new voice to the current work, so the call order fixes the voice
    // indices: the first voice in SetUp is 0, the second 1, and the 200-bar voice added later in
    // the range chooser test becomes 2.
    TVoice* v = CurrentWork().VoiceList.Add(CreateVoice());
    for (const TBarSetup& setup : bars) {
        TBar* b = v->Bars.Add(CreateBar());
        b->Header.BarNumber = setup.Number;
        b->Header.SectionFlags = static_cast<uint8_t>(setup.Flags);
        b->Header.OutlineMark = static_cast<uint8_t>(setup.Mark);
    }
}

// Key events with the text of each character (QTest only types ASCII).
void TypeText(QWidget* widget, const QString& text)
{
    // Each character goes out as a press and a release with key code 0 and the character as the
    // event text, so a handler that reads the text sees characters such as "Ä" or "€".
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// Voice 0, ten bars: movement 1 a pickup numbered 0 and bars 1-3 (outline
// mark 1 on the pickup, 2 on bar 2); movement 2 bars 1-3 (marks 2, 3);
// movement 3 continuing the count with 4-6.
// Voice 1, three bars numbered 1-3 in one movement.
class BarReferenceTest : public test::ControlsTest {
protected:
    // The base SetUp runs first so the application, locale and beep hook exist before the model is
    // rebuilt and the two voices are added.
    void SetUp() override
    {
        test::ControlsTest::SetUp();
        test::ResetModelForTest();
        // Traced by position: the pickup numbered 0 is running bar 1, and bar 1 of movement 2
        // (flags 1) is running bar 5. Marks 2 and 3 of movement 2 fall on running bars 6 and 7,
        // and movement 3 (flags 3) begins at running bar 8 with number 4. So every running number
        // is the position counted from 1.
        AddVoiceOf({{0, 0, 1}, {1}, {2, 0, 2}, {3}, {1, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3}, {5}, {6}});
        AddVoiceOf({{1}, {2}, {3}});
        // Messages for the user are collected rather than shown, so tests can check their wording
        // and count.
        MainWindowHooks().ShowMessage = [this](const std::string& text) { Messages.push_back(text); };
    }
    // The model is reset before the base TearDown clears the hooks and restores the locale.
    void TearDown() override
    {
        test::ResetModelForTest();
        test::ControlsTest::TearDown();
    }
    std::vector<std::string> Messages;
};

TEST_F(BarReferenceTest, ReferencesNameBarsByRunningNumber)
{
    Cursor.Taak = 5; // in movement 2
    // Traced against voice 0: "S2" is the first bar of movement 2, running 5, and "S1,1" is the
    // bar numbered 1 in movement 1, running 2. "#2" is bar number 2 of the current movement,
    // running 6, because the cursor sits in movement 2. "G2" without a movement finds the first
    // mark 2, running 3. Plain numbers are not checked against the voice ("9999", voice 7), while
    // failed lookups, unknown letters, incomplete forms and missing voices give 0.
    const struct {
        const char* Text;
        int Voice;
        int Bar;
    } cases[] = {
        {"3", 0, 3}, {"9999", 0, 9999}, {"", 0, 0}, {"S1", 0, 1}, {"S2", 0, 5}, {"S3", 0, 8}, {"S9", 0, 0},
        {"S0", 0, 0}, {"S2#3", 0, 7}, {"S2,3", 0, 7}, {"S3,4", 0, 8}, {"S3,1", 0, 0}, {"S1,1", 0, 2},
        {"#2", 0, 6}, {"G2", 0, 3}, {"S1G2", 0, 3}, {"S2G2", 0, 6}, {"S2G3", 0, 7}, {"S1G1", 0, 1},
        {"M1", 0, 0}, {"S1,", 0, 0}, {"S", 0, 0}, {"#", 0, 0}, {"x7", 0, 0},
        // Bar 0 found by a lookup is bar 1, not "nothing found".
        {"S1,1", 1, 1}, {"#1", 1, 1}, {"S1", 1, 1},
        {"3", 7, 3}, {"S1", -1, 0}, {"#1", 9, 0},
    };
    // The streamed text and voice identify a failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(ParseBarReference(c.Text, c.Voice), c.Bar) << c.Text << " in voice " << c.Voice;
}

// Each failing reference returns 0 and adds exactly one message, in call order; the first case
// expects a different wording from the other two.
TEST_F(BarReferenceTest, MissingOutlineMarksTellTheUser)
{
    EXPECT_EQ(ParseBarReference("S1G3", 0), 0);
    EXPECT_EQ(ParseBarReference("G9", 0), 0);
    EXPECT_EQ(ParseBarReference("S3G2", 0), 0);
    EXPECT_EQ(Messages, (std::vector<std::string>{"Gliederungszeichen in diesem Satz nicht vorhanden",
                                                  "Gliederungszeichen nicht vorhanden",
                                                  "Gliederungszeichen nicht vorhanden"}));
}

// An open or missing upper end becomes the voice's last bar, 10, and an unreadable or zero lower
// end becomes 1. A reference beyond the voice is clamped, so "9999" gives 10 to 10. A voice that
// does not exist gives 1 to 1.
TEST_F(BarReferenceTest, RangeEndsAreClampedToTheVoice)
{
    const struct {
        const char* Text;
        int Voice;
        int First;
        int Last;
    } cases[] = {
        {"3-7", 0, 3, 7}, {"3-", 0, 3, 10}, {"3", 0, 3, 3}, {"9999", 0, 10, 10}, {"S2#1-S2,3", 0, 5, 7},
        {"G2-S2G2", 0, 3, 6}, {"M3-7", 0, 1, 7}, {"S1,-S9", 0, 1, 10}, {"-", 0, 1, 10}, {"0-0", 0, 1, 10},
        {"S1,1", 1, 1, 1}, {"3-7", 5, 1, 1}, {"3-7", -2, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstBarOfRangeText(c.Text, c.Voice), c.First) << c.Text;
        EXPECT_EQ(LastBarOfRangeText(c.Text, c.Voice), c.Last) << c.Text;
    }
}

// States are written with "|" for the caret and "[...]" for the selection. Each key listed here is
// consumed (true) and rewrites the reference. An 's' before a plain number adds a movement prefix
// with the placeholder 1 selected ("12|" to "S[1],12"). A '#' turns "S2,3" into "S2#3". A 'g' or
// 'G' inserts a mark reference with its number selected. Letters, spaces and symbols without a
// meaning are swallowed and leave the state as it was.
TEST_F(BarReferenceTest, TypingRewritesTheReference)
{
    const struct {
        const char* Start;
        char Key;
        const char* Result;
    } cases[] = {
        {"12|", 's', "S[1],12"}, {"S1,12|", '#', "S1#[12]"}, {"#3|", 's', "S[1]#3"}, {"S2,5|", 'S', "S[2],5"},
        {"G2|", 'S', "S[1],1-G2"}, {"3-M4|", 's', "3-S[1],1"}, {"3-|", 's', "3-S[1]"},
        {"S2#3|", 'd', "S2,[3]"}, {"S2|", 't', "S2,[1]"}, {"G2|", 'D', "[1]-G2"}, {"3-G5|", '\xA7', "3-[1]"},
        {"#3|", 'T', "[3]"}, {"3-#4|", 'd', "3-[4]"}, {"7|", 'd', "[7]"},
        {"3-G5|", '#', "3-#[1]"}, {"S2,3|", '#', "S2#[3]"}, {"S2|-7", '#', "S2#[1]-7"}, {"7|", '#', "#[7]"},
        {"#7|", '#', "#[7]"}, {"3-7|", '#', "3-#[7]"},
        {"G2|", ',', "S[1],1-G2"}, {"S2#3|", ',', "S2,[3]"}, {"S2|", ',', "S2|"}, {"#4|", ',', "[4]"},
        {"3-7|", 'g', "3-G[1]"}, {"5|", 'G', "G[1]-5"}, {"G5|", 'g', "G[5]"}, {"3|", 'm', "M[1]-3"},
        {"3|", '-', "3-|"}, {"3|-7", '-', "3-|7"}, {"|", '-', "-|"},
        {"3|", 'x', "3|"}, {"3|", ' ', "3|"}, {"3|", '\xE4', "3|"}, {"3|", '?', "3|"},
    };
    for (const auto& c : cases) {
        auto s = ParseMarked<TBarTextState>(std::string(c.Start));
        EXPECT_TRUE(TypeBarReferenceChar(s, c.Key)) << c.Start << " + " << c.Key;
        EXPECT_EQ(WriteMarked<std::string>(s), c.Result) << c.Start << " + " << c.Key;
    }
    // Digits and everything else reach the edit.
    for (char key : {'5', '\b', '\x80', '~'}) {
        auto s = ParseMarked<TBarTextState>(std::string("3|"));
        EXPECT_FALSE(TypeBarReferenceChar(s, key)) << static_cast<int>(key);
        EXPECT_EQ(s.Text, "3");
    }
}

// Deleting the only digit leaves a selected placeholder 1 ("|7" to "[1]", "G|5" to "G[1]").
// Deleting a movement letter removes its whole prefix ("|S2,5" to "|5"). Deleting a selection that
// covers everything also leaves 1 ("[3-7]" to "|1"). A dash just before the caret and a caret at
// the end change nothing.
TEST_F(BarReferenceTest, DeleteKeepsTheReferenceReadable)
{
    const struct {
        const char* Start;
        const char* Result;
    } cases[] = {
        {"S2|#3", "S2|,3"}, {"|#3", "|3"}, {"G|5", "G[1]"}, {"|S2,5", "|5"}, {"|S2#3", "|#3"}, {"|G12", "|12"},
        {"1|23", "1|3"}, {"12|3", "12|"}, {"|7", "[1]"}, {"3-|7", "3-|7"}, {"3|-7", "3|-7"}, {"S1,9|", "S1,9|"},
        {"[3-7]", "|1"}, {"[3-]7", "|-7"}, {"3[-7]", "3|"}, {"G2[-G]5", "G2|-5"}, {"3[-G]", "3|"}, {"S1,[-5]", "S1,|1"},
    };
    for (const auto& c : cases) {
        auto s = ParseMarked<TBarTextState>(std::string(c.Start));
        DeleteBarReferenceChar(s);
        EXPECT_EQ(WriteMarked<std::string>(s), c.Result) << c.Start;
    }
}

TEST_F(BarReferenceTest, FramesSetAndReadBars)
{
    // A new range frame shows "1". Equal or reversed ends show an open range ("5-"), and an end
    // beyond the voice is clamped to its 10 bars ("3-10").
    Ttberframe range;
    EXPECT_EQ(range.ETaktbereich->text(), "1");
    range.SetBarRange(5, 5, 0);
    EXPECT_EQ(range.ETaktbereich->text(), "5-");
    range.SetBarRange(5, 3, 0);
    EXPECT_EQ(range.ETaktbereich->text(), "5-");
    range.SetBarRange(3, 70, 0);
    EXPECT_EQ(range.ETaktbereich->text(), "3-10");
    EXPECT_EQ(range.GetFirstBar(0), 3);
    EXPECT_EQ(range.GetLastBar(0), 10);

    // The live count: the header's count is only set when the voice is
    // written, so a voice grown since still offers every bar.
    TVoice* v = CurrentWork().VoiceList[1];
    // The header claims 3 bars while the list now holds 8, and the range 7-8 is still accepted
    // because the frame counts the bars in the list.
    v->Header.RecordedBarCount = 3;
    for (int i = 0; i < 5; ++i)
        v->Bars.Add(CreateBar());
    range.SetBarRange(7, 8, 1);
    EXPECT_EQ(range.ETaktbereich->text(), "7-8");

    // The single-bar frame starts with a reference that names no bar of voice 0, yet GetBar still
    // yields 1. Given a range text, it reads the lower end.
    Ttndframe single;
    EXPECT_EQ(single.ETaktbereich->text(), "S1,9999");
    EXPECT_EQ(single.GetBar(0), 1);
    single.SetBar(8, 1);
    EXPECT_EQ(single.ETaktbereich->text(), "8");
    single.ETaktbereich->setText(QStringLiteral("5-7"));
    EXPECT_EQ(single.GetBar(0), 5);

    range.SetShorthandHint();
    // The shorthand hint is a tooltip of seven lines.
    EXPECT_EQ(range.ETaktbereich->toolTip().split(u'\n').size(), 7);
}

TEST_F(BarReferenceTest, FramesRewriteTypedKeys)
{
    // Both frame kinds share the typing rules of TBarReferenceFrame, and each one is owned by the
    // unique_ptr for its own pass.
    for (TBarReferenceFrame* frame : std::initializer_list<TBarReferenceFrame*>{new Ttberframe, new Ttndframe}) {
        std::unique_ptr<TBarReferenceFrame> owner(frame);
        frame->ETaktbereich->setText(QStringLiteral("12"));
        frame->ETaktbereich->setCursorPosition(2);
        QTest::keyClicks(frame->ETaktbereich, "s");
        EXPECT_EQ(frame->ETaktbereich->text(), "S1,12");
        EXPECT_EQ(frame->ETaktbereich->selectedText(), "1");
        // "2" replaces the selected placeholder, while "x" and "Ä" are dropped, giving "S2,12".
        TypeText(frame->ETaktbereich, QStringLiteral("2xÄ"));
        EXPECT_EQ(frame->ETaktbereich->text(), "S2,12");
        frame->ETaktbereich->setCursorPosition(0);
        // Delete at the start removes the whole "S2," prefix.
        QTest::keyClick(frame->ETaktbereich, Qt::Key_Delete);
        EXPECT_EQ(frame->ETaktbereich->text(), "12");
        // "€" is not filtered by the frame, and the resulting text reads as no bar, which
        // FirstBarOfRangeText turns into 1.
        TypeText(frame->ETaktbereich, QStringLiteral("€"));
        EXPECT_EQ(frame->ETaktbereich->text(), "€12");
        EXPECT_EQ(FirstBarOfRangeText(frame->TextBytes(), 0), 1); // reads as no bar
    }
}

// Accepts the modal chooser once it shows, after reading its label.
void AcceptChooserLater(QString& label)
{
    // The zero timer fires inside the event loop the chooser runs while AuswaehlenClick waits, so
    // it finds the chooser as the active modal widget. The label is captured by reference and must
    // outlive the call. If no chooser is modal, the label keeps its old value.
    QTimer::singleShot(0, [&label] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* range = qobject_cast<TTaktBerAuswaehlenForm*>(modal)) {
            label = range->LKurzschrift->text();
            range->accept();
        } else if (auto* single = qobject_cast<TTaktAuswaehlenForm*>(modal)) {
            label = single->Kurzschrift->text();
            single->accept();
        }
    });
}

TEST_F(BarReferenceTest, ChoosersHandBackWhatTheyWereGiven)
{
    Ttberframe range;
    range.SetBarRange(3, 7, 0);
    QString label;
    AcceptChooserLater(label);
    // The chooser is given "3-7" and, once accepted, writes the same range back.
    range.AuswaehlenClick();
    EXPECT_EQ(label, "3-7");
    EXPECT_EQ(range.ETaktbereich->text(), "3-7");

    // An open upper end comes back as the voice's last bar.
    range.SetBarRange(5, 5, 0);
    AcceptChooserLater(label);
    range.AuswaehlenClick();
    // The frame showed "5-", and the accepted chooser writes the last bar, 10.
    EXPECT_EQ(range.ETaktbereich->text(), "5-10");

    Ttndframe single;
    single.SetBar(4, 0);
    AcceptChooserLater(label);
    single.AuswaehlenClick();
    EXPECT_EQ(label, "4");
    EXPECT_EQ(single.ETaktbereich->text(), "4");
}

TEST_F(BarReferenceTest, RangeChooserBuildsTheShorthand)
{
    // Voice 2: 200 bars; movement 2 from bar 11, numbered from 1; outline
    // mark 3 on bars 4 and 13.
    std::vector<TBarSetup> bars;
    for (int i = 0; i < 200; ++i)
        bars.push_back({i < 10 ? i + 1 : i - 9, i == 10 ? 1 : 0, i == 3 || i == 12 ? 3 : 0});
    AddVoiceOf(bars);

    TTaktBerAuswaehlenForm form;
    // VonTakt and BisTakt are running numbers in the voice chosen by AuswahlStimme.
    form.VonTakt = 2;
    form.BisTakt = 30;
    form.AuswahlStimme = 2;
    form.FormShow();
    EXPECT_EQ(form.LKurzschrift->text(), "2-30");
    EXPECT_EQ(form.LVonTaktNr->text(), "§ 2");

    form.RZaehlungsartVon->button(CountMusical)->click();
    form.FSatzVonNr->EWert->setText(QStringLiteral("2"));
    form.FvonNr->EWert->setText(QStringLiteral("5"));
    form.FbisNr->EWert->setText(QStringLiteral("20"));
    // Musical counting: bar 5 of movement 2 is running 11 + 4 = 15, while the upper end stays 20
    // in running numbers.
    EXPECT_EQ(form.VonTakt, 15);
    EXPECT_EQ(form.LKurzschrift->text(), "S2,5-20");

    form.FSatzVonNr->EWert->setText(QStringLiteral("0"));
    // Movement 0 writes the current-movement form "#".
    EXPECT_EQ(form.LKurzschrift->text(), "#5-20");
    form.RZaehlungsartVon->button(CountOutlineMark)->click();
    form.FSatzVonNr->EWert->setText(QStringLiteral("2"));
    form.FvonNr->EWert->setText(QStringLiteral("3"));
    // Mark 3 in movement 2 is running bar 13, written "S2G3".
    EXPECT_EQ(form.LKurzschrift->text(), "S2G3-20");
    form.FSatzVonNr->EWert->setText(QStringLiteral("0"));
    EXPECT_EQ(form.LKurzschrift->text(), "G3-20");

    // A missing mark leaves the label; the arrows tell the user, typing
    // does not interrupt with a message.
    Messages.clear();
    form.FvonNr->EWert->setText(QStringLiteral("6"));
    EXPECT_TRUE(Messages.empty());
    form.FvonNr->UpDown->Click(1);
    EXPECT_EQ(form.LKurzschrift->text(), "G3-20");
    EXPECT_EQ(Messages, std::vector<std::string>{"Gliederungszeichen nicht vorhanden"});

    // The upper end not behind the lower one leaves it open.
    form.RZaehlungsartVon->button(CountRunning)->click();
    form.FvonNr->EWert->setText(QStringLiteral("25"));
    EXPECT_EQ(form.LKurzschrift->text(), "25-");
    form.FbisNr->EWert->setText(QStringLiteral("30"));
    EXPECT_EQ(form.LKurzschrift->text(), "25-30");

    // Every bar of a long voice is reachable with the arrows.
    form.FvonNr->EWert->setText(QStringLiteral("149"));
    // Bar 149 + 1 is running 150, and the movement field follows to 2 because that bar lies in
    // movement 2.
    form.FvonNr->UpDown->Click(1);
    EXPECT_EQ(form.VonTakt, 150);
    EXPECT_EQ(form.LVonTaktNr->text(), "§ 150");
    EXPECT_EQ(form.FSatzVonNr->Wert, 2);
    form.FvonNr->EWert->setText(QStringLiteral("200"));
    // At the last bar the arrow does not go past 200.
    form.FvonNr->UpDown->Click(1);
    EXPECT_EQ(form.VonTakt, 200);
}

TEST_F(BarReferenceTest, SingleChooserWorksLikeOneSide)
{
    TTaktAuswaehlenForm form;
    form.VonTakt = 6;
    form.AuswahlStimme = 0;
    // Running bar 6 is bar 2 of movement 2, so the movement field shows 2.
    form.FormShow();
    EXPECT_EQ(form.Kurzschrift->text(), "6");
    EXPECT_EQ(form.SSatzVonNr->GetIntValue(), 2);
    form.RZaehlungsartVon->button(CountMusical)->click();
    EXPECT_EQ(form.Kurzschrift->text(), "6"); // musical number 6 is not in movement 2
    form.SVonNr->SetValue(3);
    // Bar number 3 of movement 2 is running bar 7.
    EXPECT_EQ(form.VonTakt, 7);
    EXPECT_EQ(form.Kurzschrift->text(), "S2,3");
    form.RZaehlungsartVon->button(CountMarker)->click();
    EXPECT_EQ(form.Kurzschrift->text(), "M3");
}

} // namespace
} // namespace mvd
