// "Eingabeparameter": the page protocol (a page is stored when its node is
// left, never on "Abbrechen"), the parameter files, the note-layout pages
// field by field, and every page's visit keeping what it does not edit.
// Also "Notenwert aktuell" with the input template's values.
#include "../../kit/tests/DialogTestSupport.h"

#include "DefaultParameterSet.h"
#include "EditZahl.h"
#include "EingabeparamForm.h"
#include "MemoryStream.h"
#include "NotenwertaktuellForm.h"
#include "ObjectNames.h"
#include "ParameterSet.h"
#include "ParameterSources.h"
#include "ProcessState.h"
#include "Settings.h"
#include "SideFiles.h"
#include "SpinEditEx.h"
#include "TextBlockEditor.h"
#include "TupletChooser.h"
#include "Work.h"
#include "WorkSaving.h"
#include "XoleForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <random>

namespace mvd::test {
namespace {

namespace fs = std::filesystem;

class InputParamDialogTest : public DialogTest {
protected:
    // Each test gets an empty parameter folder under the temp directory, named after the process
    // id and set as Settings folder 1 until TearDown puts the old one back.
    void SetUp() override
    {
        DialogTest::SetUp();
        folder = fs::temp_directory_path() / ("mvd-eingabeparam-" + std::to_string(::getpid())) / "";
        fs::remove_all(folder);
        fs::create_directories(folder);
        savedFolder = Settings.Folders[1];
        Settings.Folders[1] = folder.string();
        // Every test starts from the built-in set.
        ParameterSet() = DefaultParameterSet();
        // The file chooser and the yes/no/cancel question are replaced: each call is recorded, and
        // ChosenFile and Answer are what the form gets back.
        MainWindowHooks().ChooseFile = [this](const TFileChoice& choice) {
            Choices.push_back(choice);
            return ChosenFile;
        };
        AskYesNoCancelHook() = [this](const std::string& text) {
            Questions.push_back(text);
            return Answer;
        };
        // No cursor position, so pages that look for the bar at the cursor find none unless a test
        // sets one.
        Cursor.Stiak = -1;
        Cursor.Taak = -1;
    }
    void TearDown() override
    {
        Settings.Folders[1] = savedFolder;
        fs::remove_all(folder);
        DialogTest::TearDown();
    }
    static void Select(TeingabeparamForm& form, int node)
    {
        // The form switches pages in TreeView1Click, so that call follows the move of the current
        // item, as a click would.
        form.TreeView1->setCurrentItem(form.NodeItem(node));
        form.TreeView1Click();
    }
    template <typename T> static T* Control(TeingabeparamForm& form, const char* name)
    {
        // Searches only the page area; a missing control fails the test with its name and returns
        // null.
        T* c = form.Seitenbereich->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    // A parameter file holding the set with the name.
    std::string SaveSetAs(const std::string& file, const std::string& name)
    {
        // The global set is renamed only for the save and then restored, so the name lives in the
        // file alone.
        const TParameterSet kept = ParameterSet();
        SetParameterSetName(ParameterSet(), name);
        const std::string path = (folder / file).string();
        EXPECT_TRUE(SaveParameterFile(path));
        ParameterSet() = kept;
        return path;
    }

    fs::path folder;
    std::string savedFolder;
    std::vector<TFileChoice> Choices;
    std::string ChosenFile;
    std::vector<std::string> Questions;
    int Answer = mrYes;
};

// The bytes a node's page may change: those its copy step carries.
std::vector<bool> FieldMask(const TInputParamPageKind& kind)
{
    // Copying from an all-0xFF set into an all-zero one leaves every byte the copy step carries
    // nonzero and the others 0.
    TParameterSet all;
    all.Stored.fill(0xFF);
    TParameterSet none;
    kind.CopyFields(all, none);
    std::vector<bool> mask(ParameterSetStoredSize);
    for (int i = 0; i < ParameterSetStoredSize; ++i)
        mask[i] = none.Stored[i] != 0;
    return mask;
}

std::vector<int> PageNodes()
{
    std::vector<int> nodes;
    // Node numbers 0 to 255 are scanned, and those with a registered page are kept.
    for (int node = 0; node < 256; ++node)
        if (FindInputParamPage(node))
            nodes.push_back(node);
    return nodes;
}

TEST_F(InputParamDialogTest, OpensOnTheWholeTreeWithNoPage)
{
    TeingabeparamForm form;
    int nodes = 0;
    // All 28 tree nodes are counted, and each node with children must start expanded.
    for (QTreeWidgetItemIterator it(form.TreeView1); *it; ++it) {
        ++nodes;
        EXPECT_TRUE((*it)->childCount() == 0 || (*it)->isExpanded()) << (*it)->text(0).toStdString();
    }
    EXPECT_EQ(nodes, 28);
    EXPECT_EQ(form.TreeView1->currentItem(), nullptr);
    EXPECT_EQ(form.Page(), nullptr);
    EXPECT_EQ(form.ShownNode(), -1);
    form.zuklappenbtnClick();
    EXPECT_FALSE(form.NodeItem(1)->isExpanded());
    form.aufklappenbtnClick();
    EXPECT_TRUE(form.NodeItem(100)->isExpanded());
    EXPECT_TRUE(ObjectNameProblems(&form).isEmpty()) << ObjectNameProblems(&form).join(", ").toStdString();
    // Each page, once shown, must give its controls proper object names.
    for (int node : { 99, 11, 12, 13, 14, 15, 20 }) {
        Select(form, node);
        ASSERT_TRUE(form.Page()) << node;
        EXPECT_TRUE(ObjectNameProblems(&form).isEmpty())
            << node << ObjectNameProblems(&form).join(", ").toStdString();
    }
}

TEST_F(InputParamDialogTest, PagesAreStoredWhenLeftAndNeverOnCancel)
{
    ParameterSet().SetDefaultNextNoteValue(0);
    struct TCase {
        const char* What;
        int Then; // node selected after the change; 0 none
        bool Ok;
        int Expected;
    };
    // RAchtel stores 2. A page is written when its node is left, including a click on the same
    // node, which stores the page and rebuilds it. Without leaving, only OK stores, and Cancel
    // keeps 0.
    const TCase cases[] = {
        { "left for another page, then cancelled", 12, false, 2 },
        { "left for a group node", 1, false, 2 },
        { "clicked again (stored and reopened)", 11, false, 2 },
        { "not left, cancelled", 0, false, 0 },
        { "not left, OK", 0, true, 2 },
    };
    for (const TCase& c : cases) {
        ParameterSet().SetDefaultNextNoteValue(0);
        TeingabeparamForm form;
        Select(form, 11);
        Control<QRadioButton>(form, "RAchtel")->setChecked(true);
        if (c.Then)
            Select(form, c.Then);
        // A group node has no page of its own.
        if (c.Then == 1) {
            EXPECT_EQ(form.Page(), nullptr) << c.What;
        }
        if (c.Then == 11) {
            // The rebuilt page reads the value just stored, so the button is still checked.
            EXPECT_TRUE(Control<QRadioButton>(form, "RAchtel")->isChecked()) << c.What;
        }
        PressAndClose(form, c.Ok ? static_cast<QAbstractButton*>(form.OKbtn) : form.cancelbtn);
        EXPECT_EQ(ParameterSet().DefaultNextNoteValue(), c.Expected) << c.What;
    }
}

TEST_F(InputParamDialogTest, KeyReleaseInTheTreeSwitchesLikeAClick)
{
    TeingabeparamForm form;
    Select(form, 11);
    Control<QRadioButton>(form, "RViertel")->setChecked(true);
    form.TreeView1->setCurrentItem(form.NodeItem(12));
    // Only the key release is sent; the current item was moved beforehand, as the arrow key would
    // move it.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(form.TreeView1, &release);
    EXPECT_EQ(form.ShownNode(), 12);
    EXPECT_TRUE(Control<TEditZahl>(form, "EHalsZu"));
    // Leaving node 11 this way stored RViertel, which is 1.
    EXPECT_EQ(ParameterSet().DefaultNextNoteValue(), 1);
}

TEST_F(InputParamDialogTest, SetNamesSaveInsideTheParameterFolder)
{
    const std::string f = "/p/";
    const std::pair<const char*, const char*> cases[] = {
        { "x", "/p/x.ovp" },
        { "x.ovp", "/p/x.ovp" },
        { "X.OVP", "/p/X.OVP" },
        { "../x.ovp", "/p/x.ovp" },
        { "..\\x", "/p/x.ovp" },
        { "a/b\\c", "/p/c.ovp" },
        { "", "" },
        { "..", "" },
        { ".", "" },
        { "x/", "" },
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(TeingabeparamForm::ParameterFilePath(f, name), path) << name;
    // A single-byte Windows-1252 name comes back encoded as UTF-8.
    EXPECT_EQ(TeingabeparamForm::ParameterFilePath("/p", "\xE4"), "/p/\xC3\xA4.ovp")
        << "Windows-1252 name, UTF-8 path";
}

TEST_F(InputParamDialogTest, SaveAsksBeforeOverwritingAndRefusesNoName)
{
    TeingabeparamForm form;
    Select(form, 99);
    // A name reaching outside the folder is saved inside it as neu.ovp without a question, while
    // the set keeps the name as typed.
    TypeAndLeave(Control<QLineEdit>(form, "Ebezeichnung"), QStringLiteral("..\\neu"));
    ParameterSet().SetDefaultNextNoteValue(1);
    form.BitBtn1Click();
    ASSERT_TRUE(fs::exists(folder / "neu.ovp"));
    EXPECT_TRUE(Questions.empty());
    EXPECT_EQ(ParameterSetName(ParameterSet()), "..\\neu");

    // The answer's number is stored as the note value, so the file shows whether this save
    // happened: No and Cancel leave 1, Yes overwrites.
    for (int answer : { mrNo, mrCancel, mrYes }) {
        Answer = answer;
        ParameterSet().SetDefaultNextNoteValue(static_cast<uint8_t>(answer));
        form.BitBtn1Click();
        TParameterSet read;
        ASSERT_TRUE(ReadParameterFile((folder / "neu.ovp").string(), read));
        EXPECT_EQ(read.DefaultNextNoteValue(), answer == mrYes ? mrYes : 1) << answer;
    }
    EXPECT_EQ(Questions.back(),
        "Datei neu.ovp existiert bereits! \xDC"
        "berschreiben?");

    // An empty name stops the save with a message.
    Control<QLineEdit>(form, "Ebezeichnung")->setText(QString());
    form.BitBtn1Click();
    EXPECT_EQ(Messages.back(), "Bitte zuerst eine Bezeichnung eingeben!");

    // A folder that cannot take the file.
    Settings.Folders[1] = (folder / "fehlt" / "tiefer").string();
    Control<QLineEdit>(form, "Ebezeichnung")->setText(QStringLiteral("x"));
    form.BitBtn1Click();
    EXPECT_EQ(Messages.back().rfind("Parameterdatei konnte nicht gespeichert werden: ", 0), 0u)
        << Messages.back();
}

TEST_F(InputParamDialogTest, SaveAsOffersTheNameInTheFolder)
{
    SetParameterSetName(ParameterSet(), "Chor");
    TeingabeparamForm form;
    ChosenFile = (folder / "anders.ovp").string();
    form.BitBtn2Click();
    ASSERT_EQ(Choices.size(), 1u);
    EXPECT_EQ(Choices[0].Mode, TFileChoice::SaveFile);
    EXPECT_EQ(Choices[0].ProposedName, "Chor.ovp");
    EXPECT_EQ(Choices[0].Folder, folder.string());
    EXPECT_TRUE(fs::exists(folder / "anders.ovp"));
}

TEST_F(InputParamDialogTest, LoadingTakesASetOrSaysWhyNot)
{
    ParameterSet().SetDefaultNextNoteValue(2);
    // The file holds value 2 and the name "Geladen", while the global set goes back to value 0.
    const std::string good = SaveSetAs("gut.ovp", "Geladen");
    ParameterSet().SetDefaultNextNoteValue(0);
    // A work with a parameter block, one cut short, a cut parameter file,
    // a file of another kind.
    TWork work;
    // The work's own set is renamed so that a load from the .MVD file can be told apart from the
    // default.
    work.ParameterSet = DefaultParameterSet();
    SetParameterSetName(work.ParameterSet, "AusWerk");
    TMemoryStream stream;
    WriteWork(work, stream, false);
    // Writes the bytes to a file in the test folder and returns its path.
    const auto write = [&](const char* file, const std::vector<uint8_t>& bytes) {
        std::ofstream(folder / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return (folder / file).string();
    };
    const std::string mvd = write("werk.MVD", stream.Data);
    // Forty bytes of the work file and half of the parameter file are too short to read.
    const std::string cutMvd
        = write("kurz.mvd", std::vector<uint8_t>(stream.Data.begin(), stream.Data.begin() + 40));
    std::ifstream in(good, std::ios::binary);
    std::vector<uint8_t> ovp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cutOvp
        = write("kurz.ovp", std::vector<uint8_t>(ovp.begin(), ovp.begin() + ovp.size() / 2));
    // A valid parameter file under an extension the loader refuses.
    const std::string text = write("x.txt", ovp);

    struct TCase {
        std::string Path;
        int Answer;
        std::string Name; // the name "Infos" then shows
        const char* Message;
    };
    // Declining the question (mrNo) or choosing no file (an empty path) keeps the set. The cut
    // files and the text file keep it too, with the message given.
    const TCase cases[] = {
        { good, mrYes, "Geladen", nullptr },
        { mvd, mrYes, "AusWerk", nullptr },
        { good, mrNo, "", nullptr },
        { "", mrYes, "", nullptr },
        { cutMvd, mrYes, "", UnreadableParameterSource },
        { cutOvp, mrYes, "", UnreadableParameterSource },
        { text, mrYes, "", "Dateiformat kann nicht geladen werden!" },
    };
    for (const TCase& c : cases) {
        ParameterSet() = DefaultParameterSet();
        SetParameterSetName(ParameterSet(), "");
        const TParameterSet before = ParameterSet();
        Messages.clear();
        ChosenFile = c.Path;
        Answer = c.Answer;
        TeingabeparamForm form;
        // A change on page 11 is pending when the load starts.
        Select(form, 11);
        Control<QRadioButton>(form, "RViertel")->setChecked(true);
        form.BitBtn3Click();
        // The page left was stored first, whatever came of the file.
        if (c.Name.empty()) {
            // When nothing is loaded, the only change is the stored page value 1.
            EXPECT_EQ(ParameterSet().DefaultNextNoteValue(), 1) << c.Path;
            TParameterSet expected = before;
            expected.SetDefaultNextNoteValue(1);
            EXPECT_EQ(ParameterSet().Stored, expected.Stored) << c.Path;
        }
        // Whatever the outcome, the form then shows "Infos" (node 99).
        EXPECT_EQ(form.ShownNode(), 99) << c.Path;
        EXPECT_EQ(Control<QLineEdit>(form, "Ebezeichnung")->text().toStdString(), c.Name) << c.Path;
        EXPECT_EQ(ParameterSetName(ParameterSet()), c.Name) << c.Path;
        if (c.Message)
            EXPECT_EQ(Messages, std::vector<std::string> { c.Message }) << c.Path;
        else
            EXPECT_TRUE(Messages.empty()) << c.Path;
        // Leaving "Infos" afterwards stores the loaded name, not the old one.
        Select(form, 1);
        EXPECT_EQ(ParameterSetName(ParameterSet()), c.Name) << c.Path;
    }
    // Every file choice opens in the parameter folder.
    EXPECT_EQ(Choices.back().Folder, folder.string());
}

TEST_F(InputParamDialogTest, InfoTextsAreZeroFilledAndCut)
{
    SetParameterSetName(ParameterSet(), "zwanzig Zeichen lang");
    TeingabeparamForm form;
    Select(form, 99);
    auto* name = Control<QLineEdit>(form, "Ebezeichnung");
    EXPECT_EQ(name->text(), QStringLiteral("zwanzig Zeichen lang"));
    // Characters the stored text cannot hold are refused while typing.
    QString text = QStringLiteral("a\u20ACb");
    int pos = 0;
    // The validator accepts what the stored single-byte text can hold and refuses the rest.
    EXPECT_EQ(name->validator()->validate(text, pos), QValidator::Acceptable);
    text = QStringLiteral("a\u4E2D");
    EXPECT_EQ(name->validator()->validate(text, pos), QValidator::Invalid);
    name->setText(QStringLiteral("Größe"));
    Control<QLineEdit>(form, "Ebeschreibung")->setText(QString(200, QLatin1Char('b')));
    Select(form, 1);
    const auto& s = ParameterSet().Stored;
    // The name field is 20 bytes from 1473: the name in Windows-1252 bytes, then zeros to the end.
    EXPECT_EQ(std::string(s.begin() + 1473, s.begin() + 1493),
        std::string("Gr\xF6\xDF"
                    "e")
            + std::string(15, '\0'));
    // A 200-character description is cut to 140.
    EXPECT_EQ(ParameterSetDescription(ParameterSet()), std::string(140, 'b'));
}

TEST_F(InputParamDialogTest, NoteValueAndStemLengthPages)
{
    struct TValueCase {
        uint8_t Stored;
        const char* Checked; // nullptr: none
        uint8_t Back;
    };
    // The built-in set keeps the value entered last; a value note entry
    // does not know (the 4 older built-in sets stored) shows as the last
    // value, which is what entry makes of it.
    const uint8_t builtIn = DefaultParameterSet().DefaultNextNoteValue();
    // 0, 1 and 2 check RZuletzt, RViertel and RAchtel; the built-in value and any other value
    // check RZuletzt and come back as 0.
    for (const TValueCase& c : { TValueCase { 0, "RZuletzt", 0 }, { 1, "RViertel", 1 }, { 2, "RAchtel", 2 },
             { builtIn, "RZuletzt", 0 }, { 4, "RZuletzt", 0 }, { 7, "RZuletzt", 0 } }) {
        ParameterSet().SetDefaultNextNoteValue(c.Stored);
        TeingabeparamForm form;
        Select(form, 11);
        for (const char* n : { "RZuletzt", "RViertel", "RAchtel" })
            EXPECT_EQ(Control<QRadioButton>(form, n)->isChecked(), c.Checked && std::string(n) == c.Checked)
                << int(c.Stored);
        Select(form, 1);
        EXPECT_EQ(ParameterSet().DefaultNextNoteValue(), c.Back);
    }

    struct TLengthCase {
        const char* Typed;
        int Stored;
    };
    // Lengths are typed with a decimal comma and stored in tenths: "12,3" becomes 123, anything
    // beyond 6553,5 is held at 65535, and an empty edit stores 0.
    const TLengthCase lengths[]
        = { { "12,3", 123 }, { "6553,5", 65535 }, { "99999999999999999999", 65535 }, { "", 0 } };
    for (const TLengthCase& c : lengths) {
        ParameterSet().SetDefaultStemLengthA(70);
        ParameterSet().SetDefaultStemLengthB(1234);
        TeingabeparamForm form;
        Select(form, 12);
        auto* toward = Control<TEditZahl>(form, "EHalsZu");
        // Stored tenths show with one decimal, so 70 shows as "7,0" and 1234 as "123,4".
        EXPECT_EQ(toward->text(), QStringLiteral("7,0"));
        EXPECT_EQ(Control<TEditZahl>(form, "EHalsWeg")->text(), QStringLiteral("123,4"));
        toward->setText(QString::fromLatin1(c.Typed));
        Control<QCheckBox>(form, "CMittellinie")->setChecked(true);
        Select(form, 1);
        EXPECT_EQ(ParameterSet().DefaultStemLengthA(), c.Stored) << c.Typed;
        EXPECT_EQ(ParameterSet().DefaultStemLengthB(), 1234) << c.Typed;
        // Ticking CMittellinie stores 1 in byte 2305.
        EXPECT_EQ(ParameterSet().Stored[2305], 1);
    }
}

TEST_F(InputParamDialogTest, StemDirectionPage)
{
    TParameterSet& p = ParameterSet();
    const uint8_t conditions[] = { 5, 0x80 | 25, 0, 30 };
    for (int i = 0; i < 4; ++i) {
        p.SetStemReferenceSteps(i, conditions[i]);
        p.SetStemUpMasks(i, 0x05);
    }
    p.SetStemReferenceSteps(4, 0);
    p.SetStemReferenceSteps(5, 0x11);
    p.Stored[1322 + 8] = 0xAB; // not on the page
    TeingabeparamForm form;
    Select(form, 13);
    // A stored 30 shows as height 10, and 0x80 | 25 shows as height 5.
    EXPECT_EQ(Control<QComboBox>(form, "CBedingung1")->currentText(), QStringLiteral("immer"));
    EXPECT_EQ(Control<QComboBox>(form, "CBedingung2")->currentText(), QStringLiteral("oberhalb der Höhe 5"));
    EXPECT_EQ(Control<QComboBox>(form, "CBedingung4")->currentText(), QStringLiteral("oberhalb der Höhe 10"));
    EXPECT_TRUE(Control<QRadioButton>(form, "ROben3_1")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(form, "RUnten3_2")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(form, "ROben3_3")->isChecked());
    EXPECT_FALSE(form.Seitenbereich->findChild<QRadioButton*>(QStringLiteral("ROben1_2")));
    EXPECT_TRUE(Control<QRadioButton>(form, "RUnten5")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(form, "ROben6")->isChecked());
    Control<QRadioButton>(form, "ROben4_4")->setChecked(true);
    Select(form, 1);
    // After storing, condition 1, shown as "immer", is 0 and condition 2 has lost its top bit.
    // Masks 1 and 2 keep only bit 0, and mask 4 gains bit 3 from ROben4_4.
    const uint8_t back[] = { 0, 25, 0, 30 };
    const uint8_t masks[] = { 0x01, 0x01, 0x05, 0x0D };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.StemReferenceSteps(i), back[i]) << i;
        EXPECT_EQ(p.StemUpMasks(i), masks[i]) << i;
    }
    EXPECT_EQ(p.StemReferenceSteps(4), 0);
    EXPECT_EQ(p.StemReferenceSteps(5), 0x80);
    EXPECT_EQ(p.Stored[1322 + 8], 0xAB);
}

TEST_F(InputParamDialogTest, BeamGroupingPage)
{
    TParameterSet& p = ParameterSet();
    // Each table byte is e + f, so any byte the page writes shows up as a change.
    for (int e = 0; e < 15; ++e)
        for (int f = 0; f < 4; ++f)
            p.SetBeamGroupTable(e, f, static_cast<uint8_t>(e + f));
    const TParameterSet before = p;
    {
        // Without a cursor bar nothing is shown or stored.
        TeingabeparamForm form;
        Select(form, 14);
        EXPECT_EQ(Control<QListWidget>(form, "LMetrum")->currentRow(), -1);
        Select(form, 1);
        EXPECT_EQ(p.Stored, before.Stored);
    }
    // The cursor bar's 6/8 opens; only its kind changes, then 3/4 is shown
    // and a typed 300 stays a byte's largest value.
    BarAt(0)->Header.Numerator = 6;
    BarAt(0)->Header.Denominator = 8;
    Cursor.Stiak = 0;
    Cursor.Taak = 0;
    TeingabeparamForm form;
    Select(form, 14);
    auto* list = Control<QListWidget>(form, "LMetrum");
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("6/8"));
    // Table entry 10, the 6/8 row, holds 10, a kind with no radio button, so none is checked.
    for (const char* kind : { "RVerbalkung0", "RVerbalkung7" })
        EXPECT_FALSE(Control<QRadioButton>(form, kind)->isChecked()) << "kind 10 shows no button";
    Control<QRadioButton>(form, "RVerbalkung2")->setChecked(true);
    // Moving to row 6 shows that row's second byte, 6 + 1 = 7.
    list->setCurrentRow(6);
    EXPECT_EQ(Control<TEditZahl>(form, "EKombination1")->text(), QStringLiteral("7"));
    Control<TEditZahl>(form, "EKombination1")->setText(QStringLiteral("300"));
    Select(form, 1);
    TParameterSet expected = before;
    // Only two bytes differ: the kind chosen for 6/8, and the typed 300 held at 255.
    expected.SetBeamGroupTable(10, 0, 2);
    expected.SetBeamGroupTable(6, 1, 255);
    EXPECT_EQ(p.Stored, expected.Stored);

