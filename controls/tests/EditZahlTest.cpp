// The number edit, the spin edit and the whole-number frame as widgets:
// typing, pasting, leaving with a range, separators that change, stepping
// with acceleration and the frame's text rules.
#include "EditZahl.h"
#include "SpinEditEx.h"
#include "SpinEditFrame.h"

#include "ControlsTestSupport.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <limits>
#include <memory>

namespace mvd {
namespace {

class EditZahlTest : public test::ControlsTest {
protected:
    // A window with the edit and a second edit to move the focus to.
    template <typename Edit>
    Edit* Show()
    {
        // The window is owned by the fixture and freed with it. The second edit lets tests move
        // the focus away, and waiting for the active window makes sure focus events arrive.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        auto* edit = new Edit(window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return edit;
    }
    void Leave(QLineEdit* edit)
    {
        // The focus goes in and then out, and pending events are processed so the edit's leave
        // handling has run before the test checks it.
        edit->setFocus();
        other->setFocus();
        QCoreApplication::processEvents();
    }
    std::unique_ptr<QWidget> window;
    QLineEdit* other = nullptr;
};

TEST_F(EditZahlTest, TypingGoesThroughTheFilter)
{
    TEditZahl* e = Show<TEditZahl>();
    EXPECT_EQ(e->text(), "0");
    e->SetDecimals(2);
    EXPECT_EQ(e->text(), "0,00");
    e->SetDecimals(-1);
    e->setFocus();
    e->selectAll();
    // Typed with the text selected, a minus toggles the sign wherever it is typed ("15-" gives
    // "-15"), and a second one removes it again.
    QTest::keyClicks(e, "15-");
    EXPECT_EQ(e->text(), "-15");
    QTest::keyClicks(e, "-");
    EXPECT_EQ(e->text(), "15");
    e->SetPositivOnly(true);
    // With PositivOnly the minus is ignored without a beep, while 'x' is rejected with one.
    QTest::keyClicks(e, "-");
    EXPECT_EQ(e->text(), "15");
    EXPECT_EQ(Beeps, 0);
    QTest::keyClicks(e, "x");
    EXPECT_EQ(Beeps, 1);
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), "1");

    int pressed = 0;
    // The handler runs once per key. Setting the key to QChar() swallows it, and a new character
    // replaces it, so "98" arrives as "7" after "1".
    e->OnKeyPress = [&](TEditZahl*, QChar& key) {
        ++pressed;
        if (key == u'9')
            key = QChar();
        else if (key == u'8')
            key = u'7';
    };
    QTest::keyClicks(e, "98");
    EXPECT_EQ(e->text(), "17");
    EXPECT_EQ(pressed, 2);
}

TEST_F(EditZahlTest, AClickIntoAnUnfocusedEditSelectsTheNumberAndCopyCleansIt)
{
    TEditZahl* e = Show<TEditZahl>();
    e->SetNumberFormat(TNumberFormat::Thousands);
    e->SetValue(1234.5L);
    other->setFocus();
    // The first click into an unfocused edit selects the whole number, grouping included. The
    // second places the caret, and a copy leaves out the thousands separator.
    QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(e->width() - 10, e->height() / 2));
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->selectedText(), "1.234,5");
    QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(e->width() - 10, e->height() / 2));
    EXPECT_FALSE(e->hasSelectedText()); // the second click places the caret
    e->selectAll();
    QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1234,5");
}

TEST_F(EditZahlTest, ThousandsGroupOnKeyUp)
{
    TEditZahl* e = Show<TEditZahl>();
    e->SetNumberFormat(TNumberFormat::Thousands);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, "1234");
    EXPECT_EQ(e->text(), "1.234");
    // Grouping is applied while typing, and the caret stays at the end, position 5 of "1.234".
    EXPECT_EQ(e->cursorPosition(), 5);
    EXPECT_EQ(e->GetValue(), 1234);
}

