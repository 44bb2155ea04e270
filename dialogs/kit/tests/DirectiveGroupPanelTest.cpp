// The MIDI page of the symbol dialog over a selection of symbols: the
// directives every selected symbol shares, and new, copied, changed and
// deleted directives written to all of them at once, with the
// playback-option dialog answered by a fake.
#include "DialogTestSupport.h"

#include "Bar.h"
#include "DirectiveGroupPanel.h"
#include "Hooks.h"
#include "ScoreElement.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>

namespace mvd::test {
namespace {

using TParams = std::array<uint8_t, 5>;

class DirectiveGroupPanelTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        panel = std::make_unique<TDirectiveGroupPanel>();
        DialogHooks().EditPlaybackDirective = [this](TPlaybackDirective& d, int mask) {
            ++Opened;
            Offered = d;
            OfferedMask = mask;
            if (!Answer)
                return false;
            d.Kind = Answer->Kind;
            d.Params = Answer->Params;
            return true;
        };
    }

    static void Attach(TScoreElement* e, TBar* bar, uint8_t kind, TParams params)
    {
        bar->Directives.push_back({ e, e->Id, kind, params });
        bar->Header.DirectiveCount = static_cast<int32_t>(bar->Directives.size());
    }

    // The directives of the element in its bar.
    std::vector<TPlaybackDirective> Of(TScoreElement* e, TBar* bar)
    {
        std::vector<TPlaybackDirective> found;
        for (const TPlaybackDirective& d : bar->Directives)
            if (d.ElementId == e->Id)
                found.push_back(d);
        return found;
    }

    TDirectiveGroupPanel& Panel(int mask = 3)
    {
        panel->SetSelection(&Selection, mask);
        return *panel;
    }

    std::unique_ptr<TDirectiveGroupPanel> panel;
    std::optional<TPlaybackDirective> Answer;
    TPlaybackDirective Offered;
    int OfferedMask = -1;
    int Opened = 0;
};

// Three hairpins, two with the same volume change and one without: no line,
// and the note that only matching directives are listed.
TEST_F(DirectiveGroupPanelTest, ADirectiveMissingOnOneSymbolIsNotListed)
{
    TScoreElement* a = AddSymbol(0, KindHairpinStart);
    TScoreElement* b = AddSymbol(1, KindHairpinStart);
    AddSymbol(2, KindHairpinStart);
    Attach(a, BarAt(0), 4, { 90, 0, 0, 0, 0 });
    Attach(b, BarAt(1), 4, { 90, 0, 0, 0, 0 });
    TDirectiveGroupPanel& p = Panel();
    EXPECT_EQ(p.MIDIListView->topLevelItemCount(), 0);
    EXPECT_FALSE(p.LMIDIachtung->isHidden());
    EXPECT_EQ(p.LMIDIachtung->text(), QStringLiteral("Es werden nur übereinstimmende Elemente angezeigt"));

    // Parameters that differ do not match either; equal ones on all three do.
    Attach(Selection.Entries[2].Element, BarAt(2), 4, { 91, 0, 0, 0, 0 });
    EXPECT_EQ(Panel().MIDIListView->topLevelItemCount(), 0);
    BarAt(2)->Directives.back().Params[0] = 90;
    EXPECT_EQ(Panel().MIDIListView->topLevelItemCount(), 1);
    EXPECT_TRUE(panel->LMIDIachtung->isHidden());
}

// "Neu" on three slurs (two in one bar) appends one equal directive per
// slur, each naming its own slur; "Ändern" changes kind and parameters of
// all three and no element id; "Löschen" removes all three.
TEST_F(DirectiveGroupPanelTest, NewChangeAndDeleteActOnEverySelectedSymbol)
{
    TScoreElement* a = AddSymbol(0, KindSlurStart, 1);
    TScoreElement* b = AddSymbol(0, KindSlurStart, 33);
    TScoreElement* c = AddSymbol(3, KindSlurStart);
    ASSERT_NE(a->Id, b->Id);
    TDirectiveGroupPanel& p = Panel(5);

    // Cancelled: nothing written.
    p.Neubtn->click();
    EXPECT_EQ(Opened, 1);
    EXPECT_TRUE(BarAt(0)->Directives.empty());
    EXPECT_EQ(Offered.ElementId, a->Id) << "the dialog edits a record of the first symbol";
    EXPECT_EQ(Offered.Params, TParams {});
    EXPECT_EQ(OfferedMask, 5);

    Answer = TPlaybackDirective { nullptr, 0, 2, { 1, 2, 3, 4, 5 } };
    p.Neubtn->click();
    ASSERT_EQ(p.MIDIListView->topLevelItemCount(), 1);
    for (auto [e, bar] : { std::pair { a, BarAt(0) }, { b, BarAt(0) }, { c, BarAt(3) } }) {
        const auto found = Of(e, bar);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].Element, e);
        EXPECT_EQ(found[0].Kind, 2);
        EXPECT_EQ(found[0].Params, (TParams { 1, 2, 3, 4, 5 }));
    }

    // "Kopieren" starts from the selected line's directive.
    Answer = TPlaybackDirective { nullptr, 0, 6, { 9, 9, 0, 0, 0 } };
    p.midicopybtn->click();
    EXPECT_EQ(Offered.Params, (TParams { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(p.MIDIListView->topLevelItemCount(), 2);
    EXPECT_EQ(Of(c, BarAt(3)).size(), 2u);

    // "Ändern" on the first line.
    p.MIDIListView->setCurrentItem(p.MIDIListView->topLevelItem(0));
    Answer = TPlaybackDirective { a, 12345, 3, { 7, 0, 0, 0, 1 } };
    p.MIDIeditbtn->click();
    for (auto [e, bar] : { std::pair { a, BarAt(0) }, { b, BarAt(0) }, { c, BarAt(3) } }) {
        const auto found = Of(e, bar);
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[0].Kind, 3);
        EXPECT_EQ(found[0].Params, (TParams { 7, 0, 0, 0, 1 }));
        EXPECT_EQ(found[0].Element, e) << "the element ids stay";
        EXPECT_EQ(found[1].Kind, 6) << "the other line is left alone";
    }

    // "Löschen" on the changed line; then nothing selected: nothing happens.
    p.MIDIListView->setCurrentItem(p.MIDIListView->topLevelItem(0));
    p.BitBtn5->click();
    EXPECT_EQ(BarAt(0)->Directives.size(), 2u);
    EXPECT_EQ(Of(c, BarAt(3)).size(), 1u);
    EXPECT_EQ(Of(c, BarAt(3))[0].Kind, 6);
    p.BitBtn5->click();
    EXPECT_TRUE(BarAt(0)->Directives.empty());
    EXPECT_TRUE(BarAt(3)->Directives.empty());
    const int opened = Opened;
    p.MIDIeditbtn->click();
    p.midicopybtn->click();
    p.BitBtn5->click();
    EXPECT_EQ(Opened, opened);
}

} // namespace
} // namespace mvd::test
