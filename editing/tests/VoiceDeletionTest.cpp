// Deleting a voice: what names voices by index follows, references into the
// voice keep what they show, refusals leave no trace, one undo step brings
// the work back.
#include "VoiceDeletion.h"

#include "../../model/tests/ModelTestSupport.h"
#include "PageLayouts.h"

#include "ChangeDetection.h"
#include "Layout.h"
#include "SystemDef.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace mvd::test {
namespace {

// Copies a string byte for byte into the buffer form that verse documents and RenumberVerseMacros
// use, so a test can write documents as string literals.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Reverses Bytes, so a rewritten buffer can be compared with an expected string and printed when a
// check fails.
std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Across these rows, every macro number greater than Deleted drops by one and keeps its digit
// count, so 10 becomes 09 and 02 becomes 00. Numbers not greater than Deleted stay as they are.
// The buffer keeps its length in every row, and a second macro in the same document is rewritten
// too.
TEST(RenumberVerseMacros, RewritesInPlaceAndLeavesAnythingElseAlone)
{
    struct TCase {
        const char* Document;
        int Deleted;
        const char* Expected;
    };
    const TCase cases[] = {
        { "{\\rtf1 <STR10,1>\\par}", 0, "{\\rtf1 <STR09,1>\\par}" },
        { "<STR3,3>", 1, "<STR2,3>" },
        { "<STR2,3>", 2, "<STR2,3>" }, // an earlier voice keeps its number
        { "<STR0,1>", 0, "<STR0,1>" },
        // The deleted voice's own macro names no voice.
        { "<STR1,1>", 0, "<STR0,1>" },
        { "<STR02,1>", 1, "<STR00,1>" },
        { "<STR3,1><STR4,12>", 0, "<STR2,1><STR3,12>" },
        { "<STR<STR3,1>", 0, "<STR<STR2,1>" },
        // Split, overlong and malformed tokens.
        { "<ST{\\b R}3,1>", 0, "<ST{\\b R}3,1>" },
        { "<STR3{\\b ,1}>", 0, "<STR3{\\b ,1}>" },
        { "<STR1234567890,1>", 0, "<STR1234567890,1>" },
        { "<STR3,1234567890>", 0, "<STR3,1234567890>" },
        { "<STR3;1> <STR3,> <STR,1> <STRx,1> <str3,1>", 0, "<STR3;1> <STR3,> <STR,1> <STRx,1> <str3,1>" },
        { "<STR3,1", 0, "<STR3,1" },
        { "<STR3", 0, "<STR3" },
        { "", 0, "" },
    };
    for (const TCase& c : cases) {
        // Each row gets its own fresh buffer, so one row's rewrite never feeds the next row.
        std::vector<uint8_t> document = Bytes(c.Document);
        RenumberVerseMacros(document, c.Deleted);
        EXPECT_EQ(Text(document), c.Expected) << c.Document << " without voice " << c.Deleted;
    }
}

// Three voices of two bars; the concept view shows all three, layout
// "Partitur" shows voices 1 and 2 and carries a verse text.
class VoiceDeletionTest : public ModelTest {
protected:
    // Each concept-view staff gets Distance 600+v as a marker, so a later test can tell a copied
    // staff from a freshly made one. The chooser hook fails the test if it is opened for anything
    // but deletion. It records the preselection and returns chosen.
    void SetUp() override
    {
        ModelTest::SetUp();
        for (int v = 0; v < 3; ++v) {
            AddVoice(2);
            VoiceList()[v]->Header.Name = "Stimme" + std::to_string(v + 1);
            auto staff = std::make_unique<TStaffEntry>();
            InitStaffEntryDefaults(*staff, v);
            staff->Distance = 600 + v;
            ConceptSystemDef().Staves.Add(std::move(staff));
        }
        // The note that references point at; its pitch step 20 differs from the 9 that a reference
        // stores in its own block.
        source = AddElement(VoiceList()[0]->Bars[0], KindFirstNote, 1);
        SetPitchStep(source, 20);
        AddLayout("Partitur", { 1, 2 });
        // Message and question texts are recorded rather than shown, and each question is answered
        // with answer.
        MainWindowHooks().ShowMessage = [this](const std::string& text) { messages.push_back(text); };
        MainWindowHooks().AskYesNo = [this](const std::string& text) {
            questions.push_back(text);
            return answer;
        };
        DialogHooks().GeheZuStimme = [this](int preselected, bool deletion) {
            EXPECT_TRUE(deletion);
            preselectedVoice = preselected;
            return chosen;
        };
    }

