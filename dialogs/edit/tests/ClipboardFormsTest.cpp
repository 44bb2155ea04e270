// The copy, paste, memory-slot and selection-filter dialogs over small
// works built here: the tab a buffer opens on, the choices remembered,
// reference pastes refused for ids that are gone, the codes a slot stores,
// and the selection left after filtering.
#include "../../kit/tests/DialogTestSupport.h"

#include "BarRangeFrame.h"
#include "ClipboardForms.h"
#include "EditauswahlForm.h"
#include "ElementIds.h"
#include "MemorySlot.h"
#include "ObjectNames.h"
#include "SpeicherPropForm.h"
#include "Voice.h"
#include "Work.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

namespace mvd::test {
namespace {

// Fixture for the clipboard dialogs; each test records its own entries into the shared buffers
// list.
class ClipboardFormsTest : public DialogTest {
protected:
    // Clears the buffers and resets the remembered paste choices, so no test starts from the
    // choices the previous one left.
    void TearDown() override
    {
        buffers.Clear();
        PasteChoiceMemory() = TPasteChoiceMemory();
        DialogTest::TearDown();
    }
    // Elements of the kinds in bar 0 with ids, recorded as one entry.
    void RecordElements(std::initializer_list<int> kinds)
    {
        // Each element gets its own beat position, counting from 1, and a fresh id from the work
        // header; this gives the reference check in later tests real ids to look up.
        TActiveBuffer picked;
        double position = 1;
        for (const int kind : kinds) {
            TScoreElement* e = AddElement(BarAt(0), kind, position++);
            SetElementId(e, NextElementId(CurrentWork().Header));
            picked.Entries.push_back({ BarAt(0), 0, e, 0 });
        }
        TBufferSource source;
        source.Element = picked.Entries.front().Element;
        source.Selection = &picked;
        RecordBufferEntry("Symbol", BufferElements, std::max<int>(2, static_cast<int>(picked.Entries.size())), 0, 0, 0,
            source, buffers, 305);
        FreeListWithItems(&picked);
    }
    void RecordBars(int count)
    {
        std::vector<TBar*> bars;
        for (int b = 0; b < count; ++b)
            bars.push_back(BarAt(b));
        TBufferSource source;
        source.BarList = &bars;
        RecordBufferEntry("Takte", BufferBars, std::max(2, count), 0, 0, 0, source, buffers, 0);
    }
    int VisibleTab(const TPasteSepzialForm& form)
    {
        // Returns the index of the one visible tab: -1 when none is visible and 99 when several
        // are, so a case expecting a single tab fails if others show too.
        int shown = -1;
        for (int i = 0; i < form.TabAuswahl->count(); ++i)
            if (form.TabAuswahl->isTabVisible(i))
                shown = shown < 0 ? i : 99;
        return shown;
    }

