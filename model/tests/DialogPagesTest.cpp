/*
 * Checks how the page a dialog last showed is stored and brought back. StoreDialogPage files an
 * entry by dialog name and kind into the memory that DialogPageMemory exposes. RestoreDialogPage
 * takes the form's DialogName, looks that memory up and calls ShowPage, but only while
 * ProgramSettings.RememberDialogPages is set. The fixture clears the memory before and after each
 * test, so no entry crosses from one test to the next. MakeComponentName, which turns a caption
 * into a name, is tested on its own.
 */
#include "DialogPages.h"

#include "ModelTestSupport.h"

#include <set>
#include <string>

namespace mvd::test {
namespace {

// A form with one page control whose pages are known by name; it opens on
// its designed first page.
class FakeForm : public TDialogPageForm {
public:
    FakeForm(std::string name, std::set<std::string> pages)
        : m_name(std::move(name))
        , m_pages(std::move(pages))
    {
    }

    std::string DialogName() const override { return m_name; }
    // Unknown pages and other controls are ignored, so a stale entry leaves the designed page
    // showing.
    void ShowPage(const std::string& controlName, const std::string& pageName) override
    {
        if (controlName == "PageControl1" && m_pages.count(pageName))
            ActivePage = pageName;
    }

    std::string ActivePage = "Allgemein";

private:
    std::string m_name;
    std::set<std::string> m_pages;
};

class DialogPagesTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ClearDialogPageMemory();
    }
    void TearDown() override
    {
        ClearDialogPageMemory();
        ModelTest::TearDown();
    }

    // Builds a new form per call, as when a dialog is opened again, and returns the page it ends
    // on.
    static std::string Reopen(const std::string& name, const std::set<std::string>& pages)
    {
        FakeForm form(name, pages);
        RestoreDialogPage(form);
        return form.ActivePage;
    }
};

TEST_F(DialogPagesTest, DialogReopensOnItsPageOnlyWhileTheSwitchIsOn)
{
    const std::set<std::string> pages = { "Allgemein", "Farben" };
    StoreDialogPage("Tprogrammoptionenform", 0, "PageControl1", "Farben");

    ProgramSettings.RememberDialogPages = 1;
    EXPECT_EQ(Reopen("Tprogrammoptionenform", pages), "Farben");
    EXPECT_EQ(Reopen("Tstimmenparamform", pages), "Allgemein");
    EXPECT_EQ(Reopen("Tprogrammoptionenform", { "Allgemein" }), "Allgemein"); // page removed

    ProgramSettings.RememberDialogPages = 0;
    EXPECT_EQ(Reopen("Tprogrammoptionenform", pages), "Allgemein");
}

TEST_F(DialogPagesTest, StoringKeepsOneEntryPerDialogAndKind)
{
    ProgramSettings.RememberDialogPages = 1;
    StoreDialogPage("Tform", 1, "Liste", "ignoriert");
    StoreDialogPage("Tform", 0, "PageControl1", "Farben");
    StoreDialogPage("Tform", 0, "PageControl1", "Seite2");
    StoreDialogPage("Tform", 1, "Liste2", "ignoriert");

    // The second kind 1 store replaced the first, and kind 1 entries keep no page name. The kind 0
    // entry holds the latest page.
    const auto& memory = DialogPageMemory();
    ASSERT_EQ(memory.size(), 2u);
    EXPECT_EQ(memory[0].Kind, 1);
    EXPECT_EQ(memory[0].ControlName, "Liste2");
    EXPECT_EQ(memory[0].PageName, "");
    EXPECT_EQ(memory[1].PageName, "Seite2");
    // Only the dialog's first entry counts, and it remembers no page.
    EXPECT_EQ(Reopen("Tform", { "Allgemein", "Seite2" }), "Allgemein");
}

TEST_F(DialogPagesTest, NamesAreCutToTheirCapacity)
{
    // 130, 50 and 50 characters are cut to 120, 40 and 40.
    StoreDialogPage(std::string(130, 'd'), 0, std::string(50, 'c'), std::string(50, 'p'));
    const TDialogPageEntry& e = DialogPageMemory().front();
    EXPECT_EQ(e.DialogName, std::string(120, 'd'));
    EXPECT_EQ(e.ControlName, std::string(40, 'c'));
    EXPECT_EQ(e.PageName, std::string(40, 'p'));
}

// Captions of a shared form give each its own component name, so the page
// of "De/Crescendo-Anfang" is not the one of "De/Crescendo-Ende".
TEST(MakeComponentNameTest, SeparatorsAndUmlautsBecomeY)
{
    // Slash, hyphen, space, backslash, hash, asterisk and every byte above 0x7F each become one Y,
    // while letters stay.
    const std::pair<std::string, std::string> cases[] = {
        { "De/Crescendo-Anfang", "DeYCrescendoYAnfang" },
        { "De/Crescendo-Ende", "DeYCrescendoYEnde" },
        { "Bogenanfang", "Bogenanfang" },
        { "Auswahl von unterschiedlichen Elementen", "AuswahlYvonYunterschiedlichenYElementen" },
        { "a\\b#c*d", "aYbYcYd" },
        { "Schl\xFCssel \xE4\xF6\xDC\xC4\xD6\xDF", "SchlYsselYYYYYYY" },
        { "", "" },
    };
    for (const auto& [caption, name] : cases)
        EXPECT_EQ(MakeComponentName(caption), name) << caption;
}

} // namespace
} // namespace mvd::test