    // Appends a layout with one sheet showing the given voices and one verse text naming voices
    // 10, 3 and 1. Because the SetUp call comes first, "Partitur" is always layout 0.
    void AddLayout(const std::string& name, const std::vector<int>& voices)
    {
        AddPageLayout(CurrentWork(), name, 1);
        // Takes the last entry as the layout just added.
        TLayout& layout = *LayoutList()[LayoutList().Count() - 1];
        std::unique_ptr<TSystemDef> sheet = CreateItemSystemDef();
        for (int v : voices) {
            auto staff = std::make_unique<TStaffEntry>();
            InitStaffEntryDefaults(*staff, v);
            sheet->Staves.Add(std::move(staff));
        }
        AddLayoutItem(layout, ItemSheetUse, std::move(sheet));
        TTextBlockPlacement verses;
        verses.Document = Bytes("{\\rtf1 <STR10,1> <STR3,2> <STR1,1>\\par}");
        AddLayoutItem(layout, ItemRichText, std::move(verses));
    }

    // A work built in memory carries header values that reading a work
    // stream fills in; one pass through a whole-work entry settles them, so
    // digests compare only what the deletion changes.
    void Settle()
    {
        RecordBufferEntry("", BufferWholeWork, 1, 0, 0, 0, {}, UndoList(), 0);
        Undo();
        // Clearing both lists after the undo means each test starts with empty history, so
        // UndoList().Count() counts only the deletion.
        UndoList().Clear();
        RedoList().Clear();
        // Fetched again from the restored work rather than kept from before the undo.
        source = VoiceList()[0]->Bars[0]->Elements[0];
    }

    // Lists each staff's voice index in staff order, so a whole sheet compares as one vector.
    static std::vector<int> Voices(const TSystemDef& sheet)
    {
        std::vector<int> out;
        for (const auto& staff : sheet.Staves)
            out.push_back(staff->Voice);
        return out;
    }
    // Throwing instead of returning nothing makes a layout without a sheet fail the test loudly.
    static const TSystemDef& LayoutSheet(int layout)
    {
        for (const auto& item : LayoutList()[layout]->Items)
            if (item->Kind == ItemSheetUse)
                return *item->Sheet();
        throw std::logic_error("no sheet");
    }
    // Picks the first rich-text item that contains an STR macro; an empty string means none was
    // found.
    static std::string Verses(int layout)
    {
        for (const auto& item : LayoutList()[layout]->Items)
            if (item->Kind == ItemRichText && Text(item->As<TTextBlockPlacement>()->Document).find("STR") != std::string::npos)
                return Text(item->As<TTextBlockPlacement>()->Document);
        return {};
    }

