// The work, voice, bar, settings, fonts and word-list dialogs over small
// works built here: what each shows, what it writes back, the values it
// cannot show left as they were, and the refusals.
#include "../../kit/tests/DialogTestSupport.h"

#include "Bar.h"
#include "ClefFrame.h"
#include "DefaultParameterSet.h"
#include "EinstellungenForm.h"
#include "FontTable.h"
#include "MemIniFile.h"
#include "ObjectNames.h"
#include "PSWortelisteForm.h"
#include "ScoreElement.h"
#include "SchriftenForm.h"
#include "Settings.h"
#include "SpinEditEx.h"
#include "StimmenparamForm.h"
#include "TaktparamForm.h"
#include "TextCodec.h"
#include "Voice.h"
#include "WerkparamForm.h"
#include "WordList.h"
#include "Work.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace mvd::test {
namespace {

namespace fs = std::filesystem;

bool Press(QDialog& form, QAbstractButton* button)
{
    return PressAndClose(form, button);
}

// Fixture shared by every test here. Each test gets a fresh temporary folder with the settings
// file inside it. The global Settings are saved and reset to defaults. The current work gets the
// default parameter set and thirteen font entries. TearDown undoes these steps in reverse order.
class WorkDialogsTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The process id in the folder name keeps test processes running side by side apart.
        // remove_all first clears anything an earlier run with the same id left behind.
        folder = fs::temp_directory_path() / ("mvd-workdialogs-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Dialogs that save defaults write to this path, so a test can read the result back with
        // TMemIniFile and the user's own settings file is never touched.
        SettingsFilePath = (folder / "melvard.ini").string();
        // Tests assign files to fields such as Settings.Schlag, so the global is copied here and
        // restored in TearDown.
        savedSettings = Settings;
        Settings = TSettings();
        CurrentWork().ParameterSet = DefaultParameterSet();
        // Thirteen entries with ids 1 to 13, all Arial at size -10, fill the role positions that
        // the font dialog and the "Font1" to "Font13" ini keys work on.
        for (int n = 1; n <= 13; ++n) {
            TFontTableEntry entry;
            entry.Id = static_cast<uint8_t>(n);
            entry.Font.Name = "Arial";
            entry.Font.Size = -10;
            CurrentWork().Header.FontTable.push_back(entry);
        }
    }
    void TearDown() override
    {
        // Restores the globals before the folder is removed and before the base class tears down
        // the work.
        Settings = savedSettings;
        SettingsFilePath.clear();
        fs::remove_all(folder);
        DialogTest::TearDown();
    }
    // Writes the text in binary mode so it lands byte for byte, with no newline translation.
    // Returns the full path, ready to be stored in a Settings field.
    std::string WriteFile(const std::string& name, const std::string& text)
    {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path folder;
    TSettings savedSettings;
};

// ---- bar dialog -------------------------------------------------------------

TEST_F(WorkDialogsTest, OutlineMarkTextAndMetreChecks)
{
    // The marks are numbered like spreadsheet columns, with 0 giving no text. For example, 99 - 1
    // = 98; 98 % 26 = 20 gives 'U'; 98 / 26 = 3, and 3 - 1 = 2 gives 'C', so 99 reads "CU".
    const std::pair<int, const char*> letters[] = { { 0, "" }, { 1, "A" }, { 26, "Z" }, { 27, "AA" }, { 28, "AB" }, { 99, "CU" } };
    for (const auto& [mark, text] : letters)
        EXPECT_EQ(OutlineMarkText(mark), text) << mark;
    struct TCase {
        int Numerator, Denominator;
        bool Allowed;
    };
    // A zero on one side alone is refused, a numerator of 64 or more is refused, and 0/0 passes.
    // 7/12 passes too, so the denominator need not be a power of two.
    const TCase metres[] = { { 5, 0, false }, { 0, 4, false }, { 64, 4, false }, { 255, 1, false }, { 63, 4, true },
        { 0, 0, true }, { 3, 8, true }, { 7, 12, true } };
    for (const TCase& c : metres)
        EXPECT_EQ(MetreProblem(c.Numerator, c.Denominator).empty(), c.Allowed) << c.Numerator << "/" << c.Denominator;
}

class BarDialogTest : public WorkDialogsTest {
protected:
    // BarCopy and BarIndex must be set before FormShow, which reads them to fill the controls. The
    // default index 1 keeps the bar from being the first one, which forces the section-start box
    // on, as SectionStartBarlinesAndVoltaText shows.
    std::unique_ptr<Ttaktparamform> Open(const TBarHeader& header, int barIndex = 1)
    {
        auto form = std::make_unique<Ttaktparamform>(CurrentWork().Header, CurrentWork().ParameterSet);
        form->BarCopy = header;
        form->BarIndex = barIndex;
        form->FormShow();
        return form;
    }
    // A valid 4/4 bar with key 8 and end barline 1. VoltaText 255 is the value every test here
    // gives a bar with no volta text; an added text instead sets it to that text's index in
    // BarTexts.
    static TBarHeader Plain()
    {
        TBarHeader h;
        h.Numerator = 4;
        h.Denominator = 4;
        h.Key = 8;
        h.EndBarline = 1;
        h.VoltaText = 255;
        return h;
    }
};

TEST_F(BarDialogTest, RefusesMetresThatMakeNoBar)
{
    // An empty denominator is refused just like 0. Each refusal keeps the dialog open and posts
    // exactly one message.
    const std::pair<QString, QString> refused[] = { { "5", "0" }, { "64", "4" }, { "5", "" } };
    for (const auto& [n, d] : refused) {
        auto form = Open(Plain());
        form->EMetrumZaehler->setText(n);
        form->EMetrumNenner->setText(d);
        Messages.clear();
        EXPECT_FALSE(Press(*form, form->OKbtn)) << n.toStdString() << "/" << d.toStdString();
        EXPECT_EQ(Messages.size(), 1u);
    }
    // The two edge cases that pass: a numerator of 63, and 0/0. The numerator read back from
    // BarCopy is the one typed.
    for (const auto& [n, d] : { std::pair<QString, QString> { "63", "4" }, { "0", "0" } }) {
        auto form = Open(Plain());
        form->XSatzanfang->setChecked(true);
        form->EMetrumZaehler->setText(n);
        form->EMetrumNenner->setText(d);
        EXPECT_TRUE(Press(*form, form->OKbtn));
        EXPECT_EQ(form->BarCopy.Numerator, n.toInt());
    }
}

// A bar counted again takes the number the count gives it; a count field
// left empty is refused with a message rather than read as "not counted".
TEST_F(BarDialogTest, ACountedBarNeverTakesAnEmptyNumber)
{
    // Bars 1 to 3 carry the numbers 1 to 3, so counting the bar at index 3 continues with 4.
    for (int b = 0; b < 3; ++b)
        BarAt(b)->Header.BarNumber = b + 1;
    TBarHeader uncounted = Plain();
    // BarNumber 0 appears as "not counted": the box is checked and the number field is empty.
    uncounted.BarNumber = 0;
    auto form = Open(uncounted, 3);
    // The voice is set before the box is unchecked, because unchecking it works out the number
    // from this voice's earlier bars: the last one is 3, giving "4".
    form->VoiceIndex = 0;
    ASSERT_TRUE(form->XNichtMitzaehlen->isChecked());
    EXPECT_TRUE(form->EMusZaehlung->text().isEmpty());
    form->XNichtMitzaehlen->setChecked(false);
    EXPECT_EQ(form->EMusZaehlung->text(), QStringLiteral("4"));

    // Clearing the field after unchecking is refused, not read as "not counted", with the single
    // message checked below.
    form->EMusZaehlung->clear();
    Messages.clear();
    EXPECT_FALSE(Press(*form, form->OKbtn));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0],
        "Bitte eine Zahl bei \x84Musikalische Z\xE4hlung #\x93 eingeben oder \x84Takt nicht "
        "mitz\xE4hlen\x93 ankreuzen!");
    // A number typed over the computed one is what gets stored.
    form->EMusZaehlung->setText(QStringLiteral("7"));
    ASSERT_TRUE(Press(*form, form->OKbtn));
    EXPECT_EQ(form->BarCopy.BarNumber, 7);
}

