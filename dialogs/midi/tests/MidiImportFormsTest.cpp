// The MIDI import dialogs without showing them: what they list, what their
// controls write into the record on OK, and the key preview; and the
// analysis window's counts.
#include "ClefFrame.h"
#include "EditZahl.h"
#include "Hooks.h"
#include "KeySignaturePreview.h"
#include "MidiImportForms.h"
#include "SmfWriter.h"
#include "ModalWatch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace mvd {
namespace {

// Created on the first call and never deleted, so one application outlives the widgets of every
// test; the modal-window watch is started again on each call.
QApplication& App()
{
    // These are static because QApplication keeps a reference to argc and to the argv array for as
    // long as it lives.
    static int argc = 1;
    static char name[] = "melvard-test";
    static char* argv[] = { name, nullptr };
    static QApplication* app = new QApplication(argc, argv);
    mvd::test::WatchModalWindows();
    return *app;
}

// Tracks 0..3 with names; track 2's lowest note is in the bass.
Tmidifileinfostruk FourTracks()
{
    Tmidifileinfostruk info;
    info.FileName = "/tmp/lied.mid";
    info.Format = 1;
    info.TrackCount = 4;
    info.Division = 480;
    info.TrackNames = { "Dirigent", "Sopran", "Bass", "Alt" };
    // With this value track 2's row shows "Bassschl." and the other rows show "Violinschl.".
    info.Clef[2] = 1;
    return info;
}

TEST(MidiImportFormsTest, FormatOneListsTracksFromOneAndWritesTheRowSettings)
{
    App();
    Tmidifileinfostruk info = FourTracks();
    Tmidiimportform1 form;
    form.Show(info);
    // Four tracks give three rows. Track 0 is not listed, so row 0 is track 1 and row 1 is track
    // 2, "Bass".
    ASSERT_EQ(form.trackview->topLevelItemCount(), 3);
    EXPECT_EQ(form.trackview->topLevelItem(0)->text(0), "1");
    EXPECT_EQ(form.trackview->topLevelItem(1)->text(1), "Bass");
    EXPECT_EQ(form.trackview->topLevelItem(1)->text(5), "Bassschl.");
    EXPECT_EQ(form.trackview->topLevelItem(2)->text(5), "Violinschl.");
    // OK stays disabled until a track row is selected.
    EXPECT_FALSE(form.OKbtn->isEnabled());

    // No key in the file: "Vorzeichen vorgeben" is forced and the bar at 0;
    // no metre: 4/4 and "Metrum vorgeben" ticked.
    EXPECT_TRUE(form.Cvorzeichen->isChecked());
    EXPECT_FALSE(form.Cvorzeichen->isEnabled());
    EXPECT_EQ(form.Lvorzeichen->text(), "keine Info");
    EXPECT_EQ(form.Lmetrum->text(), "keine Info");
    EXPECT_TRUE(form.Cmetrum->isChecked());

    QTreeWidgetItem* bass = form.trackview->topLevelItem(1);
    // Selecting a row enables OK and titles the settings group with that row's track number, 2,
    // not its row number, 1.
    form.trackview->setCurrentItem(bass);
    bass->setSelected(true);
    EXPECT_TRUE(form.OKbtn->isEnabled());
    EXPECT_EQ(form.TrackGroup->title(), " Einstellungen f\u00fcr Track 2 ");
    // The row's controls write into info at once, before OK. Split "h1" becomes 71, the same
    // number MidiKeyName turns back into "h1", and the row's columns 4 and 3 follow.
    form.Csplit->setCurrentText("h1");
    form.Cmehrstimmig->click();
    EXPECT_EQ(info.SplitPoint[2], 71);
    EXPECT_EQ(bass->text(4), "h1");
    EXPECT_EQ(info.Polyphony[2], 1);
    EXPECT_EQ(bass->text(3), "Mehrstimmig");

    // Only OK copies the remaining controls. 4/4 with RMetrumC gives symbol 1, no lead-in gives
    // mode 0, and the two combo indexes, 3 and 2, are stored as they are.
    form.RMetrumC->setChecked(true);
    form.Cauftakt->setChecked(false);
    form.RadioButton1->setChecked(true);
    form.Cnotenwert->setCurrentIndex(3);
    form.Cformatbox->setCurrentIndex(2);
    form.OKbtn->click();
    EXPECT_EQ(form.result(), mrOk);
    // Track 1's row was not selected, so only track 2 is marked for import.
    EXPECT_EQ(info.Selected[1], 0);
    EXPECT_EQ(info.Selected[2], 1);
    EXPECT_EQ(info.Key, 0);
    EXPECT_EQ(std::tie(info.MetreNumerator, info.MetreDenominator, info.MetreSymbol), std::make_tuple(4, 4, 1));
    EXPECT_EQ(info.LeadInMode, 0);
    EXPECT_EQ(info.SmallestValue, 3);
    EXPECT_EQ(info.FormatSet, 2);
}

// The "Instrument" column names the General MIDI instrument of each track:
// its program's name in the list, the percussion of channel 10, program 0
// for notes without a program, nothing for a track without notes.
TEST(MidiImportFormsTest, FormatOneNamesEachTracksGeneralMidiInstrument)
{
    App();
    Tmidifileinfostruk info = FourTracks();
    info.TrackCount = 5;
    // The column does not show the file's own instrument name; it shows program 40's list entry.
    info.InstrumentNames[1] = "Meine Geige";
    info.LowestNote[1][0] = 60;
    info.Programs[1] = 40;
    info.LowestNote[2][MidiPercussionChannel] = 36;
    info.Clef[2] = MidiPercussionClef;
    info.LowestNote[3][2] = 48;
    Tmidiimportform1 form;
    // One entry per program number, 0 to 127, all of them empty but two.
    form.ProgramNames.assign(128, "");
    form.ProgramNames[0] = "Akustischer Fl\xFCgel";
    form.ProgramNames[40] = "Violine";
    form.Show(info);
    // Five tracks give four rows, tracks 1 to 4; track 4 has no notes and gets an empty cell.
    ASSERT_EQ(form.trackview->topLevelItemCount(), 4);
    QStringList column;
    for (int row = 0; row < 4; ++row)
        column << form.trackview->topLevelItem(row)->text(2);
    EXPECT_EQ(column, (QStringList { "Violine", "Schlagwerk", QString::fromUtf8("Akustischer Fl\u00fcgel"), "" }));
    EXPECT_EQ(form.trackview->topLevelItem(1)->text(5), "Schlagzeug");
    // Without the list the program is named by its number.
    EXPECT_EQ(MidiTrackInstrument(info, 1, {}), "Programm 40");
}

TEST(MidiImportFormsTest, MetreKeyLeadInAndTheRefusedMetre)
{
    App();
    std::vector<std::string> said;
    // Messages go into said. The hook is reset at the end of the test, since this lambda refers to
    // a vector that dies with the test.
    MainWindowHooks().ShowMessage = [&said](const std::string& text) { said.push_back(text); };
    struct TCase {
        const char* What;
        std::function<void(TMidiImportFormBase&)> Set;
        bool Accepted;
        int N, D, Symbol, Key, LeadIn;
    };
    // Each case starts from a file with 6/8 and key 3. The two refused metres leave every checked
    // field of info as the file gave it.
    const std::vector<TCase> cases = {
        { "alla breve", [](TMidiImportFormBase& f) { f.Cmetrum->setChecked(true); f.RMetrumAllaBreveC->setChecked(true); },
            true, 2, 2, 2, 3, 0 },
        { "file metre kept", [](TMidiImportFormBase&) {}, true, 6, 8, 0, 3, 0 },
        { "forced key", [](TMidiImportFormBase& f) { f.Cvorzeichen->setChecked(true); f.SvorzB->click(); },
            true, 6, 8, 0, 2, 0 },
        { "lead-in ticks", [](TMidiImportFormBase& f) { f.Cauftakt->setChecked(true); f.RadioButton1->setChecked(true); },
            true, 6, 8, 0, 3, 2 },
        { "lead-in rest", [](TMidiImportFormBase& f) { f.Cauftakt->setChecked(true); }, true, 6, 8, 0, 3, 1 },
        { "9/4 is too long", [](TMidiImportFormBase& f) {
              // Nine quarters are refused; the next case refuses a denominator of 6.
              f.Cmetrum->setChecked(true);
              f.EMetrumZaehler->SetValue(9);
              f.EMetrumNenner->SetValue(4);
          }, false, 6, 8, 0, 3, 0 },
        { "denominator 6", [](TMidiImportFormBase& f) {
              f.Cmetrum->setChecked(true);
              f.EMetrumNenner->SetValue(6);
          }, false, 6, 8, 0, 3, 0 },
    };
    for (const TCase& c : cases) {
        Tmidifileinfostruk info = FourTracks();
        info.MetreNumerator = 6;
        info.MetreDenominator = 8;
        info.Key = 3;
        Tmidiimportform1 form;
        form.Show(info);
        EXPECT_EQ(form.Lmetrum->text(), "6/8") << c.What;
        EXPECT_EQ(form.Lvorzeichen->text(), "3#") << c.What;
        EXPECT_FALSE(form.Cmetrum->isChecked()) << c.What;
        // Selected so that OK is enabled, which the first test shows happens only then.
        form.trackview->topLevelItem(0)->setSelected(true);
        // Cleared for each case, so only this case's messages are counted.
        said.clear();
        c.Set(form);
        form.OKbtn->click();
        // A refused metre ends without mrOk and produces a message; an accepted case produces
        // none.
        EXPECT_EQ(form.result() == mrOk, c.Accepted) << c.What;
        EXPECT_EQ(said.empty(), c.Accepted) << c.What;
        EXPECT_EQ(std::tie(info.MetreNumerator, info.MetreDenominator, info.MetreSymbol, info.Key, info.LeadInMode),
            std::tie(c.N, c.D, c.Symbol, c.Key, c.LeadIn))
            << c.What;
    }
    MainWindowHooks().ShowMessage = [](const std::string&) {};
}

TEST(MidiImportFormsTest, FormatZeroChannelsAndNothingTickedCancels)
{
    App();
    Tmidifileinfostruk info;
    info.Format = 0;
    info.TrackCount = 1;
    // There are notes on channels 1 and 10 only, so only boxes 0 and 9 are enabled.
    info.LowestNote[0][0] = 60;
    info.LowestNote[0][9] = 36;
    Tmidiimportform0 form;
    form.Show(info);
    EXPECT_TRUE(form.Kanal[0]->isEnabled());
    EXPECT_FALSE(form.Kanal[1]->isEnabled());
    EXPECT_EQ(form.Kanal[9]->text(), "Schlagwerk");
    // The drums of channel 10 come in as a percussion voice.
    EXPECT_EQ(form.Schluessel[9]->currentText(), "Schlagzeug");
    EXPECT_EQ(form.Schluessel[0]->currentIndex(), 0);
    EXPECT_EQ(form.Schluessel[0]->count(), 2);
    EXPECT_TRUE(form.Cmetrum->isChecked());
    EXPECT_FALSE(form.Cmetrum->isEnabled());
    // Here a channel's split list has 18 names, ending at "gis".
    ASSERT_EQ(form.Split[0]->count(), 18);
    EXPECT_EQ(form.Split[0]->itemText(17), "gis");

    // Select all ticks only the enabled channels; channel 2's box stays unticked.
    form.SelectAllBtn->click();
    EXPECT_TRUE(form.Kanal[0]->isChecked() && form.Kanal[9]->isChecked());
    EXPECT_FALSE(form.Kanal[1]->isChecked());
    // c1 is stored as 60, matching MidiKeyName(60).
    form.Split[0]->setCurrentText("c1");
    form.OKbtn->click();
    EXPECT_EQ(form.result(), mrOk);
    EXPECT_EQ(info.Selected[0], 1);
    EXPECT_EQ(info.Selected[1], 0);
    EXPECT_EQ(info.SplitPoint[0], 60);
    EXPECT_EQ(info.Clef[9], MidiPercussionClef);

    // A second form on the same info: OK is enabled by hand without ticking a channel, and the
    // click ends in mrCancel instead of mrOk.
    Tmidiimportform0 none;
    none.Show(info);
    none.OKbtn->setEnabled(true);
    none.OKbtn->click();
    EXPECT_EQ(none.result(), mrCancel);
}

TEST(MidiImportFormsTest, SplitNamesAndTheKeyPreviewFollowsTheClef)
{
    App();
    // Names step by octaves of 12: 72 is c2, 60 is c1, 48 is c, 36 is C and 24 is C2. 71, a
    // semitone below 72, is h1.
    EXPECT_EQ(MidiKeyName(72), "c2");
    EXPECT_EQ(MidiKeyName(71), "h1");
    EXPECT_EQ(MidiKeyName(60), "c1");
    EXPECT_EQ(MidiKeyName(48), "c");
    EXPECT_EQ(MidiKeyName(36), "C");
    EXPECT_EQ(MidiKeyName(24), "C2");
    // Starting at 24, the split list has 50 names.
    EXPECT_EQ(MidiSplitItems(24).size(), 50);

    Tmidifileinfostruk info = FourTracks();
    info.Key = 1;
    Tmidiimportform1 form;
    form.Show(info);
    // One sharp: on the top line in the treble clef, a line lower in the bass.
    ASSERT_EQ(form.zeilenimage->Signs().size(), 1u);
    // Key 1 gives a single sign at Y 10 with the first clef. Index 1 of the clef box moves it to Y
    // 5, and SVorzK adds a second sign.
    EXPECT_EQ(form.zeilenimage->Signs()[0], (TPreviewSign{ PreviewSharp, 10, 0 }));
    form.schluesselFrame1->schluesselBox->setCurrentIndex(1);
    ASSERT_EQ(form.zeilenimage->Signs().size(), 1u);
    EXPECT_EQ(form.zeilenimage->Signs()[0].Y, 5);
    form.SVorzK->click();
    EXPECT_EQ(form.zeilenimage->Signs().size(), 2u);
}

TEST(MidiImportFormsTest, AnalysisKeepsTheCountsOfTheLastGoodFile)
{
    App();
    const std::string good = testing::TempDir() + "analysis-good.mid";
    const std::string bad = testing::TempDir() + "analysis-bad.mid";
    // A format 1 file with division 96, holding an empty track and a track with one note. The form
    // reports four events and two tracks for it.
    const test::TSmfBytes bytes = test::SmfFile(1, 96, { test::TSmfTrack().End(), test::TSmfTrack().Note(0, 0, 60, 96).End() });
    // Binary mode, so the bytes reach the file unchanged.
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Plain text, which the analysis refuses with one message.
    std::ofstream(bad, std::ios::binary) << "no midi";
    std::vector<std::string> said;
    MainWindowHooks().ShowMessage = [&said](const std::string& text) { said.push_back(text); };
    TMIDIAnalyseForm form;
    form.SetFileName(good);
    form.BitBtn2->click();
    EXPECT_EQ(form.Leventzahl->text(), "Eventzahl: 4");
    EXPECT_EQ(form.Ltrackzahl->text(), "Trackzahl: 2");
    form.SetFileName(bad);
    form.BitBtn2->click();
    EXPECT_EQ(said, std::vector<std::string>{ "Kein MIDI-File!" });
    // Reading the good file again after the refused one gives the same event count.
    form.SetFileName(good);
    form.BitBtn2->click();
    EXPECT_EQ(form.Leventzahl->text(), "Eventzahl: 4");
    // Reset before the vector said goes out of scope.
    MainWindowHooks().ShowMessage = [](const std::string&) {};
    // Both temporary files are removed.
    std::remove(good.c_str());
    std::remove(bad.c_str());
}

} // namespace
} // namespace mvd
