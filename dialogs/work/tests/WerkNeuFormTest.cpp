// "Neues Werk anlegen": the parameter folder's list with "standard.ovp"
// preselected, the file button, and every way a chosen file can fail to
// give a parameter set, none of which touches the work's set.
#include "../../kit/tests/DialogTestSupport.h"

#include "DefaultParameterSet.h"
#include "MemoryStream.h"
#include "ObjectNames.h"
#include "ParameterSet.h"
#include "RecordCodecs.h"
#include "SideFiles.h"
#include "WerkNeuForm.h"
#include "Work.h"
#include "WorkSaving.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <fstream>

namespace mvd::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own empty folder under the temp directory, named by process id, and starts
// from the default parameter set so it can compare the work's set against that.
class WerkNeuFormTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The empty last part adds a trailing separator, so folder.string() ends in "/" as the
        // dialog's constructor expects.
        folder = fs::temp_directory_path() / ("mvd-werkneu-" + std::to_string(::getpid())) / "";
        // Cleared first in case an earlier run with the same process id left files behind.
        fs::remove_all(folder);
        fs::create_directories(folder);
        CurrentWork().ParameterSet = DefaultParameterSet();
    }
    void TearDown() override
    {
        fs::remove_all(folder);
        DialogTest::TearDown();
    }
    // A parameter file whose name field holds the name.
    std::string SaveSet(const std::string& file, const std::string& name, uint8_t mark)
    {
        TParameterSet set = DefaultParameterSet();
        // The name field is zeroed before copying, so a short name is followed by zero bytes.
        std::fill(set.Stored.begin() + 1473, set.Stored.begin() + 1493, 0);
        std::copy(name.begin(), name.end(), set.Stored.begin() + 1473);
        set.Stored[2306] = mark;
        // SaveParameterFile writes the work's current set, so the test set is swapped in for the
        // save and the previous one restored afterwards.
        const TParameterSet saved = CurrentWork().ParameterSet;
        CurrentWork().ParameterSet = set;
        const std::string path = Path(file);
        EXPECT_TRUE(SaveParameterFile(path));
        CurrentWork().ParameterSet = saved;
        return path;
    }
    std::string Path(const std::string& file) const { return (folder / file).string(); }
    static bool Ok(TWerkNeuForm& form) { return PressAndClose(form, form.OKbtn); }

    fs::path folder;
};

TEST_F(WerkNeuFormTest, StandardIsPreselectedWhateverItsPlace)
{
    // The .txt file is not listed, which leaves four entries. "Standard.ovp" is chosen despite its
    // capital and its place, and is listed without extension; LName shows "Standard.ovp" because
    // SaveSet stored the file name as the set's name.
    for (const char* name : { "aaa.ovp", "zzz.OVP", "Standard.ovp", "mmm.ovp", "nicht.txt" })
        SaveSet(name, name, 1);
    TWerkNeuForm form(folder.string());
    EXPECT_EQ(form.ParametersatzListe->count(), 4);
    EXPECT_EQ(form.ParametersatzListe->currentItem()->text(), "Standard");
    EXPECT_EQ(form.LName->text(), "Standard.ovp");
    EXPECT_TRUE(form.RausWerk->isChecked());
    EXPECT_FALSE(form.Cspeicheruebernehmen->isChecked());
    EXPECT_TRUE(ObjectNameProblems(&form).isEmpty()) << ObjectNameProblems(&form).join(", ").toStdString();
}

TEST_F(WerkNeuFormTest, EmptyFolderAndFailuresKeepTheDialogAndTheSet)
{
    const TParameterSet before = CurrentWork().ParameterSet;
    TWerkNeuForm empty(folder.string());
    EXPECT_EQ(empty.ParametersatzListe->count(), 0);
    EXPECT_EQ(empty.LName->text(), "Name:");
    EXPECT_EQ(empty.LBeschreibung->text(), "Beschreibung:");
    empty.RausVerz->setChecked(true);
    // With an empty list, the folder option finds no file, so OK fails with the cannot-load
    // message.
    EXPECT_FALSE(Ok(empty));
    EXPECT_EQ(Messages, (std::vector<std::string> { "Angegebene Datei kann nicht geladen werden!" }));

    // Chosen files that give no whole set.
    std::ofstream(Path("kurz.ovp"), std::ios::binary) << "abc";
    std::ofstream(Path("leer.mvd"), std::ios::binary) << "";
    std::ofstream(Path("text.txt"), std::ios::binary) << "x";
    // fehlt.ovp is never written, kurz.ovp is too short to hold a set, leer.mvd is empty and
    // text.txt has an unknown extension.
    const std::pair<std::string, std::string> cases[] = {
        { Path("fehlt.ovp"), "Angegebene Datei kann nicht geladen werden!" },
        { Path("kurz.ovp"), "Datei konnte nicht gelesen werden oder enth\xE4lt keine Parameter-Daten (kann bei "
                            "MELVARD-Dateien der Version 1.0 der Fall sein)" },
        { Path("leer.mvd"), "Datei konnte nicht gelesen werden oder enth\xE4lt keine Parameter-Daten (kann bei "
                            "MELVARD-Dateien der Version 1.0 der Fall sein)" },
        { Path("text.txt"), "Unbekanntes Dateiformat! Kann nicht geladen werden!" },
    };
    for (const auto& [path, message] : cases) {
        TWerkNeuForm form(folder.string());
        // The hook returns the case's path in place of a file chooser, and choosing a file selects
        // the direct option.
        MainWindowHooks().ChooseFile = [path = path](const TFileChoice&) { return path; };
        form.SpeedButton1->click();
        EXPECT_TRUE(form.Rdirekt->isChecked());
        // Cleared on each pass so that only this case's message is compared.
        Messages.clear();
        EXPECT_FALSE(Ok(form)) << path;
        EXPECT_EQ(Messages, (std::vector<std::string> { message })) << path;
        // No failure changes the work's parameter set.
        EXPECT_EQ(CurrentWork().ParameterSet.Stored, before.Stored);
    }
    // The damaged file in the list shows no name.
    TWerkNeuForm listed(folder.string());
    EXPECT_EQ(listed.LName->text(), "");
}

TEST_F(WerkNeuFormTest, AFileThenAListClickTakesTheListEntry)
{
    SaveSet("standard.ovp", "Std", 7);
    // The marks 7 and 9 tell the two saved sets apart after OK.
    const std::string other = SaveSet("other.ovp", "Anders", 9);
    TWerkNeuForm form(folder.string());
    MainWindowHooks().ChooseFile = [&](const TFileChoice& choice) {
        // The chooser opens in the parameter folder.
        EXPECT_EQ(choice.Folder, folder.string());
        return other;
    };
    form.SpeedButton1->click();
    EXPECT_EQ(form.Lfilename->text(), QString::fromStdString(other));
    for (int row = 0; row < form.ParametersatzListe->count(); ++row)
        if (form.ParametersatzListe->item(row)->text() == "standard")
            form.ParametersatzListe->setCurrentRow(row);
    // A list click after a chosen file switches back to the folder option, so OK loads
    // standard.ovp instead of the chosen file.
    form.ParametersatzListeClick();
    EXPECT_TRUE(form.RausVerz->isChecked());
    EXPECT_TRUE(Ok(form));
    EXPECT_EQ(CurrentWork().ParameterSet.Stored[2306], 7);
    EXPECT_EQ(ParameterSetName(CurrentWork().ParameterSet), "Std");
}

} // namespace
} // namespace mvd::test