TEST_F(BarDialogTest, TransposingInstrumentsBothWays)
{
    // Thirty-five table rows; the reverse lookup below opens the dialog once for each row.
    ASSERT_EQ(InstrumentTable().size(), 35u);
    auto form = Open(Plain());
    // "Horn" with "hoch B": down, no octave, key B.
    form->CInstrument->setCurrentIndex(form->CInstrument->findText("Horn"));
    form->CInstrumentClick();
    form->CInstrTrans->setCurrentIndex(form->CInstrTrans->findText("hoch B"));
    form->CInstrTransChange();
    EXPECT_TRUE(form->RTranspositionUnten->isChecked());
    EXPECT_FALSE(form->XOktaviert->isChecked());
    ASSERT_TRUE(Press(*form, form->OKbtn));
    EXPECT_EQ(form->BarCopy.TranspositionKey, -2);
    EXPECT_EQ(form->BarCopy.TranspositionFlags, 8);

    // "F" on the horn transposes down with an octave. In the flag scheme of
    // RandomHeadersComeBackAsTheyWentIn, down is 8 and down-with-octave adds 1, giving 9.
    auto f = Open(Plain());
    f->CInstrument->setCurrentIndex(f->CInstrument->findText("Horn"));
    f->CInstrumentClick();
    f->CInstrTrans->setCurrentIndex(f->CInstrTrans->findText("F"));
    f->CInstrTransChange();
    ASSERT_TRUE(Press(*f, f->OKbtn));
    EXPECT_EQ(f->BarCopy.TranspositionKey, -1);
    EXPECT_EQ(f->BarCopy.TranspositionFlags, 9);

    // Reverse lookup over every row: the last row with the key, direction
    // and octave is the one selected.
    for (const TInstrumentTransRec& row : InstrumentTable()) {
        auto r = Open(Plain());
        // ZInstrTonart counts from 1, so key k of KeyNames is entered as k + 1.
        for (size_t k = 0; k < KeyNames().size(); ++k)
            if (std::string(KeyNames()[k]) == row.Key)
                r->ZInstrTonart->setValue(static_cast<int>(k) + 1);
        (row.Higher ? r->RTranspositionOben : r->RTranspositionUnten)->setChecked(true);
        r->XOktaviert->setChecked(row.Octave);
        r->SelectTransposingInstrument();
        // Several rows share the same key, direction and octave, so the expected row is the last
        // match in table order, not the row the loop started from.
        const TInstrumentTransRec* last = nullptr;
        for (const TInstrumentTransRec& other : InstrumentTable())
            if (std::string(other.Key) == row.Key && other.Higher == row.Higher && other.Octave == row.Octave)
                last = &other;
        EXPECT_EQ(r->CInstrument->currentText(), ToQString(last->Name)) << row.Name << " " << row.Key;
        EXPECT_EQ(r->CInstrTrans->currentText(), ToQString(std::string(last->Variant) + last->Key));
    }
}

TEST_F(BarDialogTest, SectionStartBarlinesAndVoltaText)
{
    TBarHeader h = Plain();
    h.SectionFlags = 0;
    // At bar index 0 the section-start box shows checked even though SectionFlags is 0.
    auto first = Open(h, 0);
    EXPECT_TRUE(first->XSatzanfang->isChecked());

    // With bits 1 and 2 set as well, unchecking the box clears the whole byte to 0, not just bit
    // 0.
    h.SectionFlags = 1 | 2 | 4;
    auto form = Open(h);
    form->XSatzanfang->setChecked(false);
    form->XSatzanfangClick();
    // Choosing end barline 5 refills the three spacing fields from the parameter set. Note the
    // order: entry 0 goes to the left field, entry 2 to the middle one and entry 1 to the right.
    form->Tahi[5]->click(); // "Segno"
    const std::array<uint8_t, 3> segno = EndBarlineSpacing(CurrentWork().ParameterSet, 5);
    EXPECT_EQ(form->ETHfpL->text().toInt(), segno[0]);
    EXPECT_EQ(form->ETHfp->text().toInt(), segno[2]);
    EXPECT_EQ(form->ETHfpR->text().toInt(), segno[1]);
    // Page 4 holds the volta controls.
    form->PageControl1->setCurrentIndex(4);
    form->HausButtons[0]->click(); // "Haus 1"
    form->RHausLabel[3]->setChecked(true);
    form->EHauswort->setText("3.-5.");
    form->BarTexts = { "alt" };
    ASSERT_TRUE(Press(*form, form->OKbtn));
    EXPECT_EQ(form->BarCopy.SectionFlags, 0);
    EXPECT_EQ(form->BarCopy.EndBarline, 5);
    // The low five bits come to 31: 7 goes with the volta button pressed, and 24 goes with the
    // fourth label radio plus a text to store. The two cases below show these label bits cleared
    // whenever no text is stored.
    EXPECT_EQ(form->BarCopy.Volta & 0x1F, 7u | 24u);
    // The text goes into the copy of the text lines; the bar is the opener's.
    EXPECT_EQ(form->BarTexts, (std::vector<std::string> { "alt", "3.-5." }));
    // VoltaText holds the index of the appended text: 1, after the existing "alt" at index 0.
    EXPECT_EQ(form->BarCopy.VoltaText, 1);

    // An empty text is stored without a label; a full bar drops the label.
    auto empty = Open(Plain());
    empty->HausButtons[0]->click();
    empty->RHausLabel[3]->setChecked(true);
    ASSERT_TRUE(Press(*empty, empty->OKbtn));
    EXPECT_EQ(empty->BarCopy.Volta & 0x18, 0u);
    // With 255 texts already in the list, the new text is not appended and the label bits are
    // dropped.
    auto full = Open(Plain());
    full->BarTexts.assign(255, "x");
    full->HausButtons[0]->click();
    full->EHauswort->setText("neu");
    full->RHausLabel[3]->setChecked(true);
    ASSERT_TRUE(Press(*full, full->OKbtn));
    EXPECT_EQ(full->BarTexts.size(), 255u);
    EXPECT_EQ(full->BarCopy.Volta & 0x18, 0u);
}

