// The go-to-voice, go-to-bar, bar-numbering and outline-mark dialogs over
// small works built here: what they list, what they hand back, what they
// refuse and what they write into the bars.
#include "../../kit/tests/DialogTestSupport.h"

#include "Bar.h"
#include "BarRangeFrame.h"
#include "GliederungszeichenForm.h"
#include "NavigationForms.h"
#include "ObjectNames.h"
#include "OutlineMarkEdits.h"
#include "SingleBarFrame.h"
#include "SystemDef.h"
#include "Voice.h"
#include "Work.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

namespace mvd::test {
namespace {

QStringList Column(const QTreeWidget* list, int column)
{
    // Collects one column's texts from the top-level items in their shown order, so a sort shows
    // up in the result.
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

class NavigationFormsTest : public DialogTest {
protected:
    void SetUp() override
    {
        // Builds three voices: voice 0 named Sopran, voice 1 with 4 bars and voice 2 with 8 bars
        // named Alt.
        DialogTest::SetUp();
        voice->Header.Name = "Sopran";
        AddVoice(4); // no name: shown by its number
        AddVoice(8)->Header.Name = "Alt";
        // Voice 1 takes voice 0 as its template. The template-only filter drops it for that
        // reason.
        VoiceList()[1]->Header.TemplateVoice = 0;
        auto staff = std::make_unique<TStaffEntry>();
        // A staff entry is added for voice 2 only, and in the list only Alt's row has an icon.
        staff->Voice = 2;
        ConceptSystemDef().Staves.Add(std::move(staff));
    }
};

TEST_F(NavigationFormsTest, GoToVoiceListsPreselectsAndReturns)
{
    Cursor.Stiak = 0;
    TGeheZuStimmeForm form;
    EXPECT_TRUE(ObjectNameProblems(&form).isEmpty()) << ObjectNameProblems(&form).join(", ").toStdString();
    // Setting Result before FormShow preselects voice 2's row. OK with no change hands back 2.
    form.Result = 2;
    form.FormShow();
    EXPECT_EQ(Column(form.Stimmenliste, 1), (QStringList { "Sopran", "[Stimme Nr. 2]", "Alt" }));
    EXPECT_TRUE(form.Stimmenliste->topLevelItem(0)->icon(0).isNull());
    EXPECT_FALSE(form.Stimmenliste->topLevelItem(2)->icon(0).isNull());
    EXPECT_EQ(form.Stimmenliste->currentItem()->text(1), QStringLiteral("Alt"));
    EXPECT_TRUE(form.Salle->isChecked() && form.SStimme->isChecked() && !form.Restraus->isChecked());
    EXPECT_TRUE(PressAndClose(form, form.OKbtn));
    EXPECT_EQ(form.Result, 2);

    // "nur Vorlagestimmen" leaves out the voice that follows another.
    form.Svorlage->click();
    EXPECT_EQ(Column(form.Stimmenliste, 1), (QStringList { "Sopran", "Alt" }));
    // Sorting by name; OK without a row gives -1.
    form.StimmenlisteColumnClick(1);
    EXPECT_EQ(Column(form.Stimmenliste, 1), (QStringList { "Alt", "Sopran" }));
    form.Stimmenliste->clearSelection();
    // With no row selected, OK hands back -1.
    EXPECT_TRUE(PressAndClose(form, form.OKbtn));
    EXPECT_EQ(form.Result, -1);
}

TEST_F(NavigationFormsTest, GoToVoiceOptionsAndDeletionMode)
{
    // With this header value, the list starts sorted by name.
    WorkHeader().SettingsValue2 = 1; // voices sorted by name
    TGeheZuStimmeForm hiding;
    // HideShownOption 1 checks the template-only button, the voice-plus button and the rest-out
    // button.
    hiding.HideShownOption = 1;
    hiding.FormShow();
    EXPECT_TRUE(hiding.Svorlage->isChecked() && hiding.StimmePlusCo->isChecked() && hiding.Restraus->isChecked());
    EXPECT_EQ(Column(hiding.Stimmenliste, 1), (QStringList { "Alt", "Sopran" }));

    TGeheZuStimmeForm deleting;
    // Mode 1 is deletion. The title changes, all five filter buttons are hidden, and all three
    // voices are listed.
    deleting.Mode = 1;
    deleting.Result = 1;
    deleting.FormShow();
    EXPECT_EQ(deleting.windowTitle(), QStringLiteral("Stimme l\u00f6schen"));
    for (QPushButton* b : { deleting.Salle, deleting.Svorlage, deleting.SStimme, deleting.StimmePlusCo, deleting.Restraus })
        EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
    EXPECT_EQ(deleting.Stimmenliste->topLevelItemCount(), 3);
    EXPECT_TRUE(PressAndClose(deleting, deleting.OKbtn));
    EXPECT_EQ(deleting.Result, 1);
}

TEST_F(NavigationFormsTest, GoToBarByNumberAndFromTheList)
{
    Cursor.Stiak = 2;
    TVoice* alt = VoiceList()[2];
    // Bars 1 and 7 carry outline marks and bar 5 a marker. Each shows as one row with a section
    // sign and its 1-based bar number.
    alt->Bars[0]->Header.OutlineMark = 1;
    alt->Bars[4]->Header.Marker = "Coda";
    alt->Bars[6]->Header.OutlineMark = 28;
    TGeheZuTaktForm form(2);
    EXPECT_TRUE(ObjectNameProblems(&form).isEmpty()) << ObjectNameProblems(&form).join(", ").toStdString();
    form.FormShow();
    EXPECT_EQ(Column(form.Gliederungszeichenliste, 0), (QStringList { "\u00a71", "\u00a75", "\u00a77" }));
    EXPECT_EQ(Column(form.Gliederungszeichenliste, 1), (QStringList { "1", "", "28" }));
    EXPECT_EQ(Column(form.Gliederungszeichenliste, 2), (QStringList { "", "Coda", "" }));
    struct TCase {
        const char* Typed;
        int Result;
    };
    // Typed bar numbers are 1-based, and Result is a 0-based bar index held inside the voice. In
    // the 8-bar voice, 12 gives 7, 3 gives 2 and 0 gives 0.
    for (const TCase c : { TCase { "12", 7 }, TCase { "3", 2 }, TCase { "0", 0 } }) {
        TypeAndLeave(form.Zieltakt_frame->ETaktbereich, QString::fromLatin1(c.Typed));
        EXPECT_TRUE(PressAndClose(form, form.OKbtn));
        EXPECT_EQ(form.Result, c.Result) << c.Typed;
    }
    // On the list page, the current row decides: row 1, bar 5, gives index 4.
    form.PageControl1->setCurrentIndex(1);
    form.Gliederungszeichenliste->setCurrentItem(form.Gliederungszeichenliste->topLevelItem(1));
    EXPECT_TRUE(PressAndClose(form, form.OKbtn));
    EXPECT_EQ(form.Result, 4);
    form.Gliederungszeichenliste->topLevelItem(0)->setSelected(true);
    form.Gliederungszeichenliste->setCurrentItem(form.Gliederungszeichenliste->topLevelItem(0));
    EXPECT_TRUE(PressAndClose(form, form.OKbtn));
    EXPECT_EQ(form.Result, 0);

    // A fresh form on the list page with no row picked gives 0.
    TGeheZuTaktForm fresh(2);
    fresh.FormShow();
    fresh.PageControl1->setCurrentIndex(1);
    EXPECT_TRUE(PressAndClose(fresh, fresh.OKbtn));
    EXPECT_EQ(fresh.Result, 0);
}

TEST_F(NavigationFormsTest, BarNumbersRefuseWhatCannotBeNumbered)
{
    TActiveBuffer selection;
    TTaktzahlenForm form(2, selection);
    EXPECT_TRUE(ObjectNameProblems(&form).isEmpty()) << ObjectNameProblems(&form).join(", ").toStdString();
    // The bar arguments are 0-based, and the frame shows them 1-based, so 3 and 7 show as 4-8.
    form.FormShow(3, 7);
    EXPECT_EQ(form.tberframe1->ETaktbereich->text(), QStringLiteral("4-8"));
    EXPECT_TRUE(form.Rstimme->isChecked());
    EXPECT_EQ(form.Satzanfaenge->checkedId(), 2);
    EXPECT_TRUE(PressAndClose(form, form.OKbtn));
    // OK on the whole voice gives the voice's full range of 0 to 7.
    EXPECT_EQ(form.FirstBar, 0);
    EXPECT_EQ(form.LastBar, 7);

    struct TCase {
        const char* Name;
        QRadioButton* Range;
        const char* RangeText; // null: left as it is
        const char* Start;
        const char* Message; // empty: taken
    };
    // Each refused case must keep the dialog open and show exactly its one message. The last case
    // is taken: a negative start counts as a number.
    const TCase cases[] = {
        { "nothing selected", form.Rmarkiert, nullptr, "1", "Eingabe des Taktbereichs nicht g\xFCltig!" },
        { "inverted", form.Rtakte, "5-3", "1", "Eingabe des Taktbereichs nicht g\xFCltig!" },
        { "empty range", form.Rtakte, "", "1", "Eingabe des Taktbereichs nicht g\xFCltig!" },
        { "blank range", form.Rtakte, "  ", "1", "Eingabe des Taktbereichs nicht g\xFCltig!" },
        { "no digits", form.Rstimme, nullptr, "abc", "Neuer Taktzahlenstart ist keine Zahl!" },
        { "empty start", form.Rstimme, nullptr, "", "Neuer Taktzahlenstart ist keine Zahl!" },
        { "range", form.Rtakte, "2-5", "-3", "" },
    };
    for (const TCase& c : cases) {
        Messages.clear();
        c.Range->setChecked(true);
        if (c.RangeText)
            TypeAndLeave(form.tberframe1->ETaktbereich, QString::fromLatin1(c.RangeText));
        form.Etaktzahlstart->setText(QString::fromLatin1(c.Start));
        const bool closed = PressAndClose(form, form.OKbtn);
        // An empty Message makes the case expect the dialog to close.
        EXPECT_EQ(closed, !*c.Message) << c.Name;
        EXPECT_EQ(Messages, *c.Message ? std::vector<std::string> { c.Message } : std::vector<std::string> {}) << c.Name;
    }
    // The accepted range 2-5 is stored 0-based as 1 to 4.
    EXPECT_EQ(form.FirstBar, 1);
    EXPECT_EQ(form.LastBar, 4);

    // The selected elements' bars make the range.
    TBar* alt = VoiceList()[2]->Bars[5];
    // Entries in bars 5 and 2 are listed in that order, yet the range becomes 2 to 5, from the
    // lowest bar to the highest.
    selection.Entries.push_back({ alt, 2, AddElement(alt, 8, 1), 0 });
    selection.Entries.push_back({ VoiceList()[2]->Bars[2], 2, AddElement(VoiceList()[2]->Bars[2], 8, 1), 0 });
    form.Rmarkiert->setChecked(true);
    form.Etaktzahlstart->setText(QStringLiteral("1"));
    EXPECT_TRUE(PressAndClose(form, form.OKbtn));
    EXPECT_EQ(form.FirstBar, 2);
    EXPECT_EQ(form.LastBar, 5);
    // Frees the entries and the elements added for them.
    FreeListWithItems(&selection);
}

class OutlineMarksFormTest : public DialogTest {
protected:
    // Reads the outline mark of a 0-based bar in the fixture's voice.
    uint8_t Mark(int bar) const { return voice->Bars[bar]->Header.OutlineMark; }
};

TEST_F(OutlineMarksFormTest, NumberAndLetterBoxesFollowEachOther)
{
    TGliederungszeichenForm form(0);
    EXPECT_TRUE(ObjectNameProblems(&form).isEmpty()) << ObjectNameProblems(&form).join(", ").toStdString();
    form.FormShow();
    EXPECT_EQ(form.LVGliederungszeichen->topLevelItemCount(), 0);
    struct TCase {
        const char* Letters;
        int Number;
        bool Refused;
    };
    form.GlNummer->setValue(5);
    // Letters count in base 26 with no zero digit: AB is 26 + 2 = 28, and IU is 9 × 26 + 21 = 255,
    // the top value. JA would give 261 and is refused, as is a1, which has a digit. A refused
    // entry leaves the number unchanged and sets the tooltip. Lower-case letters are taken.
    const TCase cases[] = { { "AB", 28, false }, { "a", 1, false }, { "IU", 255, false }, { "JA", 255, true },
        { "a1", 255, true }, { "Z", 26, false } };
    for (const TCase& c : cases) {
        form.GlBuchstabe->setText(QString::fromLatin1(c.Letters));
        EXPECT_EQ(form.GlNummer->value(), c.Number) << c.Letters;
        EXPECT_EQ(form.GlBuchstabe->toolTip() == QStringLiteral("h\u00f6chstens IU (255)"), c.Refused) << c.Letters;
    }
    // Setting the number writes the letters, so 27 gives AA and clears the refusal tooltip.
    form.GlNummer->setValue(27);
    EXPECT_EQ(form.GlBuchstabe->text(), QStringLiteral("AA"));
    EXPECT_TRUE(form.GlBuchstabe->toolTip().isEmpty());
}

TEST_F(OutlineMarksFormTest, ButtonsWriteTheBars)
{
    TGliederungszeichenForm form(0);
    form.FormShow();
    const auto mark = [&](const char* bar, int number) {
        TypeAndLeave(form.Taktnummer->ETaktbereich, QString::fromLatin1(bar));
        form.GlNummer->setValue(number);
        // BNeuEinf writes the mark into the bar at once.
        form.BNeuEinf->click();
    };
    mark("2", 3);
    mark("5", 1);
    // Rows show letters / number and are ordered by bar, so bar 2 comes before bar 5.
    mark("2", 7); // the same bar again: still one row
    EXPECT_EQ(Column(form.LVGliederungszeichen, 0), (QStringList { "G / 7", "A / 1" }));
    EXPECT_EQ(Mark(1), 7);

    // "Takt" twice: descending; renumbering then gives the last bar 1.
    form.LVGliederungszeichenColumnClick(1);
    form.LVGliederungszeichenColumnClick(1);
    EXPECT_EQ(Column(form.LVGliederungszeichen, 1), (QStringList { "\u00a75", "\u00a72" }));
    form.BNeuDurchnum->click();
    EXPECT_EQ(Mark(4), 1);
    EXPECT_EQ(Mark(1), 2);

    // "ändern" moves the selected row's mark to the frame's bar.
    form.LVGliederungszeichen->setCurrentItem(form.LVGliederungszeichen->topLevelItem(1));
    // Selecting a row loads its 1-based bar number into the frame.
    EXPECT_EQ(form.Taktnummer->GetBar(0), 2);
    TypeAndLeave(form.Taktnummer->ETaktbereich, QStringLiteral("6"));
    // BitBtn4 clears bar 2's mark and writes the same mark to bar 6.
    form.BitBtn4->click();
    EXPECT_EQ(Mark(1), 0);
    EXPECT_EQ(Mark(5), 2);

    // "löschen" on the selected row; "alle löschen" on the rest.
    form.LVGliederungszeichen->setCurrentItem(form.LVGliederungszeichen->topLevelItem(0));
    form.BLoeschen->click();
    EXPECT_EQ(form.LVGliederungszeichen->topLevelItemCount(), 1);
    // BitBtn2 clears every remaining mark in the voice.
    form.BitBtn2->click();
    EXPECT_TRUE(MarkedBars(0).empty());
}

TEST_F(OutlineMarksFormTest, MovementStartsAndTheFollowingVoiceOnOkOnly)
{
    // Bars 0, 2 and 4 are flagged as movement starts, and bar 3 already has mark 40.
    for (const int start : { 0, 2, 4 })
        voice->Bars[start]->Header.SectionFlags |= 1;
    voice->Bars[3]->Header.OutlineMark = 40;
    TVoice* follower = AddVoice(4);
    follower->Header.TemplateVoice = 0;
    {
        TGliederungszeichenForm form(0);
        form.FormShow();
        // BitBtn3 numbers the movement starts 1, 2 and 3 in bar order. The rows stay ordered by
        // bar, so bar 3's mark 40 falls between them.
        form.BitBtn3->click();
        EXPECT_EQ(Column(form.LVGliederungszeichen, 0), (QStringList { "A / 1", "B / 2", "AN / 40", "C / 3" }));
        EXPECT_TRUE(PressAndClose(form, form.cancelbtn));
        // Cancel leaves the voice that follows voice 0 without marks.
        EXPECT_TRUE(MarkedBars(1).empty());
    }
    TGliederungszeichenForm form(0);
    form.FormShow();
    // OK on a second form copies voice 0's marks at bars 0 and 2, written by the first form, and
    // bar 3's 40 into the follower. Bar 4 lies beyond the follower's four bars.
    EXPECT_TRUE(PressAndClose(form, form.OKbtn));
    EXPECT_EQ(MarkedBars(1), (std::vector<int> { 0, 2, 3 }));
    EXPECT_EQ(follower->Bars[3]->Header.OutlineMark, 40);
}

TEST_F(OutlineMarksFormTest, AVoiceWithoutBarsTakesNoMark)
{
    AddVoice(0);
    TGliederungszeichenForm form(1);
    form.FormShow();
    // Every writing button is clicked on a voice with no bars. No row may appear, and OK must
    // still close the dialog.
    for (QPushButton* b : { form.BNeuEinf, form.BitBtn4, form.BitBtn3, form.BNeuDurchnum, form.BitBtn2 })
        b->click();
    EXPECT_EQ(form.LVGliederungszeichen->topLevelItemCount(), 0);
    EXPECT_TRUE(PressAndClose(form, form.OKbtn));
}

} // namespace
} // namespace mvd::test
