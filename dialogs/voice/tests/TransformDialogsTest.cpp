// The transposition and accordion-tablature dialogs over small works built
// here: what each shows of the job, what it writes back, the values it
// cannot show left as they were, and the refusals.
#include "../../kit/tests/DialogTestSupport.h"

#include "AccordionInstrument.h"
#include "Bar.h"
#include "BarRangeFrame.h"
#include "DefaultParameterSet.h"
#include "FontTable.h"
#include "InstrumentForms.h"
#include "ObjectNames.h"
#include "ScoreElement.h"
#include "Settings.h"
#include "SingleBarFrame.h"
#include "TextCodec.h"
#include "TransformDialogRules.h"
#include "TransformJob.h"
#include "TranscriptionForms.h"
#include "TranspositionForm.h"
#include "Voice.h"
#include "Work.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <memory>
#include <vector>

namespace mvd::test {
namespace {

TAccordionInstrument Instrument(const std::string& name)
{
    TAccordionInstrument i;
    i.SetName(name);
    return i;
}

// Closes the dialog through the given button and returns its result code. Tests use it to tell OK
// (mrOk), "Schließen" (mrYes) and Cancel (mrCancel) apart.
int Press(QDialog& form, QAbstractButton* button)
{
    PressAndClose(form, button);
    return form.result();
}

// Settings, the instrument lists and the transcription messages are global. SetUp therefore saves
// Settings before resetting it, and TearDown empties the lists and messages and restores Settings,
// so no test sees another test's leftovers.
class TransformDialogsTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        savedSettings = Settings;
        Settings = TSettings();
        CurrentWork().ParameterSet = DefaultParameterSet();
        // Each of the three models gets the same three instruments, so DefaultTabInstr values 0 to
        // 2 select a real entry and 9 falls past the end.
        for (TAccordionModel model : { TAccordionModel::Steirische, TAccordionModel::Club, TAccordionModel::Schwyz }) {
            InstrumentList(model) = { Instrument("G-C-F"), Instrument("A-D-G"), Instrument("B-Es-As") };
        }
        // Twelve fonts with ids 1 to 12 sit at indexes 0 to 11, so index 10 holds id 11. The
        // font-label and font-move tests depend on this layout.
        for (int n = 1; n <= 12; ++n) {
            TFontTableEntry entry;
            entry.Id = static_cast<uint8_t>(n);
            entry.Font.Name = "Arial";
            entry.Font.Size = -10 - n;
            CurrentWork().Header.FontTable.push_back(entry);
        }
        // The first voice is named "Melodie"; LStimme must show this name.
        voice->Header.Name = "Melodie";
        // The job is rebuilt for every test. RangeMode starts at 1, and the tests that type a bar
        // range expect it to be stored as 2.
        job = TTransformJob {};
        job.FirstBar = 1;
        job.TargetVoice = 1;
        job.RangeMode = 1;
    }
    void TearDown() override
    {
        for (TAccordionModel model : { TAccordionModel::Steirische, TAccordionModel::Club, TAccordionModel::Schwyz })
            InstrumentList(model).clear();
        TranscriptionMessages().clear();
        Settings = savedSettings;
        DialogTest::TearDown();
    }

    TSettings savedSettings;
    TTransformJob job;
};