TEST_F(BarDialogTest, RandomHeadersComeBackAsTheyWentIn)
{
    // The fixed seed makes every run draw the same forty headers, so a failure repeats with the
    // same round number.
    std::mt19937 random(40);
    for (int round = 0; round < 40; ++round) {
        TBarHeader h;
        const auto byte = [&] { return static_cast<uint8_t>(random() & 0xFF); };
        h.Key = byte();
        h.Clef = byte();
        h.StaffLines = byte();
        h.EndBarline = byte();
        h.StartBarline = byte();
        h.EndBarlineSpacing = { byte(), byte(), byte() };
        h.StartBarlineSpacing = { byte(), byte(), byte() };
        h.OutlineMark = byte();
        h.TranspositionKey = static_cast<int8_t>(byte());
        h.TranspositionFlags = byte();
        // Bit 0 is always set and only bits 1 to 3 vary; the comparison expects this byte back
        // unchanged.
        h.SectionFlags = 1 | (byte() & 0x0E);
        // Numerators 1 to 16 and denominators 1, 2, 4 or 8, all metres the OK check accepts.
        h.Numerator = static_cast<uint8_t>(1 + random() % 16);
        h.Denominator = static_cast<uint8_t>(1 << (random() % 4));
        // Only bits 0, 1 and 7 are drawn, and a low value of 3 is cut back to bit 7 alone, so the
        // low two bits hold 0, 1 or 2.
        h.MetreDisplay = byte() & 0x83;
        if ((h.MetreDisplay & 3) == 3)
            h.MetreDisplay &= 0x80;
        h.DenominatorDisplay = static_cast<uint8_t>(random() % 3);
        h.BarNumber = static_cast<int32_t>(1 + random() % 999);
        h.Tempo = static_cast<int32_t>(1 + random() % 300);
        h.VoltaHeight = static_cast<uint8_t>(1 + random() % 200);
        h.VoltaHookHeight = static_cast<uint8_t>(1 + random() % 200);
        // No volta text, so only the low three bits are drawn and the label bits stay 0.
        h.Volta = byte() & 0x07;
        h.VoltaText = 255;
        h.Conditions = { 0, 0, 0 };
        // A marker unique to each round shows which header a failing comparison came from.
        h.Marker = "M" + std::to_string(round);
        auto form = Open(h);
        ASSERT_TRUE(Press(*form, form->OKbtn));
        TBarHeader expected = h;
        // Transposition flags come from the radios: bits 0, 1 and 3.
        const bool down = (h.TranspositionFlags & 8) != 0;
        const bool octave = (h.TranspositionFlags & 3) != 0;
        expected.TranspositionFlags = static_cast<uint8_t>((h.TranspositionFlags & ~0x0B) | (down ? 8 : 0)
            | (octave && !down ? 2 : 0) | (octave && down ? 1 : 0));
        // Numerator and Denominator are left out of the comparison list.
        const TBarHeader& got = form->BarCopy;
        EXPECT_EQ(got.Key, expected.Key) << round;
        EXPECT_EQ(got.Clef, expected.Clef) << round;
        EXPECT_EQ(got.StaffLines, expected.StaffLines) << round;
        EXPECT_EQ(got.EndBarline, expected.EndBarline) << round;
        EXPECT_EQ(got.StartBarline, expected.StartBarline) << round;
        EXPECT_EQ(got.EndBarlineSpacing, expected.EndBarlineSpacing) << round;
        EXPECT_EQ(got.StartBarlineSpacing, expected.StartBarlineSpacing) << round;
        EXPECT_EQ(got.OutlineMark, expected.OutlineMark) << round;
        EXPECT_EQ(got.TranspositionKey, expected.TranspositionKey) << round;
        EXPECT_EQ(got.TranspositionFlags, expected.TranspositionFlags) << round;
        EXPECT_EQ(got.SectionFlags, expected.SectionFlags) << round;
        EXPECT_EQ(got.MetreDisplay, expected.MetreDisplay) << round;
        EXPECT_EQ(got.DenominatorDisplay, expected.DenominatorDisplay) << round;
        EXPECT_EQ(got.BarNumber, expected.BarNumber) << round;
        EXPECT_EQ(got.Tempo, expected.Tempo) << round;
        EXPECT_EQ(got.VoltaHeight, expected.VoltaHeight) << round;
        EXPECT_EQ(got.VoltaHookHeight, expected.VoltaHookHeight) << round;
        EXPECT_EQ(got.Volta, expected.Volta) << round;
        EXPECT_EQ(got.Marker, expected.Marker) << round;
    }
}

TEST_F(BarDialogTest, KeyPreviewFollowsStaffAndClef)
{
    TBarHeader h = Plain();
    h.Key = 8 + 3;
    // Key 8 + 3 makes the preview visible once the form is shown. Moving the staff-line box to
    // index 5 hides it; reject closes the shown form.
    auto form = Open(h);
    form->show();
    EXPECT_TRUE(form->Vorzeichen->isVisible());
    form->CLinien->setCurrentIndex(5);
    EXPECT_FALSE(form->Vorzeichen->isVisible());
    form->reject();
}

