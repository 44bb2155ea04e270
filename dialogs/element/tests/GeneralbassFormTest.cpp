// "Generalbaßsymbol" over two figured-bass symbols, and the reference
// question's answers.
#include "../../kit/tests/DialogTestSupport.h"

#include "GeneralbassForm.h"
#include "ObjectNames.h"
#include "ReferenzAuswahlForm.h"
#include "SpinEditEx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace mvd::test {
namespace {

class GeneralbassFormTest : public DialogTest {
protected:
    // A figured-bass symbol with the top and middle figures (item numbers
    // of the figure lists).
    TScoreElement* Figures(int barIndex, int top, int middle)
    {
        TScoreElement* e = AddSymbol(barIndex, KindFiguredBass);
        TFiguredBassFields f {};
        f[1] = static_cast<uint8_t>(top);
        f[6] = static_cast<uint8_t>(middle);
        PackFiguredBass(e, f);
        return e;
    }
    std::unique_ptr<Tgeneralbassform> Open(bool referenceOnly = false)
    {
        auto form = std::make_unique<Tgeneralbassform>();
        form->Selection = &Selection;
        form->CursorVoice = voice;
        form->EditReferenceOnly = referenceOnly;
        form->FormShow();
        return form;
    }
    static void Ok(Tgeneralbassform& form)
    {
        form.open();
        form.OKbtn->click();
    }
    static TFiguredBassFields Fields(const TScoreElement* e)
    {
        TFiguredBassFields f;
        UnpackFiguredBass(e, f);
        return f;
    }
};

// "6" over "4" and "6" over "3": the top list shows "6", the middle none;
// a flat added at the top reaches both, the middle figures stay.
TEST_F(GeneralbassFormTest, SharedFiguresShowAndOthersStay)
{
    TScoreElement* a = Figures(0, 6, 4);
    TScoreElement* b = Figures(1, 6, 3);
    auto form = Open();
    EXPECT_EQ(form->Rows[0].wert->currentText(), QStringLiteral("6"));
    EXPECT_EQ(form->Rows[1].wert->currentIndex(), -1);
    EXPECT_EQ(ObjectNameProblems(form.get()).join(QStringLiteral("; ")).toStdString(), "");
    form->Rows[0].zusatz->setCurrentIndex(form->Rows[0].zusatz->findText(QStringLiteral("b")));
    Ok(*form);
    const int flat = form->Rows[0].zusatz->findText(QStringLiteral("b"));
    EXPECT_EQ(Fields(a)[2], flat);
    EXPECT_EQ(Fields(b)[2], flat);
    EXPECT_EQ(Fields(a)[6], 4);
    EXPECT_EQ(Fields(b)[6], 3);
}

// An untouched OK keeps every byte; height 0 stores the offset 20.
TEST_F(GeneralbassFormTest, UntouchedOkKeepsBytesAndHeightZeroIsTwenty)
{
    TScoreElement* a = Figures(0, 6, 4);
    SetSymbolVerticalPosition(a, 27);
    const auto before = a->Packed;
    {
        auto form = Open();
        Ok(*form);
    }
    EXPECT_EQ(a->Packed, before);
    auto form = Open();
    EXPECT_EQ(form->Ehoehe->text(), QStringLiteral("7,00"));
    TypeAndLeave(form->Ehoehe, QStringLiteral("0"));
    Ok(*form);
    EXPECT_DOUBLE_EQ(GetSymbolVerticalPosition(a, -1), 20);
}

// A reference changes only placement, layer, colour and size.
TEST_F(GeneralbassFormTest, ReferenceOnlyKeepsTheFigures)
{
    Figures(0, 6, 4);
    auto form = Open(true);
    for (const auto& row : form->Rows)
        EXPECT_FALSE(row.wert->isEnabled() || row.zusatz->isEnabled() || row.voran->isEnabled());
    EXPECT_TRUE(form->Ehoehe->isEnabled());
    EXPECT_TRUE(form->Cfarbbox->isEnabled());
    EXPECT_TRUE(form->XVerkleinert->isEnabled());
}

TEST_F(GeneralbassFormTest, ReferenceQuestionAnswers)
{
    const std::pair<const char*, int> cases[] = { { "Quellebtn", 1 }, { "Referenzbtn", 4 }, { "Aufloesenbtn", 6 },
        { "cancelbtn", 2 } };
    for (const auto& [button, result] : cases) {
        TReferenzAuswahlForm question;
        EXPECT_EQ(question.windowTitle(), QStringLiteral("Referenz"));
        QTimer::singleShot(0, &question, [&question, name = button] {
            question.findChild<QPushButton*>(QString::fromLatin1(name))->click();
        });
        EXPECT_EQ(question.Ask(), result) << button;
    }
}

} // namespace
} // namespace mvd::test