TEST_F(TransformDialogsTest, SteirischeShowsAndStoresTheJob)
{
    AddVoice(3)->Header.Name = "Begleitung";
    ParameterSet().SetBellowsLineThickness(6);
    ParameterSet().SetBellowsLineHeight(17);
    // The slider shows a bellows height of 17 as "-3" and stores "0" as 20, so the text is the
    // height minus 20.
    Settings.DefaultTabInstr = 9; // beyond the list: the last instrument
    // TablatureType 22 must appear as ComboBox2 index 1, and choosing index 6 must store type 7.
    job.TablatureType = 22;
    // Bit i of CarryOverMask is XInhalt[i]: 1|8 checks boxes 0 and 3, and ticking box 5 later adds
    // 32.
    job.CarryOverMask = 1 | 8;
    job.ChordHeight = -20;
    // Accompaniment[0] feeds C24, so 1 selects index 1. Accompaniment[2] feeds C34, and 3 has no
    // item there.
    job.Accompaniment = { 1, 2, 3, 2, 1 };
    // Font id 11 is found at table index 10, whose description LBegleitschrift must show.
    job.TablatureFont = 11;
    job.FormatSetChoice = 4;
    job.AutoFormat = 1;
    TTranskriptionSteirischeForm form(job);
    EXPECT_EQ(form.ComboBox2->currentIndex(), 1);
    EXPECT_EQ(form.Variantenbild->Type(), 22);
    EXPECT_EQ(form.CBalgDicke->currentText(), QStringLiteral("fett"));
    EXPECT_EQ(form.EBalghoehe->text(), QStringLiteral("-3"));
    EXPECT_EQ(form.Cinstrumentenliste->currentIndex(), 2);
    EXPECT_EQ(form.LStimme->text(), QStringLiteral("Melodie"));
    EXPECT_EQ(form.CZielStimme->count(), 1); // every voice but the first
    EXPECT_TRUE(form.XInhalt[0]->isChecked());
    EXPECT_TRUE(form.XInhalt[3]->isChecked());
    EXPECT_FALSE(form.XInhalt[1]->isChecked());
    EXPECT_EQ(form.C24->currentIndex(), 1);
    EXPECT_EQ(form.C44->currentIndex(), 2);
    EXPECT_EQ(form.C34->currentIndex(), -1); // 3 is no pattern of 3/4
    EXPECT_EQ(form.LBegleitschrift->text(), ToQString(DescribeFontRec(CurrentWork().Header.FontTable[10].Font)));
    EXPECT_TRUE(form.ZielTakt->isHidden());

    form.ComboBox2->setCurrentIndex(6);
    form.CBalgDicke->setCurrentIndex(3);
    form.EBalghoehe->setText(QStringLiteral("0"));
    // RVorhandeneNoten stores TargetVoice 0 and TargetStartBar 1. Without a typed range the job
    // spans bars 1 to 6 of the voice.
    form.RVorhandeneNoten->setChecked(true);
    form.XInhalt[5]->setChecked(true);
    EXPECT_EQ(Press(form, form.OKbtn), mrOk);
    EXPECT_EQ(job.TablatureType, 7);
    EXPECT_EQ(ParameterSet().BellowsLineThickness(), 8);
    EXPECT_EQ(ParameterSet().BellowsLineHeight(), 20);
    EXPECT_EQ(job.TargetVoice, 0);
    EXPECT_EQ(job.TargetStartBar, 1);
    EXPECT_EQ(job.FirstBar, 1);
    EXPECT_EQ(job.LastBar, 6);
    EXPECT_EQ(job.ContentMask, 255);
    EXPECT_EQ(job.CarryOverMask, 1 | 8 | 32);
    EXPECT_EQ(job.ChordHeight, -20);
    // The pattern without an item stays as the job had it.
    EXPECT_EQ(job.Accompaniment, (std::array<uint8_t, 5> { 1, 2, 3, 2, 1 }));
    // The index shown for the instrument beyond the list (2) is written back as the new default.
    EXPECT_EQ(Settings.DefaultTabInstr, 2);
}