// ---- work dialog --------------------------------------------------------------

TEST_F(WorkDialogsTest, PercussionRowsSurviveAndUntouchedBytesStay)
{
    TWorkHeader& header = CurrentWork().Header;
    // Every position with a head that walks through all nine, and every
    // head at both ends of the range.
    std::vector<std::pair<int, int>> rows;
    // Twenty-three positions from -15 to 7 with heads cycling through 0 to 8, plus each head at
    // both ends: 41 rows in all.
    for (int position = -15; position <= 7; ++position)
        rows.emplace_back(position, (position + 15) % 9);
    for (int head = 0; head <= 8; ++head) {
        rows.emplace_back(-15, head);
        rows.emplace_back(7, head);
    }
    for (const auto& [position, head] : rows) {
        {
            TWorkHeader copy = header;
            // A row's first byte is (position + 20) * 9 + head. For example, -15 with head 0 gives
            // 45, and 7 with head 8 gives 27 * 9 + 8 = 251, which still fits in a byte.
            copy.PercussionEntries[0] = static_cast<uint8_t>((position + 20) * 9 + head);
            // Row 1's first byte 0 decodes to position -20, below the range, and row 2's 255
            // decodes to 28 * 9 + 3, position 8, above it. Together with row 2's sound 200, these
            // bytes are never edited and must come back unchanged.
            copy.PercussionEntries[2] = 0;
            copy.PercussionEntries[4] = 255;
            copy.PercussionEntries[5] = 200; // a sound beyond the list
            Twerkparamform form(copy, CurrentWork());
            form.FormShow();
            // Touch row 1 the way the user does, back to its own value.
            form.SPerc[0]->SetValue(position == 7 ? 6 : position + 1);
            form.SPerc[0]->SetValue(position);
            ASSERT_TRUE(Press(form, form.OKbtn));
            EXPECT_EQ(copy.PercussionEntries[0], (position + 20) * 9 + head) << position << " " << head;
            EXPECT_EQ(copy.PercussionEntries[2], 0);
            EXPECT_EQ(copy.PercussionEntries[4], 255);
            EXPECT_EQ(copy.PercussionEntries[5], 200);
            // The count is 12 whatever the rows hold.
            EXPECT_EQ(copy.PercussionCount, 12);
        }
    }
    TWorkHeader copy = header;
    Twerkparamform form(copy, CurrentWork());
    form.FormShow();
    // The spin's upper limit and the two text length limits as FormShow sets them.
    EXPECT_EQ(form.SPerc[0]->MaxValue(), 7);
    EXPECT_EQ(form.Ekommentar->maxLength(), 161);
    EXPECT_EQ(form.Ebesetzung->maxLength(), 140);
    // With no drum keys in the settings file, "Standard laden" gives every row the bytes {20, 0}.
    form.standardbtnClick();
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(form.RowBytes(n), (std::array<uint8_t, 2> { 20, 0 }));
    // "als Standard speichern" and "Standard laden" go through the file.
    form.CKopf[2]->setCurrentIndex(3);
    form.alsstandardbtnClick();
    // "Standard laden" gave 20 (below the range): the changed row writes
    // the lowest position with its new head.
    EXPECT_EQ(TMemIniFile(SettingsFilePath).ReadString("Default", "drum3", ""), std::to_string(5 * 9 + 3) + ";0");
    TMemIniFile ini(SettingsFilePath);
    // Malformed and out-of-range entries: "bad" loads as {0, 0}, and "999;-4" is clamped to {255,
    // 0}. The keys drum4 and drum5 land in row indices 3 and 4.
    ini.WriteString("Default", "drum4", "bad");
    ini.WriteString("Default", "drum5", "999;-4");
    ini.UpdateFile();
    form.standardbtnClick();
    EXPECT_EQ(form.RowBytes(3), (std::array<uint8_t, 2> { 0, 0 }));
    EXPECT_EQ(form.RowBytes(4), (std::array<uint8_t, 2> { 255, 0 }));
}

