// Keys typed into the real window leave it showing what a repaint of the
// whole window from the notation shows: the key series that once left
// old pixels behind, the line's first column repainting only its own part,
// and long random series of keys in the concept view and in a layout.
#include "MainWindowTestSupport.h"
#include "WindowPicture.h"

#include "../../testsupport/ModalWatch.h"
#include "../../testsupport/TestData.h"
#include "../../testsupport/ViewWorks.h"

#include "Bar.h"
#include "BarColumn.h"
#include "BufferList.h"
#include "ClipboardCopy.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "Layout.h"
#include "LayoutRender.h"
#include "LineBreaking.h"
#include "LineMeasureStamp.h"
#include "MusicFont.h"
#include "MusicXmlImport.h"
#include "NavigationForms.h"
#include "ScoreElement.h"
#include "ScoreMouse.h"
#include "ScoreView.h"
#include "Selection.h"
#include "StaffSigns.h"
#include "ViewState.h"
#include "Voice.h"
#include "Work.h"

#include <QAbstractButton>
#include <QAction>
#include <QScrollBar>
#include <QTabBar>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace mvd {
namespace {

using test::TNamedKey;

constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Keypad = Qt::KeypadModifier;

// The keys by the names the script driver gives them.
const TNamedKey NamedKeys[] = {
    { "a", Qt::Key_A, 30, None, "a" },
    { "s", Qt::Key_S, 31, None, "s" },
    { "d", Qt::Key_D, 32, None, "d" },
    { "f", Qt::Key_F, 33, None, "f" },
    { "g", Qt::Key_G, 34, None, "g" },
    { "h", Qt::Key_H, 35, None, "h" },
    { "j", Qt::Key_J, 36, None, "j" },
    { "k", Qt::Key_K, 37, None, "k" },
    { "l", Qt::Key_L, 38, None, "l" },
    { "e", Qt::Key_E, 18, None, "e" },
    { "c", Qt::Key_C, 46, None, "c" },
    { "1", Qt::Key_1, 2, None, "1" },
    { "2", Qt::Key_2, 3, None, "2" },
    { "3", Qt::Key_3, 4, None, "3" },
    { "4", Qt::Key_4, 5, None, "4" },
    { "5", Qt::Key_5, 6, None, "5" },
    { "6", Qt::Key_6, 7, None, "6" },
    { "odiaeresis", Qt::Key_Odiaeresis, 39, None, "\xC3\xB6" },
    { "adiaeresis", Qt::Key_Adiaeresis, 40, None, "\xC3\xA4" },
    { "numbersign", Qt::Key_NumberSign, 43, None, "#" },
    { "KP_7", Qt::Key_7, 71, Keypad, "7" },
    { "KP_9", Qt::Key_9, 73, Keypad, "9" },
    { "ctrl+KP_Add", Qt::Key_Plus, 78, Ctrl | Keypad, "" },
    { "ctrl+KP_Subtract", Qt::Key_Minus, 74, Ctrl | Keypad, "" },
    { "Delete", Qt::Key_Delete, 111, None, "" },
    { "ctrl+z", Qt::Key_Z, 44, Ctrl, "" },
    { "shift+Left", Qt::Key_Left, 105, Shift, "" },
    { "shift+Right", Qt::Key_Right, 106, Shift, "" },
    { "Left", Qt::Key_Left, 105, None, "" },
    { "Right", Qt::Key_Right, 106, None, "" },
    { "Home", Qt::Key_Home, 102, None, "" },
    { "End", Qt::Key_End, 107, None, "" },
    { "ctrl+Home", Qt::Key_Home, 102, Ctrl, "" },
    { "ctrl+End", Qt::Key_End, 107, Ctrl, "" },
    { "ctrl+Left", Qt::Key_Left, 105, Ctrl, "" },
    { "ctrl+Right", Qt::Key_Right, 106, Ctrl, "" },
    { "Up", Qt::Key_Up, 103, None, "" },
    { "Down", Qt::Key_Down, 108, None, "" },
    { "Prior", Qt::Key_PageUp, 104, None, "" },
    { "Next", Qt::Key_PageDown, 109, None, "" },
    { "Escape", Qt::Key_Escape, 1, None, "" },
    // Not drawn by the first random series, whose seeds keep their keys.
    { "shift+Home", Qt::Key_Home, 102, Shift, "" },
    { "shift+End", Qt::Key_End, 107, Shift, "" },
    { "shift+ctrl+o", Qt::Key_O, 24, Shift | Ctrl, "" },
    { "space", Qt::Key_Space, 57, None, " " },
};
constexpr size_t FirstSeriesKeys = 41;

// The warnings Qt gives while it lives: a paint that leaves a painter open,
// for one, shows only as a warning. The tests' offscreen platform cannot
// pass a window's size limits on and says so whenever the window's minimum
// size changes (the bar scroll bar comes): that is no fault of the window.
class TQtWarnings {
public:
    TQtWarnings()
        : m_previous(qInstallMessageHandler(&Catch))
    {
        s_caught = &m_texts;
    }
    ~TQtWarnings()
    {
        qInstallMessageHandler(m_previous);
        s_caught = nullptr;
    }
    TQtWarnings(const TQtWarnings&) = delete;
    TQtWarnings& operator=(const TQtWarnings&) = delete;

    // All of them, one a line.
    std::string Text() const
    {
        std::string text;
        for (const QString& t : m_texts)
            text += t.toStdString() + "\n";
        return text;
    }

private:
    static void Catch(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && s_caught
            && text != QLatin1String("This plugin does not support propagateSizeHints()"))
            s_caught->push_back(text);
    }
    static inline std::vector<QString>* s_caught = nullptr;
    QtMessageHandler m_previous;
    std::vector<QString> m_texts;
};

// Keys the window tests type besides those the random series draw from.
const TNamedKey OtherKeys[] = {
    { "ctrl+Return", Qt::Key_Return, 28, Ctrl, "" },
    { "shift+Return", Qt::Key_Return, 28, Shift, "" },
    { "ctrl+1", Qt::Key_1, 2, Ctrl, "" },
    { "ctrl+Up", Qt::Key_Up, 103, Ctrl, "" },
    { "ctrl+Down", Qt::Key_Down, 108, Ctrl, "" },
    { "ctrl+alt+Home", Qt::Key_Home, 102, Ctrl | Qt::AltModifier, "" },
    { "ctrl+alt+End", Qt::Key_End, 107, Ctrl | Qt::AltModifier, "" },
    { "KP_2", Qt::Key_2, 80, Keypad, "2" },
    { "minus", Qt::Key_Minus, 53, None, "-" },
};

class KeyPictureTest : public test::MainWindowTest {
protected:
    void TearDown() override
    {
        ResetHooks();
        test::MainWindowTest::TearDown();
    }

    // The window on the layout fixture, concept view, the cursor on the
    // element of voice and bar, selected, in symbol entry, as a click on it
    // leaves it; false when the fixture did not open.
    bool OpenFixture(Tgrundwindow& w, int voice, int bar, int element)
    {
        RegisterMusicFont();
        w.resize(1000, 640);
        if (!w.CMWerkladen(std::string(MVD_SOURCE_DIR) + "/bench/fixtures/layout-work.mvd"))
            return false;
        PutCursor(w, voice, bar, element);
        return true;
    }

    // The window as the issue's checks size it on a score of the shared test
    // data (or a file made from one), opened as "Öffnen..." opens it, at the
    // zoom, concept view; false when it did not open.
    bool OpenScore(Tgrundwindow& w, const std::filesystem::path& file, int zoom)
    {
        RegisterMusicFont();
        MainWindowHooks().ImportMusicXml = [](const std::string& path) { return ImportMusicXml(path); };
        w.resize(1600, 1000);
        const auto chooser = w.ChooseOpenFile;
        w.ChooseOpenFile = [&](const QString&, const QString&) { return file.string(); };
        w.Laden1Click();
        w.ChooseOpenFile = chooser;
        if (GetMaxBarIndex(&ConceptSystemDef()) < 1)
            return false;
        w.ZoomBoxChange(QString::number(zoom) + QStringLiteral("%"));
        w.ZoomBoxClick();
        w.notenscroll->setFocus();
        test::SettleWindow();
        return true;
    }

    // A click on the element where the window draws it, as the mouse gives
    // it; false when the window shows no such element.
    static bool Click(Tgrundwindow& w, int voice, int bar, int element)
    {
        int32_t x = 0;
        int32_t y = 0;
        if (!ElementPressPoint(*w.ScoreView, voice, bar, element, x, y))
            return false;
        test::ClickScoreAt(w, QPoint(x, y));
        test::SettleWindow();
        return Cursor.Stiak == voice && Cursor.Taak == bar && Cursor.Elak == element;
    }

    static void PutCursor(Tgrundwindow& w, int voice, int bar, int element)
    {
        test::SelectElement(w, voice, bar, element);
        w.notenscroll->setFocus();
        test::SettleWindow();
    }

    static void ShowView(Tgrundwindow& w, int tab)
    {
        bool allow = false;
        w.LOtabsetChange(tab, allow);
        w.notenscroll->setFocus();
        test::SettleWindow();
    }

    static void Type(Tgrundwindow& w, const std::string& name)
    {
        const auto named = [&](const TNamedKey& k) { return name == k.Name; };
        const TNamedKey* key = std::find_if(std::begin(NamedKeys), std::end(NamedKeys), named);
        if (key == std::end(NamedKeys))
            key = std::find_if(std::begin(OtherKeys), std::end(OtherKeys), named);
        ASSERT_NE(key, std::end(OtherKeys)) << name;
        test::TypeScoreKey(w, key->Key, key->Evdev, key->Mods, QString::fromUtf8(key->Text));
        test::SettleWindow();
    }

    static void Type(Tgrundwindow& w, std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            Type(w, name);
    }

    // Pixels where the window's picture and a full repaint differ.
    static int64_t Differing(Tgrundwindow& w)
    {
        const QImage shown = test::ShownScore(w);
        return DifferingPixels(shown, test::FullScoreRepaint(w));
    }