TEST_F(EditZahlTest, PasteFeedsEveryCharacterThroughTheFilter)
{
    TEditZahl* e = Show<TEditZahl>();
    e->setFocus();
    e->setCursorPosition(1);
    // The grouping dot is rejected with one beep, and the pasted digits end up without a leading
    // 0.
    e->PasteText(QStringLiteral("1.234,5"));
    EXPECT_EQ(e->text(), "1234,5");
    EXPECT_EQ(Beeps, 1);

    QGuiApplication::clipboard()->setText(QStringLiteral("7a8"));
    e->selectAll();
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), "78");
    EXPECT_EQ(Beeps, 2);
    // The context menu's paste goes through the filter as well.
    QGuiApplication::clipboard()->setText(QStringLiteral("4x2"));
    e->selectAll();
    // The timer fires while the context menu runs its own loop, picks its paste entry and closes
    // it. The pasted "4x2" loses the "x" with one more beep.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("&Einfügen"))
                action->trigger();
        menu->close();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), e->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(e, &menuEvent);
    EXPECT_EQ(e->text(), "42");
    EXPECT_EQ(Beeps, 3);

    e->selectAll();
    // A paste of 100000 digits stops at 8192 characters.
    e->PasteText(QString(100000, u'9')); // returns at once, without growing beyond any written number
    EXPECT_EQ(e->text(), QString(8192, u'9'));
}