// A row the import gave a head drawn like its box's head (an instrument of
// another staff written alike at one place) shows its sound, and stays
// such a row while its head is kept and its sound fits beside it; a head
// chosen in the box is that head. A row of a stored work whose key byte
// lies above the look-alikes' sounds keeps its sound.
TEST_F(WorkDialogsTest, ARowOfAHeadDrawnAlikeShowsItsSoundAndStaysOne)
{
    // The two high bits of a row's second byte mark the look-alike kinds, and the lower bits hold
    // the sound, shown as the sound box index. Normal and Cross are indices in the head box.
    constexpr uint8_t Alike = 0x80, Second = 0x40;
    constexpr uint8_t Normal = 1, Cross = 2;
    std::string sounds;
    // Seventy sound lines with keys 35 to 104, written to the file the percussion sound list is
    // read from.
    for (int key = 35; key <= 104; ++key)
        sounds += std::to_string(key) + ",Klang " + std::to_string(key) + "\n";
    Settings.Schlag = WriteFile("schlag.txt", sounds);
    // Each row starts at 16 * 9 + Normal = 145, position -4. A move to -3 gives 17 * 9 + 1.
    // Choosing another head drops the alike flag and keeps sound 3. Sound 63 fits beside 0x40 as
    // 0x7F, but 64 does not fit in six bits, so both flags go. A stored 64 without flags keeps its
    // sound.
    const struct {
        const char* Name;
        uint8_t KeyByte;
        int Sound; // shown
        std::function<void(Twerkparamform&)> Change;
        std::array<uint8_t, 2> Bytes;
    } cases[] = {
        { "untouched", Alike | 3, 3, [](Twerkparamform&) {}, { 16 * 9 + Normal, Alike | 3 } },
        { "another position", Alike | 3, 3, [](Twerkparamform& f) { f.SPerc[0]->SetValue(-3); },
            { 17 * 9 + Normal, Alike | 3 } },
        { "another sound", Alike | 3, 3, [](Twerkparamform& f) { f.CKlang[0]->setCurrentIndex(5); },
            { 16 * 9 + Normal, Alike | 5 } },
        { "another head", Alike | 3, 3, [](Twerkparamform& f) { f.CKopf[0]->setCurrentIndex(Cross); },
            { 16 * 9 + Cross, 3 } },
        { "the second one, untouched", Alike | Second | 3, 3, [](Twerkparamform&) {},
            { 16 * 9 + Normal, Alike | Second | 3 } },
        { "the second one, another sound", Alike | Second | 3, 3,
            [](Twerkparamform& f) { f.CKlang[0]->setCurrentIndex(63); }, { 16 * 9 + Normal, Alike | Second | 63 } },
        { "a sound that does not fit beside it", Alike | Second | 3, 3,
            [](Twerkparamform& f) { f.CKlang[0]->setCurrentIndex(64); }, { 16 * 9 + Normal, 64 } },
        { "a stored key above them", 64, 64, [](Twerkparamform& f) { f.SPerc[0]->SetValue(-3); },
            { 17 * 9 + Normal, 64 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TWorkHeader copy = CurrentWork().Header;
        copy.PercussionEntries[0] = 16 * 9 + Normal;
        copy.PercussionEntries[1] = c.KeyByte;
        Twerkparamform form(copy, CurrentWork());
        form.FormShow();
        // The shown index is the key byte's sound bits: 3 for the flagged cases and 64 for the
        // plain stored one.
        EXPECT_EQ(form.CKlang[0]->currentIndex(), c.Sound);
        EXPECT_EQ(form.CKopf[0]->currentIndex(), Normal);
        c.Change(form);
        ASSERT_TRUE(Press(form, form.OKbtn));
        EXPECT_EQ(copy.PercussionEntries[0], c.Bytes[0]);
        EXPECT_EQ(copy.PercussionEntries[1], c.Bytes[1]);
    }
}

TEST_F(WorkDialogsTest, CountsTextsAndWizardStep)
{
    // The rest and the note count under "Noten", and the word and the letter under "Symbole",
    // giving a total of 4.
    TBar* bar = voice->Bars[0];
    AddElement(bar, KindRest, 1);
    AddElement(bar, KindFirstNote, 2);
    AddElement(bar, KindWord, 3);
    AddElement(voice->Bars[1], KindLetter, 1);
    TWorkHeader copy = CurrentWork().Header;
    copy.Title = "Sonate";
    // A name filling all 20 bytes has no terminator of its own.
    std::memcpy(&CurrentWork().ParameterSet.Stored[1473], "Chorsatz vierstimmig", 20);
    // The byte right after the 20-byte name holds 'B'. The label check below requires the name to
    // be followed directly by "\nStimmen", so the name shown stops at 20 bytes.
    CurrentWork().ParameterSet.Stored[1493] = 'B';
    Twerkparamform form(copy, CurrentWork());
    form.FormShow();
    EXPECT_TRUE(form.LPruefsumme->text().contains("\nParametersatz: Chorsatz vierstimmig\nStimmen: "))
        << form.LPruefsumme->text().toStdString();
    EXPECT_EQ(form.LNoten->text(), "Noten: 2");
    EXPECT_EQ(form.LSymbole->text(), "Symbole: 2");
    EXPECT_EQ(form.LGesamt->text(), "Gesamt: 4");
    // The checksum label carries no text containing "nderung" for this work.
    EXPECT_FALSE(form.LPruefsumme->text().contains("nderung"));
    EXPECT_TRUE(ObjectNameProblems(&form).isEmpty()) << ObjectNameProblems(&form).join(", ").toStdString();
    // Sixty characters typed are stored as 40, and the "Sammlung" radio writes work type 1.
    form.Ewerkname->setText(QString(60, 'x'));
    form.RSammlung->setChecked(true);
    ASSERT_TRUE(Press(form, form.OKbtn));
    EXPECT_EQ(copy.Title, std::string(40, 'x'));
    EXPECT_EQ(copy.WorkType, 1);

    // A work type no radio stands for stays.
    copy.WorkType = 5;
    Twerkparamform step(copy, CurrentWork());
    // WizardStep counts from 0, so step 1 appears as "Schritt 2/4", and OK becomes "Weiter >>".
    step.WizardStep = 1;
    step.FormShow();
    EXPECT_EQ(step.windowTitle(), "Schritt 2/4: Werkparameter");
    EXPECT_EQ(step.OKbtn->text(), "Weiter >>");
    // open() shows the dialog without blocking, so the back button's visibility can be checked and
    // the button clicked.
    step.open();
    EXPECT_TRUE(step.Zurueckbtn->isVisible());
    step.Zurueckbtn->click();
    // Going back ends the dialog with mrNo and writes nothing back, so work type 5 survives.
    EXPECT_EQ(step.result(), mrNo);
    EXPECT_EQ(copy.WorkType, 5);
}

// ---- voice dialog -------------------------------------------------------------

TEST_F(WorkDialogsTest, VoiceTemplateListStatisticsAndSound)
{
    TVoice* second = AddVoice(3);
    TVoice* follower = AddVoice(1);
    // Template voice 0 makes this voice follow the first one, which keeps it out of the template
    // list of the voice being edited.
    follower->Header.TemplateVoice = 0;
    second->Header.Name = "Zweite";
    // Notes in bars 1 and 3 of the second voice; a cue note higher still.
    TScoreElement* high = AddElement(second->Bars[0], KindFirstNote, 1);
    // The cue-size note at step 50 sits in bar 2. It counts as neither the highest tone nor a note
    // that keeps bar 2 from being a rest bar, so the highest tone comes from bar 1 and RestBars is
    // 1.
    SetPitchStep(high, 30);
    TScoreElement* low = AddElement(second->Bars[2], KindFirstNote, 1);
    SetPitchStep(low, 3);
    TScoreElement* cue = AddElement(second->Bars[1], KindFirstNote, 1);
    SetPitchStep(cue, 50);
    SetCueSize(cue, true);
    const TVoiceStatistics stats = ComputeVoiceStatistics(second, 1);
    EXPECT_EQ(stats.Bars, 3);
    EXPECT_EQ(stats.RestBars, 1);
    EXPECT_EQ(stats.HighestBar, 1);
    EXPECT_EQ(stats.LowestBar, 3);
    EXPECT_NE(stats.Highest, stats.Lowest);

    std::vector<int> played;
    // Records the arguments of the note the sound button plays instead of playing it.
    MidiHooks().PlayMidiNote = [&](int program, int key, int velocity, int length, bool) {
        played = { program, key, velocity, length };
    };
    // The malformed line "kaputt" is skipped. The instrument lines read name, short name and
    // sound, separated by '#'.
    Settings.MidiKlang = WriteFile("klang.txt", "0,Piano\n1,Orgel\nkaputt\n2,Akkordeon\n");
    Settings.Instrumente = WriteFile("instr.txt", "1,Akkordeon#Akk.#3\n2,Horn#Hr.#1\n");
    TVoiceHeader copy = second->Header;
    copy.MidiProgram = 1;
    copy.Volume = 90;
    std::vector<std::string> verses = { "eins" };
    Tstimmenparamform form(copy, verses, CurrentWork(), 1, { "Blech", "Holz" });
    form.FormShow();
    QStringList templates;
    for (int i = 0; i < form.vorlagenstimmebox->count(); ++i)
        templates << form.vorlagenstimmebox->itemText(i);
    EXPECT_EQ(templates.size(), 2); // "[keine]" and the first voice; not itself, not a follower
    EXPECT_EQ(templates[0], "[keine]");
    EXPECT_EQ(form.LHoechsterTon->toolTip(), QStringLiteral("Erstes Auftreten in Takt \u00a71"));
    form.BitBtn2->click();
    // Program and velocity come from MidiProgram 1 and Volume 90 in the copy.
    EXPECT_EQ(played, (std::vector<int> { 1, 65, 90, 600 }));
    // An instrument of the list takes its short name and sound (the line
    // index, after the malformed line).
    form.instrumentbox->setEditText("Horn");
    // "Horn" takes "Hr." and sound 1, which is "Orgel". A name missing from the list leaves both
    // fields as they were.
    EXPECT_EQ(form.Einstrumentkurz->text(), "Hr.");
    EXPECT_EQ(form.midibox->currentText(), "Orgel");
    form.instrumentbox->setEditText("Unbekannt");
    EXPECT_EQ(form.Einstrumentkurz->text(), "Hr.");
    // Deleting the only verse hides its controls.
    EXPECT_FALSE(form.StrMemo->isHidden());
    // Deleting the only verse hides the memo, the delete button and the scroll bar.
    form.StrDelBtnClick();
    EXPECT_TRUE(form.StrMemo->isHidden());
    EXPECT_TRUE(form.StrDelBtn->isHidden());
    EXPECT_TRUE(form.StrScroll->isHidden());
    // A new verse with the text "zwei" replaces the whole list on OK, and the typed instrument
    // name is written as it stands.
    form.strNewBtnClick();
    form.StrMemo->setPlainText("zwei");
    ASSERT_TRUE(Press(form, form.OKbtn));
    EXPECT_EQ(verses, (std::vector<std::string> { "zwei" }));
    EXPECT_EQ(copy.InstrumentName, "Unbekannt");
}

// ---- settings -----------------------------------------------------------------

TEST_F(WorkDialogsTest, VoiceDialogPageMemoryAndWizardSteps)
{
    const auto remember = ProgramSettings.RememberDialogPages;
    // With page memory on, the page open when OK is pressed is reopened later. The old value is
    // put back at the end of the test.
    ProgramSettings.RememberDialogPages = 1;
    TVoiceHeader copy = voice->Header;
    std::vector<std::string> verses;
    const auto page = [](Tstimmenparamform& form) {
        return form.PageControl1->tabText(form.PageControl1->currentIndex());
    };
    {
        Tstimmenparamform form(copy, verses, CurrentWork(), 0, {});
        form.FormShow();
        EXPECT_TRUE(form.Crestausblenden->isHidden());
        // The first open, outside the wizard, hides the box and stores "Farben" as the remembered
        // page.
        form.PageControl1->setCurrentIndex(form.PageControl1->indexOf(form.findChild<QWidget*>("Farben")));
        ASSERT_TRUE(Press(form, form.OKbtn));
    }
    struct Case {
        int wizardStep;
        bool newVoice, hideShown;
        const char* page;
        bool boxShown, boxChecked;
    };
    // The remembered page comes back only for an existing voice. A voice loading default colours
    // starts on "Allgemein". The hide box appears only in wizard steps, and it starts checked when
    // HideShownVoices is set.
    for (const Case c : { Case { 0, false, true, "Farben", false, false }, { 0, true, false, "Allgemein", false, false },
             { 2, true, true, "Allgemein", true, true }, { 1, false, false, "Allgemein", true, false } }) {
        Tstimmenparamform form(copy, verses, CurrentWork(), 0, {});
        form.WizardStep = c.wizardStep;
        form.LoadDefaultColours = c.newVoice;
        form.HideShownVoices = c.hideShown;
        form.FormShow();
        EXPECT_EQ(page(form), QString::fromLatin1(c.page)) << c.wizardStep << c.newVoice;
        EXPECT_EQ(form.Crestausblenden->isHidden(), !c.boxShown) << c.wizardStep;
        EXPECT_EQ(form.Crestausblenden->isChecked(), c.boxChecked) << c.wizardStep;
    }
    ProgramSettings.RememberDialogPages = remember;
}

TEST_F(WorkDialogsTest, SettingsDialog)
{
    TSettings settings;
    settings.Autosave = 0;
    // An undo limit of 5000 shows as 1000. It stays 5000 after "Abbrechen" and is written back as
    // 1000 on OK.
    settings.UndoMax = 5000;
    settings.ToolbarPlacements[0] = { 300, 400 };
    settings.ToolbarPlacements[1] = { 10, 30 };
    TWorkHeader& header = CurrentWork().Header;
    {
        TEinstellungenForm form(settings, header);
        form.FormShow();
        EXPECT_FALSE(form.XAutosave->isChecked());
        EXPECT_EQ(form.EUndo->value(), 1000);
        // After picking row option 2 and pressing BitBtn2, toolbar 0 moves to top 112, left 0;
        // toolbar 1 keeps its top of 30.
        form.RowsGroup->button(2)->setChecked(true);
        form.BitBtn2->click();
        EXPECT_EQ(settings.ToolbarPlacements[0].Top, 112);
        EXPECT_EQ(settings.ToolbarPlacements[0].Left, 0);
        EXPECT_EQ(settings.ToolbarPlacements[1].Top, 30);
        // The colour picked through SpeedButton[3] is written into the settings at once, so it
        // outlives the reject below.
        ColourAnswer = 0x0000FF;
        form.SpeedButton[3]->click();
        Messages.clear();
        // With no row of the path list selected, Button1 refuses with a single message.
        form.Button1->click();
        EXPECT_EQ(Messages, (std::vector<std::string> { "Bitte zun\xE4" "chst Zeile in Pfadliste ausw\xE4hlen!" }));
        form.reject();
    }
    EXPECT_EQ(settings.Colours[3], 0x0000FF); // kept after "Abbrechen"
    EXPECT_EQ(settings.UndoMax, 5000);
    TEinstellungenForm form(settings, header);
    form.FormShow();
    // The folder chooser is replaced so the test can check the mode and title and hand back a
    // path. The path is stored with a trailing "/".
    MainWindowHooks().ChooseFile = [&](const TFileChoice& choice) {
        EXPECT_EQ(choice.Mode, TFileChoice::PickFolder);
        EXPECT_EQ(choice.Title, "Pfad w\xC3\xA4hlen");
        return (folder / "neu").string();
    };
    form.Pfadliste->setCurrentItem(form.Pfadliste->topLevelItem(1));
    form.Button1->click();
    EXPECT_EQ(settings.Folders[1], (folder / "neu").string() + "/");
    ASSERT_TRUE(Press(form, form.OKbtn));
    EXPECT_EQ(settings.Autosave, 0);
    EXPECT_EQ(settings.UndoMax, 1000);
}

// ---- fonts ---------------------------------------------------------------------

TEST_F(WorkDialogsTest, RoleFontAnsweredNoKeepsTheElementsLook)
{
    TWorkHeader& header = CurrentWork().Header;
    // A word set with the "Worte" role (position 9, id 10).
    TScoreElement* word = AddElement(voice->Bars[0], KindWord, 1);
    // Element byte 8 holds font id 10, the "Worte" role at table position 9; the bar's text line
    // is "Hallo".
    SetElementByte(word, 8, 10);
    voice->Bars[0]->TextLines = { "Hallo" };
    SetElementByte(word, 7, 0);
    // An equal font beyond the thirteen roles, id 20.
    TFontRec chosen;
    chosen.Name = "Times";
    chosen.Size = -14;
    // An entry with id 20 and the chosen font, appended as the fourteenth entry beyond the
    // thirteen roles.
    header.FontTable.push_back({ 20, 0, chosen, 0 });
    TSchriftenForm form(CurrentWork(), 0);
    form.FormShow();
    // The role font button stays disabled until a role row is selected. "Worte" is list row 3,
    // although it sits at table position 9.
    EXPECT_FALSE(form.BMarkSchriftAend->isEnabled());
    QTreeWidgetItem* words = form.ListView_vorgabe->topLevelItem(3);
    ASSERT_EQ(words->text(0), "Worte");
    form.ListView_vorgabe->setCurrentItem(words);
    EXPECT_TRUE(form.BMarkSchriftAend->isEnabled());
    FontAnswer = chosen;
    MainWindowHooks().AskYesNo = [](const std::string&) { return false; };
    form.BMarkSchriftAend->click();
    // The equal entry is reused; the role holds the chosen font under its
    // id, and the old id names the old font, so the word keeps its look.
    ASSERT_EQ(header.FontTable.size(), 14u);
    EXPECT_EQ(header.FontTable[9].Font.Name, "Times");
    EXPECT_EQ(header.FontTable[9].Id, 20);
    EXPECT_EQ(header.FontTable[13].Id, 10);
    EXPECT_EQ(header.FontTable[13].Font.Name, "Arial");
    EXPECT_EQ(header.FontTable[static_cast<size_t>(FindFontEntryById(header, GetElementByte(word, 8)))].Font.Name, "Arial");
    EXPECT_EQ(form.ListView_vorgabe->topLevelItem(3)->text(1), ToQString(DescribeFontRec(chosen)));

    // A font the table lacks: a new entry.
    chosen.Name = "Garamond";
    FontAnswer = chosen;
    form.ListView_vorgabe->setCurrentItem(form.ListView_vorgabe->topLevelItem(0));
    form.BMarkSchriftAend->click();
    ASSERT_EQ(header.FontTable.size(), 15u);
    // Garamond matches no entry, so role row 0 (table position 6) takes the new id 14. A fifteenth
    // entry keeps the old id 7.
    EXPECT_EQ(header.FontTable[6].Font.Name, "Garamond");
    EXPECT_EQ(header.FontTable[6].Id, 14);
    EXPECT_EQ(header.FontTable[14].Id, 7);

    // "Ja" changes the entry in place.
    MainWindowHooks().AskYesNo = [](const std::string&) { return true; };
    chosen.Name = "Courier";
    FontAnswer = chosen;
    form.ListView_standard->setCurrentItem(form.ListView_standard->topLevelItem(0));
    form.Button1->click();
    // With Yes, entry 0 changes its font in place and keeps id 1.
    EXPECT_EQ(header.FontTable[0].Font.Name, "Courier");
    EXPECT_EQ(header.FontTable[0].Id, 1);

    // Occurrences of the old "Worte" id.
    const std::vector<TFontUse> uses = FindFontUses(CurrentWork(), 10, -1);
    // Id 10 is found once, in bar 1 (the first bar counts from 1), together with the text of that
    // bar's line.
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].Bar, 1);
    EXPECT_EQ(uses[0].Text, "Hallo");
    EXPECT_TRUE(FindFontUses(CurrentWork(), 10, 1).empty());

    // Positions 0 to 12 are saved as "Font1" to "Font13", each as name and size separated by ';'.
    form.alsstandardbtnClick();
    const TMemIniFile ini(SettingsFilePath);
    EXPECT_EQ(ini.ReadString("Default", "Font1", ""), "Courier;-14");
    EXPECT_EQ(ini.ReadString("Default", "Font13", ""), "Arial;-10");
}