    // Pixels where two pictures differ, and the box around them.
    static int64_t DifferingPixels(const QImage& shownImage, const QImage& fullImage, QRect* box = nullptr)
    {
        if (shownImage.size() != fullImage.size())
            return int64_t { fullImage.width() } * fullImage.height();
        const QImage shown = shownImage.convertToFormat(QImage::Format_RGB32);
        const QImage full = fullImage.convertToFormat(QImage::Format_RGB32);
        const size_t rowBytes = static_cast<size_t>(full.width()) * 4;
        int64_t n = 0;
        for (int y = 0; y < full.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(full.constScanLine(y));
            if (std::memcmp(a, b, rowBytes) == 0)
                continue;
            for (int x = 0; x < full.width(); ++x)
                if (a[x] != b[x]) {
                    ++n;
                    if (box)
                        *box |= QRect(x, y, 1, 1);
                }
        }
        return n;
    }
};

// A pitch key on the lower staff's last bar changes that bar's
// width; the upper staff's bar is drawn anew over its whole height, not in
// the rows of the lower staff's band only.
TEST_F(KeyPictureTest, APitchKeyThatMovesABarsNotesRedrawsEveryStaffOfIt)
{
    Tgrundwindow& w = Start();
    ASSERT_TRUE(OpenFixture(w, 1, 0, 1));
    Type(w, { "ctrl+End", "ctrl+Right", "g" });
    EXPECT_EQ(UndoList().Count(), 1) << "the key changed the note";
    EXPECT_EQ(Differing(w), 0);
}

std::vector<uint64_t> SelectedBarDigests()
{
    std::vector<uint64_t> digests;
    for (const TSelectionEntry& entry : ActiveBuffer().Entries)
        digests.push_back(BarDigest(*entry.Bar));
    return digests;
}

// A digit on a selection reaching over a barline changes the
// notes of both bars, and both show it, in the concept view and on a page.
TEST_F(KeyPictureTest, ADigitOnASelectionOverTwoBarsShowsBothBarsChanged)
{
    Tgrundwindow& w = Start();
    ASSERT_TRUE(OpenFixture(w, 0, 4, 0));
    // Both select the last note of bar 3 and the first of bar 4.
    const struct {
        const char* Widen;
        int Bar;
        int Element;
        const char* Digit;
    } cases[] = { { "shift+Left", 4, 0, "2" }, { "shift+Right", 3, 3, "4" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Widen);
        PutCursor(w, 0, c.Bar, c.Element);
        Type(w, c.Widen);
        ASSERT_EQ(ActiveBuffer().Entries.size(), 2u);
        EXPECT_NE(ActiveBuffer().Entries[0].Bar, ActiveBuffer().Entries[1].Bar) << "the selection crosses a barline";
        const std::vector<uint64_t> before = SelectedBarDigests();
        Type(w, c.Digit);
        const std::vector<uint64_t> after = SelectedBarDigests();
        ASSERT_EQ(after.size(), 2u);
        EXPECT_NE(after[0], before[0]) << "the digit changes the note in the first bar";
        EXPECT_NE(after[1], before[1]) << "and in the second";
        EXPECT_EQ(Differing(w), 0);
    }
    ShowView(w, 1);
    ASSERT_EQ(Cursor.CurrentLayout, 0);
    Type(w, { "Next", "Next", "Next", "Next", "Right", "Right", "Right", "shift+Right", "3" });
    ASSERT_EQ(ActiveBuffer().Entries.size(), 2u);
    EXPECT_NE(ActiveBuffer().Entries[0].Bar, ActiveBuffer().Entries[1].Bar);
    EXPECT_EQ(Differing(w), 0) << "on the page";
}

// "Vorige Zeile" onto the indent before a system line marks the
// indent and no longer the line.
TEST_F(KeyPictureTest, ThePreviousLineKeyShowsTheMarksOfTheItemItGoesTo)
{
    Tgrundwindow& w = Start();
    ASSERT_TRUE(OpenFixture(w, 0, 0, 0));
    ShowView(w, 1);
    ASSERT_EQ(Cursor.CurrentLayout, 0);
    const TLayoutItemList& items = LayoutList()[0]->Items;
    Type(w, { "Next", "Next", "Next", "Next" });
    ASSERT_EQ(items[Cursor.aktzeile]->Kind, ItemSystemLine);
    Type(w, "Prior");
    ASSERT_NE(items[Cursor.aktzeile]->Kind, ItemSystemLine) << "the item before the line";
    EXPECT_EQ(Differing(w), 0);
}

std::filesystem::path SharedScore(const char* name)
{
    return test::TestDataDir() / "musicxml" / "scores" / name;
}

// A key on the cursor's element typed into a score opened afresh at a zoom.
struct TScoreKey {
    int Zoom;
    int Voice;
    int Bar;
    int Element;
    const char* Key;
};

std::ostream& operator<<(std::ostream& out, const TScoreKey& k)
{
    return out << k.Zoom << " %, " << k.Voice << " " << k.Bar << " " << k.Element << ", " << k.Key;
}

// The song's expression text "Durchaus mit geheimnissvoll ..." belongs to
// its first bar and reaches over the bars behind it. A key on a syllable or
// a note a bar or two away moves those bars: the text over them is drawn
// where it stands, not moved with them nor cut off.
TEST_F(KeyPictureTest, AKeyBarsAwayRedrawsALongTextOverTheBarsItMoves)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(20, TAnswer::No);
    const TScoreKey keys[] = { { 100, 0, 1, 0, "a" }, { 150, 0, 1, 0, "Delete" }, { 150, 0, 2, 0, "4" } };
    for (const TScoreKey& k : keys) {
        SCOPED_TRACE(::testing::PrintToString(k));
        ASSERT_TRUE(OpenScore(w, SharedScore("MahlFaGe4Sample.musicxml"), k.Zoom));
        const std::vector<std::string>& texts = GetBar(0, 0)->TextLines;
        ASSERT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with("Durchaus"); }))
            << "the long text in the first bar";
        ASSERT_TRUE(Click(w, k.Voice, k.Bar, k.Element));
        const TBar& bar = *GetBar(k.Voice, k.Bar);
        const auto state = [&] { return std::pair { BarDigest(bar), bar.TextLines }; };
        const auto before = state();
        Type(w, k.Key);
        EXPECT_NE(state(), before) << "the key changed the bar";
        EXPECT_EQ(Differing(w), 0);
    }
}

// "Bildschirm neu aufbauen" (Shift+Space while notes are entered) draws
// from the notation: whatever wrong pixels the kept picture holds after a
// key, none of them is left.
TEST_F(KeyPictureTest, RebuildingTheScreenAfterAKeyDropsTheKeptPicture)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(20, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, SharedScore("MahlFaGe4Sample.musicxml"), 100));
    ASSERT_TRUE(Click(w, 1, 1, 0));
    Type(w, "a");
    const QImage full = test::FullScoreRepaint(w);
    w.ScoreView->Bitmap.fill(Qt::red);
    w.notenscroll->viewport()->repaint();
    ASSERT_NE(test::ShownScore(w), full) << "the spoilt picture is shown";
    test::TypeScoreKey(w, Qt::Key_Space, 57, Shift, QStringLiteral(" "));
    test::SettleWindow();
    EXPECT_EQ(test::ShownScore(w), full);
}

// At 200 % a plain barline's glyph covers three pixels past its place: the
// strip a narrower bar uncovers at the window's right edge, starting just
// past a barline, is drawn with the bar before it, whose barline it is.
// And slurs running over the window's right edge, smoothed from where the
// edge cuts them, are drawn anew when the bars before them move.
TEST_F(KeyPictureTest, TheWindowsRightEdgeKeepsBarlinesAndSlursAsARepaintDrawsThem)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(20, TAnswer::No);
    const TScoreKey keys[] = { { 200, 0, 1, 0, "a" }, { 100, 0, 3, 0, "a" } };
    for (const TScoreKey& k : keys) {
        SCOPED_TRACE(::testing::PrintToString(k));
        ASSERT_TRUE(OpenScore(w, SharedScore("MahlFaGe4Sample.musicxml"), k.Zoom));
        ASSERT_TRUE(Click(w, k.Voice, k.Bar, k.Element));
        Type(w, k.Key);
        EXPECT_EQ(Differing(w), 0);
    }
}

// A voice-and-piano song with a dotted metronome mark in parentheses over
// its first note, on a page of a new layout: a key elsewhere in the first
// system widens a bar, the system's bars move, and the mark high over the
// system, beside the title's text items, is drawn whole where it now
// stands.
TEST_F(KeyPictureTest, AKeyInTheFirstSystemRedrawsTheTempoMarkOverIt)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    std::string song = test::ReadText(SharedScore("MahlFaGe4Sample.musicxml"));
    const std::string words = "<words default-y=\"45\" font-size=\"10.5\" font-weight=\"bold\">Alla Marcia</words>";
    const size_t at = song.find(words);
    ASSERT_NE(at, std::string::npos);
    song.replace(at, words.size(),
        "<metronome parentheses=\"yes\"><beat-unit>quarter</beat-unit><beat-unit-dot/>"
        "<per-minute>126</per-minute></metronome>");
    const std::filesystem::path file = root / "song.musicxml";
    test::WriteText(file, song);
    Tgrundwindow& w = Start();
    answers.assign(20, TAnswer::No);
    for (const char* key : { "numbersign", "Delete", "odiaeresis", "KP_7" }) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(OpenScore(w, file, 100));
        const int layout = AppendNewLayout();
        Cursor.CurrentLayout = -1;
        w.FillLayoutTabSet(0);
        ShowView(w, layout + 1);
        ASSERT_EQ(Cursor.CurrentLayout, layout);
        // The first note of the song, under the mark.
        const TBar& first = *GetBar(0, 0);
        int note = 0;
        while (note < first.Elements.Count() && !IsNoteKind(GetElementKind(first.Elements[note])))
            ++note;
        ASSERT_TRUE(Click(w, 0, 0, note));
        const uint64_t before = BarDigest(first);
        Type(w, key);
        EXPECT_NE(BarDigest(first), before) << "the key changed the note";
        EXPECT_EQ(Differing(w), 0);
    }
}

// The 20-voice work on a page of a new layout: a digit on a note of the
// first bar widens it and the system's bars move; the chord accidentals
// set aside before a bar's first notes reach over its barline, and the
// band drawn anew takes them along, leaving no sliver of them behind.
TEST_F(KeyPictureTest, AKeyInALayoutTakesAlongTheAccidentalsOverABarline)
{
    MVD_REQUIRE_TESTDATA("works");
    Tgrundwindow& w = Start();
    answers.assign(20, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, test::TestDataDir() / "works" / "e_large.mvd", 100));
    const int layout = AppendNewLayout();
    Cursor.CurrentLayout = -1;
    w.FillLayoutTabSet(0);
    ShowView(w, layout + 1);
    ASSERT_EQ(Cursor.CurrentLayout, layout);
    ASSERT_TRUE(Click(w, 2, 0, 2));
    const uint64_t before = BarDigest(*GetBar(2, 0));
    Type(w, "4");
    EXPECT_NE(BarDigest(*GetBar(2, 0)), before) << "the digit changed the note";
    EXPECT_EQ(Differing(w), 0);
}