    TScoreElement* source = nullptr;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    // What the yes/no hook returns; the tests flip it to reach the "No" path.
    bool answer = true;
    // Voice index that the chooser hook returns; -1 is the cancelled case.
    int chosen = 0;
    // Stays -2 until the chooser hook runs, so a check shows whether it ran and with which
    // preselection.
    int preselectedVoice = -2;
};

// The chooser returns 0 by default, so voice 0 (Stimme1) is deleted while Stimme3 depends on it
// twice: as a reference target, and through the template index that must shift.
TEST_F(VoiceDeletionTest, DeletingTheFirstVoiceRenumbersEveryVoiceIndex)
{
    // Voice 3 takes its template from voice 2 and refers to a note of voice 1.
    VoiceList()[2]->Header.TemplateVoice = 1;
    TBar* bar = VoiceList()[2]->Bars[1];
    TScoreElement* reference = AddElement(bar, KindFirstNote, 1);
    SetElementSourceId(reference, source->Id);
    SetReferenceFlag(reference, true);
    SetPitchStep(reference, 9); // its own, stale block
    Settle();
    reference = VoiceList()[2]->Bars[1]->Elements[0];
    ASSERT_TRUE(IsReference(reference));
    // After settling, the reference reads its source's pitch step 20, not its own stale 9.
    ASSERT_EQ(GetPitchStep(reference), 20);
    const uint64_t before = ComputeWorkDigest(CurrentWork());
    Cursor.Stiak = 2;
    Cursor.Syzeizeiger = 2;
    Cursor.Taak = 1;

    const int staff = DeleteVoice();

    // The preselection is 2, the value given to both Stiak and Syzeizeiger above.
    EXPECT_EQ(preselectedVoice, 2);
    EXPECT_EQ(questions, std::vector<std::string> { "Stimme wirklich l\xF6schen?" });
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(VoiceList().Count(), 2);
    EXPECT_EQ(VoiceList()[0]->Header.Name, "Stimme2");
    for (int v = 0; v < 2; ++v) {
        // Voice undo entries find their voice by this field.
        EXPECT_EQ(VoiceList()[v]->Header.OwnIndex, v);
        for (const auto& b : VoiceList()[v]->Bars)
            EXPECT_EQ(b->VoiceIndex, v);
    }
    EXPECT_EQ(VoiceList()[1]->Header.TemplateVoice, 0);
    // The concept view lost voice 0's staff, and the layout that showed voices 1 and 2 now shows 0
    // and 1.
    EXPECT_EQ(Voices(ConceptSystemDef()), (std::vector<int> { 0, 1 }));
    EXPECT_EQ(Voices(LayoutSheet(0)), (std::vector<int> { 0, 1 }));
    const std::string verses = Verses(0);
    // With voice 0 deleted, 10 becomes 09, 3 becomes 2 and 1 becomes 0.
    EXPECT_EQ(verses, "{\\rtf1 <STR09,1> <STR2,2> <STR0,1>\\par}");
    // The cursor's voice moved up a staff with its voice.
    EXPECT_EQ(staff, 1);
    EXPECT_EQ(Cursor.Stiak, 1);
    EXPECT_EQ(Cursor.Taak, 1);
    EXPECT_EQ(Cursor.Elak, 0);
    // The reference into the deleted voice became a plain copy of its note.
    reference = VoiceList()[1]->Bars[1]->Elements[0];
    EXPECT_FALSE(IsReference(reference));
    EXPECT_EQ(GetPitchStep(reference), 20);

    // The whole deletion, including the rewritten layouts and the resolved reference, is one undo
    // entry captioned with the deleted voice's name.
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Stimme Stimme1 l\xF6schen");
    Undo();
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
    EXPECT_EQ(VoiceList().Count(), 3);
    EXPECT_TRUE(IsReference(VoiceList()[2]->Bars[1]->Elements[0]));
}

// Every refusal must return 1, ask at most the expected question, and leave both the digest and
// the undo list unchanged.
TEST_F(VoiceDeletionTest, RefusalsAndNoLeaveTheWorkAndTheUndoListAsTheyWere)
{
    struct TCase {
        const char* Name;
        int Chosen;
        bool TemplateOfVoice3;
        bool Answer;
        std::vector<std::string> Messages;
        size_t Questions;
    };
    const std::string layoutText = "Stimme wird noch in Layout \"Stimmen\" (Nr.1) verwendet! "
                                   "Sie muss zun\xE4"
                                   "chst dort gel\xF6scht werden!";
    const std::string templateText = "Die Stimme kann nicht gel\xF6scht werden, da sie derzeit als "
                                     "Vorlagenstimme f\xFCr andere Stimmen dient!";
    const TCase cases[] = {
        { "cancelled", -1, false, true, {}, 0 },
        { "no such voice", 3, false, true, {}, 0 },
        // The template check comes before the layouts are looked at.
        { "template voice shown by layouts", 1, true, true, { templateText }, 0 },
        // The last layout that shows the voice is named.
        { "voice shown by layouts", 1, false, true, { layoutText }, 0 },
        { "answered No", 0, false, false, {}, 1 },
    };
    // Becomes layout 1 and, like "Partitur", shows voice 1. Voice 0 is in neither layout, so only
    // the "answered No" row gets as far as the question.
    AddLayout("Stimmen", { 1 });
    for (const TCase& c : cases) {
        // Setting this to -1 clears the template link that an earlier row may have left in place.
        VoiceList()[2]->Header.TemplateVoice = c.TemplateOfVoice3 ? 1 : -1;
        // Settling again for each row gives the row its own baseline digest and an empty undo
        // list.
        Settle();
        const uint64_t before = ComputeWorkDigest(CurrentWork());
        chosen = c.Chosen;
        answer = c.Answer;
        messages.clear();
        questions.clear();
        Cursor.Syzeizeiger = 1;
        EXPECT_EQ(DeleteVoice(), 1) << c.Name;
        EXPECT_EQ(messages, c.Messages) << c.Name;
        EXPECT_EQ(questions.size(), c.Questions) << c.Name;
        EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before) << c.Name;
        EXPECT_TRUE(UndoList().Empty()) << c.Name;
    }
}

