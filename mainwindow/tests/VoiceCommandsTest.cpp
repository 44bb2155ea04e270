// The voice deletion command in the running window, and the voice chooser
// that stands in for the go-to-voice dialog.
#include "MainWindowTestSupport.h"

#include "ScoreArea.h"

#include "../../testsupport/ViewWorks.h"

#include "Hooks.h"
#include "MusicFont.h"
#include "Selection.h"

#include <QAction>
#include <QApplication>
#include <QDialog>

#include <cstdlib>

namespace mvd {
namespace {

class VoiceCommandsTest : public test::MainWindowTest {
protected:
    void TearDown() override
    {
        ResetHooks();
        test::MainWindowTest::TearDown();
    }
};

TEST_F(VoiceCommandsTest, DeletingAVoiceShowsTheRemainingStavesWithTheCursorOnItsVoice)
{
    RegisterMusicFont();
    Tgrundwindow& w = Start();
    w.resize(900, 500);
    TWork& work = CurrentWork();
    FreeAllVoices(work);
    const char* names[] = { "Sopran", "Alt", "Bass" };
    for (const char* name : names) {
        TVoice* voice = test::AddViewVoice(work, name);
        for (int b = 0; b < 3; ++b) {
            TBar* bar = test::AddViewBar(voice);
            for (int n = 0; n < 4; ++n)
                test::AddViewNote(bar, 1 + 32 * n, 4, 18 + n + (voice == work.VoiceList[0] ? 6 : 0));
        }
    }
    Cursor = TCursorState();
    Cursor.Stiak = 2;
    Cursor.Syzeizeiger = 2;
    Cursor.Taak = 1;
    Cursor.Elak = 0;
    Modes.InputMode = 1;
    w.screen_invalidate();
    QCoreApplication::processEvents();

    int preselected = -1;
    DialogHooks().GeheZuStimme = [&](int voice, bool) {
        preselected = voice;
        return 0;
    };
    answers = { TAnswer::Yes };
    QAction* action = w.FindAction(QStringLiteral("Stimme_Entfernen_Actn"));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
    QCoreApplication::processEvents();

    EXPECT_EQ(preselected, 2);
    EXPECT_EQ(asked, std::vector<QString> { QStringLiteral("Stimme wirklich löschen?") });
    ASSERT_EQ(VoiceList().Count(), 2);
    EXPECT_EQ(VoiceList()[0]->Header.Name, "Alt");
    EXPECT_EQ(ConceptSystemDef().Staves.Count(), 2);
    EXPECT_EQ(Cursor.Syzeizeiger, 1);
    EXPECT_EQ(Cursor.Stiak, 1);
    EXPECT_EQ(Cursor.Taak, 1);
    EXPECT_FALSE(Modes.NoUpdate);
    EXPECT_EQ(UndoList().Count(), 1);
    if (const char* out = std::getenv("MVD_VOICE_DELETION_PNG"))
        w.grab().save(QString::fromLocal8Bit(out));
}

} // namespace
} // namespace mvd