// What a series types: a key by its name, or one of the window's own steps
// ("zoom N" as typed into the zoom box, "view N" as a click on a layout
// tab, "entry" for "Noteneingabe", "redo" for "Wiederherstellen").
std::string RandomStep(std::mt19937& random)
{
    static const std::vector<std::string> pool = [] {
        std::vector<std::string> steps;
        for (const TNamedKey& key : std::span(NamedKeys).first(FirstSeriesKeys)) {
            // Note letters and digits are what a user types most.
            const bool entry = std::string(key.Name).size() == 1;
            for (int i = 0; i < (entry ? 3 : 1); ++i)
                steps.emplace_back(key.Name);
        }
        for (const char* step : { "zoom 75", "zoom 125", "zoom 100", "view 0", "view 1", "entry", "entry", "redo" })
            steps.emplace_back(step);
        return steps;
    }();
    return pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(random)];
}

class KeySeriesTest : public KeyPictureTest {
protected:
    // The window on the fixture or on a work of beams, slurs and syllables
    // (3 voices x 16 bars, which has no layout), the view shown.
    bool OpenSeriesWork(Tgrundwindow& w, bool built, int view)
    {
        if (!OpenFixture(w, 0, 0, 0))
            return false;
        if (built) {
            TWork& work = CurrentWork();
            FreeAllVoices(work);
            while (work.ConceptSystemDef.Staves.Count() > 0)
                work.ConceptSystemDef.Staves.Extract(0);
            test::BuildLargeWork(work, 3, 16);
            Cursor = TCursorState();
            w.screen_invalidate();
            PutCursor(w, 0, 0, 0);
        }
        ShowView(w, built ? 0 : view);
        return true;
    }

    static void Step(Tgrundwindow& w, const std::string& step, bool built)
    {
        if (step.rfind("zoom ", 0) == 0) {
            w.ZoomBoxChange(QString::fromStdString(step.substr(5)) + QStringLiteral("%"));
            w.ZoomBoxClick();
            test::SettleWindow();
        } else if (step.rfind("view ", 0) == 0) {
            ShowView(w, built ? 0 : std::stoi(step.substr(5)));
        } else if (step == "entry" || step == "redo") {
            QAction* action = w.FindAction(QString::fromLatin1(step == "entry" ? "Modus_Schreiben_Actn" : "redoAction"));
            if (action && action->isEnabled())
                action->trigger();
            w.notenscroll->setFocus();
            test::SettleWindow();
        } else {
            Type(w, step);
        }
    }
};

// The line's first column moves the bars behind it when its width changes
// and leaves its line start as it stands: the line start's double line,
// whose ink reaches past the room before the column, is drawn with it.
TEST_F(KeySeriesTest, AFirstColumnThatMovesTheBarsBehindKeepsTheLineStartWhole)
{
    Tgrundwindow& w = Start();
    ASSERT_TRUE(OpenSeriesWork(w, true, 0));
    std::string typed;
    for (const char* step : { "ctrl+End", "6", "1", "entry", "c", "6" }) {
        typed += std::string(step) + "; ";
        Step(w, step, true);
        ASSERT_EQ(Differing(w), 0) << "after " << typed;
    }
    EXPECT_EQ(w.ScoreView->BarColumns.First()->Bar, 15) << "the work's last bar starts the line";
}

// A zoom typed into the zoom box lays the line out afresh from the cursor
// bar; where that bar stands near the line's start the line moves back, and
// the first paint already shows it there, not the line from the cursor bar
// for one frame.
TEST_F(KeySeriesTest, TheFirstPaintAfterAZoomShowsTheLineWhereItStays)
{
    Tgrundwindow& w = Start();
    ASSERT_TRUE(OpenSeriesWork(w, true, 0));
    PutCursor(w, 0, 2, 0);
    ASSERT_EQ(w.ScoreView->BarColumns.First()->Bar, 0);
    struct TFirstBars : QObject {
        const TScoreViewContext* View = nullptr;
        std::vector<int> Bars;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !View->BarColumns.Empty())
                Bars.push_back(View->BarColumns.First()->Bar);
            return false;
        }
    } painted;
    painted.View = w.ScoreView.get();
    w.notenscroll->viewport()->installEventFilter(&painted);
    Step(w, "zoom 75", true);
    w.notenscroll->viewport()->removeEventFilter(&painted);
    ASSERT_FALSE(painted.Bars.empty());
    EXPECT_EQ(painted.Bars.front(), 0) << "the first paint";
    EXPECT_EQ(w.ScoreView->BarColumns.First()->Bar, 0) << "the line stays from bar 0";
    EXPECT_EQ(Differing(w), 0);
}

// A digit on a slur's start element moves it to another layer: the slur
// no longer closes at its end in the same bar, and both now run on to the
// line's ends, as a full repaint draws them.
TEST_F(KeySeriesTest, ASlurStartMovedToAnotherLayerIsDrawnToTheLinesEnd)
{
    Tgrundwindow& w = Start();
    ASSERT_TRUE(OpenSeriesWork(w, true, 0));
    PutCursor(w, 0, 0, 3);
    Type(w, "ctrl+Left");
    const auto layer = [] { return GetElementLayer(GetElement(0, 0, 2)); };
    ASSERT_EQ(GetElementKind(GetElement(0, 0, 2)), KindSlurStart);
    const int before = layer();
    Type(w, "4");
    EXPECT_NE(layer(), before) << "the digit moved the slur's start";
    EXPECT_EQ(Differing(w), 0);
}

// A syllable moved to a verse of its own leads on with hyphens to the
// line's end; a digit typed onto it ends the word there, and the hyphens
// over the bars behind it go with it though those bars only move.
TEST_F(KeySeriesTest, ASyllableThatNoLongerLeadsOnTakesItsHyphensAlong)
{
    Tgrundwindow& w = Start();
    ASSERT_TRUE(OpenSeriesWork(w, true, 0));
    PutCursor(w, 0, 0, 0);
    const TBar& bar = *GetBar(0, 0);
    ASSERT_EQ(GetElementKind(GetElement(0, 0, 0)), KindWord);
    Type(w, { "Up", "Down", "KP_7" });
    ASSERT_EQ(GetElementByte(GetElement(0, 0, 0), 9), 7) << "the syllable's verse";
    ASSERT_EQ(bar.TextLines[0], "la-");
    EXPECT_EQ(Differing(w), 0);
    Type(w, "4");
    EXPECT_EQ(bar.TextLines[0], "la-4");
    EXPECT_EQ(Differing(w), 0);
}

// Notes typed on into the next bars: the window repaints from the pixel
// just past a barline, whose smoothing the bar before it draws there.
TEST_F(KeySeriesTest, APaintFromJustPastABarlineKeepsTheBarlinesSmoothing)
{
    Tgrundwindow& w = Start();
    answers.assign(1000, TAnswer::No);
    ASSERT_TRUE(OpenSeriesWork(w, false, 0));
    std::string typed;
    for (const char* step : { "Left", "e", "4", "h", "entry", "d", "ctrl+Right", "f", "d", "f" }) {
        typed += std::string(step) + "; ";
        Step(w, step, false);
    }
    EXPECT_EQ(Cursor.Taak, 5) << typed;
    EXPECT_EQ(Differing(w), 0) << "after " << typed;
}

// Note entry as the window's users reported it: a digit after `e h` that
// unbeams the changed note from the one before it, and Entf on a half note
// reached with Shift+Right. After every key the window shows what a full
// repaint shows.
TEST_F(KeySeriesTest, NoteEntryDigitsAndDeletionsLeaveTheWindowAsARepaintDrawsIt)
{
    Tgrundwindow& w = Start();
    answers.assign(1000, TAnswer::No);
    const struct {
        bool Built;
        std::vector<const char*> Keys;
    } rows[] = {
        { true, { "ctrl+End", "entry", "e", "h", "1" } },
        { false, { "ctrl+End", "entry", "e", "h", "1" } },
        { true, { "ctrl+End", "entry", "5", "c", "d", "e", "Left", "Left", "shift+Right", "Delete" } },
        { false, { "entry", "5", "c", "d", "Left", "Left", "shift+Right", "Delete", "shift+Right", "Delete" } },
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(OpenSeriesWork(w, row.Built, 0));
        const int steps = UndoList().Count();
        std::string typed;
        for (const char* step : row.Keys) {
            typed += std::string(step) + "; ";
            Step(w, step, row.Built);
            ASSERT_EQ(Differing(w), 0) << (row.Built ? "built work" : "fixture") << ", after " << typed;
        }
        EXPECT_GE(UndoList().Count(), steps + 3) << "the keys changed the work: " << typed;
    }
}

// Keys in random order, seeded, into the real window, in the concept view
// and on a page of a layout: after every few keys the window shows what a
// full repaint shows. A mismatch names the seed and the keys typed so far.
TEST_F(KeySeriesTest, RandomKeySeriesLeaveTheWindowAsAFullRepaintDrawsIt)
{
    Tgrundwindow& w = Start();
    // Deletions may ask about references and page items; they are left.
    answers.assign(1000, TAnswer::No);
    const struct {
        uint32_t Seed;
        bool Built;
        int View;
    } series[] = { { 11, false, 0 }, { 27, false, 1 }, { 5, true, 0 }, { 90, true, 0 } };
    constexpr int Keys = 36;
    constexpr int Every = 3;
    for (const auto& run : series) {
        ASSERT_TRUE(OpenSeriesWork(w, run.Built, run.View));
        std::mt19937 random(run.Seed);
        std::ostringstream typed;
        for (int k = 1; k <= Keys; ++k) {
            const std::string step = RandomStep(random);
            typed << step << "; ";
            Step(w, step, run.Built);
            if (k % Every != 0)
                continue;
            const int64_t differing = Differing(w);
            EXPECT_EQ(differing, 0) << "seed " << run.Seed << (run.Built ? " (built work)" : " (fixture)")
                                    << ", after " << k << " steps: " << typed.str();
            if (differing != 0)
                break;
        }
    }
}