// Only voice 0's staff (Distance 600) is left in the concept view. Deleting voice 0 would leave
// the view empty, so its staff is kept and now points at the new voice 0.
TEST_F(VoiceDeletionTest, TheConceptViewKeepsAStaffWhenItsLastOneGoes)
{
    ConceptSystemDef().Staves.Delete(2);
    ConceptSystemDef().Staves.Delete(1);
    Cursor.Stiak = 0;
    Cursor.Syzeizeiger = 0;
    Cursor.Taak = 5;

    EXPECT_EQ(DeleteVoice(), 0);

    ASSERT_EQ(ConceptSystemDef().Staves.Count(), 1);
    EXPECT_EQ(ConceptSystemDef().Staves[0]->Voice, 0);
    // A copy of the staff that went, not a fresh one.
    EXPECT_EQ(ConceptSystemDef().Staves[0]->Distance, 600);
    // Taak 5 is reset to 1.
    EXPECT_EQ(Cursor.Taak, 1);
}

TEST_F(VoiceDeletionTest, TheOnlyVoiceIsEmptiedToOneBar)
{
    // With no layouts left, no layout check can refuse the deletion.
    LayoutList().Clear();
    VoiceList().Delete(2);
    VoiceList().Delete(1);
    TBar* first = VoiceList()[0]->Bars[0];
    first->Header.Numerator = 3;
    first->Header.Denominator = 4;
    first->Header.Clef = 1;
    // Set here only to check afterwards that emptying the voice keeps its verses.
    VoiceList()[0]->Verses = { "Alle V\xF6gel" };
    Settle();
    const uint64_t before = ComputeWorkDigest(CurrentWork());
    chosen = -1; // the chooser is not asked
    answer = false;
    // With one voice, the question text differs from the question asked in the other tests.
    DeleteVoice();
    EXPECT_EQ(questions, std::vector<std::string> { "Diese Stimme wirklich l\xF6schen?" });
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
    EXPECT_TRUE(UndoList().Empty());

    answer = true;
    Cursor.Syzeizeiger = 0;
    // The voice is not removed but emptied to one bar. That bar keeps its metre and clef, and the
    // voice keeps its name and verses; the undo caption names no voice.
    EXPECT_EQ(DeleteVoice(), 0);
    ASSERT_EQ(VoiceList().Count(), 1);
    TVoice* voice = VoiceList()[0];
    ASSERT_EQ(voice->Bars.Count(), 1);
    EXPECT_EQ(voice->Bars[0]->Elements.Count(), 0);
    EXPECT_EQ(voice->Bars[0]->Header.Numerator, 3);
    EXPECT_EQ(voice->Bars[0]->Header.Clef, 1);
    EXPECT_EQ(voice->Header.Name, "Stimme1");
    EXPECT_EQ(voice->Verses.size(), 1u);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Stimme l\xF6schen");
    Undo();
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
}

TEST_F(VoiceDeletionTest, DeletingTheCurrentVoiceShowsTheFirstStaff)
{
    LayoutList().Clear();
    // The cursor's own voice is deleted, so Stiak falls back to 0 and three staves become two.
    chosen = 1;
    Cursor.Stiak = 1;
    Cursor.Syzeizeiger = 1;
    EXPECT_EQ(DeleteVoice(), 0);
    EXPECT_EQ(Cursor.Stiak, 0);
    EXPECT_EQ(Voices(ConceptSystemDef()), (std::vector<int> { 0, 1 }));
}

} // namespace
} // namespace mvd::test
