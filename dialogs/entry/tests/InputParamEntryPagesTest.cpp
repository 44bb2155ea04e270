// The symbol, lyrics, bar, entry, formatting and entry-aid pages of the
// input-parameter dialog, visited as the dialog visits them: a working copy
// of the set, the fill step, the user's changes, the read-back step and the
// node's fields copied back.
#include "../../kit/tests/DialogTestSupport.h"

#include "DefaultParameterSet.h"
#include "FormatCodes.h"
#include "FormatSet.h"
#include "InputParamPages.h"
#include "ParameterSet.h"
#include "SpinEditEx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace mvd::test {
namespace {

constexpr int EntryNodes[] = { 30, 40, 50, 61, 62, 70, 84, 81, 82, 91, 92, 93, 101, 102, 103, 104 };

// Fixture for the page tests. Visit runs one page through the dialog's order of steps. Get finds a
// named control. Checked lists the names of the radio buttons that are checked.
class InputParamEntryPagesTest : public DialogTest {
protected:
    // One visit of the node's page; act sees the filled page.
    template <typename Act> void Visit(int node, TParameterSet& set, Act act)
    {
        // A node without a page gives null here. Because ASSERT_NE sits in a void helper, a
        // failure returns from Visit alone: act never runs, the set is left untouched, and the
        // calling test goes on.
        const TInputParamPageKind* kind = FindInputParamPage(node);
        ASSERT_NE(kind, nullptr) << node;
        QWidget area;
        // The page is declared after area, so it is destroyed before its parent widget when the
        // visit ends.
        std::unique_ptr<TInputParamPage> page = kind->Create(&area);
        // The page edits a copy. The caller's set changes only through CopyFields at the end, so a
        // test can compare the set before and after a visit.
        page->Working = set;
        // The order matters. Fill must come before act so act sees controls filled from the copy.
        // ReadBack must come after act so the user's changes reach Working before CopyFields moves
        // the node's fields into set.
        page->Fill();
        act(*page);
        page->ReadBack();
        kind->CopyFields(page->Working, set);
    }
    void Visit(int node, TParameterSet& set)
    {
        // With no user changes, a visit tests the round trip alone: whatever Fill shows must read
        // back as the stored values.
        Visit(node, set, [](TInputParamPage&) {});
    }
    template <typename T> static T* Get(QWidget& page, const QString& name)
    {
        // findChild searches the whole widget tree by object name. On a miss the failure is
        // recorded under that name and null is returned to the caller.
        T* w = page.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    static QString Checked(QWidget& page)
    {
        // Names are joined with a space in findChildren order. A page with no checked button gives
        // an empty string, which the tables use for stored values no button offers.
        QString names;
        for (QRadioButton* b : page.findChildren<QRadioButton*>())
            if (b->isChecked())
                names += b->objectName() + QLatin1Char(' ');
        return names.trimmed();
    }
    static void SetFloat(TParameterSet& set, int offset, float v) { std::memcpy(set.Stored.data() + offset, &v, 4); }
};

// Nodes 6, 8, 90 and 100 must have no page, while every number in EntryNodes must have one.
TEST_F(InputParamEntryPagesTest, EveryEntryNodeHasAPageAndGroupsHaveNone)
{
    for (int node : EntryNodes)
        EXPECT_NE(FindInputParamPage(node), nullptr) << node;
    for (int node : { 6, 8, 90, 100 })
        EXPECT_EQ(FindInputParamPage(node), nullptr) << node;
}

// Each stored step shows its entry (or none) and comes back as stored; a
// picked entry stores the step the entry names.
TEST_F(InputParamEntryPagesTest, AdjustmentStepsTable)
{
    // Each row holds the stored vertical and stem bytes, the combo index each should show (-1 for
    // no entry), the index to pick, and the bytes expected after the visit.
    const struct {
        uint8_t vertical, stem;
        int shownVertical, shownStem;
        int pickVertical, pickStem; // -1: leave
        uint8_t storedVertical, storedStem;
    } cases[] = {
        { 3, 8, 3, 3, -1, -1, 3, 8 },
        { 0, 1, 0, 0, 2, 4, 2, 16 },
        { 9, 3, -1, -1, -1, -1, 9, 3 }, // not offered: kept
        { 9, 3, -1, -1, 0, 0, 0, 1 },
        { 1, 16, 1, 4, 3, 1, 3, 2 },
    };
    // The rows pin the stem list: 1 shows index 0, 8 shows index 3 and 16 shows index 4. Picking
    // index 1 stores 2 and picking index 4 stores 16. Vertical values 0 to 3 show their own index;
    // 9 shows none and is kept until an index is picked.
    for (const auto& c : cases) {
        TParameterSet set;
        set.SetVerticalShiftExponent(c.vertical);
        set.SetStemShiftStep(c.stem);
        Visit(40, set, [&](TInputParamPage& page) {
            auto* vertical = Get<QComboBox>(page, "CVertikalschritt");
            auto* stem = Get<QComboBox>(page, "CHalsschritt");
            EXPECT_EQ(vertical->currentIndex(), c.shownVertical);
            EXPECT_EQ(stem->currentIndex(), c.shownStem);
            // Five stem steps are offered whatever value is stored.
            EXPECT_EQ(stem->count(), 5);
            if (c.pickVertical >= 0)
                vertical->setCurrentIndex(c.pickVertical);
            if (c.pickStem >= 0)
                stem->setCurrentIndex(c.pickStem);
        });
        // The checks read the caller's set, so they cover Fill, ReadBack and CopyFields together.
        EXPECT_EQ(set.VerticalShiftExponent(), c.storedVertical) << int(c.vertical);
        EXPECT_EQ(set.StemShiftStep(), c.storedStem) << int(c.stem);
    }
}

// Plain byte edits: typed text, truncated and held to 0..255.
TEST_F(InputParamEntryPagesTest, ByteEditsTable)
{
    // Each row gives the node, the edit's name, the typed text, the byte offset in Stored and the
    // byte expected there.
    const struct {
        int node;
        const char* edit;
        const char* typed;
        int offset;
        uint8_t stored;
    } cases[] = {
        { 40, "EHorizontalschritt", "300", 1432, 255 },
        { 40, "EHorizontalschritt", "-5", 1432, 0 },
        { 40, "EHorizontalschritt", "12,9", 1432, 12 },
        { 40, "EHorizontalschritt", "abc", 1432, 0 },
        { 40, "EHorizontalschritt", "99999999999999999999", 1432, 255 },
        { 50, "EStrophenabstand", "7", 1431, 7 },
        { 61, "EHoeheHaeuser", "1000", 1430, 255 },
    };
    // Traced through the rows: "300" is held to 255 and "-5" to 0. "12,9" is truncated to 12,
    // "abc" stores 0, and a number too large for any int still stores 255.
    for (const auto& c : cases) {
        TParameterSet set;
        Visit(c.node, set, [&](TInputParamPage& page) { Get<QLineEdit>(page, c.edit)->setText(c.typed); });
        // The raw byte at the offset is read, not an accessor, so the row pins where the page
        // writes.
        EXPECT_EQ(set.Stored[c.offset], c.stored) << c.edit << " " << c.typed;
    }
}

// The edit shows the height less 20, rounded to a whole number: 23.6 shows "4". An unchanged "4"
// reads back as 4 + 20 = 24.0, so a fraction is lost even when nothing is typed.
TEST_F(InputParamEntryPagesTest, LyricsBaseHeightIsShownLessTwentyAndStoredPlusTwenty)
{
    TParameterSet set;
    set.SetLyricsBaseHeight(23.6f);
    set.SetVerseSpacing(5);
    // A 1 at offset 1437 shows CWortliste checked and comes back as FontsFromWordList.
    set.Stored[1437] = 1;
    Visit(50, set, [&](TInputParamPage& page) {
        EXPECT_EQ(Get<QLineEdit>(page, "EBasishoehe")->text(), "4");
        EXPECT_EQ(Get<QLineEdit>(page, "EStrophenabstand")->text(), "5");
        EXPECT_TRUE(Get<QCheckBox>(page, "CWortliste")->isChecked());
        EXPECT_FALSE(Get<QCheckBox>(page, "CSilbeAnpassen")->isChecked());
        Get<QCheckBox>(page, "CSilbeAnpassen")->setChecked(true);
    });
    EXPECT_EQ(set.LyricsBaseHeight(), 24.0f);
    EXPECT_TRUE(set.AdjustSyllableOnVerse());
    EXPECT_TRUE(set.FontsFromWordList());

    // A height that is no number shows an empty edit and stays unless typed.
    set.SetLyricsBaseHeight(std::numeric_limits<float>::quiet_NaN());
    // NaN fills an empty edit. Leaving it empty keeps NaN, and typed "-3" stores -3 + 20 = 17.
    Visit(50, set, [&](TInputParamPage& page) { EXPECT_TRUE(Get<QLineEdit>(page, "EBasishoehe")->text().isEmpty()); });
    EXPECT_TRUE(std::isnan(set.LyricsBaseHeight()));
    Visit(50, set, [&](TInputParamPage& page) { Get<QLineEdit>(page, "EBasishoehe")->setText("-3"); });
    EXPECT_EQ(set.LyricsBaseHeight(), 17.0f);
}

TEST_F(InputParamEntryPagesTest, VoltaHookHeightAutomaticStoresZero)
{
    // Each row gives the stored hook byte, whether automatic shows checked, the state to leave it
    // in, the typed text and the byte expected.
    const struct {
        uint8_t hook;
        bool automaticShown;
        bool automatic;
        const char* typed;
        uint8_t stored;
    } cases[] = {
        { 0, true, true, "9", 0 },
        { 6, false, true, "9", 0 },
        { 6, false, false, "9", 9 },
        { 0, true, false, "300", 255 },
    };
    // A stored 0 shows automatic checked with the edit hidden. While automatic is checked, 0 is
    // stored whatever was typed. Unchecked, the typed text is stored and held to 0..255, as "300"
    // gives 255.
    for (const auto& c : cases) {
        TParameterSet set;
        set.SetVoltaHookHeight(c.hook);
        Visit(61, set, [&](TInputParamPage& page) {
            auto* automatic = Get<QCheckBox>(page, "XHoehenautomatik");
            auto* hook = Get<QLineEdit>(page, "EHausstriche");
            EXPECT_EQ(automatic->isChecked(), c.automaticShown);
            EXPECT_EQ(hook->isHidden(), c.automaticShown);
            if (automatic->isChecked() != c.automatic)
                automatic->click();
            EXPECT_EQ(hook->isHidden(), c.automatic);
            hook->setText(c.typed);
        });
        EXPECT_EQ(set.VoltaHookHeight(), c.stored) << int(c.hook) << c.typed;
    }
}

// Radio pages: the button a stored value shows (none for a value not
// offered, which stays), and what a clicked button stores.
TEST_F(InputParamEntryPagesTest, RadioPagesTable)
{
    // Shown is the expected Checked string: empty when no button matches, two names on node 103,
    // which has two groups. Click names one button or is null to leave the page as filled.
    const struct {
        int node;
        int offset;
        uint8_t stored;
        const char* shown;
        const char* click; // nullptr: none
        uint8_t result;
    } cases[] = {
        { 62, 2033, 1, "REinfach", nullptr, 1 },
        { 62, 2033, 0, "ROffen", "RGestrichelt", 6 }, // dashed is barline code 6
        { 62, 2033, 6, "RGestrichelt", "RWiederholung", 3 },
        { 62, 2033, 4, "", nullptr, 4 }, // "Ende", "Segno" and 7 are kept
        { 62, 2033, 5, "", "RDoppelt", 2 },
        { 70, 1436, 3, "RStandard", "RBstattH", 1 },
        { 70, 1436, 2, "RBstattHb", "RHb", 0 },
        { 70, 1436, 8, "", nullptr, 8 },
        { 103, 1352, 0, "RKonzept0 RLayout0", nullptr, 0 },
        { 103, 1352, 2, "RKonzept2 RLayout0", "RKonzept1", 1 },
        { 103, 1352, 7, "RLayout0", nullptr, 7 },
    };
    // A value no button offers shows nothing and is kept unless a button is clicked. For example,
    // a stored 5 is replaced by 2 once RDoppelt is clicked.
    for (const auto& c : cases) {
        TParameterSet set;
        set.Stored[c.offset] = c.stored;
        Visit(c.node, set, [&](TInputParamPage& page) {
            EXPECT_EQ(Checked(page).toStdString(), c.shown) << c.node << " " << int(c.stored);
            if (c.click)
                Get<QRadioButton>(page, c.click)->click();
        });
        EXPECT_EQ(set.Stored[c.offset], c.result) << c.node << " " << int(c.stored);
    }
}

TEST_F(InputParamEntryPagesTest, KeyboardEntryTable)
{
    // Each row gives the four stored bytes, the buttons expected checked, the buttons to click in
    // order, the state for CIndividuell, and the four bytes expected afterwards.
    const struct {
        uint8_t layout, range, voices, transcription;
        const char* shown;
        std::vector<const char*> clicks;
        bool individual;
        std::array<uint8_t, 4> stored;
    } cases[] = {
        { 2, 0, 1, 10, "RNormal RPositionsbezogen REinstimmig RHarmonika", {}, false, { 2, 0, 1, 10 } },
        { 1, 11, 0, 2, "RHoch RSchluesselrichtig RAkkordweise RTransPositionsbezogen", {}, true, { 1, 11, 0, 2 } },
        { 2, 0, 1, 9, "RNormal RPositionsbezogen REinstimmig", { "RTief" }, true, { 2, 12, 1, 9 } },
        { 0, 7, 6, 9, "", {}, false, { 0, 7, 6, 9 } },
        { 0, 7, 6, 9, "", { "RVierstimmig", "RHarmonika", "RSchluesselrichtig" }, false, { 1, 7, 4, 10 } },
    };
    // The last two rows start from values no button offers. Left alone they all come back
    // unchanged; with clicks, the expected array pins what each clicked button stores.
    for (const auto& c : cases) {
        TParameterSet set;
        set.SetDefaultKeyboardLayout(c.layout);
        set.SetOctaveRange(c.range);
        set.SetEntryLayerCount(c.voices);
        set.SetTranscriptionKeyboardLayout(c.transcription);
        Visit(82, set, [&](TInputParamPage& page) {
            EXPECT_EQ(Checked(page).toStdString(), c.shown);
            for (const char* name : c.clicks)
                Get<QRadioButton>(page, name)->click();
            Get<QCheckBox>(page, "CIndividuell")->setChecked(c.individual);
        });
        // The four bytes are compared as one array, so a failure prints the whole row.
        const std::array<uint8_t, 4> stored
            = { set.DefaultKeyboardLayout(), set.OctaveRange(), set.EntryLayerCount(), set.TranscriptionKeyboardLayout() };
        EXPECT_EQ(stored, c.stored) << c.shown;
    }
}

TEST_F(InputParamEntryPagesTest, DrumRowsTable)
{
    // Row index 4 is shown by the controls whose names end in 5. Each row gives stored head,
    // height and key, the combo indices expected, the key index to pick, and the three bytes
    // expected.
    const struct {
        uint8_t head, height, key;
        int shownHead, shownHeight, shownKey;
        int pickKey; // -1 leave
        std::array<uint8_t, 3> stored;
    } cases[] = {
        { 12, 2, 255, 0, 6, 0, -1, { 0, 6, 255 } }, // not in use
        { 12, 2, 250, 0, 6, 0, -1, { 0, 6, 255 } },
        { 3, 4, 'K', -1, 4, 'K' - 64, -1, { 0, 4, 'K' } }, // head not offered
        { 14, 12, 'A', 7, 12, 1, 0, { 14, 12, 255 } }, // empty key: not in use
        { 10, 0, 'Z', 3, 0, 26, 2, { 10, 0, 'B' } },
        { 0, 40, 7, 0, -1, -1, -1, { 0, 40, 7 } }, // no height, no key offered: both kept
    };
    // Traced through the rows: key 255 and key 250 both show index 0 and store 255. 'K' shows 'K'
    // - 64 = 11, so letters sit at 1..26 after the empty entry, 27 in all. Picking index 0 stores
    // 255 and index 2 stores 64 + 2 = 'B'. A head of 12 or 3 reads back as 0 even unchanged.
    for (const auto& c : cases) {
        TParameterSet set;
        set.SetPercussion(4, c.head, c.height, c.key);
        set.Stored[2011] = 0x5A; // a byte past the keys: not the page's
        Visit(81, set, [&](TInputParamPage& page) {
            EXPECT_EQ(Get<QComboBox>(page, "CKopf5")->currentIndex(), c.shownHead);
            EXPECT_EQ(Get<QComboBox>(page, "CHoehe5")->currentIndex(), c.shownHeight);
            EXPECT_EQ(Get<QComboBox>(page, "CTaste5")->currentIndex(), c.shownKey);
            EXPECT_EQ(Get<QComboBox>(page, "CHoehe5")->itemText(6), "0");
            EXPECT_EQ(Get<QComboBox>(page, "CTaste10")->count(), 27);
            if (c.pickKey >= 0)
                Get<QComboBox>(page, "CTaste5")->setCurrentIndex(c.pickKey);
        });
        const std::array<uint8_t, 3> stored = { set.PercussionHeadType(4), set.PercussionStaffPosition(4), set.PercussionKey(4) };
        EXPECT_EQ(stored, c.stored) << int(c.head) << " " << int(c.key);
        EXPECT_EQ(set.Stored[2011], 0x5A);
    }
}

// Switches 0x81 show CAkustik0 checked. Clearing it and checking CAkustik2 gives 0x84, with 0x80
// kept. The copy bits go from 0x35 to 0x3D, a change of 0x08 after CSonstige is checked.
// CFunktionAktiv sets TemplateVoiceCopyActive, a field outside Stored.
TEST_F(InputParamEntryPagesTest, SwitchesTemplateVoiceAndMemory)
{
    TParameterSet set;
    set.SetListeningSwitches(0x80 | 0x01);
    set.SetTemplateVoiceCopyBits(0x35);
    set.TemplateVoiceCopyActive = 0;
    set.SetPatternMinimumMatches(0);
    set.SetPatternFlag(1, 1);
    Visit(101, set, [&](TInputParamPage& page) {
        EXPECT_TRUE(Get<QCheckBox>(page, "CAkustik0")->isChecked());
        Get<QCheckBox>(page, "CAkustik0")->setChecked(false);
        Get<QCheckBox>(page, "CAkustik2")->setChecked(true);
    });
    EXPECT_EQ(set.ListeningSwitches(), 0x80 | 0x04); // bit 7 is no switch and stays
    // The page for node 102 shows CNotenwerte and CPhrasierung checked and CDynamik unchecked from
    // bits 0x35.
    Visit(102, set, [&](TInputParamPage& page) {
        EXPECT_TRUE(Get<QCheckBox>(page, "CNotenwerte")->isChecked());
        EXPECT_FALSE(Get<QCheckBox>(page, "CDynamik")->isChecked());
        EXPECT_TRUE(Get<QCheckBox>(page, "CPhrasierung")->isChecked());
        Get<QCheckBox>(page, "CFunktionAktiv")->setChecked(true);
        Get<QCheckBox>(page, "CSonstige")->setChecked(true);
    });
    EXPECT_EQ(set.TemplateVoiceCopyBits(), 0x3D);
    EXPECT_EQ(set.TemplateVoiceCopyActive, 1);
    // On the page for node 104, a stored flag 1 of 1 shows RReferenz. After RKopie and
    // CMemoryAktiv, flag 1 is 0 and flag 2 is 1, and the typed "75" reads back as 50.
    Visit(104, set, [&](TInputParamPage& page) {
        auto* minimum = Get<TSpinEditEx>(page, "SMindestanzahl");
        EXPECT_EQ(minimum->GetIntValue(), 1); // a stored 0 shows the least the spin edit offers
        EXPECT_TRUE(Get<QRadioButton>(page, "RReferenz")->isChecked());
        Get<QRadioButton>(page, "RKopie")->click();
        Get<QCheckBox>(page, "CMemoryAktiv")->setChecked(true);
        minimum->setText("75");
    });
    EXPECT_EQ(set.PatternMinimumMatches(), 50);
    EXPECT_EQ(set.PatternFlag(1), 0);
    EXPECT_EQ(set.PatternFlag(2), 1);
}

// Nine octaves and a lowest entry of 12 match no list entry, so both combos show -1 and the values
// come back as stored. With no button clicked, the colour is kept too.
TEST_F(InputParamEntryPagesTest, ScreenPianoKeepsWhatItsListsDoNotHold)
{
    TParameterSet set;
    set.SetPianoOctaves(9);
    set.SetPianoLowestEntry(12);
    set.SetPianoMiddleCColour(0x00112233);
    Visit(84, set, [&](TInputParamPage& page) {
        EXPECT_EQ(Get<QComboBox>(page, "CUmfang")->currentIndex(), -1);
        EXPECT_EQ(Get<QComboBox>(page, "COktave")->currentIndex(), -1);
    });
    EXPECT_EQ(set.PianoOctaves(), 9);
    EXPECT_EQ(set.PianoLowestEntry(), 12);
    EXPECT_EQ(set.PianoMiddleCColour(), 0x00112233u);

    // The hook stands in for the colour dialog. It must receive the stored colour, and returning
    // true makes the page take the colour written into its argument.
    DialogKitHooks().ChooseColour = [](uint32_t& colour) {
        EXPECT_EQ(colour, 0x00112233u);
        colour = 0x00A0B0C0;
        return true;
    };
    // The rows show that index 3 of CUmfang stores 7 octaves and index 7 of COktave stores a
    // lowest entry of 7.
    Visit(84, set, [&](TInputParamPage& page) {
        Get<QComboBox>(page, "CUmfang")->setCurrentIndex(3);
        Get<QComboBox>(page, "COktave")->setCurrentIndex(7);
        Get<QPushButton>(page, "farbebtn")->click();
        Get<QCheckBox>(page, "CDarstellen")->setChecked(true);
    });
    EXPECT_EQ(set.PianoOctaves(), 7);
    EXPECT_EQ(set.PianoLowestEntry(), 7);
    EXPECT_EQ(set.PianoMiddleCColour(), 0x00A0B0C0u);
    EXPECT_TRUE(set.PianoShown());
}

// Edit selects the row for a kind and lets act change the controls. It then moves to another row,
// because the page stores a kind's controls when its row is left; ReadBack afterwards stores the
// other row too.
class SymbolPageTest : public InputParamEntryPagesTest {
protected:
    // Shows the kind, lets act change the controls, then stores it by
    // showing the next kind.
    template <typename Act> void Edit(TParameterSet& set, int kind, Act act)
    {
        Visit(30, set, [&](TInputParamPage& page) {
            auto* list = Get<QListWidget>(page, "symbolliste");
            // The list holds 38 rows whose first carries kind 70, so row r is kind 70 + r and kind
            // - 70 gives the row.
            EXPECT_EQ(list->count(), 38);
            EXPECT_EQ(list->item(0)->data(Qt::UserRole).toInt(), 70);
            list->setCurrentRow(kind - 70);
            act(page);
            // Kind 70 is row 0 itself, so it moves to row 1 instead: setting the current row again
            // would leave nothing to store.
            list->setCurrentRow(kind == 70 ? 1 : 0);
        });
    }
};

TEST_F(SymbolPageTest, HeightsOffsetsAndAlignmentTable)
{
    TParameterSet set;
    // A height from the current note, stored as 50 and shown checked.
    Edit(set, 76, [&](TInputParamPage& page) { Get<QCheckBox>(page, "CNotenhoehe")->click(); });
    EXPECT_EQ(set.SymbolHeight(76), 50.0f);
    Edit(set, 76, [&](TInputParamPage& page) {
        EXPECT_TRUE(Get<QCheckBox>(page, "CNotenhoehe")->isChecked());
        EXPECT_TRUE(Get<QLineEdit>(page, "EHoehe")->isHidden());
    });

    // Each row gives a kind, the offset and alignment texts, and the owner offset, eighths and
    // horizontal alignment expected.
    const struct {
        int kind;
        const char* offset;
        const char* align;
        int ownerOffset;
        int eighths;
        int horizontal;
    } cases[] = {
        { 76, "1,5", nullptr, 0, 12 + 0x8000, 0 }, // staccato: eighths in bytes 4 and 11
        { 86, "1,6", "200", 2, 0, 127 }, // arrow: rounded into byte 1
        { 86, "200", "-200", 127, 0, -128 }, // held to the int8 range
        { 86, "-129", nullptr, -128, 0, 0 },
    };
    // Traced through the rows: for kind 76, "1,5" gives 1.5 × 8 = 12 eighths plus 0x8000, with an
    // owner offset of 0. For kind 86, "1,6" rounds to 2, "200" and "-129" are held to 127 and
    // -128, and alignment "200" and "-200" to 127 and -128.
    for (const auto& c : cases) {
        // A fresh set for each row keeps one row's bytes out of the next.
        TParameterSet s;
        Edit(s, c.kind, [&](TInputParamPage& page) {
            Get<TSpinEditEx>(page, "SVersatz")->setText(c.offset);
            if (c.align)
                Get<TSpinEditEx>(page, "SAusrichtung")->setText(c.align);
        });
        EXPECT_EQ(s.SymbolOwnerOffset(c.kind), c.ownerOffset) << c.offset;
        EXPECT_EQ(s.SymbolOwnerOffsetEighths(c.kind), c.eighths) << c.offset;
        EXPECT_EQ(s.SymbolHorizontalAlign(c.kind), c.horizontal) << c.offset;
    }
    // The reverse way: 12 + 0x8000 eighths must fill SVersatz with 1.5.
    TParameterSet shown;
    shown.SetSymbolOwnerOffsetEighths(76, 12 + 0x8000);
    Edit(shown, 76, [&](TInputParamPage& page) {
        EXPECT_DOUBLE_EQ(static_cast<double>(Get<TSpinEditEx>(page, "SVersatz")->GetValue()), 1.5);
    });
}

TEST_F(SymbolPageTest, HeightTextReadsBackToTheStoredFloat)
{
    TParameterSet set;
    // Shown as plain German numbers, never in exponent form.
    const struct {
        float Stored;
        const char* Shown;
    } heights[] = { { 27.0f, "7" }, { 8.1f, "-11,9" }, { 8.5f, "-11,5" }, { -3.3f, "-23,3" },
        { 48.999f, "28,999" }, { 60.0f, "40" }, { 1020.0f, "1000" } };
    // Each height shows less 20, with a comma and no exponent: 8.1 shows "-11,9" and 1020 shows
    // "1000". An unchanged text must read back, with 20 added, to exactly the same float, so
    // Stored is checked byte for byte.
    for (const auto& h : heights) {
        set.SetSymbolDefaultValue(84, h.Stored);
        const TParameterSet before = set;
        Edit(set, 84, [&](TInputParamPage& page) {
            EXPECT_EQ(Get<QLineEdit>(page, "EHoehe")->text(), QString::fromLatin1(h.Shown));
        });
        EXPECT_EQ(set.SymbolHeight(84), h.Stored);
        EXPECT_EQ(set.Stored, before.Stored) << h.Shown;
    }
    // No number: an empty edit, kept; typed: the number + 20.
    set.SetSymbolDefaultValue(84, std::numeric_limits<float>::infinity());
    Edit(set, 84, [&](TInputParamPage& page) { EXPECT_TRUE(Get<QLineEdit>(page, "EHoehe")->text().isEmpty()); });
    EXPECT_TRUE(std::isinf(set.SymbolHeight(84)));
    // A dot is also read as a decimal point here: "2.5" stores 2.5 + 20 = 22.5.
    Edit(set, 84, [&](TInputParamPage& page) { Get<QLineEdit>(page, "EHoehe")->setText("2.5"); });
    EXPECT_EQ(set.SymbolHeight(84), 22.5f);
}

TEST_F(SymbolPageTest, AutomaticFormattingAndItsButtons)
{
    TParameterSet set;
    set.SetSymbolAutoFormat(84, 4);
    // Auto format 4 shows checked with the set "Schlagzeug". Unchecking stores -4, and the next
    // show keeps "Schlagzeug" selected but unchecked.
    Edit(set, 84, [&](TInputParamPage& page) {
        EXPECT_TRUE(Get<QCheckBox>(page, "CAutoFormat")->isChecked());
        EXPECT_EQ(Get<QComboBox>(page, "CFormatsatz")->currentText(), "Schlagzeug");
        Get<QCheckBox>(page, "CAutoFormat")->setChecked(false);
    });
    EXPECT_EQ(set.SymbolAutoFormat(84), -4);
    Edit(set, 84, [&](TInputParamPage& page) {
        EXPECT_EQ(Get<QComboBox>(page, "CFormatsatz")->currentText(), "Schlagzeug");
        EXPECT_FALSE(Get<QCheckBox>(page, "CAutoFormat")->isChecked());
    });

    // After both buttons are clicked, every kind from 70 to 130 reads auto format 3.
    Visit(30, set, [&](TInputParamPage& page) {
        // Both buttons show pictures, two different ones, and no letters.
        QToolButton* clear = Get<QToolButton>(page, "SNixformatieren");
        QToolButton* entry = Get<QToolButton>(page, "SFormatierenEIngabe");
        for (QToolButton* button : { clear, entry }) {
            EXPECT_TRUE(button->text().isEmpty());
            EXPECT_FALSE(button->icon().isNull());
        }
        // The icons are rendered at 20 by 20 and compared as images, so two buttons that share a
        // picture fail.
        EXPECT_NE(clear->icon().pixmap(20, 20).toImage(), entry->icon().pixmap(20, 20).toImage());
        clear->click();
        entry->click();
    });
    for (int kind = 70; kind < 131; ++kind)
        EXPECT_EQ(set.SymbolAutoFormat(kind), 3) << kind;
}

class FormattingPageTest : public InputParamEntryPagesTest {
protected:
    // Returns the first item whose text matches exactly, searching child items too. With no match,
    // the name is recorded as a failure and null is returned.
    static QTreeWidgetItem* Item(QWidget& page, const char* name)
    {
        for (QTreeWidgetItem* item : Get<QTreeWidget>(page, "formatview")->findItems(
                 QString::fromUtf8(name), Qt::MatchExactly | Qt::MatchRecursive))
            return item;
        ADD_FAILURE() << name;
        return nullptr;
    }
};

TEST_F(FormattingPageTest, UnknownCodesGoAndLongSetsAndTailBytesStay)
{
    TParameterSet set;
    uint8_t* codes = set.FormatSetBytes(3);
    std::string stored;
    // Set 3 is filled with MaxFormatCodes codes alternating 2 and 1, ended by a 0 at index 51.
    // Bytes 52 to 73 hold their own index, so a page that rewrites past the end changes them.
    for (int i = 0; i < MaxFormatCodes; ++i)
        stored += static_cast<char>(i % 2 ? 1 : 2);
    std::memcpy(codes, stored.data(), stored.size());
    codes[51] = 0;
    for (int i = 52; i < 74; ++i)
        codes[i] = static_cast<uint8_t>(i);
    Visit(92, set);
    EXPECT_EQ(FormatCodesOf(FormatSetByNumber(set, 3)), stored); // 51 codes, none cut
    for (int i = 52; i < 74; ++i)
        EXPECT_EQ(codes[i], i);

    uint8_t* entry = set.FormatSetBytes(2);
    // Code 40 is not one the page knows. After the visit of node 91 it is gone and codes 1 and 2
    // remain in order.
    const uint8_t withStranger[] = { 1, 40, 2, 40, 0 };
    std::memcpy(entry, withStranger, sizeof withStranger);
    Visit(91, set);
    EXPECT_EQ(FormatCodesOf(FormatSetByNumber(set, 2)), std::string("\x01\x02"));
}

TEST_F(FormattingPageTest, ExclusionListAndChecking)
{
    TParameterSet set;
    // Set 4 starts with code 11 alone.
    const uint8_t codes[] = { 11, 0 };
    std::memcpy(set.FormatSetBytes(4), codes, sizeof codes);
    Visit(93, set, [&](TInputParamPage& page) {
        auto* tree = Get<QTreeWidget>(page, "formatview");
        auto* list = Get<QLabel>(page, "Laufzaehlung");
        auto* label = Get<QLabel>(page, "Label1");
        // Selecting this item shows its two exclusion entries and Label1. The next two selections
        // hide the list, and the first of them also hides the label.
        tree->setCurrentItem(Item(page, "Balkenformatierung 1"));
        EXPECT_EQ(list->text(), "* Balkenformatierung waag.\n* Balkenformatierung 2\n");
        EXPECT_FALSE(label->isHidden());
        tree->setCurrentItem(Item(page, "Halsl\u00e4nge auf Standard"));
        EXPECT_TRUE(label->isHidden());
        EXPECT_TRUE(list->isHidden());
        tree->setCurrentItem(Item(page, "Sekundenkontrolle"));
        EXPECT_TRUE(list->isHidden());
        tree->setCurrentItem(Item(page, "Verbalkung auf Standard 2"));
        EXPECT_FALSE(Get<QCheckBox>(page, "Causwahl")->isChecked());
        // Checking this item unchecks "Verbalkung auf Standard 1". The stored set ends with code
        // 11 gone and 15 as its only code.
        Get<QCheckBox>(page, "Causwahl")->click();
        EXPECT_EQ(Item(page, "Verbalkung auf Standard 1")->checkState(0), Qt::Unchecked);
    });
    EXPECT_EQ(FormatCodesOf(FormatSetByNumber(set, 4)), std::string("\x0F"));
}

// Sets of valid values survive a visit of every page byte for byte; any
// bytes at all never crash a page, and a visit changes only its node's
// fields.
TEST_F(InputParamEntryPagesTest, VisitsKeepValidSetsAndTouchOnlyTheirFields)
{
    // The default set must survive a visit of every page unchanged, byte for byte.
    TParameterSet standard = DefaultParameterSet();
    const TParameterSet before = standard;
    for (int node : EntryNodes)
        Visit(node, standard);
    EXPECT_EQ(standard.Stored, before.Stored);

    // A fixed seed makes the random bytes the same on every run. They include values no control
    // offers, so each page must keep what it cannot show.
    std::mt19937 random(48);
    for (int round = 0; round < 3; ++round) {
        TParameterSet set;
        for (uint8_t& b : set.Stored)
            b = static_cast<uint8_t>(random());
        set.TemplateVoiceCopyActive = static_cast<uint8_t>(random());
        // Each node starts from the same random set. Copying that set's node fields back over the
        // visited copy must restore every byte, which proves the visit changed nothing outside its
        // node's fields.
        for (int node : EntryNodes) {
            TParameterSet visited = set;
            Visit(node, visited);
            TParameterSet restored = visited;
            FindInputParamPage(node)->CopyFields(set, restored);
            EXPECT_EQ(restored.Stored, set.Stored) << node;
        }
    }
}

} // namespace
} // namespace mvd::test