// Real scores of the test data, with words, long texts and many staves, in
// a window of the size the script driver gives it.
class ScorePictureTest : public KeySeriesTest {
protected:
    // The score opened as "Öffnen..." opens it, the concept view shown;
    // false when it did not open.
    static bool OpenScore(Tgrundwindow& w, const std::string& file)
    {
        RegisterMusicFont();
        // As the program starts: imported bars are formatted and broken
        // into lines through the editing and layout layers.
        InstallEditingHooks();
        InstallLineBreakingHooks();
        MainWindowHooks().ImportMusicXml = [](const std::string& path) { return ImportMusicXml(path); };
        w.resize(1600, 1000);
        if (!w.CMWerkladen((test::TestDataDir() / file).string()))
            return false;
        w.notenscroll->setFocus();
        test::SettleWindow();
        return true;
    }

    // A click on the element where the view draws it, as a user makes it.
    static void Click(Tgrundwindow& w, int voice, int bar, int element)
    {
        // A view just switched places its elements when it paints.
        w.notenscroll->viewport()->repaint();
        int32_t x = 0;
        int32_t y = 0;
        ASSERT_TRUE(ElementPressPoint(*w.ScoreView, voice, bar, element, x, y));
        ASSERT_TRUE(w.notenscroll->viewport()->rect().contains(QPoint(x, y) - w.notenscroll->ScrollOffset()));
        test::ClickScoreAt(w, QPoint(x, y));
        test::SettleWindow();
    }

    // jazz.xml's twelve staves, the cursor on the first note, Bild ab
    // pressed: the first staff out of sight; false when that failed.
    static bool OpenScrolledDown(Tgrundwindow& w)
    {
        if (!OpenScore(w, "musicxml/scores/jazz.xml"))
            return false;
        Click(w, 0, 0, 0);
        Type(w, "Next");
        return Cursor.Taak == 0 && w.notenscroll->ScrollOffset().y() > 0;
    }

    static void Trigger(Tgrundwindow& w, const char* name)
    {
        QAction* action = w.FindAction(QString::fromLatin1(name));
        ASSERT_TRUE(action && action->isEnabled()) << name;
        action->trigger();
        w.notenscroll->setFocus();
        test::SettleWindow();
    }

    // "Layout erstellen..." answered with OK: the new layout's page shown.
    static void MakeLayout(Tgrundwindow& w)
    {
        test::TModalQueue<QDialog> ok({ [](QDialog& d) {
            auto* button = d.findChild<QAbstractButton*>(QStringLiteral("OKbtn"));
            ASSERT_NE(button, nullptr);
            button->click();
        } });
        Trigger(w, "Layout_Erstellen_Actn");
        ASSERT_TRUE(ok.Done());
        ASSERT_GE(Cursor.CurrentLayout, 0);
    }

    // "Gehe zu Takt" (F3) answered with the bar's running number and OK.
    static void GoToBar(Tgrundwindow& w, int number)
    {
        InstallNavigationDialogHooks();
        w.UpdateActionStates();
        test::TModalQueue<QDialog> ok({ [number](QDialog& d) {
            auto* field = d.findChild<QLineEdit*>(QStringLiteral("ETaktbereich"));
            auto* button = d.findChild<QAbstractButton*>(QStringLiteral("OKbtn"));
            ASSERT_TRUE(field && button);
            field->setText(QString::number(number));
            button->click();
        } });
        Trigger(w, "Takt_Gehe_Zu_Actn");
        ASSERT_TRUE(ok.Done());
    }

    // A step of a random series in a real score (RandomScoreStep), "line 1"
    // and "line -1" for "Nächste Zeile" and "Vorige Zeile", or "goto N" for
    // "Gehe zu Takt" to bar N.
    static void ScoreStep(Tgrundwindow& w, const std::string& step)
    {
        static const char* const modes[] = { "Modus_akkordsymbole_actn", "Modus_Liedtext_actn",
            "modus_zahlen_actn", "Modus_generalbass_actn" };
        const auto trigger = [&w](const char* name) {
            QAction* action = w.FindAction(QString::fromLatin1(name));
            if (action && action->isEnabled())
                action->trigger();
            w.notenscroll->setFocus();
            test::SettleWindow();
        };
        if (step.rfind("mode ", 0) == 0) {
            trigger(modes[std::stoi(step.substr(5))]);
        } else if (step.rfind("line ", 0) == 0) {
            trigger(
                std::stoi(step.substr(5)) > 0 ? "Layout_naechste_zeile_Actn" : "Layout_vorige_zeile_Actn");
        } else if (step.rfind("goto ", 0) == 0) {
            // The voice's bars counted round from the first.
            const int voice = Cursor.Stiak;
            const int bars = voice >= 0 && voice < VoiceList().Count()
                ? std::max(1, VoiceList()[voice]->Bars.Count())
                : 1;
            GoToBar(w, (std::stoi(step.substr(5)) - 1) % bars + 1);
        } else if (step.rfind("view ", 0) == 0) {
            // A layout undone leaves the concept view alone.
            if (std::stoi(step.substr(5)) < w.LOtabset->count())
                Step(w, step, false);
        } else {
            Step(w, step, false);
        }
    }
};

// A key that moves the concept line to another offset (Umschalt+Pos1 at
// the line's end, scrolled down to the lower staves) shows the line where
// it now stands, and a click then lands on the note under the mouse.
TEST_F(ScorePictureTest, EveryMoveOfTheLineRepaintsIt)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/jazz.xml"));
    Click(w, 0, 0, 0);
    Type(w, { "ctrl+End", "Next" });
    const int firstBar = w.ScoreView->BarColumns.First()->Bar;
    Type(w, "shift+Home");
    EXPECT_NE(w.ScoreView->BarColumns.First()->Bar, firstBar) << "the line moved";
    EXPECT_EQ(Differing(w), 0);
}

// With the cursor's staff scrolled out of sight its marks ask for no
// paint; the bar scroll bar still shows the cursor's bar after every key,
// not the one before.
TEST_F(ScorePictureTest, TheBarScrollBarShowsTheCursorsBarWithItsMarksOutOfSight)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    ASSERT_TRUE(OpenScrolledDown(w));
    QScrollBar& bar = *w.TaktScrollBar1;
    std::string typed;
    for (const char* key : { "End", "Right", "End", "Right", "ctrl+Right", "Left", "Home", "Left" }) {
        typed += std::string(key) + "; ";
        Type(w, key);
        EXPECT_EQ(bar.value(), Cursor.Taak) << typed;
        const QPoint at = bar.mapTo(&w, QPoint(0, 0));
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(w.winId(), at.x(), at.y(), bar.width(), bar.height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(shown == bar.grab().toImage().convertToFormat(QImage::Format_RGB32)) << typed;
    }
}

// Bild ab from the first staff brings the lower staves into view; the
// movement's start mark at the line start, which the scroll keeps in part,
// shows its dots where a repaint sets them.
TEST_F(ScorePictureTest, PageDownShowsTheLineStartAsARepaintDrawsIt)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    ASSERT_TRUE(OpenScrolledDown(w));
    EXPECT_EQ(Differing(w), 0);
}

// On a song's page an undo takes the cursor back into the second system
// line: the line becomes the current item again, so that Umschalt+Pos1
// from there selects what it selects without the detour (the cursor stands
// on its bar's first note: that note and the bar before it), and the
// window shows it.
TEST_F(ScorePictureTest, AnUndoIntoAnotherSystemLineTakesTheCurrentItemAlong)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No); // the changed score given up for the next run
    std::vector<std::vector<std::pair<int, int>>> selections;
    for (const bool detour : { false, true }) {
        SCOPED_TRACE(detour ? "after the colour, Strg+Pos1 and its undo" : "straight");
        ASSERT_TRUE(OpenScore(w, "musicxml/scores/MahlFaGe4Sample.musicxml"));
        MakeLayout(w);
        Click(w, 0, 0, 0);
        Type(w, "Next");
        const int item = Cursor.aktzeile;
        const int bar = Cursor.Taak;
        const int element = Cursor.Elak;
        ASSERT_GT(bar, 0) << "the second system line";
        if (detour) {
            Type(w, { "shift+ctrl+o", "ctrl+Home" });
            ASSERT_NE(Cursor.aktzeile, item);
            Type(w, "ctrl+z");
            ASSERT_EQ(Cursor.Taak, bar);
            ASSERT_EQ(Cursor.Elak, element);
            EXPECT_EQ(Cursor.aktzeile, item) << "the undo takes the item to the cursor";
        }
        Type(w, "shift+Home");
        std::vector<std::pair<int, int>> selected;
        for (const TSelectionEntry& entry : ActiveBuffer().Entries)
            selected.emplace_back(entry.Bar->BarIndex, entry.Bar->Elements.IndexOf(entry.Element));
        selected.emplace_back(Cursor.Taak, Cursor.Elak);
        selected.emplace_back(-1, Cursor.aktzeile);
        selections.push_back(selected);
        EXPECT_EQ(Differing(w), 0);
    }
    EXPECT_EQ(selections[1], selections[0]);
}

// ↓ steps to the next staff of a new layout's system line, whose staves
// the line moves by its own corrections: the cursor's mark is drawn over
// the element, where the page draws it (the piano's "pp", a rest, a half
// note of the 20-voice work's score, a guitar's chord in a line that
// hides the staff above it).
TEST_F(ScorePictureTest, TheNextStaffsMarkLiesOnItsElementInALayout)
{
    MVD_REQUIRE_TESTDATA("works");
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No);
    const struct {
        const char* File;
        int Voice;
        std::vector<const char*> Keys;
    } rows[] = {
        // Bild ab enters the next line on the first staff, which that line
        // hides: no drawing of the line names its staves before ↓.
        { "musicxml/scores/GuitarTablature.xml", 0, { "Next", "Down" } },
        { "musicxml/scores/MahlFaGe4Sample.musicxml", 0, { "Down" } },
        { "musicxml/scores/MahlFaGe4Sample.musicxml", 1, { "Down" } },
        { "works/e_large.mvd", 0, { "End", "Down" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.File) + ", voice " + std::to_string(row.Voice));
        ASSERT_TRUE(OpenScore(w, row.File));
        MakeLayout(w);
        Click(w, row.Voice, 0, 0);
        const int staff = Cursor.Syzeizeiger;
        for (const char* key : row.Keys)
            Type(w, key);
        EXPECT_EQ(Cursor.Syzeizeiger, staff + 1);
        EXPECT_EQ(Differing(w), 0);
    }
}