    BarAt(0)->Header.Numerator = 12;
    TeingabeparamForm other;
    Select(other, 14);
    // A 12/8 bar has no row of its own and selects "sonst".
    EXPECT_EQ(Control<QListWidget>(other, "LMetrum")->currentItem()->text(), QStringLiteral("sonst"));
}

TEST_F(InputParamDialogTest, SpacingPage)
{
    TParameterSet& p = ParameterSet();
    // Each of the 224 bytes from 1098 holds its own index, so a changed byte is easy to spot.
    for (int i = 0; i < 224; ++i)
        p.Stored[1098 + i] = static_cast<uint8_t>(i);
    p.DotDistance = 4;
    const TParameterSet before = p;
    {
        // Early-music names change no byte.
        TeingabeparamForm form;
        Select(form, 15);
        auto* note = Control<QComboBox>(form, "CNote");
        EXPECT_EQ(note->count(), 44);
        Control<QCheckBox>(form, "CAlteMusik")->setChecked(true);
        EXPECT_EQ(note->itemText(12), QStringLiteral("Semibreivs"));
        EXPECT_EQ(note->itemData(13).toInt(), 401);
        Select(form, 1);
        EXPECT_EQ(p.Stored, before.Stored);
        EXPECT_EQ(p.DotDistance, 4);
    }
    TeingabeparamForm form;
    Select(form, 15);
    auto* note = Control<QComboBox>(form, "CNote");
    auto* extent = Control<TEditZahl>(form, "ENoteRelativ");
    note->setCurrentIndex(note->findText(QStringLiteral("Viertel")));
    // The quarter note shows byte 6 of the first table, which is 6.
    EXPECT_EQ(extent->text(), QString::number(6));
    extent->setText(QStringLiteral("300"));
    note->setCurrentIndex(note->findText(QStringLiteral("Viertel  1x punktiert")));
    EXPECT_EQ(p.Stored[1098 + 6], 6) << "nothing stored before the page is left";
    EXPECT_EQ(extent->text(), QString::number(56 + 6));
    auto* bar = Control<QComboBox>(form, "CTaktstrichHinten");
    bar->setCurrentIndex(3);
    Control<TEditZahl>(form, "ETaktHintenNach")->setText(QStringLiteral("9"));
    Control<TEditZahl>(form, "EPausenplatz")->setText(QStringLiteral("-3"));
    Control<TEditZahl>(form, "SPunktabstand")->setText(QStringLiteral("40"));
    Select(form, 1);
    TParameterSet expected = before;
    expected.SetSpaceTable(0, 6, 255);
    expected.SetSpaceTable(2, 19, 9);
    expected.SetSpaceTable(0, 55, 0);
    // Three table bytes change, the typed 300 held at 255 among them.
    EXPECT_EQ(p.Stored, expected.Stored);
    // A typed dot distance of 40 is stored as 15.
    EXPECT_EQ(p.DotDistance, 15);
}

TEST_F(InputParamDialogTest, RestHeightPage)
{
    TParameterSet& p = ParameterSet();
    p.SetRestHeights(2, 1, 0x80 | 30);
    p.SetRestHeights(0, 3, 0x77); // a layer beyond the row: not on the page
    TeingabeparamForm form;
    Select(form, 20);
    // 0x80 | 30 shows as 10 with its ledger-line box ticked: bit 7 is the box, and the height is
    // stored 20 higher.
    EXPECT_EQ(Control<TEditZahl>(form, "SPause3_2")->text(), QStringLiteral("10"));
    EXPECT_TRUE(Control<QCheckBox>(form, "CHilfslinie3_2")->isChecked());
    EXPECT_FALSE(form.Seitenbereich->findChild<QWidget*>(QStringLiteral("SPause1_4")));
    const std::pair<const char*, uint8_t> typed[]
        = { { "200", 127 }, { "-50", 0 }, { "107", 127 }, { "-20", 0 }, { "0", 20 } };
    for (const auto& [text, stored] : typed) {
        Control<TEditZahl>(form, "SPause6_6")->setText(QString::fromLatin1(text));
        Control<QCheckBox>(form, "CHilfslinie3_2")->setChecked(false);
        // Selecting the same node again stores the page and rebuilds it.
        Select(form, 20);
        EXPECT_EQ(p.RestHeights(5, 5), stored) << text;
    }
    // Unticking the box leaves only the height, 30.
    EXPECT_EQ(p.RestHeights(2, 1), 30);
    EXPECT_EQ(p.RestHeights(0, 3), 0x77);
}

// Every page, built by either file of pages: a visit of all pages leaves a
// set it has already visited as it is, and changes nothing outside the
// pages' fields, whatever bytes a loaded set brought.
TEST_F(InputParamDialogTest, VisitsKeepWhatThePagesDoNotEdit)
{
    const std::vector<int> nodes = PageNodes();
    // The mask is the union of every page's copied bytes; only bytes outside it must survive a
    // visit untouched.
    ASSERT_GE(nodes.size(), 7u);
    std::vector<bool> mask(ParameterSetStoredSize, false);
    for (int node : nodes) {
        const std::vector<bool> m = FieldMask(*FindInputParamPage(node));
        for (int i = 0; i < ParameterSetStoredSize; ++i)
            mask[i] = mask[i] || m[i];
    }
    // A 3/4 bar at the cursor gives the beam page a metre to show.
    BarAt(0)->Header.Numerator = 3;
    BarAt(0)->Header.Denominator = 4;
    Cursor.Stiak = 0;
    Cursor.Taak = 0;
    const auto visitAll = [&] {
        TeingabeparamForm form;
        for (int node : nodes)
            Select(form, node);
        Select(form, 1);
    };
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        // Each of the six seeds fills the whole set with random bytes.
        TParameterSet& p = ParameterSet();
        for (uint8_t& b : p.Stored)
            b = static_cast<uint8_t>(random());
        p.DotDistance = static_cast<uint8_t>(random() % 16);
        const TParameterSet drawn = p;
        // The first visit may rewrite the pages' own fields from random bytes, but nothing outside
        // them.
        visitAll();
        for (int i = 0; i < ParameterSetStoredSize; ++i)
            if (!mask[i]) {
                EXPECT_EQ(p.Stored[i], drawn.Stored[i]) << "seed " << seed << " byte " << i;
            }
        EXPECT_EQ(p.DotDistance, drawn.DotDistance);
        const TParameterSet once = p;
        // A second visit changes nothing at all: what a page writes, it reads back the same.
        visitAll();
        for (int i = 0; i < ParameterSetStoredSize; ++i)
            EXPECT_EQ(p.Stored[i], once.Stored[i]) << "seed " << seed << " byte " << i;
    }
}

// ---- "Notenwert aktuell" ---------------------------------------------------

TEST_F(InputParamDialogTest, NextNoteValueForm)
{
    struct TCase {
        const char* What;
        int Value, Number, Base, Dots;
        const char* ValueShown; // "" none
        const char* TupletShown;
        int DotShown;
        std::function<void(TnotenwertkatuellForm&)> Act;
        int OutValue, OutNumber, OutBase, OutDots;
    };
    const auto choose = [](const char* text) {
        return [text](TnotenwertkatuellForm& f) {
            f.CXole->setCurrentIndex(f.CXole->findText(QString::fromLatin1(text)));
        };
    };
    const auto none = [](TnotenwertkatuellForm&) {};
    // Each row gives the inputs, what the controls show, an action before OK, and the fields
    // expected after OK. 5:3 has no preset and shows "spezial", while choosing "normal" resets
    // only the number.
    const TCase cases[] = {
        { "5:4", 5, 5, 4, 0, "Achtel", "Quintole (5 statt 4)", 0, none, 5, 5, 4, 0 },
        { "5:3", 5, 5, 3, 1, "Achtel", "spezial", 1, none, 5, 5, 3, 1 },
        { "normal chosen", 3, 3, 2, 2, "Halbe", "Triole (3 statt 2)", 2, choose("normal"), 3, 1, 2, 2 },
        { "spezial keeps", 3, 7, 5, 0, "Halbe", "spezial", 0, choose("spezial"), 3, 7, 5, 0 },
        { "preset chosen", 9, 1, 1, 3, "1/128", "normal", 3, choose("Sextole (6 statt 4)"), 9, 6, 4, 3 },
        { "dot above the line", 5, 1, 1, 4 + 2, "Achtel", "normal", 2, none, 5, 1, 1, 2 },
        { "damaged template", 12, 0, 0, 0x40, "", "", -1, none, 12, 0, 0, 0x40 },
        { "maxima", -1, 1, 1, 0, "Maxima", "normal", 0, none, -1, 1, 1, 0 },
    };
    for (const TCase& c : cases) {
        TnotenwertkatuellForm form;
        form.Value = c.Value;
        form.TupletNumber = c.Number;
        form.TupletBase = c.Base;
        form.Dots = c.Dots;
        // FormShow is called explicitly, as the hook does before exec.
        form.FormShow();
        EXPECT_EQ(form.CNotenwert->currentText().toStdString(), c.ValueShown) << c.What;
        EXPECT_EQ(form.CXole->currentText().toStdString(), c.TupletShown) << c.What;
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(form.Punktierung[d]->isChecked(), d == c.DotShown) << c.What << d;
        c.Act(form);
        ASSERT_TRUE(PressAndClose(form, form.OKbtn)) << c.What;
        // The damaged template selects nothing anywhere, so every field comes back unchanged.
        EXPECT_EQ(form.Value, c.OutValue) << c.What;
        EXPECT_EQ(form.TupletNumber, c.OutNumber) << c.What;
        EXPECT_EQ(form.TupletBase, c.OutBase) << c.What;
        EXPECT_EQ(form.Dots, c.OutDots) << c.What;
    }
}

TEST_F(InputParamDialogTest, XoleButtonSelectsTheMatchingPreset)
{
    TnotenwertkatuellForm form;
    form.FormShow();
    // The Xole dialog is answered with 3 notes and its first part choice, which gives 3:2.
    OnNextDialog([](QDialog* d) {
        auto* xole = static_cast<TXoleForm*>(d);
        xole->Notenzahl->SetValue(3);
        xole->NotenzahlChange();
        xole->Teil[0]->setChecked(true);
        xole->OKbtn->click();
    });
    form.XOlebtnClick();
    EXPECT_EQ(form.CXole->currentText(), QStringLiteral("Triole (3 statt 2)"));
    ASSERT_TRUE(PressAndClose(form, form.OKbtn));
    EXPECT_EQ(form.TupletNumber, 3);
    EXPECT_EQ(form.TupletBase, 2);
}

TEST_F(InputParamDialogTest, NoteValueHookHandsTheValuesBackOnOkOnly)
{
    InstallNoteValueDialogHook();
    for (bool ok : { false, true }) {
        TNoteValueRequest request;
        // The caption is passed in Windows-1252 and must appear as the matching Unicode title.
        request.Caption = "Notenwert f\xFCr n\xE4"
                          "chste zu schreibende Note";
        request.Value = 4;
        OnNextDialog([ok](QDialog* d) {
            auto* form = static_cast<TnotenwertkatuellForm*>(d);
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Notenwert für nächste zu schreibende Note"));
            // Index 7 is value 6, and chooser index 2 is 3:2; on Cancel the request keeps 4 and
            // 1:1.
            form->CNotenwert->setCurrentIndex(7);
            form->CXole->setCurrentIndex(2);
            (ok ? form->OKbtn : form->cancelbtn)->click();
        });
        EXPECT_EQ(DialogHooks().NotenwertAktuell(request), ok ? mrOk : mrCancel);
        EXPECT_EQ(request.Value, ok ? 6 : 4);
        EXPECT_EQ(request.TupletNumber, ok ? 3 : 1);
        EXPECT_EQ(request.TupletBase, ok ? 2 : 1);
    }
    // The hook is cleared so later tests do not open this form.
    DialogHooks().NotenwertAktuell = nullptr;
}

} // namespace
} // namespace mvd::test