// ---- word list -----------------------------------------------------------------

TEST_F(WorkDialogsTest, WordListAddsRenamesDeletesAndLimits)
{
    TRecordList words;
    TFontRec italic;
    italic.Name = "Arial";
    italic.Size = -12;
    italic.Italic = 100;
    words.push_back(EncodeWordRecord({ italic, "piano" }));
    words.push_back(EncodeWordRecord({ italic, "Allegro" }));
    bool changed = false;
    TPSWortelisteForm form(words, changed);
    // Before any click a new word has an empty font.
    form.EWortHinzufuegAend->setText("dolce");
    form.BWortHinzufuegAendClick();
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(DecodeWordRecord(words[2]).Font.Name, "");
    // Every byte outside font and word is 0.
    for (size_t i : { size_t(0), size_t(4), size_t(117), size_t(120) })
        EXPECT_EQ(words[2][i], 0);
    // Sorted: "Allegro", "dolce", "piano"; the first is renamed.
    ASSERT_EQ(form.ListBox1->item(0)->text(), "Allegro");
    form.ListBox1->setCurrentRow(0);
    EXPECT_EQ(form.Lschrift->text(), ToQString(DescribeFontRec(italic)));
    form.EWortHinzufuegAend->setText("Piano");
    // The duplicate check tells case apart, so "Piano" is added next to "piano". It takes
    // Allegro's italic font from the selected row. Pressing again with the same text is refused
    // with one message.
    form.BWortHinzufuegAendClick(); // differs in case: added
    EXPECT_EQ(words.size(), 4u);
    EXPECT_EQ(DecodeWordRecord(words[3]).Font.Italic, 100);
    Messages.clear();
    form.BWortHinzufuegAendClick();
    EXPECT_EQ(words.size(), 4u);
    EXPECT_EQ(Messages.size(), 1u);
    form.ListBox1->setCurrentRow(0);
    form.EWortHinzufuegAend->setText("Adagio");
    // Row 0 is "Allegro", whose record is words[1]: records keep their order of insertion, and
    // only the list is sorted.
    form.wortaendernbtnClick();
    EXPECT_EQ(DecodeWordRecord(words[1]).Word, "Adagio");
    form.ListBox1->setCurrentRow(0);
    // Row 0 is now "Adagio"; deleting it leaves "dolce" first in the sorted list.
    form.BWortLoeschenClick();
    EXPECT_EQ(words.size(), 3u);
    EXPECT_EQ(form.ListBox1->item(0)->text(), "dolce");
    // A pasted 130 characters keep 120.
    form.EWortHinzufuegAend->setText(QString(130, 'w'));
    form.BWortHinzufuegAendClick();
    EXPECT_EQ(DecodeWordRecord(words.back()).Word, std::string(120, 'w'));
    EXPECT_FALSE(changed);
    ASSERT_TRUE(Press(form, form.OKbtn));
    EXPECT_TRUE(changed);
}