// A zoom lays the page out anew and shows another part of it, where no
// drawing of the cursor's line has placed its staff: the next key's mark
// (Pos1 to the bar before, on the second staff) is drawn on its note.
TEST_F(ScorePictureTest, AKeyAfterAZoomOfThePageDrawsTheCursorsMark)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/AmazingGrace.xml"));
    MakeLayout(w);
    Step(w, "zoom 75", false);
    Click(w, 0, 0, 0);
    Type(w, { "ctrl+End", "Down" });
    Step(w, "zoom 200", false);
    const int bar = Cursor.Taak;
    Type(w, "Home");
    ASSERT_EQ(Cursor.Taak, bar - 1) << "Pos1 on the bar's first note goes to the bar before";
    EXPECT_EQ(Differing(w), 0);
}

// The organ piece's last bar holds a text, here set to end at its note:
// typed on, it grows to the left over the bars before it and the line
// start, and is drawn whole there.
TEST_F(ScorePictureTest, AKeyOnATextThatGrowsLeftDrawsItOverTheLineStart)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/OrganExample2.xml"));
    TBar* last = GetBar(0, VoiceList()[0]->Bars.Count() - 1);
    for (const TElementPtr& e : last->Elements)
        if (GetElementKind(e.get()) == KindWord) {
            SetElementByte(e.get(), 6, 2);
            SetHorizontalOffset(e.get(), 24);
        }
    Click(w, 0, 0, 0);
    Step(w, "zoom 200", false);
    Click(w, 0, 0, 0);
    Type(w, { "ctrl+End", "ctrl+Right" });
    ASSERT_EQ(GetElementKind(GetElement(0, Cursor.Taak, Cursor.Elak)), KindWord);
    Type(w, { "f", "f", "f", "f", "f", "f" });
    EXPECT_EQ(Differing(w), 0);
}

// A syllable typed long on the first note, then the lyrics mode's next
// syllable there typed, which narrows the bar: the long one stands out past
// the bar's end, over the pixels the narrower bar moves left, and keeps its
// last letter.
TEST_F(ScorePictureTest, ASyllableStandingOutPastItsBarKeepsItsEndWhenTheBarNarrows)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/lg-80869330.xml"));
    Click(w, 0, 0, 0);
    Step(w, "zoom 75", false);
    Click(w, 0, 0, 0);
    for (const char* step : { "mode 1", "shift+End", "g", "numbersign", "s", "s", "4", "6", "f", "adiaeresis",
             "adiaeresis", "6", "6", "d", "j", "1", "l", "e", "view 0", "Left", "Delete", "3", "zoom 150", "mode 1",
             "odiaeresis" }) {
        if (std::string(step) == "mode 1")
            Trigger(w, "Modus_Liedtext_actn");
        else
            Step(w, step, false);
    }
    EXPECT_EQ(Differing(w), 0);
}

// A text mode entered on a note sets a placeholder there, drawn as its
// mark (the chord symbol's and figured bass's red triangle, the numbers'
// mark, the lyrics' underline); Esc leaves the mode and the placeholder
// goes, and so does its mark: the mode's own untyped one, and the one a
// space set at the next note after a typed chord symbol.
TEST_F(ScorePictureTest, EscOutOfATextModeTakesItsMarkAlong)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/jazz.xml"));
    const auto elements = [] { return GetBar(0, 1)->Elements.Count(); };
    int note = 0;
    while (note < elements() && !IsNoteKind(GetElementKind(GetElement(0, 1, note))))
        ++note;
    ASSERT_LT(note, elements());
    const struct {
        const char* Mode;
        std::vector<const char*> Typed;
    } rows[] = {
        { "Modus_akkordsymbole_actn", {} },
        { "Modus_Liedtext_actn", {} },
        { "modus_zahlen_actn", {} },
        { "Modus_generalbass_actn", {} },
        { "Modus_akkordsymbole_actn", { "c", "space" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Mode) + (row.Typed.empty() ? "" : ", typed"));
        answers.assign(4, TAnswer::No);
        ASSERT_TRUE(OpenScore(w, "musicxml/scores/jazz.xml"));
        Click(w, 0, 1, note);
        const int before = elements();
        Trigger(w, row.Mode);
        ASSERT_NE(Modes.InputMode, 1) << "a text mode";
        for (const char* key : row.Typed)
            Type(w, key);
        Type(w, "Escape");
        EXPECT_EQ(Modes.InputMode, 1);
        EXPECT_EQ(elements(), before + (row.Typed.empty() ? 0 : 1)) << "the placeholder went";
        EXPECT_EQ(Differing(w), 0);
    }
}

// A song of eight verses on pages too short for a system: entering and
// leaving the text modes lays the page out again, before the window paints;
// the layout says that the system does not fit, never from inside a paint
// (the status line's repaint within it leaves Qt's painter open).
TEST_F(ScorePictureTest, APageLaidOutAgainSaysWhatDoesNotFitBeforeThePaint)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/AmazingGrace.xml"));
    MakeLayout(w);
    for (const auto& item : LayoutList()[Cursor.CurrentLayout]->Items)
        if (item->Kind == ItemPageSetup)
            item->As<TPageSetup>()->PageHeight = 170; // 60 mm
    w.invalid_noten(0);
    test::SettleWindow();
    // What the status line is told, and whether the score is being painted.
    bool painting = false;
    const auto paint = w.notenscroll->OnPaint;
    w.notenscroll->OnPaint = [&painting, paint](QPainter& painter, const QRegion& clip) {
        painting = true;
        paint(painter, clip);
        painting = false;
    };
    std::vector<std::pair<QString, bool>> said;
    w.OnWarnung = [&](const QString& text) { said.emplace_back(text, painting); };
    {
        const TQtWarnings warnings;
        for (const char* mode : { "Modus_akkordsymbole_actn", "Modus_generalbass_actn" }) {
            Trigger(w, mode);
            Type(w, "Escape");
        }
        EXPECT_EQ(warnings.Text(), "");
    }
    w.OnWarnung = nullptr;
    w.notenscroll->OnPaint = paint;
    EXPECT_TRUE(std::any_of(said.begin(), said.end(),
        [](const auto& s) { return s.first.contains(QStringLiteral("passt nicht auf die Seite")); }));
    for (const auto& [text, inPaint] : said)
        EXPECT_FALSE(inPaint) << text.toStdString();
}

// Chord symbols entered on a selection reaching over bars: a placeholder
// stands at each selected note, and every bar that took one is shown with
// it, not only the cursor's bar.
TEST_F(ScorePictureTest, ATextModeOnASelectionOverBarsShowsEveryPlaceholder)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/MahlFaGe4Sample.musicxml"));
    Click(w, 0, 0, 0);
    Step(w, "entry", false);
    Type(w, { "shift+End", "Right", "a", "shift+End" });
    std::vector<int> bars;
    for (const TSelectionEntry& entry : ActiveBuffer().Entries)
        bars.push_back(entry.Bar->BarIndex);
    ASSERT_NE(std::adjacent_find(bars.begin(), bars.end(), std::not_equal_to<>()), bars.end())
        << "the selection reaches over a barline";
    Trigger(w, "Modus_akkordsymbole_actn");
    ASSERT_EQ(Modes.InputMode, 2);
    EXPECT_EQ(Differing(w), 0);
}

// ↓ scrolls the page down by a step and the window repaints only the
// mark's rows and the strip the scroll brought in.
TEST_F(ScorePictureTest, AStripAStepScrollsInIsDrawnAsARepaintDrawsIt)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    const struct {
        const char* File;
        const char* Zoom; // nullptr: the layout's own
        int Bar;
        bool Verse9; // the lyrics mode, the syllable set to verse 9
    } rows[] = {
        // A syllable set to verse 9 stands far below its staff: the system
        // is drawn in the strip, the syllable with it, though the clip
        // misses its staves.
        { "musicxml/scores/scorev2.xml", nullptr, 0, true },
        // A line is laid out before its place on the page is known: the
        // strip draws the piano's slur end of bar 6 to its start in bar 5
        // where the drawing of the line put it, not to where the layout
        // left it, above the page.
        { "musicxml/scores/MahlFaGe4Sample.musicxml", "zoom 150", 1, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.File);
        answers.assign(4, TAnswer::No);
        ASSERT_TRUE(OpenScore(w, row.File));
        MakeLayout(w);
        if (row.Zoom)
            Step(w, row.Zoom, false);
        Click(w, 0, row.Bar, 0);
        if (row.Verse9) {
            Trigger(w, "Modus_Liedtext_actn");
            Type(w, "KP_9");
        }
        const int scrolled = w.notenscroll->ScrollOffset().y();
        Type(w, "Down");
        EXPECT_GT(w.notenscroll->ScrollOffset().y(), scrolled) << "the step scrolled the page";
        EXPECT_EQ(Differing(w), 0);
    }
}

// An undo puts the cursor back in the score's last bar, far behind the line
// that Strg+Pos1 showed: the line starts anew where the cursor stands, as
// the cursor keys start it, and the window shows it at once.
TEST_F(ScorePictureTest, AnUndoBarsAwayShowsTheLineAtTheCursor)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/scorev2.xml"));
    Step(w, "zoom 125", false);
    Click(w, 0, 0, 0);
    Type(w, "ctrl+End");
    const int last = Cursor.Taak;
    Trigger(w, "Modus_akkordsymbole_actn");
    Type(w, { "ctrl+Home", "ctrl+z" });
    ASSERT_EQ(Cursor.Taak, last) << "the undo took the cursor back";
    EXPECT_LE(w.ScoreView->BarColumns.First()->Bar, last);
    EXPECT_GE(w.ScoreView->BarColumns.Last()->Bar, last);
    EXPECT_EQ(Differing(w), 0);
}

// On a page the first element of a song is a slur's start: `2` moves it to
// another layer, so that its end, left without a start, runs from the
// line's start; `1` brings it back, and the piece of the slur drawn from
// the line's start goes with it.
TEST_F(ScorePictureTest, ASlurEndThatFindsItsStartAgainOnAPageLeavesNoPieceAtTheLineStart)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/scorev2.xml"));
    MakeLayout(w);
    Click(w, 0, 0, 0);
    ASSERT_EQ(GetElementKind(GetElement(0, 0, 0)), KindSlurStart);
    const int layer = GetElementLayer(GetElement(0, 0, 0));
    Type(w, "2");
    EXPECT_NE(GetElementLayer(GetElement(0, 0, 0)), layer);
    Type(w, "1");
    EXPECT_EQ(GetElementLayer(GetElement(0, 0, 0)), layer);
    EXPECT_EQ(Differing(w), 0);
}

