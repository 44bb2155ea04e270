// The recording dialog through its hook: the settings shown and taken
// back, the tempo kept to 10..250, and "Abbrechen" leaving them alone.
#include "MIDIForm.h"
#include "ModalWatch.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace mvd {
namespace {

// Same shared application as in the other dialog tests: a static argc and argv, and created once
// with new.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "melvard-test";
    static char* argv[] = { name, nullptr };
    static QApplication* app = new QApplication(argc, argv);
    mvd::test::WatchModalWindows();
    return *app;
}

TEST(MIDIFormTest, TheHookShowsAndTakesBackTheSettings)
{
    App();
    InstallMIDIForm();
    struct TCase {
        bool Start;
        int TempoTyped;
        int TempoTaken;
    };
    // Each case gives the button pressed, the tempo typed and the tempo the settings hold
    // afterwards. A typed 0 comes back as 10 and 300 as 250. On "Abbrechen" the 72 that went in
    // stays, although 90 was typed.
    for (const TCase& c : { TCase { true, 0, 10 }, TCase { true, 300, 250 }, TCase { false, 90, 72 } }) {
        TRecordingSettings settings;
        settings.Tempo = 72;
        settings.MainBeatDelta = 150;
        // Capturing by reference is sound here because the timer fires inside
        // ShowRecordingDialog's modal loop, while c and settings are still alive in this
        // iteration.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TMIDIForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->objectName(), QStringLiteral("MIDIForm"));
            EXPECT_EQ(form->SEMetronomzahl->value(), 72);
            EXPECT_EQ(form->SEHauptschlagdelta->value(), 150);
            // Opening with these settings checks XTempoErmitteln and leaves BVorspann disabled.
            EXPECT_TRUE(form->XTempoErmitteln->isChecked());
            EXPECT_FALSE(form->BVorspann->isEnabled());
            form->SEMetronomzahl->setValue(c.TempoTyped);
            form->XMetronomAn->setChecked(true);
            (c.Start ? form->BAufnahmeStarten : form->BAbbrechen)->click();
        });
        // Returns true only for BAufnahmeStarten. The metronome box checked in the dialog reaches
        // settings only then, and MainBeatDelta stays 150 either way.
        EXPECT_EQ(RecordingHooks().ShowRecordingDialog(settings), c.Start);
        EXPECT_EQ(settings.Tempo, c.TempoTaken);
        EXPECT_EQ(settings.Metronome, c.Start);
        EXPECT_EQ(settings.MainBeatDelta, 150);
    }
}

} // namespace
} // namespace mvd