TEST_F(TransformDialogsTest, PatternBoxesFollowTheMetresOfTheRange)
{
    // Bars 1-3 in 3/4, bar 4 in common time.
    for (int b = 0; b < 3; ++b) {
        // Sets bars 1 to 3 to 3/4, so a range inside them may only show the 3/4 pattern box.
        voice->Bars[b]->Header.Numerator = 3;
        voice->Bars[b]->Header.Denominator = 4;
    }
    // MetreDisplay 1 marks bar 4 as common time. Typing the range 3-4 must therefore also show
    // C44.
    voice->Bars[3]->Header.MetreDisplay = 1;
    job.Accompaniment = { 2, 2, 0, 2, 2 };
    TTranskriptionSteirischeForm form(job);
    TypeAndLeave(form.quelltakte->ETaktbereich, QStringLiteral("1-3"));
    EXPECT_TRUE(form.RTakte->isChecked());
    EXPECT_FALSE(form.C34->isHidden());
    for (QComboBox* box : { form.C24, form.C44, form.C38, form.C68 })
        EXPECT_TRUE(box->isHidden()) << box->objectName().toStdString();
    // Typing a new range and leaving the edit re-evaluates which pattern boxes are visible.
    TypeAndLeave(form.quelltakte->ETaktbereich, QStringLiteral("3-4"));
    EXPECT_FALSE(form.C44->isHidden());
    TypeAndLeave(form.quelltakte->ETaktbereich, QStringLiteral("1-3"));
    form.C34->setCurrentIndex(1);
    form.C24->setCurrentIndex(1); // hidden: not stored
    // "Schließen" also writes the job back. Only the visible C34 changes index 2 from 0 to 1; the
    // hidden C24 keeps its value.
    EXPECT_EQ(Press(form, form.Schliessenbtn), mrYes);
    EXPECT_EQ(job.Accompaniment, (std::array<uint8_t, 5> { 2, 2, 1, 2, 2 }));
    EXPECT_EQ(job.RangeMode, 2);
    EXPECT_EQ(job.FirstBar, 1);
    EXPECT_EQ(job.LastBar, 3);
}

TEST_F(TransformDialogsTest, ClubAndSchwyzVariantsAndTheClubWarning)
{
    // In the Club form type 9 appears as CVariante index 1 and index 3 stores 11, an offset of 8.
    job.TablatureType = 9;
    // The Club form shows Accompaniment[0] in CBassbezeichnung and stores that box's index back
    // into it.
    job.Accompaniment[0] = 1;
    {
        TTranskriptionClubmodellForm form(job);
        EXPECT_EQ(form.CVariante->currentIndex(), 1);
        EXPECT_EQ(form.CBassbezeichnung->currentIndex(), 1);
        EXPECT_FALSE(form.XInhalt[4]->isEnabled());
        // The warning is computed when the whole-voice radio is clicked. It names bars without
        // chord symbols, and it clears once all six bars get a chord symbol and the radio is
        // clicked again.
        form.Rganzestimme->click();
        EXPECT_TRUE(form.LWarnung->text().startsWith(QStringLiteral("Es besitzen nicht alle Takte")));
        for (int b = 0; b < 6; ++b)
            AddElement(voice->Bars[b], KindChordSymbol, 1);
        form.Rganzestimme->click();
        EXPECT_TRUE(form.LWarnung->text().isEmpty());
        form.CVariante->setCurrentIndex(3);
        form.CBassbezeichnung->setCurrentIndex(0);
        EXPECT_EQ(Press(form, form.Schliessenbtn), mrYes);
        EXPECT_EQ(job.TablatureType, 11);
        EXPECT_EQ(job.Accompaniment[0], 0);
    }
    // The Schwyz form shows type 20 as index 2 and stores index 0 as 18, an offset of 18.
    // RNeueStimme stores TargetVoice -1.
    job.TablatureType = 20;
    TTranskriptionSchwyzeroergeliForm schwyz(job);
    EXPECT_EQ(schwyz.CVariante->currentIndex(), 2);
    schwyz.CVariante->setCurrentIndex(0);
    schwyz.RNeueStimme->setChecked(true);
    EXPECT_EQ(Press(schwyz, schwyz.OKbtn), mrOk);
    EXPECT_EQ(job.TablatureType, 18);
    EXPECT_EQ(job.TargetVoice, -1);
    EXPECT_EQ(job.TargetStartBar, 1);

    // A type outside the model's table selects nothing and is kept.
    job.TablatureType = 2;
    // Cancel writes nothing, so the type that had no item is kept as 2.
    TTranskriptionClubmodellForm club(job);
    EXPECT_EQ(club.CVariante->currentIndex(), -1);
    EXPECT_EQ(Press(club, club.cancelbtn), mrCancel);
    EXPECT_EQ(job.TablatureType, 2);
}