// `e` in the figured bass mode starts a line at the second system's first
// note that runs to the system's end. A pitch key in the system above
// repaints a band over the line's right part: the line is drawn there from
// its start left of the band.
TEST_F(ScorePictureTest, ALineRunningToTheSystemsEndIsDrawnByABandRightOfItsStart)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/Lully_CA.xml"));
    MakeLayout(w);
    Step(w, "zoom 125", false);
    Click(w, 0, 0, 0);
    Type(w, "Next");
    Trigger(w, "Modus_generalbass_actn");
    Type(w, { "e", "Escape" });
    const TBar* bar = GetBar(0, Cursor.Taak);
    ASSERT_TRUE(std::any_of(bar->Elements.begin(), bar->Elements.end(),
        [](const TElementPtr& e) { return GetElementKind(e.get()) == KindLineStart; }))
        << "a line starts at the note";
    Type(w, { "ctrl+Left", "s" });
    EXPECT_EQ(Differing(w), 0);
}

// A space in the figured bass mode sets a placeholder at the next note, in
// the next bar, and leaves the cursor on it; "Liedtext schreiben" right
// then takes the untyped placeholder away and enters the syllable at the
// note it stood by, not at the place the placeholder left.
TEST_F(ScorePictureTest, AModeEnteredFromAPlaceholderThatGoesEntersItsTextAtTheNote)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/water_waltz_fullscore_trimmed.musicxml"));
    Click(w, 0, 0, 0);
    Trigger(w, "Modus_generalbass_actn");
    Type(w, "space");
    ASSERT_EQ(Cursor.Taak, 1) << "the placeholder at the next bar's note";
    const int notes = GetBar(0, 1)->Elements.Count() - 1;
    Trigger(w, "Modus_Liedtext_actn");
    EXPECT_EQ(Modes.InputMode, 3);
    ASSERT_EQ(GetBar(0, 1)->Elements.Count(), notes + 1) << "the syllable in the placeholder's stead";
    EXPECT_EQ(GetElementKind(GetElement(0, 1, Cursor.Elak)), KindWord);
    EXPECT_EQ(Differing(w), 0);
}

// At 200 % the organ piece's staves need a vertical scroll bar, which
// narrows the window's picture. A digit then narrows a bar and the bars
// behind it move left: the strip they uncover at the window's right edge
// is drawn, not one past it.
TEST_F(ScorePictureTest, AKeyAfterAScrollBarCameDrawsTheStripAtTheWindowsEdge)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/OrganExample1.xml"));
    Click(w, 0, 0, 0);
    const int width = w.notenscroll->viewport()->width();
    Step(w, "zoom 200", false);
    ASSERT_LT(w.notenscroll->viewport()->width(), width) << "the scroll bar came";
    Click(w, 0, 0, 0);
    Type(w, { "End", "5" });
    EXPECT_EQ(Differing(w), 0);
}

// On the hymn's page a chord symbol placeholder is set in the second line,
// Bild auf goes back to the first and ↓ to the piano's staff. Figured
// bass then takes the untyped chord symbol back, with the step that set
// it, and sets its own placeholder at the piano's note: the cursor keeps
// the staff it stands on, and the marks are drawn there, not over the
// voice's staff.
TEST_F(ScorePictureTest, TakingBackAnUntypedPlaceholderKeepsTheCursorsStaff)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/AmazingGrace.xml"));
    MakeLayout(w);
    Click(w, 0, 0, 0);
    Type(w, "Next");
    Trigger(w, "Modus_akkordsymbole_actn");
    Type(w, { "Prior", "Down" });
    const int voice = Cursor.Stiak;
    const int staff = Cursor.Syzeizeiger;
    ASSERT_GT(staff, 0) << "the piano's staff";
    Trigger(w, "Modus_generalbass_actn");
    ASSERT_EQ(Modes.InputMode, 7);
    EXPECT_EQ(Cursor.Stiak, voice);
    EXPECT_EQ(Cursor.Syzeizeiger, staff);
    EXPECT_EQ(Differing(w), 0);
}

// The hymn's first syllable, centred at the line's first note on a page,
// grows with what is typed into it until it reaches over the line start
// to the left: the key draws it there too, as far as the system's start.
TEST_F(ScorePictureTest, ASyllableGrowingOverTheLineStartOfAPageIsDrawnWhole)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/SingOutAllYourPraiseToGod.xml"));
    MakeLayout(w);
    Click(w, 0, 0, 0);
    ASSERT_EQ(GetElementKind(GetElement(0, 0, 0)), KindWord);
    Type(w, { "KP_7", "6", "1", "d", "adiaeresis" });
    Trigger(w, "Modus_Liedtext_actn");
    Type(w, "c");
    EXPECT_EQ(Differing(w), 0);
}

// What a series types into a real score: the keys of the first series
// and those that reach words, long texts, many staves and pages (the text
// modes left with Esc, staff steps, Bild ab and auf, Umschalt+Pos1 and Ende,
// undo, a space in a text mode), or one of the window's own steps ("mode N"
// as the mode menu's entry N: chord symbols, lyrics, numbers, figured bass).
std::string RandomScoreStep(std::mt19937& random)
{
    static const std::vector<std::string> pool = [] {
        std::vector<std::string> steps;
        for (const TNamedKey& key : NamedKeys) {
            const std::string name = key.Name;
            const bool entry = name.size() == 1;
            const bool reaching = name == "Escape" || name == "Up" || name == "Down" || name == "Prior"
                || name == "Next" || name == "ctrl+z" || name == "space";
            for (int i = 0; i < (entry ? 3 : reaching ? 2 : 1); ++i)
                steps.push_back(name);
        }
        for (const char* step : { "zoom 75", "zoom 150", "zoom 100", "view 0", "view 1", "entry", "redo", "mode 0",
                 "mode 0", "mode 1", "mode 1", "mode 2", "mode 3" })
            steps.emplace_back(step);
        return steps;
    }();
    return pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(random)];
}

// Seeded series of keys typed into real scores of the test data (a song
// with words and a long expression text, a score of twelve staves, an organ
// piece, the 20-voice work), in the concept view and on the page of a
// layout that "Layout erstellen..." made: after every few keys the window
// shows what a full repaint shows. A mismatch names the score, the seed and
// the steps so far.
TEST_F(ScorePictureTest, RandomKeySeriesLeaveTheWindowAsAFullRepaintDrawsIt)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    MVD_REQUIRE_TESTDATA("works");
    Tgrundwindow& w = Start();
    const struct {
        const char* File;
        uint32_t Seed;
        bool Layout;
    } series[] = {
        { "musicxml/scores/MahlFaGe4Sample.musicxml", 3, false },
        { "musicxml/scores/MahlFaGe4Sample.musicxml", 8, true },
        { "musicxml/scores/jazz.xml", 12, false },
        { "musicxml/scores/jazz.xml", 21, true },
        { "musicxml/scores/OrganExample1.xml", 5, false },
        { "musicxml/scores/OrganExample1.xml", 6, true },
        { "works/e_large.mvd", 17, false },
        { "works/e_large.mvd", 4, true },
    };
    constexpr int Keys = 30;
    constexpr int Every = 3;
    for (const auto& run : series) {
        // Leaving a changed score, deleting references and page items: no.
        answers.assign(1000, TAnswer::No);
        ASSERT_TRUE(OpenScore(w, run.File));
        if (run.Layout)
            MakeLayout(w);
        Click(w, 0, 0, 0);
        std::mt19937 random(run.Seed);
        std::ostringstream typed;
        // No step leaves Qt warning (a paint that lays out and repaints
        // the status line within it leaves a painter open).
        const TQtWarnings warnings;
        for (int k = 1; k <= Keys; ++k) {
            const std::string step = RandomScoreStep(random);
            typed << step << "; ";
            ScoreStep(w, step);
            if (k % Every != 0)
                continue;
            const int64_t differing = Differing(w);
            EXPECT_EQ(differing, 0) << run.File << ", seed " << run.Seed << (run.Layout ? " (layout)" : "")
                                    << ", after " << k << " steps: " << typed.str();
            EXPECT_EQ(warnings.Text(), "")
                << run.File << ", seed " << run.Seed << (run.Layout ? " (layout)" : "") << ", after " << k
                << " steps: " << typed.str();
            if (differing != 0 || !warnings.Text().empty())
                break;
        }
    }
}

// A command that moves the cursor in a score opened in a window of the
// size, and the key typed after it.
struct TCursorMove {
    const char* File;
    QSize Size;
    std::function<void(Tgrundwindow&)> Move;
    const char* Key;
    // Where the cursor stands before the command, where a table starts
    // elsewhere than on the first note.
    std::function<void(Tgrundwindow&)> Start = {};
};

// Whether the current item of the layout shown is a system line holding the
// cursor's bar.
bool CurrentLineHoldsCursorBar()
{
    const TLayoutItemList& items = LayoutList()[Cursor.CurrentLayout]->Items;
    const TSystemLine* line = Cursor.aktzeile >= 0 && Cursor.aktzeile < items.Count()
        ? items[Cursor.aktzeile]->As<TSystemLine>()
        : nullptr;
    return line && std::any_of(line->BarEntries.begin(), line->BarEntries.end(), [](const TBarEntry& entry) {
        return entry.Bar == Cursor.Taak;
    });
}