TEST_F(EditZahlTest, LeavingChecksTheRange)
{
    TEditZahl* e = Show<TEditZahl>();
    e->SetMaxValue(10);
    e->SetMinValue(1);
    int exits = 0;
    e->OnExit = [&](TEditZahl*) { ++exits; };
    e->setText(QStringLiteral("12"));
    // An out-of-range value on leaving is clamped to the maximum with a beep. OnExit is not
    // called, and the focus is taken back.
    Leave(e);
    EXPECT_EQ(e->text(), "10");
    EXPECT_EQ(Beeps, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(e->hasFocus()); // taken back

    int invalid = 0;
    // Once OnInvalidEntry is set, it replaces the clamping and the beep, so "12" stays.
    e->OnInvalidEntry = [&](TEditZahl*) { ++invalid; };
    e->setText(QStringLiteral("12"));
    Leave(e);
    EXPECT_EQ(e->text(), "12");
    EXPECT_EQ(invalid, 1);
    EXPECT_EQ(Beeps, 1);

    e->setText(QStringLiteral("5"));
    Leave(e);
    EXPECT_EQ(exits, 1);

    // Without a range any value passes; with NilAllowed an empty text stays.
    TEditZahl free;
    free.setText(QStringLiteral("-99999"));
    free.SetNilAllowed(true);
    free.SetEmpty(true);
    EXPECT_TRUE(free.Empty());
    EXPECT_EQ(free.text(), "");
    free.SetEmpty(false);
    EXPECT_EQ(free.text(), "0");
}

TEST_F(EditZahlTest, BoundsAreCheckedAgainstEachOther)
{
    TEditZahl a;
    // The order matters. SetMaxValue(-1) while the minimum is still 0 leaves a maximum of 0, but
    // setting the minimum first keeps -1.
    a.SetMaxValue(-1);
    a.SetMinValue(-5);
    EXPECT_EQ(a.MinValue(), -5);
    EXPECT_EQ(a.MaxValue(), 0);
    TEditZahl b;
    b.SetMinValue(-5);
    b.SetMaxValue(-1);
    EXPECT_EQ(b.MinValue(), -5);
    EXPECT_EQ(b.MaxValue(), -1);
}

TEST_F(EditZahlTest, ValuesNeverFailToRead)
{
    TEditZahl e;
    const struct {
        const char* Text;
        long double Value;
    } cases[] = {{"2E", 2}, {"-", 0}, {"", 0}, {"abc", 0}, {"1,5E2", 150}, {"1E99999", std::numeric_limits<long double>::max()}};
    for (const auto& c : cases) {
        e.setText(QString::fromUtf8(c.Text));
        EXPECT_EQ(e.GetValue(), c.Value) << c.Text;
    }
    e.setText(QStringLiteral("1E12"));
    // GetIntValue saturates at the int32_t maximum and cuts off the fraction toward zero (-7,9 to
    // -7).
    EXPECT_EQ(e.GetIntValue(), std::numeric_limits<int32_t>::max());
    e.setText(QStringLiteral("-7,9"));
    EXPECT_EQ(e.GetIntValue(), -7);
}

TEST_F(EditZahlTest, SeparatorsFollowTheLocale)
{
    TEditZahl e;
    e.SetValue(1.5L);
    EXPECT_EQ(e.text(), "1,5");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The LocaleChange event makes the edit rewrite its text with the new separators.
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(&e, &change);
    QCoreApplication::processEvents();
    EXPECT_EQ(e.text(), "1.5");
    EXPECT_EQ(e.GetValue(), 1.5L);

    // A French locale groups with U+202F.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    TEditZahl french;
    french.SetNumberFormat(TNumberFormat::Thousands);
    french.SetValue(1234567.5L);
    EXPECT_EQ(french.text(), QStringLiteral("1\u202F234\u202F567,5"));
    EXPECT_EQ(french.GetValue(), 1234567.5L);
    french.setCursorPosition(french.text().size());
    QTest::keyClicks(&french, "2");
    // The '2' typed at the end becomes a further decimal digit.
    EXPECT_EQ(french.GetValue(), 1234567.52L);
}

TEST_F(EditZahlTest, ColoursFollowTheEnabledStateAndTheParent)
{
    QWidget parent;
    QPalette p = parent.palette();
    p.setColor(QPalette::Window, Qt::red);
    parent.setPalette(p);
    TEditZahl e(&parent);
    e.SetColor(Qt::yellow);
    e.SetDisabledColor(Qt::gray);
    EXPECT_EQ(e.palette().color(QPalette::Active, QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(e.palette().color(QPalette::Disabled, QPalette::Base), QColor(Qt::gray));
    // With ParentColor the base follows the parent's window colour, even after the parent's
    // palette changes.
    e.SetParentColor(true);
    EXPECT_EQ(e.Color(), QColor(Qt::red));
    p.setColor(QPalette::Window, Qt::green);
    parent.setPalette(p);
    EXPECT_EQ(e.palette().color(QPalette::Active, QPalette::Base), QColor(Qt::green));
    e.SetColor(Qt::blue); // another colour than the parent's ends the link
    EXPECT_FALSE(e.ParentColor());
}

TEST_F(EditZahlTest, SpinStepsAccelerateWhileClicksComeQuickly)
{
    TSpinEditEx e;
    int64_t now = 100000;
    // The injected clock makes the timing exact. At 150 ms between clicks the first six steps are
    // 1 and then the step grows, summing to 16.
    e.Clock = [&] { return now; };
    e.SetMaxValue(1000);
    long double previous = 0;
    std::vector<int> steps;
    for (int i = 0; i < 10; ++i) {
        e.StepUp(e.UpButton());
        now += 150;
        steps.push_back(static_cast<int>(e.GetValue() - previous));
        previous = e.GetValue();
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 1, 1, 1, 1, 1, 2, 2, 3, 3}));
    // After a 250 ms pause the step falls back to 1, giving 17.
    now += 250;
    e.StepUp(e.UpButton());
    EXPECT_EQ(e.GetValue(), 17);

    // Near the top the grown step falls back to the increment.
    for (int i = 0; i < 9; ++i, now += 100)
        e.StepUp(e.UpButton());
    e.SetValue(998);
    // The grown step would pass 1000, so 998 moves by the increment to 999.
    e.StepUp(e.UpButton());
    EXPECT_EQ(e.GetValue(), 999);
}

TEST_F(EditZahlTest, SpinStopsOrWrapsAtTheEnds)
{
    TSpinEditEx e;
    e.SetMaxValue(100);
    e.SetValue(99);
    // At the maximum a step is refused with a beep. With wrap on, the value jumps to the minimum 0
    // and back down to 100.
    e.StepUp();
    EXPECT_EQ(e.GetValue(), 100);
    e.StepUp();
    EXPECT_EQ(e.GetValue(), 100);
    EXPECT_EQ(Beeps, 1);
    e.SetWrap(true);
    e.StepUp();
    EXPECT_EQ(e.GetValue(), 0);
    e.StepDown();
    EXPECT_EQ(e.GetValue(), 100);

    // No range: steps never grow.
    TSpinEditEx free;
    int64_t now = 0;
    // Clicks come only 10 ms apart, yet without a range all 12 steps stay at 1.
    free.Clock = [&] { return now += 10; };
    for (int i = 0; i < 12; ++i)
        free.StepDown();
    EXPECT_EQ(free.GetValue(), -12);
}

TEST_F(EditZahlTest, SpinRoundsToTheIncrement)
{
    const struct {
        // The value is rounded to Min + k × Increment with ties to the even k. For example, (4 −
        // 1) / 2 = 1.5 gives k = 2 and 5. (10 − 0) / 6 ≈ 1.67 gives 2, but 12 is out of range, so
        // 6. Without a range, 2.5 gives 2 and 3.5 gives 4.
        long double Min, Max, Increment, Value, Rounded;
    } cases[] = {
        {1, 10, 2, 4, 5},  // 1 + 2 x 2: the half goes to the even count
        {0, 10, 6, 10, 6}, // 12 would leave the range
        {0, 0, 1, 2.5L, 2},
        {0, 0, 1, 3.5L, 4},
    };
    for (const auto& c : cases) {
        TSpinEditEx e;
        e.SetMaxValue(c.Max);
        e.SetMinValue(c.Min);
        e.SetIncrement(c.Increment);
        e.SetValue(c.Value);
        e.RoundToIncrement();
        EXPECT_EQ(e.GetValue(), c.Rounded) << static_cast<double>(c.Value);
    }
}

TEST_F(EditZahlTest, SpinLeavingRoundsWithoutRangeAndWithRoundValues)
{
    TSpinEditEx* e = Show<TSpinEditEx>();
    e->setText(QStringLiteral("2,5"));
    // Without a range, leaving rounds to a whole number with ties to even.
    Leave(e);
    EXPECT_EQ(e->text(), "2");
    e->setText(QStringLiteral("3,5"));
    Leave(e);
    EXPECT_EQ(e->text(), "4");
    e->SetMaxValue(10);
    e->SetMinValue(1);
    e->SetIncrement(2);
    e->setText(QStringLiteral("4"));
    Leave(e);
    EXPECT_EQ(e->text(), "4"); // RoundValues off
    e->SetRoundValues(true);
    Leave(e);
    EXPECT_EQ(e->text(), "5");
}

TEST_F(EditZahlTest, SpinReadOnlyAndEditorDisabled)
{
    TSpinEditEx* e = Show<TSpinEditEx>();
    e->setFocus();
    e->setReadOnly(true);
    // Read-only: the button beeps without changing the value, and typing is ignored.
    e->UpButton()->click();
    EXPECT_EQ(e->GetValue(), 0);
    EXPECT_EQ(Beeps, 1);
    QTest::keyClicks(e, "5");
    EXPECT_EQ(e->text(), "0");

    e->setReadOnly(false);
    // With the editor disabled, typing beeps and pasting is ignored, but the button and the Up key
    // still step, 0 to 2.
    e->SetEditorEnabled(false);
    Beeps = 0;
    QTest::keyClicks(e, "5");
    EXPECT_EQ(e->text(), "0");
    EXPECT_EQ(Beeps, 1);
    e->UpButton()->click();
    QTest::keyClick(e, Qt::Key_Up);
    EXPECT_EQ(e->GetValue(), 2);
    e->PasteText(QStringLiteral("7"));
    EXPECT_EQ(e->GetValue(), 2);
}

TEST_F(EditZahlTest, SpinButtonsLeaveTheTextClear)
{
    TSpinEditEx* e = Show<TSpinEditEx>();
    e->resize(80, 24);
    // The up button lies within the right text margin, with 3 pixels of slack, and above the down
    // button.
    EXPECT_GE(e->UpButton()->geometry().left(), e->width() - e->textMargins().right() - 3);
    EXPECT_LE(e->UpButton()->geometry().right(), e->width());
    EXPECT_LE(e->UpButton()->geometry().bottom(), e->DownButton()->geometry().top());
}

TEST_F(EditZahlTest, WholeNumberFrame)
{
    TSpinEdit_frame* f = Show<TSpinEdit_frame>();
    f->MinWert = 0;
    f->MaxWert = 12;
    f->EWert->setFocus();
    f->EWert->clear();
    // Leading zeros are dropped.
    QTest::keyClicks(f->EWert, "007");
    EXPECT_EQ(f->EWert->text(), "7");
    EXPECT_EQ(f->Wert, 7);
    // Deleting the last digit leaves a selected "0", so the next digit replaces it.
    QTest::keyClick(f->EWert, Qt::Key_Backspace);
    EXPECT_EQ(f->EWert->text(), "0");
    EXPECT_EQ(f->EWert->selectedText(), "0");
    // The "x" is dropped and 99 is over the maximum, so the text becomes 12.
    QTest::keyClicks(f->EWert, "x99");
    EXPECT_EQ(f->EWert->text(), "12");
    EXPECT_EQ(f->Wert, 12);
    // The step up at the maximum is refused, and the step down moves to 11 and writes it back to
    // the edit.
    f->UpDown->Click(1);
    EXPECT_EQ(f->Wert, 12);
    f->UpDown->Click(-1);
    EXPECT_EQ(f->Wert, 11);
    EXPECT_EQ(f->EWert->text(), "11");
    f->EWert->setText(QStringLiteral("99999999999"));
    EXPECT_EQ(f->EWert->text(), "12");

    // The arrows follow the bounds, also beyond 100, and start from the
    // typed value.
    f->MaxWert = 200;
    // The arrows start from the typed 149 and follow the new maximum of 200.
    f->EWert->setText(QStringLiteral("149"));
    f->UpDown->Click(1);
    EXPECT_EQ(f->Wert, 150);
    EXPECT_EQ(f->EWert->text(), "150");
}

} // namespace
} // namespace mvd