// Switching the selected word switches the font shown and kept for new
// words, every part of it; a font changed on one word leaves the others'
// records as they were.
TEST_F(WorkDialogsTest, WordListShowsAndChangesEachWordsOwnFont)
{
    const TFontRec fonts[] = { MakeFontRec("Arial", -12, 0x0000FF, true),
        MakeFontRec("Times New Roman", -20, 0x00FF00, false, true, true), MakeFontRec("Courier", -9, 0xFF0000) };
    TRecordList words;
    words.push_back(EncodeWordRecord({ fonts[1], "dolce" }));
    words.push_back(EncodeWordRecord({ fonts[0], "Allegro" }));
    words.push_back(EncodeWordRecord({ fonts[2], "piano" }));
    bool changed = false;
    TPSWortelisteForm form(words, changed);
    // Rows in sorted order: "Allegro", "dolce", "piano"; back and forth.
    for (int row : { 0, 1, 2, 0, 2, 1 }) {
        SCOPED_TRACE(row);
        form.ListBox1->setCurrentRow(row);
        EXPECT_EQ(form.Lschrift->text(), ToQString(DescribeFontRec(fonts[row])));
        EXPECT_TRUE(SameFontRec(form.NewWordFont, fonts[row]));
        EXPECT_EQ(form.EWortHinzufuegAend->text(), form.ListBox1->item(row)->text());
    }
    // A new word takes the font of the word shown last, colour included.
    form.ListBox1->setCurrentRow(2);
    form.EWortHinzufuegAend->setText("forte");
    form.BWortHinzufuegAendClick();
    ASSERT_EQ(words.size(), 4u);
    EXPECT_TRUE(SameFontRec(DecodeWordRecord(words[3]).Font, fonts[2]));

    // "dolce" gets a new font; every other record keeps its bytes.
    const TRecordList before = words;
    FontAnswer = MakeFontRec("Georgia", -14, 0x123456, true, true);
    form.ListBox1->setCurrentRow(1);
    ASSERT_EQ(form.ListBox1->currentItem()->text(), "dolce");
    form.BSchriftAendClick();
    EXPECT_TRUE(SameFontRec(DecodeWordRecord(words[0]).Font, *FontAnswer));
    EXPECT_EQ(DecodeWordRecord(words[0]).Word, "dolce");
    for (size_t i = 1; i < words.size(); ++i)
        EXPECT_EQ(words[i], before[i]) << i;
    EXPECT_EQ(form.Lschrift->text(), ToQString(DescribeFontRec(*FontAnswer)));
    EXPECT_TRUE(SameFontRec(form.NewWordFont, *FontAnswer));
    // Selecting Allegro replaces the kept font with Allegro's own, not the font just chosen for
    // dolce.
    form.ListBox1->setCurrentRow(0);
    EXPECT_TRUE(SameFontRec(form.NewWordFont, fonts[0]));
    // A cancelled font dialog changes nothing.
    FontAnswer.reset();
    form.ListBox1->setCurrentRow(2);
    form.BSchriftAendClick();
    EXPECT_EQ(words[2], before[2]);
}