// The cursor's bar goes to another system line of a page while the cursor
// stays on it: "Takt in nächste Zeile" (Strg+Enter) on the last note of the
// piano piece's first line pushes its bar into the next line, and the bar
// scroll bar, one bar back and then another from the song's last note,
// takes the cursor into the line above. The current item follows the
// cursor's bar, the page marks the cursor there, and the key after it (←,
// Umschalt+→) steps in that line.
TEST_F(ScorePictureTest, TheCurrentItemFollowsTheCursorsBarIntoItsLine)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    const auto pushLastBar = [](Tgrundwindow& w) {
        const TLayoutItemList& items = LayoutList()[Cursor.CurrentLayout]->Items;
        int first = 0;
        while (!items[first]->As<TSystemLine>())
            ++first;
        const int bar = items[first]->As<TSystemLine>()->BarEntries.back().Bar;
        Click(w, 1, bar, GetBar(1, bar)->Elements.Count() - 1);
        ASSERT_EQ(Cursor.aktzeile, first);
        Type(w, "ctrl+Return");
        ASSERT_EQ(Cursor.Taak, bar);
        ASSERT_NE(items[first]->As<TSystemLine>()->BarEntries.back().Bar, bar)
            << "the bar went to the next line";
    };
    const auto scrollBack = [](Tgrundwindow& w) {
        Click(w, 0, 0, 0);
        Type(w, "ctrl+End");
        const int last = Cursor.Taak;
        w.TaktScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepSub);
        test::SettleWindow();
        w.TaktScrollBar1->triggerAction(QAbstractSlider::SliderPageStepSub);
        test::SettleWindow();
        ASSERT_EQ(Cursor.Taak, last - 2);
    };
    const TCursorMove rows[] = {
        { "musicxml/scores/InTheMood_Piano.xml", QSize(1600, 1000), pushLastBar, "Left" },
        { "musicxml/scores/MahlFaGe4Sample.musicxml", QSize(1280, 800), scrollBack, "shift+Right" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.File);
        answers.assign(4, TAnswer::No);
        ASSERT_TRUE(OpenScore(w, row.File));
        w.resize(row.Size);
        test::SettleWindow();
        MakeLayout(w);
        row.Move(w);
        EXPECT_TRUE(CurrentLineHoldsCursorBar());
        EXPECT_EQ(Differing(w), 0);
        const int bar = Cursor.Taak;
        Type(w, row.Key);
        EXPECT_EQ(Cursor.Taak, bar);
        EXPECT_TRUE(CurrentLineHoldsCursorBar());
        EXPECT_EQ(Differing(w), 0);
    }
}

// Whether the window shows the cursor's element where the view draws it.
bool CursorElementInView(Tgrundwindow& w)
{
    w.notenscroll->viewport()->repaint();
    int32_t x = 0;
    int32_t y = 0;
    return ElementPressPoint(*w.ScoreView, Cursor.Stiak, Cursor.Taak, Cursor.Elak, x, y)
        && w.notenscroll->viewport()->rect().contains(QPoint(x, y) - w.notenscroll->ScrollOffset());
}

// Bars first to last (counted from 1) of the first voice copied and pasted
// with the direct code from the first note of bar at on.
void PasteBarsAt(Tgrundwindow& w, int first, int last, int at, int code)
{
    TCopyChoice copy;
    copy.Choice = 2;
    copy.FirstBar = first;
    copy.LastBar = last;
    ASSERT_TRUE(CopyOrCut(copy, false));
    test::SelectElement(w, 0, at, 0);
    w.notenscroll->setFocus();
    test::SettleWindow();
    w.PasteBuffer(ClipboardList(), code);
    test::SettleWindow();
}

// A command that takes the cursor to a bar of another system line, on
// another page or further down or up the page: "Gehe zu Takt", Strg+Ende
// and the bar scroll bar to its end, three bars pasted over the first
// line's last bar and the two behind it, Strg+Hoch to a reference's source,
// Strg+Alt+Ende to the movement's end; back to the first line Strg+Pos1,
// Strg+Alt+Pos1 and Strg+Runter from a source to its reference; all but
// the first two in a window too low for the lines they go to. The line
// becomes the current item, its page is shown with the line in view, and
// the cursor key after it steps in that line, the window showing what a
// repaint shows.
TEST_F(ScorePictureTest, ACommandThatTakesTheCursorToAnotherLineShowsThatLine)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    const auto goTo = [](int number) { return [number](Tgrundwindow& w) { GoToBar(w, number); }; };
    const auto pasteOverLastBarOfLine = [](Tgrundwindow& w) {
        const TLayoutItemList& items = LayoutList()[Cursor.CurrentLayout]->Items;
        const int bar = items[Cursor.aktzeile]->As<TSystemLine>()->BarEntries.back().Bar;
        PasteBarsAt(w, 1, 3, bar, 32); // over the bars from the cursor's
        ASSERT_EQ(Cursor.Taak, bar + 2);
    };
    // Bars 10 to 12 pasted as references over the first bars: Strg+Hoch
    // on the last goes to its source, some lines further down.
    const auto toReferenceSource = [](Tgrundwindow& w) {
        PasteBarsAt(w, 10, 12, 0, 132); // as references
        ASSERT_LE(Cursor.Taak, 2);
        Type(w, "ctrl+Up");
        ASSERT_GE(Cursor.Taak, 9) << "the source";
    };
    // The same references, and the cursor on the first note of their
    // source's first bar, lines down: Strg+Runter goes to its reference.
    const auto atReferencedSource = [](Tgrundwindow& w) {
        PasteBarsAt(w, 10, 12, 0, 132);
        GoToBar(w, 10);
    };
    const auto type = [](const char* key) { return [key](Tgrundwindow& w) { Type(w, key); }; };
    const TCursorMove rows[] = {
        { "musicxml/scores/MahlFaGe4Sample.musicxml", QSize(1600, 1000), goTo(10), "Right" },
        { "musicxml/scores/InTheMood_Piano.xml", QSize(1600, 1000), goTo(12), "Right" },
        { "musicxml/scores/MahlFaGe4Sample.musicxml", QSize(1280, 700),
            [](Tgrundwindow& w) { Type(w, "ctrl+End"); }, "Left" },
        { "musicxml/scores/MahlFaGe4Sample.musicxml", QSize(1280, 700),
            [](Tgrundwindow& w) {
                w.TaktScrollBar1->triggerAction(QAbstractSlider::SliderToMaximum);
                test::SettleWindow();
            },
            "Left" },
        { "musicxml/scores/MahlFaGe4Sample.musicxml", QSize(1280, 700), pasteOverLastBarOfLine, "Right" },
        { "musicxml/scores/MahlFaGe4Sample.musicxml", QSize(1280, 700), toReferenceSource, "Right" },
        { "musicxml/scores/MahlFaGe4Sample.musicxml", QSize(1280, 700), type("ctrl+alt+End"), "Left", goTo(4) },
        // Back to the first line from a bar lines down.
        { "musicxml/scores/MahlFaGe4Sample.musicxml", QSize(1280, 700), type("ctrl+Home"), "Right", goTo(10) },
        { "musicxml/scores/MahlFaGe4Sample.musicxml", QSize(1280, 700), type("ctrl+alt+Home"), "Right",
            goTo(10) },
        { "musicxml/scores/MahlFaGe4Sample.musicxml", QSize(1280, 700), type("ctrl+Down"), "Right",
            atReferencedSource },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.File) + ", then " + row.Key);
        answers.assign(4, TAnswer::No);
        ASSERT_TRUE(OpenScore(w, row.File));
        w.resize(row.Size);
        test::SettleWindow();
        MakeLayout(w);
        Click(w, 0, 0, 0);
        if (row.Start)
            row.Start(w);
        const int item = Cursor.aktzeile;
        row.Move(w);
        EXPECT_NE(Cursor.aktzeile, item) << "another line";
        EXPECT_TRUE(CurrentLineHoldsCursorBar());
        EXPECT_TRUE(CursorElementInView(w));
        EXPECT_EQ(Differing(w), 0);
        Type(w, row.Key);
        EXPECT_TRUE(CurrentLineHoldsCursorBar());
        EXPECT_EQ(Differing(w), 0);
    }
}

// A first ending (Strg+1) set on a bar of the guitar song's second system
// line counts the bars behind it anew: the numbers that the systems below
// show at their starts are drawn anew, not only the edited bar.
TEST_F(ScorePictureTest, AFirstEndingRedrawsTheBarNumbersOfTheSystemsBelow)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/GuitarTablature.xml"));
    MakeLayout(w);
    Step(w, "zoom 75", false);
    Click(w, 1, 0, 2);
    Trigger(w, "Layout_naechste_zeile_Actn");
    Type(w, "Delete");
    const TBar& later = *GetBar(Cursor.Stiak, Cursor.Taak + 3);
    const int number = later.Header.BarNumber;
    Type(w, "ctrl+1");
    EXPECT_NE(GetBar(Cursor.Stiak, Cursor.Taak)->Header.Volta, 0u) << "the first ending";
    EXPECT_NE(later.Header.BarNumber, number) << "a bar behind it counted anew";
    EXPECT_EQ(Differing(w), 0);
}

// A syllable typed with a hyphen on the guitar's first note of the second
// system line, with no syllable of its verse after it in the line, draws
// hyphens to the line's end. A pitch key in the bar above them redraws a
// band that reaches down over the hyphens but not over the syllable: the
// band draws the hyphens in it.
TEST_F(ScorePictureTest, AKeysBandDrawsTheHyphensThatReachIntoIt)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/GuitarTablature.xml"));
    MakeLayout(w);
    Click(w, 1, 3, 0);
    Trigger(w, "Modus_Liedtext_actn");
    Type(w, { "KP_2", "h", "a", "l", "minus", "Escape" });
    ASSERT_EQ(GetBar(1, 3)->TextLines.front(), "hal-");
    Click(w, 1, 2, 5);
    const uint64_t before = BarDigest(*GetBar(1, 2));
    Type(w, "a");
    EXPECT_NE(BarDigest(*GetBar(1, 2)), before) << "the key changed the note";
    EXPECT_EQ(Differing(w), 0);
}

// OrganExample2's closing words stand at the piece's last note, which is
// near the page's right margin: they end there, reaching back over the bars
// before. Entf makes the note a rest, and the words start at their place
// again: the key's band takes along what they covered in those bars.
TEST_F(ScorePictureTest, ClosingWordsThatLoseTheirLastNoteLeaveNothingInTheBarsBefore)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/OrganExample2.xml"));
    w.resize(1593, 682);
    test::SettleWindow();
    MakeLayout(w);
    Step(w, "zoom 150", false);
    Click(w, 0, 0, 0);
    ScoreStep(w, "ctrl+End");
    const int last = Cursor.Taak;
    const uint64_t before = BarDigest(*GetBar(Cursor.Stiak, last));
    ScoreStep(w, "Delete");
    EXPECT_NE(BarDigest(*GetBar(Cursor.Stiak, last)), before) << "the key changed the last note";
    EXPECT_EQ(Differing(w), 0);
}

// What the wide series type: the steps of the series in real scores, and
// now and then a step that moves bars between system lines, sets a first
// ending, changes the current line, zooms further or jumps to a random bar.
std::string RandomWideStep(std::mt19937& random)
{
    static const std::vector<std::string> more
        = { "ctrl+Return", "shift+Return", "ctrl+1", "line 1", "line -1", "zoom 200", "zoom 125", "goto" };
    if (std::uniform_int_distribution<int>(0, 9)(random) == 0) {
        const std::string step = more[std::uniform_int_distribution<size_t>(0, more.size() - 1)(random)];
        if (step == "goto")
            return "goto " + std::to_string(std::uniform_int_distribution<int>(1, 500)(random));
        return step;
    }
    return RandomScoreStep(random);
}