TEST_F(TransformDialogsTest, AnEmptyInstrumentListLeavesOnlyCancel)
{
    // With no instruments and an unreadable definition file, the form reports the path once. It
    // then disables every button that would need an instrument, leaving only Cancel usable.
    ClubInstrumentList().clear();
    Settings.ClubharmDatei = "/nirgends/club.dat";
    TTranskriptionClubmodellForm form(job);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Instrumentendefinition nicht verf\xFCgbar (/nirgends/club.dat)! Installation nicht fehlerfrei!");
    EXPECT_FALSE(form.OKbtn->isEnabled());
    EXPECT_FALSE(form.Schliessenbtn->isEnabled());
    EXPECT_FALSE(form.BInstrumentendefinition->isEnabled());
    EXPECT_EQ(form.Cinstrumentenliste->count(), 0);
}

TEST_F(TransformDialogsTest, AnInstrumentSavedAsNewIsListedAndChosen)
{
    // The editor saves into this temporary file, which the test removes at the end.
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "club-transkription.dat";
    Settings.ClubharmDatei = file.string();
    TTranskriptionClubmodellForm form(job);
    form.Cinstrumentenliste->setCurrentIndex(1);
    // The definition button opens a modal editor, and click() does not return until it closes. The
    // zero-delay timer runs inside that editor's event loop, fills in the name and clicks Neubtn.
    QTimer::singleShot(0, [] {
        if (auto* editor = qobject_cast<TCLUBInstrumentForm*>(QApplication::activeModalWidget())) {
            editor->Ename->setText(QStringLiteral("D-G-C"));
            editor->Neubtn->click();
        }
    });
    form.BInstrumentendefinition->click();
    // The new instrument is appended as the fourth entry and selected. The file then holds four
    // fixed-size records.
    ASSERT_EQ(form.Cinstrumentenliste->count(), 4);
    EXPECT_EQ(form.Cinstrumentenliste->currentIndex(), 3);
    EXPECT_EQ(form.Cinstrumentenliste->currentText(), QStringLiteral("D-G-C"));
    EXPECT_EQ(std::filesystem::file_size(file), 4u * AccordionInstrumentSize);
    std::filesystem::remove(file);
}