TEST_F(WorkDialogsTest, EveryFormNamesItsControls)
{
    // Each form is built from empty data and never shown. The object names are checked straight
    // after construction.
    TWorkHeader header;
    TVoiceHeader voiceHeader;
    std::vector<std::string> verses;
    TRecordList words;
    bool changed = false;
    TSettings settings;
    std::vector<std::unique_ptr<QWidget>> forms;
    forms.push_back(std::make_unique<Twerkparamform>(header, CurrentWork()));
    forms.push_back(std::make_unique<Tstimmenparamform>(voiceHeader, verses, CurrentWork(), 0, std::vector<std::string>()));
    forms.push_back(std::make_unique<Ttaktparamform>(CurrentWork().Header, CurrentWork().ParameterSet));
    forms.push_back(std::make_unique<TEinstellungenForm>(settings, header));
    forms.push_back(std::make_unique<TSchriftenForm>(CurrentWork(), 0));
    forms.push_back(std::make_unique<TPSWortelisteForm>(words, changed));
    for (const auto& form : forms)
        EXPECT_TRUE(ObjectNameProblems(form.get()).isEmpty())
            << form->objectName().toStdString() << ": " << ObjectNameProblems(form.get()).join(", ").toStdString();
}

} // namespace
} // namespace mvd::test