// The repaint with the pixels where the window differs from it in red.
QImage DifferenceMarked(const QImage& shown, const QImage& full)
{
    QImage marked = full.convertToFormat(QImage::Format_RGB32);
    const QImage window = shown.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < marked.height() && y < window.height(); ++y)
        for (int x = 0; x < marked.width() && x < window.width(); ++x)
            if (marked.pixel(x, y) != window.pixel(x, y))
                marked.setPixel(x, y, qRgb(255, 0, 0));
    return marked;
}

std::string Environment(const char* name, const std::string& otherwise = std::string())
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : otherwise;
}

// Seeded random series typed into every real score of the test data and
// the 20-voice work: an opt-in check, not run unless MVD_WINDOW_SERIES
// names how many series each score gets per view (the concept view and a
// new layout's page) and per comparison rhythm (after every third step, or
// at random gaps of 10 to 25 steps): 3 gives 240 series. Each series opens
// its score in a window of random size from 800 x 600 to 1600 x 1000 at a
// random zoom from 75 to 200 %, puts the cursor on the first element and
// types 40 to 50 random steps. A mismatch names the score, the view, the
// rhythm, the seed, window and zoom, the pixels and the steps so far, and
// the series goes on with the next one. MVD_WINDOW_SERIES_SEED (default 1)
// is the first series' seed; MVD_WINDOW_SERIES_SCORES (names, or parts of
// names, comma-separated), MVD_WINDOW_SERIES_VIEW (concept or layout) and
// MVD_WINDOW_SERIES_EVERY (3 or random) narrow the run, so that a reported
// series runs again alone; MVD_WINDOW_SERIES_PICTURES names a folder for
// the shown and the repainted part that differ, and MVD_WINDOW_SERIES_TRACE
// prints every step as it is typed.
TEST_F(ScorePictureTest, RandomKeySeriesOverEveryScore)
{
    const int count = std::atoi(Environment("MVD_WINDOW_SERIES", "0").c_str());
    if (count <= 0)
        GTEST_SKIP() << "an opt-in check: MVD_WINDOW_SERIES=N runs N series per score, view and rhythm";
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    MVD_REQUIRE_TESTDATA("works");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(test::TestDataDir() / "musicxml" / "scores"))
        files.push_back("musicxml/scores/" + entry.path().filename().string());
    std::sort(files.begin(), files.end());
    files.emplace_back("works/e_large.mvd");
    std::vector<std::string> wanted;
    std::istringstream names(Environment("MVD_WINDOW_SERIES_SCORES"));
    for (std::string name; std::getline(names, name, ',');)
        wanted.push_back(name);
    const uint32_t firstSeed = static_cast<uint32_t>(std::stoul(Environment("MVD_WINDOW_SERIES_SEED", "1")));
    const std::string onlyView = Environment("MVD_WINDOW_SERIES_VIEW");
    const std::string onlyEvery = Environment("MVD_WINDOW_SERIES_EVERY");
    const std::string pictures = Environment("MVD_WINDOW_SERIES_PICTURES");
    const bool trace = !Environment("MVD_WINDOW_SERIES_TRACE").empty();
    int runs = 0;
    int mismatches = 0;
    for (const std::string& file : files) {
        if (!wanted.empty() && std::none_of(wanted.begin(), wanted.end(), [&](const std::string& n) {
                return file.find(n) != std::string::npos;
            }))
            continue;
        // The name, not its place in the folder, picks the series.
        uint32_t fileKey = 2166136261u;
        for (const char ch : file)
            fileKey = (fileKey ^ static_cast<uint8_t>(ch)) * 16777619u;
        for (const bool layout : { false, true }) {
            if (!onlyView.empty() && onlyView != (layout ? "layout" : "concept"))
                continue;
            for (const bool everyThird : { true, false }) {
                if (!onlyEvery.empty() && onlyEvery != (everyThird ? "3" : "random"))
                    continue;
                for (int n = 0; n < count; ++n) {
                    const uint32_t seed = firstSeed + static_cast<uint32_t>(n);
                    std::seed_seq seeds { seed, fileKey, uint32_t { layout }, uint32_t { everyThird } };
                    std::mt19937 random(seeds);
                    const auto between = [&random](int low, int high) {
                        return std::uniform_int_distribution<int>(low, high)(random);
                    };
                    static const int zooms[] = { 75, 100, 125, 150, 200 };
                    const int zoom = zooms[between(0, 4)];
                    const QSize size(between(800, 1600), between(600, 1000));
                    const int keys = between(40, 50);
                    std::ostringstream name;
                    name << file << ", " << (layout ? "layout" : "concept") << ", every "
                         << (everyThird ? "3" : "10-25") << ", seed " << seed << ", window " << size.width()
                         << "x" << size.height() << ", zoom " << zoom;
                    std::cerr << "series " << ++runs << ": " << name.str() << "\n";
                    // Every series starts in a window of its own on files of
                    // its own, so that it runs again alone as it ran among
                    // the others (the drawing's caches, kept for the
                    // process, are not dropped).
                    window.reset();
                    ResetProcessState();
                    const auto now = options.Now;
                    options = test::MakeTestTree(root);
                    options.Now = now;
                    Tgrundwindow& w = Start();
                    // Leaving a changed score, deleting references and page
                    // items: no.
                    answers.assign(1000, TAnswer::No);
                    if (!OpenScore(w, file)) {
                        ADD_FAILURE() << name.str() << ": did not open";
                        continue;
                    }
                    w.resize(size);
                    test::SettleWindow();
                    if (layout)
                        MakeLayout(w);
                    Step(w, "zoom " + std::to_string(zoom), false);
                    // The first element where the view shows it, else the
                    // cursor put there as a click leaves it.
                    w.notenscroll->viewport()->repaint();
                    int32_t x = 0;
                    int32_t y = 0;
                    if (ElementPressPoint(*w.ScoreView, 0, 0, 0, x, y)
                        && w.notenscroll->viewport()->rect().contains(
                            QPoint(x, y) - w.notenscroll->ScrollOffset())) {
                        test::ClickScoreAt(w, QPoint(x, y));
                        test::SettleWindow();
                    } else {
                        PutCursor(w, 0, 0, 0);
                    }
                    int next = everyThird ? 3 : between(10, 25);
                    std::ostringstream typed;
                    const TQtWarnings warnings;
                    for (int k = 1; k <= keys; ++k) {
                        const std::string step = RandomWideStep(random);
                        typed << step << "; ";
                        if (trace)
                            std::cerr << "  " << k << ": " << step << "\n";
                        ScoreStep(w, step);
                        if (k != next && k != keys)
                            continue;
                        next += everyThird ? 3 : between(10, 25);
                        const QImage shown = test::ShownScore(w);
                        const QImage full = test::FullScoreRepaint(w);
                        QRect box;
                        const int64_t differing = DifferingPixels(shown, full, &box);
                        if (!warnings.Text().empty()) {
                            ++mismatches;
                            ADD_FAILURE() << name.str() << ": Qt warned after " << k << " steps: "
                                          << warnings.Text() << typed.str();
                            break;
                        }
                        if (differing == 0)
                            continue;
                        ++mismatches;
                        ADD_FAILURE() << name.str() << ": " << differing << " px in " << box.x() << ","
                                      << box.y() << " " << box.width() << "x" << box.height() << " after "
                                      << k << " steps: " << typed.str();
                        if (!pictures.empty()) {
                            const QRect part = box.adjusted(-100, -60, 100, 60) & shown.rect();
                            const QString stem = QString::fromStdString(pictures)
                                + QStringLiteral("/%1-%2-%3-%4")
                                      .arg(
                                          QString::fromStdString(std::filesystem::path(file).stem().string()))
                                      .arg(layout ? QStringLiteral("layout") : QStringLiteral("concept"))
                                      .arg(everyThird ? QStringLiteral("3") : QStringLiteral("random"))
                                      .arg(seed);
                            shown.copy(part).save(stem + QStringLiteral("-shown.png"));
                            full.copy(part).save(stem + QStringLiteral("-full.png"));
                            DifferenceMarked(shown, full)
                                .copy(part)
                                .save(stem + QStringLiteral("-marked.png"));
                        }
                        break;
                    }
                }
            }
        }
    }
    std::cerr << runs << " series, " << mismatches << " with a mismatch\n";
}

// The piece of one staff at 200 % in a window of 1266 x 742: Strg+Ende,
// "Auswahl erweitern" (the space) over the last bars and Entf. The bar
// before the last loses its slur and narrows, so the last bar moves; where
// the narrowed bar's slurs end is then nowhere, which the key takes as
// clear of the barline, and the window shows what a repaint shows.
TEST_F(ScorePictureTest, ABarThatLosesItsSlurAndNarrowsMovesTheBarBehindIt)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/scorev2.xml"));
    w.resize(1266, 742);
    test::SettleWindow();
    Step(w, "zoom 200", false);
    Click(w, 0, 0, 0);
    Type(w, { "ctrl+End", "space" });
    const int before = Cursor.Taak - 1;
    const auto slurs = [&] {
        const TBar& bar = *GetBar(0, before);
        return std::count_if(bar.Elements.begin(), bar.Elements.end(),
            [](const TElementPtr& e) { return IsSpanKind(GetElementKind(e.get())); });
    };
    ASSERT_GT(slurs(), 0);
    Type(w, "Delete");
    EXPECT_EQ(slurs(), 0) << "the bar before the last lost its slur";
    EXPECT_EQ(Differing(w), 0);
}

// jazz.xml at 125 % in a window of 1510 x 833, Bild ab from the first note,
// then 200 %: the first paint at the new zoom draws the beams from the
// engine (their masks are kept only for shapes seen before), the full
// repaint from their masks. The tempo mark, the rests and the notes after
// the first beam are blended alike in both.
TEST_F(ScorePictureTest, TheFirstPaintAfterAZoomBlendsItsGlyphsAsARepaintDoes)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    Tgrundwindow& w = Start();
    answers.assign(4, TAnswer::No);
    ASSERT_TRUE(OpenScore(w, "musicxml/scores/jazz.xml"));
    w.resize(1510, 833);
    test::SettleWindow();
    Step(w, "zoom 125", false);
    Click(w, 0, 0, 0);
    Type(w, "Next");
    Step(w, "zoom 200", false);
    EXPECT_EQ(Differing(w), 0);
}

} // namespace
} // namespace mvd