    TBufferList buffers;
};

TEST_F(ClipboardFormsTest, CopyChoicesAndCut)
{
    TCopySepzialForm form;
    EXPECT_TRUE(ObjectNameProblems(&form).isEmpty()) << ObjectNameProblems(&form).join(", ").toStdString();
    // Bars 1 to 6 come out as the range text "1-6".
    form.FormShow(0, 1, 6);
    EXPECT_EQ(form.tberframe1->ETaktbereich->text(), QStringLiteral("1-6"));
    struct TCase {
        QRadioButton* Button;
        int Choice;
        bool Cut;
    };
    const TCase cases[] = { { form.rbSymbole, 0, true }, { form.rbTakte1, 1, true }, { form.rbTakte2, 2, true },
        { form.rbStimme, 3, false }, { form.rbStimme21, 4, false } };
    // Each copy choice is checked in turn: cutting is offered only for the first three, and
    // Choice() reports the button's position as its number.
    for (const TCase& c : cases) {
        c.Button->setChecked(true);
        EXPECT_EQ(form.ausschneidenbtn->isEnabled(), c.Cut) << c.Choice;
        EXPECT_EQ(form.Choice().Choice, c.Choice);
    }
    // Typing a range chooses "Taktbereich".
    form.tberframe1->ETaktbereich->setText(QStringLiteral("2-4"));
    // setText alone does not emit textEdited, so the signal is sent by hand to trigger the form's
    // reaction to typing.
    emit form.tberframe1->ETaktbereich->textEdited(QStringLiteral("2-4"));
    EXPECT_TRUE(form.rbTakte2->isChecked());
    EXPECT_EQ(form.Choice().FirstBar, 2);
    EXPECT_EQ(form.Choice().LastBar, 4);
    // open() shows the dialog without blocking, so the click below can close it and set result();
    // the cut button closes with mrYes.
    form.open();
    form.ausschneidenbtn->click();
    EXPECT_EQ(form.result(), mrYes);
}

TEST_F(ClipboardFormsTest, PasteOpensOnTheTabOfTheBuffer)
{
    struct TCase {
        const char* Name;
        std::initializer_list<int> Kinds; // empty: three bars
        int Tab;
        const char* Label;
    };
    // Two chord symbols and a single fermata open the symbol tab, a mix with notes opens the first
    // tab, and recorded bars open the bar tab; the label counts the recorded items.
    const TCase cases[] = { { "chord symbols", { KindChordSymbol, KindChordSymbol }, 1, "2 Symbole" },
        { "notes and symbols", { 8, KindStaccato, 9 }, 0, "3 Symbole" }, { "one symbol", { KindFermata }, 1, "1 Symbol" },
        { "bars", {}, 2, "3 Takte" } };
    for (const TCase& c : cases) {
        buffers.Clear();
        // An empty kind list stands for three recorded bars.
        if (c.Kinds.size())
            RecordElements(c.Kinds);
        else
            RecordBars(3);
        TPasteSepzialForm form;
        form.FormShow(buffers, InitialPasteChoice(buffers));
        EXPECT_EQ(VisibleTab(form), c.Tab) << c.Name;
        EXPECT_EQ(form.TabAuswahl->currentIndex(), c.Tab) << c.Name;
        EXPECT_EQ(form.Lzwischenablage->text(), QString::fromLatin1(c.Label)) << c.Name;
        EXPECT_TRUE(form.Sanzahl->isEnabled());
    }
}

TEST_F(ClipboardFormsTest, CopyRemembersReferenceDoesNotAndGoneIdsRefuseReference)
{
    RecordBars(2);
    // Each opening asks again whether the first buffer can be pasted as a reference, so the last
    // block sees the ids vanish.
    const auto open = [&](TPasteSepzialForm& form) {
        TPasteChoice start = InitialPasteChoice(buffers);
        start.ReferenceAllowed = CanPasteAsReference(*buffers[0]);
        form.FormShow(buffers, start);
    };
    {
        TPasteSepzialForm form;
        EXPECT_TRUE(ObjectNameProblems(&form).isEmpty()) << ObjectNameProblems(&form).join(", ").toStdString();
        open(form);
        EXPECT_TRUE(form.rbTakte[0]->isChecked());
        EXPECT_TRUE(form.referenzOKbtn->isEnabled());
        form.rbTakte[1]->setChecked(true);
        form.open();
        form.referenzOKbtn->click();
        EXPECT_EQ(form.result(), mrYes);
        EXPECT_EQ(form.Choice().Variant, 1);
    }
    // After the reference paste the memory holds 1 and the next dialog still opens on the first
    // variant. A plain OK with the second variant makes it 2, and the dialog after that opens on
    // the second variant.
    EXPECT_EQ(PasteChoiceMemory().Bars, 1);
    {
        TPasteSepzialForm form;
        open(form);
        EXPECT_TRUE(form.rbTakte[0]->isChecked());
        form.rbTakte[1]->setChecked(true);
        form.Sanzahl->setValue(3);
        EXPECT_TRUE(PressAndClose(form, form.OKbtn));
        EXPECT_EQ(form.Choice().Count, 3);
    }
    EXPECT_EQ(PasteChoiceMemory().Bars, 2);
    {
        TPasteSepzialForm form;
        open(form);
        EXPECT_TRUE(form.rbTakte[1]->isChecked());
        // A layer choice for added bars picks "Takte ab dem aktuellen Takt
        // hinzufügen".
        form.CtaktADDbox->setCurrentIndex(2);
        // activated is only emitted on a user choice, so it is emitted by hand after setting the
        // index.
        emit form.CtaktADDbox->activated(2);
        EXPECT_TRUE(form.rbTakte[3]->isChecked());
    }
    // The work read again: the ids the buffer names are gone.
    RaiseWorkGeneration();
    TPasteSepzialForm form;
    open(form);
    // With the ids gone, CanPasteAsReference refuses and the reference button stays disabled.
    EXPECT_FALSE(form.referenzOKbtn->isEnabled());
}

TEST_F(ClipboardFormsTest, CueSizePresetAndVoiceTab)
{
    RecordElements({ 8, 9 });
    TPasteSepzialForm form;
    form.FormShow(buffers, InitialPasteChoice(buffers));
    // The cue preset sets the symbol layer to "Ebene 6", which Choice() reports zero-based as 5.
    // It also picks the third symbol variant, turns on transposition and makes the reference
    // button the default.
    form.Stichnotenbtn->click();
    EXPECT_EQ(form.CsymboleADDbox->currentText(), QStringLiteral("Ebene 6"));
    EXPECT_TRUE(form.rbSymbole[2]->isChecked());
    EXPECT_TRUE(form.transpositionbtn->isChecked());
    EXPECT_TRUE(form.referenzOKbtn->isDefault());
    const TPasteChoice choice = form.Choice();
    EXPECT_EQ(choice.Variant, 2);
    EXPECT_EQ(choice.ElementLayers, 5);
    EXPECT_TRUE(choice.Transpose);

    form.Sanzahl->setValue(7);
    // Switching to the voice tab, index 3, resets the count to 1 and disables both the count and
    // its label.
    form.TabAuswahl->setCurrentIndex(3);
    EXPECT_EQ(form.Sanzahl->value(), 1);
    EXPECT_FALSE(form.Sanzahl->isEnabled());
    EXPECT_FALSE(form.LAnzahl->isEnabled());
}

TEST_F(ClipboardFormsTest, SlotPropertiesShowAndStore)
{
    TSpeicherstruk slot;
    RecordElements({ KindStaccato, KindStaccato, KindStaccato });
    // The recorded entry moves into the slot's own buffers; the test clears them at the end,
    // before the slot goes away.
    slot.Buffers.Add(std::move(buffers.Extract(0)));
    slot.Caption = "Punkte";
    // 676 is the eighth number in MemorySlotImages, hence row 7 below.
    slot.ImageIndex = 676;
    slot.PasteCode = 121;
    TSpeicherPropForm form(slot, 3);
    EXPECT_TRUE(ObjectNameProblems(&form).isEmpty()) << ObjectNameProblems(&form).join(", ").toStdString();
    form.FormShow();
    EXPECT_EQ(form.Lzwischenablage->text(), QStringLiteral("3 Symbole"));
    EXPECT_EQ(form.Lshortcut->text(), QStringLiteral("Umschalt + Strg + F3"));
    EXPECT_EQ(form.Ebeschreibung->text(), QStringLiteral("Punkte"));
    EXPECT_EQ(form.Bildauswahl->currentRow(), 7);
    EXPECT_EQ(form.Bildauswahl->count(), 20);
    EXPECT_TRUE(form.Ropt[1]->isChecked());
    EXPECT_TRUE(form.Creferenz->isChecked());
    EXPECT_EQ(form.Ropt[3]->text(), QStringLiteral("Z\u00e4hlzeiten der Symbole im Takt beibehalten"));
    // Storing without any change gives the same code back.
    EXPECT_TRUE(PressAndClose(form, form.OKbtn));
    EXPECT_EQ(slot.PasteCode, 121);

    form.FormShow();
    form.Ropt[3]->setChecked(true);
    form.Ebeschreibung->setText(QStringLiteral("Staccati"));
    // Row 19 holds the last number, 686.
    form.Bildauswahl->setCurrentRow(19);
    EXPECT_TRUE(PressAndClose(form, form.OKbtn));
    EXPECT_EQ(slot.PasteCode, 123);
    EXPECT_EQ(slot.Caption, "Staccati");
    EXPECT_EQ(slot.ImageIndex, 686);

    form.FormShow();
    form.Rnoaktion->setChecked(true);
    form.Creferenz->setChecked(false);
    // Cancel leaves the slot as it was, whatever the controls show.
    PressAndClose(form, form.cancelbtn);
    EXPECT_EQ(slot.PasteCode, 123);
    // Only the paste-dialog choice is changed before this store.
    form.FormShow();
    form.Rnoaktion->setChecked(true);
    EXPECT_TRUE(PressAndClose(form, form.OKbtn));
    EXPECT_EQ(slot.PasteCode, 100);
    // 686 is in the picture list and 668 is not, so only the first has an icon.
    EXPECT_FALSE(MemorySlotIcon(686).isNull());
    EXPECT_TRUE(MemorySlotIcon(668).isNull());
    slot.Buffers.Clear();
}

TEST_F(ClipboardFormsTest, SlotOfOtherContentOffersTheDialogOnly)
{
    TSpeicherstruk slot;
    TBufferSource source;
    source.Voice = voice;
    // A voice buffer is content that no direct paste fits.
    RecordBufferEntry("Stimme", BufferVoice, 1, 0, 0, 0, source, slot.Buffers, 0);
    slot.PasteCode = 42;
    TSpeicherPropForm form(slot, 1);
    form.FormShow();
    EXPECT_EQ(form.Lzwischenablage->text(), QStringLiteral("Inhalt nicht zul\u00e4ssig"));
    for (QRadioButton* option : form.Ropt)
        EXPECT_TRUE(option->isHidden());
    EXPECT_TRUE(form.Rnoaktion->isChecked());
    EXPECT_TRUE(PressAndClose(form, form.OKbtn));
    // With only the dialog choice offered, the stored code becomes 0 whatever the slot held
    // before.
    EXPECT_EQ(slot.PasteCode, 0);
    slot.Buffers.Clear();
}

TEST_F(ClipboardFormsTest, SelectionFilterDialog)
{
    TActiveBuffer selection;
    // Each element lands one beat position after those already in its bar, so elements in one bar
    // never share a position.
    const auto select = [&](int bar, int kind, int layer) {
        TScoreElement* e = AddElement(BarAt(bar), kind, 1 + BarAt(bar)->Elements.Count());
        SetElementLayer(e, layer);
        selection.Entries.push_back({ BarAt(bar), 0, e, 0 });
    };
    // Five elements: two in bar 1 on layer 1, one in bar 2 on layer 2, a rest in bar 3 and one in
    // bar 5 on layer 2, counting bars and layers from 1 as the dialog shows them.
    select(0, 8, 0);
    select(0, KindSlurStart, 0);
    select(1, 9, 1);
    select(2, KindRest, 0);
    select(4, 10, 1);
    TeditauswahlForm form(selection);
    EXPECT_TRUE(ObjectNameProblems(&form).isEmpty()) << ObjectNameProblems(&form).join(", ").toStdString();
    form.FormShow();
    // The range is shown 1-based: bars 0 to 4 give "1-5".
    EXPECT_EQ(form.Ebereich->text(), QStringLiteral("1-5"));
    // Only the layers the selection uses get a layer button.
    EXPECT_FALSE(form.Sebene[0]->isHidden());
    EXPECT_FALSE(form.Sebene[1]->isHidden());
    EXPECT_TRUE(form.Sebene[2]->isHidden());
    // In the grouped view the five elements make four rows.
    EXPECT_EQ(form.CheckListBox1->count(), 4);
    struct TCase {
        QPushButton* Button;
        std::vector<bool> Checked; // notes 1, slur, notes 2, rest
        bool Ok;
    };
    const TCase cases[] = { { form.nurnotenbtn, { true, false, true, false }, true },
        { form.nurPausenbtn, { false, false, false, true }, true },
        { form.nurnotenPausenbtn, { true, false, true, true }, true },
        { form.nurSymbolebtn, { false, true, false, false }, true }, { form.Snix, { false, false, false, false }, false },
        { form.Salles, { true, true, true, true }, true } };
    // Each quick button sets the checks by kind; with nothing checked, OK is disabled.
    for (const TCase& c : cases) {
        c.Button->click();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(form.CheckListBox1->item(i)->checkState() == Qt::Checked, c.Checked[static_cast<size_t>(i)])
                << c.Button->objectName().toStdString() << " " << i;
        EXPECT_EQ(form.OKbtn->isEnabled(), c.Ok) << c.Button->objectName().toStdString();
    }
    // Layer 2 off, then bars 1-3 typed: the layer-2 notes and bar 5 leave.
    form.Sebene[1]->click();
    // Switching layer 2 off drops its row.
    EXPECT_EQ(form.CheckListBox1->count(), 3);
    const auto type = [&](const QString& text) {
        form.Ebereich->setText(text);
        emit form.Ebereich->textEdited(text);
    };
    // Any typing in the range field selects the range choice, even text that is not a range.
    type(QStringLiteral("x"));
    EXPECT_TRUE(form.Rauswahl->isChecked());
    type(QStringLiteral("1-3"));
    form.Selementeeinzeln->click();
    EXPECT_EQ(form.CheckListBox1->count(), 3);
    EXPECT_TRUE(form.CheckListBox1->item(0)->text().startsWith(QStringLiteral("Noten in Takt \u00a71 auf Z\u00e4hlzeit ")))
        << form.CheckListBox1->item(0)->text().toStdString();
    form.open();
    // The clipboard button filters too and closes with mrYes; the bar-5 element goes because it
    // lies outside 1-3.
    form.BitBtn2->click();
    EXPECT_EQ(form.result(), mrYes);
    EXPECT_EQ(selection.Entries.size(), 4u); // the layer-2 note of bar 2 has no row and stays
    for (const auto& entry : selection.Entries)
        EXPECT_LE(entry.Bar->BarIndex, 2);
    FreeListWithItems(&selection);
}

} // namespace
} // namespace mvd::test
