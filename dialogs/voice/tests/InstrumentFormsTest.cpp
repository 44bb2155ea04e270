// The three accordion editors on records built here: an unchanged OK gives
// the record back byte for byte, push and pull land in the model's halves,
// row shifts and row counts, the tone names, the new-name rule, the edit
// of a list with its file, and the printed chart.
#include "../../kit/tests/DialogTestSupport.h"

#include "InstrumentEditing.h"
#include "InstrumentForms.h"
#include "ObjectNames.h"
#include "Settings.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

namespace mvd {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Copies eight bytes at the offset into a double through memcpy, so the byte record is read at any
// alignment. The caller keeps offset + 8 inside the record.
double DoubleAt(const TAccordionInstrument& instrument, int offset)
{
    double value = 0;
    std::memcpy(&value, instrument.Record.data() + offset, sizeof value);
    return value;
}

// Random kept bytes, a tail after the name, an odd tone and a NaN on shown
// buttons, row keys and counts out of range.
TAccordionInstrument Awkward()
{
    TAccordionInstrument instrument;
    // Every byte comes from a linear congruential step with a fixed seed, so each run builds the
    // same record. Each byte is taken from the bits above the lowest 16.
    uint32_t seed = 12345;
    for (uint8_t& b : instrument.Record) {
        seed = seed * 1103515245 + 12345;
        b = static_cast<uint8_t>(seed >> 16);
    }
    // The name is written as 5 followed by its five letters, so the random bytes after it stay in
    // place as a tail after the name.
    instrument.Record[0] = 5;
    std::memcpy(instrument.Record.data() + 1, "Probe", 5);
    instrument.SetTone(1, 0, 3, 2.25);
    // A NaN tone cannot be matched by comparing doubles. The round trip therefore has to keep its
    // bits exactly, which the byte comparison in the tests checks.
    instrument.SetTone(1, 1, 3, std::numeric_limits<double>::quiet_NaN());
    instrument.SetTone(2, 1, 1, 4);
    instrument.SetClubBass(1, 0, 2, std::numeric_limits<double>::infinity());
    instrument.SetSchwyzBass(4, -3);
    return instrument;
}

// Any model other than Club and Schwyz gets the Steirische form through the default branch.
std::unique_ptr<TInstrumentForm> MakeForm(TAccordionModel model, const TAccordionInstrument& instrument)
{
    switch (model) {
    case TAccordionModel::Club:
        return std::make_unique<TCLUBInstrumentForm>(instrument);
    case TAccordionModel::Schwyz:
        return std::make_unique<TSCHWYZInstrumentForm>(instrument);
    default:
        return std::make_unique<TSTEIRInstrumentForm>(instrument);
    }
}

TInstrumentButton* Button(TInstrumentForm& form, const char* name)
{
    // Looks the button up by its object name under the keyboard widget. A name that is not there
    // gives null, which Pick asserts against.
    return form.Tastatur->findChild<TInstrumentButton*>(QString::fromLatin1(name));
}

// Clicks the button (pull: right) and picks entry Ton<value> of the tone list.
void Pick(TInstrumentForm& form, const char* name, bool pull, const QString& value)
{
    TInstrumentButton* button = Button(form, name);
    ASSERT_NE(button, nullptr) << name;
    bool picked = false;
    // The zero-delay timer fires from the event loop that runs while knopfMouseDown shows the tone
    // list. It triggers the entry named Ton plus the value, then closes the list so the call can
    // return.
    QTimer::singleShot(0, &form, [&] {
        QAction* entry = form.tonlistbox->findChild<QAction*>(QStringLiteral("Ton") + value);
        if (entry) {
            entry->trigger();
            picked = true;
        }
        // The list is closed even when no entry matched. The test then fails on the assertion
        // below rather than waiting on an open list.
        form.tonlistbox->close();
    });
    form.knopfMouseDown(button->Tag, pull, QPoint(0, 0));
    ASSERT_TRUE(picked) << name << " has no entry Ton" << value.toStdString();
}

class InstrumentFormsTest : public DialogTest {
protected:
    void TearDown() override
    {
        // The instrument lists are shared across tests, so all three are emptied. The print hook
        // is reset too, so no list or PDF printer carries over into the next test.
        for (TAccordionModel m : { TAccordionModel::Steirische, TAccordionModel::Club, TAccordionModel::Schwyz })
            InstrumentList(m).clear();
        InstrumentPrintDialog() = nullptr;
        DialogTest::TearDown();
    }
};

TEST_F(InstrumentFormsTest, AnUnchangedOkGivesTheRecordBack)
{
    // For each of the three models, the same awkward record goes through an OK with no edits. This
    // covers the random tail, the NaN and infinite tones and the out-of-range row values.
    for (TAccordionModel model : { TAccordionModel::Steirische, TAccordionModel::Club, TAccordionModel::Schwyz }) {
        const TAccordionInstrument given = Awkward();
        auto form = MakeForm(model, given);
        ASSERT_TRUE(PressAndClose(*form, form->OKbtn));
        EXPECT_EQ(form->result(), mrOk);
        // The byte vectors are compared, so the NaN and infinity must come back bit for bit.
        EXPECT_TRUE(form->Record().Record == given.Record) << AccordionModelName(model);
        EXPECT_TRUE(ObjectNameProblems(form.get()).isEmpty())
            << ObjectNameProblems(form.get()).join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(InstrumentFormsTest, PushAndPullLandInTheModelsHalves)
{
    struct Case {
        TAccordionModel Model;
        const char* Button;
        bool Pull;
        int Offset;
    };
    // Each case gives the byte offset where the picked double must land. For Taste2_3 on the
    // Steirische with push, 82+320+160+16 = 578, so bytes 578 to 585 must hold 5.5. Steirische and
    // Schwyz push halves lie 160 bytes above their pull halves, and Club buttons the other way
    // round. Schwyz Bass3 pull and Akkord3 push share one offset.
    const Case cases[] = {
        { TAccordionModel::Steirische, "Taste2_3", false, 82 + 320 + 160 + 16 },
        { TAccordionModel::Steirische, "Taste2_3", true, 82 + 320 + 16 },
        { TAccordionModel::Club, "Taste1_2", false, 82 + 8 },
        { TAccordionModel::Club, "Taste1_2", true, 82 + 160 + 8 },
        { TAccordionModel::Club, "Bass2_7", false, 1682 + 160 + 48 },
        { TAccordionModel::Club, "Bass2_7", true, 1682 + 160 + 80 + 48 },
        { TAccordionModel::Schwyz, "Taste3_4", false, 82 + 640 + 160 + 24 },
        { TAccordionModel::Schwyz, "Taste3_4", true, 82 + 640 + 24 },
        { TAccordionModel::Schwyz, "Bass3", true, 1682 + 16 },
        { TAccordionModel::Schwyz, "Akkord3", false, 1682 + 16 },
    };
    for (const Case& c : cases) {
        const TAccordionInstrument given = Awkward();
        auto form = MakeForm(c.Model, given);
        Pick(*form, c.Button, c.Pull, QStringLiteral("5.5"));
        ASSERT_TRUE(PressAndClose(*form, form->OKbtn));
        const TAccordionInstrument& got = form->Record();
        EXPECT_EQ(DoubleAt(got, c.Offset), 5.5) << c.Button << " pull " << c.Pull;
        // Only the eight bytes of the written double are skipped. Every other byte must equal the
        // awkward record given in.
        for (int i = 0; i < AccordionInstrumentSize; ++i) {
            if (i < c.Offset || i >= c.Offset + 8) {
                ASSERT_EQ(got.Record[static_cast<size_t>(i)], given.Record[static_cast<size_t>(i)])
                    << c.Button << " byte " << i;
            }
        }
    }
}

TEST_F(InstrumentFormsTest, RowShiftsAndRowCounts)
{
    TAccordionInstrument given;
    // Tones are (button + row) mod 7. Row 2, button 4 thus holds 6, which the shift must move to
    // button 5.
    given.SetRowCount(4);
    for (int row = 1; row <= 4; ++row)
        for (int half = 0; half < 2; ++half)
            for (int b = 1; b <= 20; ++b)
                given.SetTone(row, half, b, std::fmod(b + row, 7));
    TSTEIRInstrumentForm form(given);
    // Row 2 is shifted up and row 3 down before the row count changes. The tones checked after OK
    // show that hiding and reshowing rows keeps these shifts.
    form.findChild<QAction*>(QStringLiteral("Reihe2nachoben"))->trigger();
    form.findChild<QAction*>(QStringLiteral("Reihe3nachunten"))->trigger();
    // The first row-count button hides buttons of rows 3 and 4 and the Bass4 group, but row 2
    // stays shown.
    form.Reihenzahl[0]->click();
    EXPECT_TRUE(Button(form, "Taste3_1")->isHidden());
    EXPECT_TRUE(Button(form, "Taste4_12")->isHidden());
    EXPECT_TRUE(form.Bass4grp->isHidden());
    EXPECT_FALSE(Button(form, "Taste2_14")->isHidden());
    form.Reihenzahl[2]->click();
    EXPECT_FALSE(Button(form, "Taste4_12")->isHidden());
    ASSERT_TRUE(PressAndClose(form, form.OKbtn));
    const TAccordionInstrument& got = form.Record();
    // The row count stored in the record stays 4 after the clicks.
    EXPECT_EQ(got.StoredRowCount(), 4);
    for (int half = 0; half < 2; ++half) {
        // Shifting row 2 up leaves button 1 empty (NoButtonTone), and each tone moves one button
        // further. Shifting row 3 down moves button 5's tone to button 4. Row 4 is untouched.
        EXPECT_EQ(got.Tone(2, half, 1), NoButtonTone);
        EXPECT_EQ(got.Tone(2, half, 5), given.Tone(2, half, 4));
        EXPECT_EQ(got.Tone(3, half, 4), given.Tone(3, half, 5));
        EXPECT_EQ(got.Tone(4, half, 7), given.Tone(4, half, 7));
    }
}

TEST_F(InstrumentFormsTest, ToneNamesAndTheEmptyHalf)
{
    TAccordionInstrument given;
    given.SetRowKey(1, -1); // F: flat names
    given.SetRowKey(2, 1); // G: sharp names
    for (int half = 0; half < 2; ++half) {
        given.SetTone(1, half, 2, 3.5);
        // Row 2's tone is 14 above row 1's, so the same pitch is named in row 2's sharps and
        // another octave. Row 1 gives Ges and row 2 gives fis0.
        given.SetTone(2, half, 2, 3.5 + 14);
        given.SetTone(3, half, 2, 1.5);
    }
    given.SetClubBass(2, 0, 8, 0);
    given.SetClubBass(2, 1, 8, 0);
    given.SetSchwyzBass(2, 1.5);
    struct Case {
        TAccordionModel Model;
        const char* Button;
        const char* Name;
    };
    const Case cases[] = {
        { TAccordionModel::Steirische, "Taste1_2", "Ges" },
        { TAccordionModel::Steirische, "Taste2_2", "fis0" },
        { TAccordionModel::Club, "Taste2_2", "fis0" },
        { TAccordionModel::Club, "Taste3_2", "Dis" }, // the auxiliary row in sharps
        { TAccordionModel::Club, "Bass2_8", "c7" },
        { TAccordionModel::Schwyz, "Bass2", "Es" },
        { TAccordionModel::Schwyz, "Akkord2", "es" },
    };
    for (const Case& c : cases) {
        TAccordionInstrument instrument = given;
        // Club and Schwyz records get row 3 keyed in sharps. The Steirische record keeps row 3 as
        // built.
        if (c.Model != TAccordionModel::Steirische)
            instrument.SetRowKey(3, 1);
        auto form = MakeForm(c.Model, instrument);
        TInstrumentButton* button = Button(*form, c.Button);
        ASSERT_NE(button, nullptr) << c.Button;
        // Both halves of each checked button hold the same tone, so the button is Single and shows
        // one name.
        EXPECT_TRUE(button->Single) << c.Button;
        EXPECT_EQ(button->PushName.toStdString(), c.Name) << c.Button;
    }
    TSTEIRInstrumentForm form(given);
    // Picking Ton-1 for the pull half makes the halves differ, so the button stops being Single.
    // The push name stays, and the pull half has an empty name.
    Pick(form, "Taste1_2", true, QStringLiteral("-1"));
    TInstrumentButton* button = Button(form, "Taste1_2");
    EXPECT_FALSE(button->Single);
    EXPECT_EQ(button->PushName.toStdString(), "Ges");
    EXPECT_TRUE(button->PullName.isEmpty());
}

TEST_F(InstrumentFormsTest, SavingAsNewNeedsANewName)
{
    TInstrumentList& list = InstrumentList(TAccordionModel::Club);
    list.resize(2);
    list[0].SetName("Club C-F");
    list[1].SetName("Club B-Es");
    TCLUBInstrumentForm form(list[0]);
    struct Case {
        const char* Name;
        bool Enabled;
    };
    // The save-as-new button is enabled only while the typed name matches no list entry exactly.
    // Changing only the letter case, as in club c-f, counts as new.
    for (const Case& c : { Case { "Club C-F", false }, Case { "Club C-G", true }, Case { "club c-f", true },
             Case { "Club B-Es", false } }) {
        form.Ename->setText(QString::fromLatin1(c.Name));
        EXPECT_EQ(form.Neubtn->isEnabled(), c.Enabled) << c.Name;
    }
    // OK stays enabled whatever the name.
    EXPECT_TRUE(form.OKbtn->isEnabled());
}

TEST_F(InstrumentFormsTest, TheClubKeyboardScalesWithTheWindow)
{
    const QSize base(100, 200);
    struct Case {
        QSize area;
        double scale;
    };
    // With base 100x200, an area of 400x400 gives the smaller of the ratios 4 and 2, so 2.0. An
    // area of 150x600 gives 1.5 the same way. Very large and very small areas are held at the two
    // limits, and an empty area gives 1.0.
    for (const Case c : { Case { { 100, 200 }, 1.0 }, { { 400, 400 }, 2.0 }, { { 150, 600 }, 1.5 }, { { 50, 200 }, 1.0 },
             { { 1000, 1000 }, MaximumClubScale }, { { 10, 10 }, MinimumClubScale }, { { 0, 0 }, 1.0 } })
        EXPECT_DOUBLE_EQ(ClubKeyboardScale(c.area, base), c.scale) << c.area.width() << "x" << c.area.height();

    TCLUBInstrumentForm form(Awkward());
    auto* key = form.findChild<TInstrumentButton*>(QStringLiteral("Taste2_5"));
    auto* keyboard = form.findChild<QWidget*>(QStringLiteral("Tastatur"));
    ASSERT_TRUE(key && keyboard);
    form.show();
    // At the keyboard's base size, the key is 30x30 at its laid-out place.
    keyboard->resize(form.KeyboardBaseSize());
    const QPoint place = key->pos();
    EXPECT_EQ(key->size(), QSize(30, 30));
    // Twice the keyboard's room doubles every button and its place.
    keyboard->resize(form.KeyboardBaseSize() * 2);
    EXPECT_DOUBLE_EQ(form.KeyboardScale(), 2.0);
    EXPECT_EQ(key->size(), QSize(60, 60));
    EXPECT_EQ(key->pos(), place * 2);
    // Going back to the base size gives the exact first place again, so positions are computed
    // from the base layout each time and do not build up.
    keyboard->resize(form.KeyboardBaseSize());
    EXPECT_EQ(key->pos(), place);
    // The window itself gives the keyboard its room.
    form.resize(form.width() * 2, form.height() * 2);
    QApplication::processEvents();
    EXPECT_GT(form.KeyboardScale(), 1.2);
    // The key width follows the current scale, rounded to whole pixels.
    EXPECT_EQ(key->width(), std::lround(30 * form.KeyboardScale()));
}

class InstrumentListEditTest : public InstrumentFormsTest {
protected:
    // Each test gets its own temporary folder named after the test, so file sizes and contents
    // never mix between tests.
    fs::path Root = fs::temp_directory_path()
        / (std::string("mvd_instredit_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::vector<std::string> Shown;
    void SetUp() override
    {
        InstrumentFormsTest::SetUp();
        fs::remove_all(Root);
        fs::create_directories(Root);
        // Messages from the main window are collected in Shown instead of being displayed, so the
        // tests can count them.
        MainWindowHooks().ShowMessage = [this](const std::string& text) { Shown.push_back(text); };
        TInstrumentList& list = InstrumentList(TAccordionModel::Steirische);
        list.assign(2, Awkward());
        list[1].SetName("Zweite");
        Settings.ZiehharmDatei = (Root / "steirische.ins").string();
        std::string path;
        // SetUp writes the two-entry list to steirische.ins. Later size checks compare against
        // this file.
        ASSERT_TRUE(StoreInstrumentList(TAccordionModel::Steirische, path));
    }
    void TearDown() override
    {
        // Owner permissions on Root are set back before removal so that remove_all can delete
        // everything under it.
        fs::permissions(Root, fs::perms::owner_all);
        fs::remove_all(Root);
        Settings.ZiehharmDatei.clear();
        InstrumentFormsTest::TearDown();
    }
    // Runs the edit of index, answering the editor with the action.
    TInstrumentEdit Edit(int index, const std::function<void(TSTEIRInstrumentForm&)>& action)
    {
        // The zero-delay timer runs once EditInstrumentDefinition has its modal editor up. The
        // action is applied only if the active modal widget is a Steirische form.
        QTimer::singleShot(0, [action] {
            if (auto* form = qobject_cast<TSTEIRInstrumentForm*>(QApplication::activeModalWidget()))
                action(*form);
        });
        return EditInstrumentDefinition(nullptr, TAccordionModel::Steirische, index);
    }
    uintmax_t FileSize() { return fs::file_size(Root / "steirische.ins"); }
};

TEST_F(InstrumentListEditTest, ReplaceAppendAndCancel)
{
    // Cancel gives Cancelled. OK after a rename gives Replaced and changes entry 1 in memory and
    // in the file.
    EXPECT_EQ(Edit(1, [](TSTEIRInstrumentForm& f) { f.cancelbtn->click(); }), TInstrumentEdit::Cancelled);
    EXPECT_EQ(Edit(1,
                  [](TSTEIRInstrumentForm& f) {
                      f.Ename->setText(QStringLiteral("Umbenannt"));
                      f.OKbtn->click();
                  }),
        TInstrumentEdit::Replaced);
    EXPECT_EQ(InstrumentList(TAccordionModel::Steirische)[1].Name(), "Umbenannt");
    // The file holds exactly one record's bytes per entry: two after the replace, three after the
    // append.
    EXPECT_EQ(FileSize(), 2u * AccordionInstrumentSize);
    EXPECT_EQ(Edit(0,
                  [](TSTEIRInstrumentForm& f) {
                      f.Ename->setText(QStringLiteral("Dritte"));
                      f.Neubtn->click();
                  }),
        TInstrumentEdit::Appended);
    ASSERT_EQ(InstrumentList(TAccordionModel::Steirische).size(), 3u);
    EXPECT_EQ(InstrumentList(TAccordionModel::Steirische)[2].Name(), "Dritte");
    EXPECT_EQ(FileSize(), 3u * AccordionInstrumentSize);
    // Reloading the file shows that the appended entry was written. Shown stays empty because no
    // save failed.
    ASSERT_TRUE(LoadInstrumentFile(TAccordionModel::Steirische, (Root / "steirische.ins").string()));
    EXPECT_EQ(InstrumentList(TAccordionModel::Steirische)[2].Name(), "Dritte");
    EXPECT_TRUE(Shown.empty());
}

TEST_F(InstrumentListEditTest, AFolderThatCannotBeWrittenKeepsTheFile)
{
    // A file that cannot be replaced (a folder of that name stands in its
    // way): the old content stays, whoever runs the test.
    const std::string blocked = (Root / "blocked.ins").string();
    // Making a folder at the list file's path means writing the file fails, even for a user who
    // could otherwise write anywhere.
    fs::create_directories(Root / "blocked.ins" / "old");
    Settings.ZiehharmDatei = blocked;
    EXPECT_EQ(Edit(0,
                  [](TSTEIRInstrumentForm& f) {
                      f.Ename->setText(QStringLiteral("Neu"));
                      f.Neubtn->click();
                  }),
        TInstrumentEdit::Appended);
    // The append still takes effect in memory, giving three entries. The folder survives, the
    // settings path is kept, and exactly one message names the blocked path.
    EXPECT_TRUE(fs::is_directory(Root / "blocked.ins" / "old"));
    EXPECT_EQ(InstrumentList(TAccordionModel::Steirische).size(), 3u);
    EXPECT_EQ(Settings.ZiehharmDatei, blocked);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0],
        "Die Instrumentendefinitionen konnten nicht gespeichert werden (" + blocked
            + ")! Die \xC4nderung gilt nur bis zum Programmende.");
}

TEST_F(InstrumentListEditTest, TheListShowsAndEdits)
{
    Tinstrumentenauswahlform list(TAccordionModel::Steirische);
    ASSERT_EQ(list.instrumentview->topLevelItemCount(), 2);
    // Column 0 shows the 1-based entry number and column 1 the name. The first row starts as
    // current.
    EXPECT_EQ(list.instrumentview->topLevelItem(1)->text(0), QStringLiteral("2"));
    EXPECT_EQ(list.instrumentview->topLevelItem(1)->text(1), QStringLiteral("Zweite"));
    EXPECT_EQ(list.instrumentview->currentItem(), list.instrumentview->topLevelItem(0));
    QTimer::singleShot(0, [] {
        if (auto* form = qobject_cast<TSTEIRInstrumentForm*>(QApplication::activeModalWidget())) {
            form->Ename->setText(QStringLiteral("Dritte"));
            form->Neubtn->click();
        }
    });
    // BitBtn1 opens the editor on the current row, and the timer saves it under a new name. The
    // list then gains a third row, makes it current, and keeps list index 2 in its UserRole data.
    list.BitBtn1->click();
    ASSERT_EQ(list.instrumentview->topLevelItemCount(), 3);
    EXPECT_EQ(list.instrumentview->currentItem()->text(0), QStringLiteral("3"));
    EXPECT_EQ(list.instrumentview->currentItem()->text(1), QStringLiteral("Dritte"));
    EXPECT_EQ(list.instrumentview->currentItem()->data(0, Qt::UserRole).toInt(), 2);
}

TEST_F(InstrumentFormsTest, ThePrintedChart)
{
    const fs::path pdf = fs::temp_directory_path() / "mvd_instrument_chart.pdf";
    fs::remove(pdf);
    // The hook stands in for the print dialog. It sends output to a PDF file and returns true so
    // printing goes on.
    InstrumentPrintDialog() = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    };
    TAccordionInstrument instrument;
    instrument.SetName("Meine Harmonika");
    instrument.SetRowCount(2);
    for (int half = 0; half < 2; ++half)
        for (int b = 1; b <= 10; ++b)
            instrument.SetTone(1, half, b, 14 + b);
    TSTEIRInstrumentForm form(instrument);
    form.Druckenbtn->click();
    ASSERT_TRUE(fs::exists(pdf));
    // The external pdftotext and pdfinfo tools read the PDF back. Their output is searched for the
    // name, the footer and a tone name.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), { QString::fromStdString(pdf.string()), QStringLiteral("-") });
    ASSERT_TRUE(text.waitForFinished());
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(words.contains(QStringLiteral("Meine Harmonika"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("Gedruckt mit MELVARD 2.00 - Build 198"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("d0"))) << words.toStdString();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), { QString::fromStdString(pdf.string()) });
    ASSERT_TRUE(info.waitForFinished());
    // Takes the text after Page size: up to the line end, such as a width, x and a height. Width
    // below height then means portrait.
    const QString page = QString::fromUtf8(info.readAllStandardOutput()).section(QStringLiteral("Page size:"), 1).section(QLatin1Char('\n'), 0, 0);
    const QStringList size = page.simplified().split(QLatin1Char(' '));
    ASSERT_GE(size.size(), 3) << page.toStdString();
    EXPECT_LT(size[0].toDouble(), size[2].toDouble()) << "portrait";
    fs::remove(pdf);
}

} // namespace
} // namespace mvd