TEST_F(TransformDialogsTest, TheAccompanimentFontMovesToPositionTen)
{
    TFontRec chosen;
    chosen.Name = "Courier New";
    chosen.Size = -14;
    // FontAnswer answers the font dialog opened by BTabulaturzeichenschrift with Courier New.
    FontAnswer = chosen;
    job.TablatureFont = 11;
    TTranskriptionSteirischeForm form(job);
    form.BTabulaturzeichenschrift->click();
    ASSERT_EQ(Press(form, form.OKbtn), mrOk);
    const auto& table = CurrentWork().Header.FontTable;
    // The chosen font is added as a thirteenth entry and placed at index 10 under the id now
    // stored in job.TablatureFont. The entry that had id 11 ends at index 12.
    ASSERT_EQ(table.size(), 13u);
    EXPECT_EQ(table[10].Font.Name, "Courier New");
    EXPECT_EQ(table[10].Id, job.TablatureFont);
    // The entry that stood there kept its id and only moved.
    EXPECT_EQ(table[12].Id, 11);
    std::vector<int> ids;
    for (const TFontTableEntry& e : table)
        ids.push_back(e.Id);
    // Sorting the ids and finding no equal neighbours shows that no id appears twice in the table.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST_F(TransformDialogsTest, BackTranscriptionByClefAndTheJournal)
{
    const std::pair<int, const char*> models[]
        = { { 13, "Steirische Harmonika" }, { 14, "Clubmodell" }, { 15, "Schwyzer\xF6rgeli" }, { 16, "Schwyzer\xF6rgeli" } };
    // Clefs 13 to 16 each name an accordion model, and 15 and 16 share the Schwyzer model. Each
    // form lists the three instruments from SetUp.
    for (const auto& [clef, name] : models) {
        Truecktransform form(job, clef);
        EXPECT_EQ(form.Linstrument->text(), ToQString(name));
        EXPECT_EQ(form.Cinstrumentenliste->count(), 3);
    }
    // Clef 12 has no model, so RunBackTranscription cancels even without a parent widget.
    EXPECT_EQ(BackTranscriptionModel(12), -1);
    EXPECT_EQ(RunBackTranscription(nullptr, job, 12), mrCancel);
    {
        Settings.DefaultTabInstrClub = 0;
        Truecktransform form(job, 14);
        form.Cinstrumentenliste->setCurrentIndex(2);
        // "Schließen" leaves DefaultTabInstrClub at 0; only OK stores the index. OK also leaves
        // the Steirische default untouched and sets the job's type to 2.
        EXPECT_EQ(Press(form, form.Schliessenbtn), mrYes);
        EXPECT_EQ(Settings.DefaultTabInstrClub, 0); // "Schließen" keeps nothing
        Truecktransform again(job, 14);
        again.Cinstrumentenliste->setCurrentIndex(2);
        EXPECT_EQ(Press(again, again.OKbtn), mrOk);
        EXPECT_EQ(Settings.DefaultTabInstrClub, 2);
        EXPECT_EQ(Settings.DefaultTabInstr, 0);
        EXPECT_EQ(job.TablatureType, 2);
    }
    // Type 99 is not in the variant form's table, and unlike the Club form this form falls back to
    // index 0. Index 9 stores 24.
    job.TablatureType = 99;
    TTransWechselForm variant(job);
    EXPECT_EQ(variant.ComboBox2->currentIndex(), 0);
    variant.ComboBox2->setCurrentIndex(9);
    EXPECT_EQ(Press(variant, variant.OKbtn), mrOk);
    EXPECT_EQ(job.TablatureType, 24);

    // The first column shows "§" plus the second field plus one: 4 gives §5 and 0 gives §1. The
    // third field fills column 1, and the text fills column 2.
    TranscriptionMessages() = { { 1, 4, 2, "Ton nicht verf\xFCgbar" }, { 2, 0, 1, "Takt zu lang" } };
    TTransJournalForm journal;
    ASSERT_EQ(journal.Journal->rowCount(), 2);
    EXPECT_EQ(journal.Journal->item(0, 0)->text(), QStringLiteral("\u00a75"));
    EXPECT_EQ(journal.Journal->item(0, 1)->text(), QStringLiteral("2"));
    EXPECT_EQ(journal.Journal->item(0, 2)->text(), QStringLiteral("Ton nicht verf\u00fcgbar"));
    EXPECT_EQ(journal.Journal->item(1, 0)->text(), QStringLiteral("\u00a71"));
}

class TranspositionFormTest : public TransformDialogsTest {
protected:
    // Every transposition test starts with all content bits set, key-signature change on, no clef
    // (-1) and TargetMode 0.
    void SetUp() override
    {
        TransformDialogsTest::SetUp();
        job.ContentMask = 255;
        job.ChangeKeySignature = 1;
        job.Clef = -1;
        job.RangeMode = 1;
        job.TargetMode = 0;
    }
};

// A script reaches every control by a name of its own, the edits and
// buttons of the two bar frames of each dialog too (the group boxes, which
// a script never sets, stay unnamed).
TEST_F(TranspositionFormTest, EveryControlHasANameOfItsOwn)
{
    // All four dialogs share the fixture's job. Group boxes are removed from the list of problems
    // because they are never named.
    std::vector<std::unique_ptr<QDialog>> forms;
    forms.push_back(std::make_unique<TTranspositionForm>(job));
    forms.push_back(std::make_unique<TTranskriptionSteirischeForm>(job));
    forms.push_back(std::make_unique<TTranskriptionClubmodellForm>(job));
    forms.push_back(std::make_unique<TTranskriptionSchwyzeroergeliForm>(job));
    for (const auto& form : forms) {
        QStringList problems = ObjectNameProblems(form.get());
        problems.removeIf([](const QString& p) { return p.startsWith(QLatin1String("unnamed QGroupBox")); });
        EXPECT_EQ(problems.join(QStringLiteral("; ")).toStdString(), "") << form->objectName().toStdString();
    }
    // forms[0] holds the TTranspositionForm pushed first. The names of its bar-frame controls
    // carry the frame name as a prefix, as in "QuelltakteETaktbereich".
    auto* transposition = static_cast<TTranspositionForm*>(forms[0].get());
    // Three pages, of which "Instrument" stays hidden.
    ASSERT_EQ(transposition->PageControl1->count(), 3);
    EXPECT_EQ(transposition->PageControl1->tabText(2), QStringLiteral("Instrument"));
    EXPECT_TRUE(transposition->PageControl1->isTabVisible(0));
    EXPECT_TRUE(transposition->PageControl1->isTabVisible(1));
    EXPECT_FALSE(transposition->PageControl1->isTabVisible(2));
    EXPECT_EQ(transposition->Quelltakte->ETaktbereich->objectName(), QStringLiteral("QuelltakteETaktbereich"));
    EXPECT_EQ(transposition->ZielTakt->Auswaehlen->objectName(), QStringLiteral("ZielTaktAuswaehlen"));
}

TEST_F(TranspositionFormTest, KeyLabelsInstrumentKeyAndKeptKey)
{
    // The key labels follow the first bar of the range. Bar 1 has key 9 and transposition key -2,
    // and bar 3 has key 7 and no transposition key, so "in B" disappears for the range 3-4.
    voice->Bars[0]->Header.Key = 9;
    voice->Bars[0]->Header.TranspositionKey = -2;
    voice->Bars[2]->Header.Key = 7;
    TTranspositionForm form(job);
    EXPECT_EQ(form.LTonart->text(), QStringLiteral("G-Dur/e-Moll"));
    EXPECT_EQ(form.LStimmung->text(), QStringLiteral("in B"));
    // ZTonart shows 16 minus the key byte, so key 9 appears as 7.
    EXPECT_EQ(form.ZTonart->value(), 16 - 9);
    EXPECT_TRUE(form.ZielTakt->isHidden());
    TypeAndLeave(form.Quelltakte->ETaktbereich, QStringLiteral("3-4"));
    EXPECT_TRUE(form.RTakte->isChecked());
    EXPECT_EQ(form.LTonart->text(), QStringLiteral("F-Dur/d-Moll"));
    EXPECT_EQ(form.LStimmung->text(), QString());
    TypeAndLeave(form.Quelltakte->ETaktbereich, QStringLiteral("1-2"));
    EXPECT_EQ(form.LStimmung->text(), QStringLiteral("in B"));
    // OK with the key unchanged stores Kind 0 with source and target key 9. ContentMask drops from
    // 255 to 0xE0.
    EXPECT_EQ(Press(form, form.OKbtn), mrOk);
    EXPECT_EQ(job.Kind, 0);
    EXPECT_EQ(job.SourceKey, 9);
    EXPECT_EQ(job.TargetKey, 9);
    EXPECT_EQ(job.RangeMode, 2);
    EXPECT_EQ(job.FirstBar, 1);
    EXPECT_EQ(job.LastBar, 2);
    EXPECT_EQ(job.Clef, -1);
    EXPECT_EQ(job.TargetVoice, -1);
    EXPECT_EQ(job.ContentMask, 0xE0);
}

TEST_F(TranspositionFormTest, IntervalOffersAndTargets)
{
    AddVoice(9)->Header.Name = "Alt";
    AddVoice(2)->Header.Name = "Bass";
    CurrentWork().Header.SettingsValue1 = 1;
    // An IntervalSize with no matching size falls back to 1.
    job.IntervalSize = 42; // no size: "Prim"
    TTranspositionForm form(job);
    EXPECT_EQ(form.Intervallgroesse->value(), 1);
    struct TCase {
        int Size;
        bool Perfect;
    };
    // Sizes 1, 4, 5 and 8 show the pure, diminished and augmented radios and check "rein". The
    // other sizes show "groß" and check it.
    for (const TCase c : { TCase { 1, true }, TCase { 2, false }, TCase { 3, false }, TCase { 4, true }, TCase { 5, true },
             TCase { 6, false }, TCase { 7, false }, TCase { 8, true } }) {
        form.Intervallgroesse->setValue(c.Size);
        EXPECT_EQ(!form.RRein->isHidden(), c.Perfect) << c.Size;
        EXPECT_EQ(!form.RVermindert->isHidden(), c.Perfect) << c.Size;
        EXPECT_EQ(!form.RUebermaessig->isHidden(), c.Perfect) << c.Size;
        EXPECT_EQ(!form.RGross->isHidden(), !c.Perfect) << c.Size;
        EXPECT_TRUE((c.Perfect ? form.RRein : form.RGross)->isChecked()) << c.Size;
    }
    // Sorted by name: Alt, Bass, Melodie; the data is the voice index.
    ASSERT_EQ(form.CAnStimme->count(), 3);
    EXPECT_EQ(form.CAnStimme->itemText(0), QStringLiteral("Alt"));
    EXPECT_EQ(form.CAnStimme->itemData(0).toInt(), 1);
    form.PageControl1->setCurrentIndex(1);
    form.Intervallgroesse->setValue(3);
    form.RKlein->setChecked(true);
    form.Rnach_unten->setChecked(true);
    form.RAnStimme->setChecked(true);
    form.CAnStimme->setCurrentIndex(0);
    // On the interval page OK stores Kind 1. RKlein becomes IntervalQuality 2, downward becomes
    // Direction 2, and appending to Alt gives TargetMode 3.
    EXPECT_EQ(Press(form, form.OKbtn), mrOk);
    EXPECT_EQ(job.Kind, 1);
    EXPECT_EQ(job.IntervalSize, 3);
    EXPECT_EQ(job.IntervalQuality, 2);
    EXPECT_EQ(job.TargetKey, 0);
    EXPECT_EQ(job.Direction, 2);
    EXPECT_EQ(job.TargetMode, 3);
    EXPECT_EQ(job.TargetVoice, 1);
    // Alt was added with 9, so appending starts at bar 10.
    EXPECT_EQ(job.TargetStartBar, 10); // one past the last bar of "Alt"

    TTranspositionForm into(job);
    // Transposing into an existing voice stores TargetMode 2 and the voice index of the chosen
    // item, 2 for "Bass".
    into.RInStimme->setChecked(true);
    into.CZielStimme->setCurrentIndex(1); // "Bass"
    EXPECT_EQ(Press(into, into.OKbtn), mrOk);
    EXPECT_EQ(job.TargetMode, 2);
    EXPECT_EQ(job.TargetVoice, 2);
}

TEST_F(TranspositionFormTest, PreviewTransposesTheFirstNote)
{
    // Treble clef: step 14 is c'.
    TScoreElement* note = AddElement(voice->Bars[0], 20, 1);
    SetPitchStep(note, 14);
    // The cursor is on the first voice and first bar with no element, and the preview takes its
    // note from there.
    Cursor.Stiak = 0;
    Cursor.Taak = 0;
    Cursor.Elak = -1;
    TTranspositionForm form(job);
    EXPECT_TRUE(form.Vorschau->State().HasNote);
    EXPECT_EQ(form.Vorschau->State().SourceStep, 14);
    form.ZTonart->setValue(16 - 9); // to G
    // Transposing C to G upward adds four steps (14 to 18). Downward takes away three (14 to 11),
    // and the octave box takes away seven more (11 to 4).
    EXPECT_EQ(form.Vorschau->State().TargetStep, 18);
    EXPECT_EQ(form.Vorschau->State().TargetKeyByte, 9);
    form.Rnach_unten->setChecked(true);
    EXPECT_EQ(form.Vorschau->State().TargetStep, 11);
    form.XOktave->setChecked(true);
    EXPECT_EQ(form.Vorschau->State().TargetStep, 4);
    form.Rnach_oben->setChecked(true);
    form.XOktave->setChecked(false);
    form.PageControl1->setCurrentIndex(1);
    form.Intervallgroesse->setValue(3);
    // An upward third adds two steps (14 to 16) and gives key byte 12.
    EXPECT_EQ(form.Vorschau->State().TargetStep, 16);
    EXPECT_EQ(form.Vorschau->State().TargetKeyByte, 12);
    // A bar without a note draws no note.
    voice->Bars[0]->Elements.Extract(0);
    // Removing the note raises no widget signal, so the click handler is called directly to
    // rebuild the preview.
    form.Rnach_obenClick();
    EXPECT_FALSE(form.Vorschau->State().HasNote);
}

} // namespace
} // namespace mvd::test
