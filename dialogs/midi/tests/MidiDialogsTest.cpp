// The MIDI set-up, the playback dialog and the playback-option dialog,
// driven through their controls without a window on screen.
#include "../../../dialogs/kit/tests/DialogTestSupport.h"
#include "../../../testsupport/PageLayouts.h"

#include "Bar.h"
#include "DirectiveFields.h"
#include "Hooks.h"
#include "MidiEinrichtenForm.h"
#include "PitchArithmetic.h"
#include "PlaybackVoices.h"
#include "SpinEditEx.h"
#include "Voice.h"
#include "WiedergabeForm.h"
#include "WiedergabeOptForm.h"
#include "Work.h"
#include "WorkHeader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace mvd::test {
namespace {

    // ---- Set-up ---------------------------------------------------------------

    struct TSound {
        // One call of the form's Sound callback. The defaulted == lets the whole list of calls be
        // compared in one check.
        int Program, Key, Volume;
        bool operator==(const TSound&) const = default;
    };

    // Builds the set-up dialog with two outputs, one input and three program and percussion names.
    // Every Sound call is appended to sounded, which must outlive the form because the lambda
    // holds it by reference.
    std::unique_ptr<TMidiEinrichtenForm> SetUpForm(std::vector<TSound>& sounded)
    {
        auto form = std::make_unique<TMidiEinrichtenForm>();
        form->OutputNames = { "Melvard Synthesizer", "Port 128:0" };
        form->InputNames = { "Keyboard 20:0" };
        form->ProgramNames = { "Fl\xFCgel", "Klavier", "Orgel" };
        form->PercussionNames = { "Bass Drum", "Side Stick", "Snare" };
        form->Sound = [&sounded](int program, int key, int volume) { sounded.push_back({ program, key, volume }); };
        return form;
    }

    TEST_F(DialogTest, MidiSetUpStoresChoicesAndSoundsTheTestNotes)
    {
        std::vector<TSound> sounded;
        auto form = SetUpForm(sounded);
        // Settings go in before open(), which shows them. OutDevice 1 is the second output,
        // InDevice -1 selects no input, and EchoPort 1 shows as a checked echo box.
        form->Settings.OutDevice = 1;
        form->Settings.InDevice = -1;
        form->Settings.EchoPort = 1;
        form->Settings.RealtimeSound = 2;
        form->Settings.RealtimeVolume = 90;
        form->Settings.MetronomeSound1 = 0;
        form->Settings.MetronomeSound2 = 1;
        form->Settings.MetronomeVolume = 70;
        form->Settings.StepSound = 1;
        form->Settings.StepVolume = 60;
        form->Settings.GongSound = 47; // beyond the short list: no item, kept
        form->Settings.GongVolume = 50;
        form->Settings.MemorySound = 2;
        form->Settings.MemoryVolume = 40;
        form->open();
        EXPECT_EQ(form->windowTitle(), QStringLiteral("MIDI einrichten"));
        ASSERT_EQ(form->midiOutDevList->topLevelItemCount(), 2);
        EXPECT_EQ(form->midiOutDevList->headerItem()->text(1), QStringLiteral("Treiberversion"));
        EXPECT_FALSE(form->midiOutDevList->topLevelItem(0)->text(1).isEmpty());
        // Only the second output row is selected, matching OutDevice 1.
        EXPECT_TRUE(form->midiOutDevList->topLevelItem(1)->isSelected());
        EXPECT_TRUE(form->midiIndevList->selectedItems().isEmpty());
        EXPECT_TRUE(form->XEcho->isChecked());
        // GongSound 47 lies beyond the three program names, so the box shows no item. The value is
        // still stored unchanged after OK, as checked further down.
        EXPECT_EQ(form->Taktgongklang->currentIndex(), -1);
        // RealtimeSound 2 selects the third program name.
        EXPECT_EQ(form->CKlangfarbeEchtzeit->currentText(), QStringLiteral("Orgel"));

        // The six test buttons sound what the controls show now.
        form->TBLautstaerkeEchtzeit->setValue(91);
        // The buttons sound with what the controls show now, so the melody test uses the volume 91
        // just set, not the stored 90.
        for (QPushButton* b : { form->BTestMelodieinstr, form->BTestMetronom1, form->BTestMetronom2,
                 form->BKlangtestSchritt, form->BKlangtestGong, form->BKlangtestMemory })
            b->click();
        // Entries follow the click order of the six buttons. Reordering the clicks changes this
        // list.
        const std::vector<TSound> expected { { 2, 65, 91 }, { 1, -1, 70 }, { 1, -2, 70 }, { 1, 65, 60 },
            { 1, -48, 50 }, { 1, -3, 40 } };
        EXPECT_EQ(sounded, expected);

        // Choosing a step sound chooses "given sound"; echo unchecked: -2.
        form->RKlangfarbeStimme->setChecked(true);
        form->CKlangfarbeSchritt->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
        // test emits it by hand to reach the handler that switches to RKlangfarbeAngeben.
        emit form->CKlangfarbeSchritt->activated(2);
        EXPECT_TRUE(form->RKlangfarbeAngeben->isChecked());
        form->XEcho->setChecked(false);
        // OK with echo unchecked stores EchoPort -2. With no input selected, InDevice is -1 and
        // its name is empty.
        form->OKbtn->click();
        EXPECT_EQ(form->result(), mrOk);
        const TMidiSettings& s = form->Settings;
        EXPECT_EQ(s.InDevice, -1);
        EXPECT_EQ(s.InDeviceName, "");
        EXPECT_EQ(s.OutDevice, 1);
        EXPECT_EQ(s.OutDeviceName, "Port 128:0");
        EXPECT_EQ(s.EchoPort, -2);
        EXPECT_EQ(s.StepSound, 2);
        EXPECT_FALSE(s.UseVoiceSound);
        EXPECT_EQ(s.GongSound, 47);
        EXPECT_EQ(s.RealtimeVolume, 91);
    }

    TEST_F(DialogTest, MidiSetUpWithoutSelectionStoresNoDevice)
    {
        std::vector<TSound> sounded;
        auto form = SetUpForm(sounded);
        // Index 5 with only two outputs selects no row, so OK stores OutDevice -1 and an empty
        // name.
        form->Settings.OutDevice = 5; // beyond the list
        form->Settings.EchoPort = 1;
        form->open();
        EXPECT_TRUE(form->midiOutDevList->selectedItems().isEmpty());
        form->OKbtn->click();
        EXPECT_EQ(form->Settings.OutDevice, -1);
        EXPECT_EQ(form->Settings.OutDeviceName, "");
        // Echo checked without an output device names no port.
        EXPECT_LT(form->Settings.EchoPort, 0);
    }

    // ---- Playback-option dialog -------------------------------------------------

    std::unique_ptr<TWiedergabeOptForm> OptionForm(int mask, const TPlaybackDirective& d = {})
    {
        // Mask and directive are set before open() so the form starts from them. The form is
        // returned while open, and callers end it with reject or OK.
        auto form = std::make_unique<TWiedergabeOptForm>();
        form->OptionMask = mask;
        form->Directive = d;
        form->open();
        return form;
    }

    // Indices of the tabs that Seiten shows, in order. Hidden tabs are skipped, so the list tells
    // which pages the current type offers.
    std::vector<int> VisiblePages(const TWiedergabeOptForm& form)
    {
        std::vector<int> pages;
        for (int i = 0; i < form.Seiten->count(); ++i)
            if (form.Seiten->isTabVisible(i))
                pages.push_back(i);
        return pages;
    }

    TEST_F(DialogTest, DirectiveTypeBoxFollowsTheContextMask)
    {
        struct TCase {
            int Mask;
            QStringList Types;
            std::vector<int> Pages;
        };
        // Each case gives a mask, the type names offered and the pages visible on opening. Mask 4
        // offers only Tempo with pages 2 and 3. Mask 63 offers five groups and opens on the first
        // with page 0 alone. Mask 48 offers Lautstärke and Spielweise with pages 4 and 5.
        for (const TCase& c : { TCase { 1, { QStringLiteral("Verzierung") }, { 0 } },
                 TCase { 4, { QStringLiteral("Tempo") }, { 2, 3 } },
                 TCase { 63,
                     { QStringLiteral("Verzierung"), QStringLiteral("Ton"), QStringLiteral("Tempo"),
                         QStringLiteral("Lautst\u00e4rke"), QStringLiteral("Spielweise") },
                     { 0 } },
                 TCase { 48, { QStringLiteral("Lautst\u00e4rke"), QStringLiteral("Spielweise") }, { 4, 5 } } }) {
            SCOPED_TRACE(c.Mask);
            auto form = OptionForm(c.Mask);
            QStringList types;
            for (int i = 0; i < form->Ctypbox->count(); ++i)
                types << form->Ctypbox->itemText(i);
            EXPECT_EQ(types, c.Types);
            EXPECT_EQ(VisiblePages(*form), c.Pages);
            form->reject();
        }
        // A volume directive opens on its group and page.
        TPlaybackDirective volume;
        // A directive of kind 5 opens on the Lautstärke type and page 5, and Params[0] of 33
        // appears unchanged on volumebar.
        volume.Kind = 5;
        volume.Params[0] = 33;
        auto form = OptionForm(63, volume);
        EXPECT_EQ(form->Ctypbox->currentText(), QStringLiteral("Lautst\u00e4rke"));
        EXPECT_EQ(form->Seiten->currentIndex(), 5);
        EXPECT_EQ(form->volumebar->value(), 33);
        form->reject();
    }

    TEST_F(DialogTest, DirectiveDialogStoresWhatTheBytesHold)
    {
        // Each case picks the type by item data, turns to Page, edits, presses OK, then checks
        // Kind and every parameter not marked -1.
        struct TCase {
            const char* Name;
            int Group; // type entry by data
            int Page;
            std::function<void(TWiedergabeOptForm&)> Edit;
            int Kind;
            std::array<int, 5> Params; // -1: not checked
        };
        // TypeAndLeave types the text and then leaves the field, so the value is taken in as a
        // user would enter it before OK.
        const auto type = [](QLineEdit* e, const char* text) { TypeAndLeave(e, QString::fromLatin1(text)); };
        const TCase cases[] = {
            { "tone c in the small octave", 1, 1,
                [](TWiedergabeOptForm& f) {
                    // Index 6 in both pitch and octave. P1 is compared against
                    // RemoveClefOffset(21, 0), so the stored pitch passes through the clef
                    // arithmetic rather than being the raw index.
                    f.CHoehe2->setCurrentIndex(6);
                    f.COktave->setCurrentIndex(6);
                },
                1, { RemoveClefOffset(21, 0), 1, -1, -1, -1 } },
            { "metronome 300", 2, 3, [&](TWiedergabeOptForm& f) { type(f.Emetronom, "300"); }, 3,
                { 1, 44, -1, -1, -1 } },
            // A factor of 8 or 9 would leave the flag byte; it stops at 7.
            { "last-tone factor 9", 0, 0, [&](TWiedergabeOptForm& f) { type(f.EGrundnotenLaenge, "9"); }, 0,
                { 2 * 32 + 2, 0, 2, 1 + 32 * 7, -1 } },
            // Ramp over 200 quarters, set to 300 bpm: limited, never wrapped.
            { "tempo ramp limits", 2, 2,
                [&](TWiedergabeOptForm& f) {
                    // A length of 200 is stored as 127 and a target of 300 as 255. Both are held
                    // at their limits rather than wrapped.
                    type(f.Etempo1_dauer, "200");
                    type(f.Etempo1_set, "300");
                },
                2, { 127, 2, 60, 60, 255 } },
            { "volume ramp limits", 3, 4,
                [&](TWiedergabeOptForm& f) {
                    // A length of 300 is held at 255, and the second mode radio is stored as P2 1.
                    type(f.ELautstaerke1_dauer, "300");
                    f.RLautstaerke[1]->setChecked(true);
                    type(f.ELautstaerke1_minus, "200");
                },
                4, { 255, 1, 20, 127, 80 } },
            { "legato, 10 percent later", 4, 6,
                [&](TWiedergabeOptForm& f) {
                    // The fifth Spielweise button plus 10 percent later gives P3 10 and P5 115,
                    // with P1, P2 and P4 at 0.
                    f.BSpielweise[4]->click();
                    type(f.ESpielweise_Position, "10");
                    f.RSpaeter->setChecked(true);
                },
                6, { 0, 0, 10, 0, 115 } },
            { "arpeggio from below", 4, 7,
                [&](TWiedergabeOptForm& f) {
                    // A duration of 300 gives the same 1 and 44 in P1 and P3 as the metronome case
                    // gives in P1 and P2, and RVonUnten gives P2 1.
                    type(f.EArpeggioDauer, "300");
                    f.RVonUnten->setChecked(true);
                },
                7, { 1, 1, 44, -1, -1 } },
            { "pralltriller", 0, 0, [](TWiedergabeOptForm& f) { f.BStandardtriller[2]->click(); }, 0,
                { 2 * 32 + 2, 0, 2, 1 + 32 * 6, -1 } },
            { "schneller triller", 0, 0, [](TWiedergabeOptForm& f) { f.BStandardtriller[1]->click(); }, 0,
                { 2 * 32 + 2, 0, 6, 0 + 4 + 8 + 32, -1 } },
            { "mordent", 0, 0, [](TWiedergabeOptForm& f) { f.BStandardtriller[3]->click(); }, 0,
                { -1, 0, 2, 1 + 16 + 32 * 6, -1 } },
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Name);
            auto form = OptionForm(63);
            // findData looks the group up by item data, not by position, so the case does not
            // depend on which groups the mask leaves in the box.
            form->Ctypbox->setCurrentIndex(form->Ctypbox->findData(c.Group));
            form->Seiten->setCurrentIndex(c.Page);
            c.Edit(*form);
            form->OKbtn->click();
            ASSERT_EQ(form->result(), mrOk);
            EXPECT_EQ(form->Directive.Kind, c.Kind);
            for (int i = 0; i < 5; ++i) {
                // Expected values below zero mark parameters the case leaves unchecked.
                if (c.Params[size_t(i)] >= 0) {
                    EXPECT_EQ(form->Directive.Params[size_t(i)], c.Params[size_t(i)]) << "P" << i + 1;
                }
            }
        }
    }

    TEST_F(DialogTest, DirectiveFromAFileShowsWhatItCanAndCancelWritesNothing)
    {
        TPlaybackDirective odd;
        // Kind 1 with every parameter at 255 still opens on page 1. The accidental box then shows
        // no item, and reject leaves Directive.Params exactly as given.
        odd.Kind = 1;
        odd.Params = { 255, 255, 255, 255, 255 };
        auto form = OptionForm(63, odd);
        EXPECT_EQ(form->Seiten->currentIndex(), 1);
        EXPECT_EQ(form->CVorzeichen->currentIndex(), -1);
        form->reject();
        EXPECT_EQ(form->Directive.Params, odd.Params);
        // An unknown kind offers the first group.
        odd.Kind = 200;
        auto other = OptionForm(63, odd);
        EXPECT_EQ(other->Ctypbox->currentIndex(), 0);
        EXPECT_EQ(other->Seiten->currentIndex(), 0);
        other->reject();
        // The hook answers false on Cancel and leaves the directive.
        InstallPlaybackDirectiveDialog();
        TPlaybackDirective kept;
        kept.Kind = 3;
        kept.Params = { 0, 90, 0, 0, 0 };
        // Rejects whatever modal dialog the hook opens, once its loop runs.
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->reject();
        });
        // Called with mask 4. Cancel makes the hook return false and leaves the tempo byte at 90.
        EXPECT_FALSE(DialogHooks().EditPlaybackDirective(kept, 4));
        EXPECT_EQ(kept.Params[1], 90);
        // ResetHooks clears the installed dialog hook so later tests do not open it.
        ResetHooks();
    }

    TEST(DirectiveFields, EveryValueInItsRangeComesBackUnchanged)
    {
        struct TField {
            const char* Name;
            int Kind;
            TFieldRange Range;
            // The pointer to member selects which field of TDirectiveFields each row sets and
            // compares.
            int TDirectiveFields::*Field;
            bool List = false; // an entry of a list: beyond it is "none"
        };
        const TField fields[] = {
            { "upper", 0, TrillIntervalRange, &TDirectiveFields::Upper },
            { "lower", 0, TrillIntervalRange, &TDirectiveFields::Lower },
            { "count", 0, TrillCountRange, &TDirectiveFields::Count },
            { "factor", 0, LastToneFactorRange, &TDirectiveFields::LastToneFactor },
            { "first tone", 0, { 0, 2 }, &TDirectiveFields::FirstTone, true },
            { "pitch", 1, { 0, 6 }, &TDirectiveFields::Pitch, true },
            // The two lowest octaves lie partly below what a step under the treble
            // clef can hold; their c..e come back an octave up.
            { "octave", 1, { 0, 7 }, &TDirectiveFields::Octave, true },
            { "accidental", 1, { 0, 2 }, &TDirectiveFields::Accidental, true },
            { "tempo length", 2, TempoRampLengthRange, &TDirectiveFields::TempoLength },
            { "tempo mode", 2, { 0, 2 }, &TDirectiveFields::TempoMode, true },
            { "tempo plus", 2, TempoAmountRange, &TDirectiveFields::TempoPlus },
            { "tempo minus", 2, TempoAmountRange, &TDirectiveFields::TempoMinus },
            { "tempo target", 2, TempoAmountRange, &TDirectiveFields::TempoTarget },
            { "tempo", 3, NewTempoRange, &TDirectiveFields::Tempo },
            { "volume length", 4, VolumeRampLengthRange, &TDirectiveFields::VolumeLength },
            { "volume plus", 4, VolumeAmountRange, &TDirectiveFields::VolumePlus },
            { "volume minus", 4, VolumeAmountRange, &TDirectiveFields::VolumeMinus },
            { "volume target", 4, VolumeAmountRange, &TDirectiveFields::VolumeTarget },
            { "volume", 5, VolumeRange, &TDirectiveFields::Volume },
            { "shift", 6, PercentRange, &TDirectiveFields::Shift },
            { "held", 6, PercentRange, &TDirectiveFields::HeldLength },
            { "spread", 7, PercentRange, &TDirectiveFields::Spread },
        };
        // Every value of each range is written under its kind and read back equal. Pitch and
        // Octave start at 3 and 4 for every row, not at zero.
        for (const TField& f : fields)
            for (int value = f.Range.Min; value <= f.Range.Max; ++value) {
                TDirectiveFields in;
                in.Pitch = 3;
                in.Octave = 4;
                in.*f.Field = value;
                TPlaybackDirective d;
                WriteDirectiveFields(f.Kind, in, d);
                const TDirectiveFields out = ReadDirectiveFields(d);
                ASSERT_EQ(out.*f.Field, value) << f.Name;
                // List fields skip the limit check, since beyond their range reads back as "none"
                // rather than as the nearest end.
                if (f.List)
                    continue;
                // Below and above the range: the nearest end, never a wrap.
                in.*f.Field = f.Range.Min - 1;
                WriteDirectiveFields(f.Kind, in, d);
                ASSERT_EQ(ReadDirectiveFields(d).*f.Field, f.Range.Min) << f.Name;
                in.*f.Field = f.Range.Max + 1000;
                WriteDirectiveFields(f.Kind, in, d);
                ASSERT_EQ(ReadDirectiveFields(d).*f.Field, f.Range.Max) << f.Name;
            }
    }

    // With MVD_DIALOG_SHOTS set to a folder: every page of the set-up and of
    // the directive dialog as pictures, to look at.
    TEST_F(DialogTest, PagesAsPictures)
    {
        // Without the variable the test is skipped, so normal runs write no pictures.
        const char* folder = std::getenv("MVD_DIALOG_SHOTS");
        if (!folder)
            GTEST_SKIP() << "MVD_DIALOG_SHOTS not set";
        std::vector<TSound> sounded;
        auto setUp = SetUpForm(sounded);
        setUp->show();
        // Each tab of the set-up is saved as setup-N.png, with N the tab index.
        for (int page = 0; page < setUp->Seiten->count(); ++page) {
            setUp->Seiten->setCurrentIndex(page);
            setUp->grab().save(QStringLiteral("%1/setup-%2.png").arg(QString::fromLocal8Bit(folder)).arg(page));
        }
        setUp->reject();
        // All eight kinds get the same parameters and are shown with show(), not open(), before
        // they are grabbed as directive-N.png.
        for (int kind = 0; kind < 8; ++kind) {
            TPlaybackDirective d;
            d.Kind = uint8_t(kind);
            d.Params = { 2 * 32 + 1, 1, 3, 1, 80 };
            auto form = std::make_unique<TWiedergabeOptForm>();
            form->OptionMask = 63;
            form->Directive = d;
            form->show();
            form->grab().save(QStringLiteral("%1/directive-%2.png").arg(QString::fromLocal8Bit(folder)).arg(kind));
            form->reject();
        }
    }

    // ---- Playback dialog --------------------------------------------------------

    TEST(PlaybackVoices, PansSpreadEvenly)
    {
        // SpreadPans(n) spaces n pans evenly from -100 to 100 in whole numbers. None gives an
        // empty list and one gives the centre 0. For 4 voices the step is 66.7, giving -33 and 33
        // between the ends.
        EXPECT_EQ(SpreadPans(0), std::vector<int> {});
        EXPECT_EQ(SpreadPans(1), std::vector<int> { 0 });
        EXPECT_EQ(SpreadPans(2), (std::vector<int> { -100, 100 }));
        EXPECT_EQ(SpreadPans(3), (std::vector<int> { -100, 0, 100 }));
        EXPECT_EQ(SpreadPans(4), (std::vector<int> { -100, -33, 33, 100 }));
        EXPECT_EQ(SpreadPans(5), (std::vector<int> { -100, -50, 0, 50, 100 }));
        // A work with a folder keeps that folder and gets a .mid extension. A bare name goes into
        // the given MIDI folder.
        EXPECT_EQ(ProposedMidiFileName("/home/u/Lied.mvd", "/home/u/midi/"), "/home/u/Lied.mid");
        EXPECT_EQ(ProposedMidiFileName("ANONYMUS", "/home/u/midi/"), "/home/u/midi/ANONYMUS.mid");
    }

    class PlaybackDialogTest : public DialogTest {
    protected:
        void SetUp() override
        {
            // Adds four voices to the one DialogTest makes, five in all.
            DialogTest::SetUp();
            // voice 0 from DialogTest; 1 follows 0; 2 and 3 follow 4; 4 free.
            for (int i = 1; i <= 4; ++i)
                AddVoice(2);
            const char* names[] = { "Sopran", "alt", "Tenor", "bass", "Tuba" };
            for (int i = 0; i < 5; ++i) {
                TVoiceHeader& h = VoiceList()[i]->Header;
                h.Name = names[i];
                // Volumes run 100 down to 60 and pans -20 to 20, stored as bytes through int8_t,
                // so the tests cast back to int8_t to read them. Programs run 0, 1, 2, 0, 1.
                h.Volume = uint8_t(100 - 10 * i);
                h.Pan = uint8_t(int8_t(i * 10 - 20));
                h.MidiProgram = uint8_t(i % 3);
            }
            VoiceList()[1]->Header.TemplateVoice = 0;
            VoiceList()[2]->Header.TemplateVoice = 4;
            VoiceList()[3]->Header.TemplateVoice = 4;
        }
        std::unique_ptr<TWiedergabeForm> Open()
        {
            auto form = std::make_unique<TWiedergabeForm>();
            form->ProgramNames = { "Fl\xFCgel", "Orgel", "Celesta" };
            form->open();
            return form;
        }
        // Voices of the checked rows, sorted so the comparison ignores row order.
        static std::vector<int> Checked(const TWiedergabeForm& form)
        {
            std::vector<int> voices;
            for (int i = 0; i < form.stimmenlisteview->topLevelItemCount(); ++i)
                if (form.stimmenlisteview->topLevelItem(i)->checkState(0) == Qt::Checked)
                    voices.push_back(form.RowVoice(form.stimmenlisteview->topLevelItem(i)));
            std::sort(voices.begin(), voices.end());
            return voices;
        }
        // Voice of each row in display order, used to check the sorting.
        static std::vector<int> RowOrder(const TWiedergabeForm& form)
        {
            std::vector<int> voices;
            for (int i = 0; i < form.stimmenlisteview->topLevelItemCount(); ++i)
                voices.push_back(form.RowVoice(form.stimmenlisteview->topLevelItem(i)));
            return voices;
        }
    };

    TEST_F(PlaybackDialogTest, SelectionButtonsCheckTheLinkedVoices)
    {
        // Tablature, "none" and unknown clefs are not offered.
        for (int clef : { 10, 11, 16 }) {
            // Clefs 10, 11 and 16 in bar 1 each keep voice 3 out of the offer.
            VoiceList()[3]->Bars[1]->Header.Clef = uint8_t(clef);
            EXPECT_FALSE(OfferedForPlayback(*VoiceList()[3])) << clef;
        }
        VoiceList()[3]->Bars[1]->Header.Clef = uint8_t(64 + 9); // an octave shift keeps it offered
        EXPECT_TRUE(OfferedForPlayback(*VoiceList()[3]));
        // Clef 10 again, so voice 3 has no row and the list shows 0, 1, 2 and 4.
        VoiceList()[3]->Bars[1]->Header.Clef = 10;
        auto form = Open();
        EXPECT_EQ(RowOrder(*form), (std::vector<int> { 0, 1, 2, 4 }));
        // With no current layout, BwieinLayout stays disabled.
        EXPECT_FALSE(form->BwieinLayout->isEnabled());
        struct TCase {
            int Current;
            QPushButton* Button;
            std::vector<int> Checked;
        };
        // BaktundVorlage checks the current voice with the voices it is linked to. Current 0 or 1
        // gives {0, 1}, and current 2 or 4 gives {2, 4}. Voice 3 has no row, so it is never
        // checked.
        for (const TCase& c : { TCase { 0, form->BAlleAusw, { 0, 1, 2, 4 } }, TCase { 0, form->Bnix, {} },
                 TCase { 2, form->BNurAktStimme, { 2 } }, TCase { 0, form->BaktundVorlage, { 0, 1 } },
                 TCase { 1, form->BaktundVorlage, { 0, 1 } }, TCase { 2, form->BaktundVorlage, { 2, 4 } },
                 TCase { 4, form->BaktundVorlage, { 2, 4 } } }) {
            Cursor.Stiak = c.Current;
            c.Button->click();
            EXPECT_EQ(Checked(*form), c.Checked) << c.Current << " " << c.Button->objectName().toStdString();
        }
        // Voice 3 (hidden behind its tablature bar) links to 4 as well.
        EXPECT_TRUE(LinkedToCurrentVoice(CurrentWork(), 3, 4));
        form->reject();
    }

    TEST_F(PlaybackDialogTest, PanoramaSortingAndWhatClosingKeeps)
    {
        // Voice 1 starts with PlaybackState 1, to show later that reject leaves it.
        VoiceList()[1]->Header.PlaybackState = 1;
        auto form = Open();
        Cursor.Stiak = 0;
        form->Bnix->click();
        // With no row checked, BPanorama only reports this one message.
        form->BPanorama->click();
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0], "Es ist keine Stimme zur Wiedergabe ausgew\xE4hlt");
        // Three checked voices get SpreadPans(3): -100, 0 and 100, and row texts follow at once.
        for (int v : { 0, 2, 3 })
            form->VoiceRow(v)->setCheckState(0, Qt::Checked);
        form->BPanorama->click();
        EXPECT_EQ(int8_t(VoiceList()[0]->Header.Pan), -100);
        EXPECT_EQ(int8_t(VoiceList()[2]->Header.Pan), 0);
        EXPECT_EQ(int8_t(VoiceList()[3]->Header.Pan), 100);
        EXPECT_EQ(form->VoiceRow(3)->text(3), QStringLiteral("100"));
        // Sorting: names without case, sounds as text, numbers as numbers.
        struct TCase {
            int Column;
            std::vector<int> Order;
        };
        // Pans now: -100, -10, 0, 100, 20.
        for (const TCase& c : { TCase { 0, { 1, 3, 0, 2, 4 } }, TCase { 1, { 2, 3, 0, 1, 4 } },
                 TCase { 2, { 4, 3, 2, 1, 0 } }, TCase { 3, { 0, 1, 2, 4, 3 } } }) {
            form->stimmenlisteviewColumnClick(c.Column);
            EXPECT_EQ(RowOrder(*form), c.Order) << c.Column;
        }
        // Volume, pan and sound act on the selected row's voice at once.
        form->stimmenlisteview->setCurrentItem(form->VoiceRow(4));
        EXPECT_EQ(form->volumebar->value(), 60);
        form->volumebar->setValue(127);
        form->panoramabar->setValue(-40);
        form->CMidiKlaenge->setCurrentIndex(2);
        EXPECT_EQ(VoiceList()[4]->Header.Volume, 127);
        EXPECT_EQ(int8_t(VoiceList()[4]->Header.Pan), -40);
        EXPECT_EQ(VoiceList()[4]->Header.MidiProgram, 2);
        EXPECT_EQ(form->VoiceRow(4)->text(1), QStringLiteral("Celesta"));
        // Closing without "Schließen" keeps the play flags, not the sounds.
        form->reject();
        // After reject the play flags are as before opening, while the volume written by the bar
        // stays 127.
        EXPECT_EQ(VoiceList()[1]->Header.PlaybackState, 1);
        EXPECT_EQ(VoiceList()[0]->Header.PlaybackState, 0);
        EXPECT_EQ(VoiceList()[4]->Header.Volume, 127);
        auto again = Open();
        again->Bnix->click();
        again->VoiceRow(2)->setCheckState(0, Qt::Checked);
        // OK writes the play flags from the checks: only voice 2 is checked, so voice 1 drops to
        // 0.
        again->OKbtn->click();
        EXPECT_EQ(VoiceList()[1]->Header.PlaybackState, 0);
        EXPECT_EQ(VoiceList()[2]->Header.PlaybackState, 1);
    }

    TEST_F(PlaybackDialogTest, AsInLayoutChecksTheVoicesOfTheCurrentLine)
    {
        AddOneLineLayout(CurrentWork(), 3, 2); // items: the sheet, then the line
        struct TCase {
            int Layout, Item;
            bool Enabled;
        };
        // No layout, or the layout's sheet item, leaves the button disabled. Only the line item
        // enables it. The line then checks voices 0, 1 and 2 even after all were selected.
        for (const TCase& c : { TCase { -1, 0, false }, TCase { 0, 0, false }, TCase { 0, 1, true } }) {
            Cursor.CurrentLayout = c.Layout;
            Cursor.aktzeile = c.Item;
            // LO_taktzeiger is the same 1 in every case.
            Cursor.LO_taktzeiger = 1;
            auto form = Open();
            EXPECT_EQ(form->BwieinLayout->isEnabled(), c.Enabled) << c.Layout << " " << c.Item;
            if (c.Enabled) {
                form->BAlleAusw->click();
                form->BwieinLayout->click();
                EXPECT_EQ(Checked(*form), (std::vector<int> { 0, 1, 2 }));
            }
            form->reject();
        }
        // Sets the layout back to none so later tests start without one.
        Cursor.CurrentLayout = -1;
    }

    // A voice that plays on the drum channel (percussion clef in its first
    // bar) names the drum kit, whatever program it holds, and offers no
    // program to choose; a percussion clef further on changes no channel.
    TEST_F(PlaybackDialogTest, PercussionVoiceNamesTheDrumKit)
    {
        // Voice 2 gets the percussion clef in its first bar, voice 3 only in its second.
        VoiceList()[2]->Bars[0]->Header.Clef = 12;
        VoiceList()[3]->Bars[1]->Header.Clef = 12;
        auto form = Open();
        const struct {
            int Voice;
            QString Sound;
            bool Choosable;
            int Shown;
        } cases[] = {
            { 2, QStringLiteral("Schlagzeug"), false, -1 },
            { 3, QStringLiteral("Fl\u00fcgel"), true, 0 },
            { 1, QStringLiteral("Orgel"), true, 1 },
        };
        // Voice 2 names the kit with no choosable sound and no index. Voices 3 and 1 show their
        // programs 0 and 1.
        for (const auto& c : cases) {
            form->stimmenlisteview->setCurrentItem(form->VoiceRow(c.Voice));
            EXPECT_EQ(form->VoiceRow(c.Voice)->text(1), c.Sound) << c.Voice;
            EXPECT_EQ(form->CMidiKlaenge->isEnabled(), c.Choosable) << c.Voice;
            EXPECT_EQ(form->CMidiKlaenge->currentIndex(), c.Shown) << c.Voice;
        }
        // Showing the kit writes nothing, so program 2 is still stored.
        EXPECT_EQ(VoiceList()[2]->Header.MidiProgram, 2);
        form->reject();
    }

    TEST_F(PlaybackDialogTest, SortedNamesAndOutOfRangeVoicesFromFiles)
    {
        // With SettingsValue2 at 1, rows open sorted by name, the same order the column 0 sort
        // gave.
        WorkHeader().SettingsValue2 = 1;
        // Values beyond range are shown at the nearest limit: pan -128 as -100, volume 200 as 127.
        // Program 99 shows no item.
        VoiceList()[2]->Header.Pan = uint8_t(int8_t(-128));
        VoiceList()[2]->Header.Volume = 200;
        VoiceList()[2]->Header.MidiProgram = 99; // beyond the list
        auto form = Open();
        EXPECT_EQ(RowOrder(*form), (std::vector<int> { 1, 3, 0, 2, 4 }));
        form->stimmenlisteview->setCurrentItem(form->VoiceRow(2));
        EXPECT_EQ(form->panoramabar->value(), -100);
        EXPECT_EQ(form->volumebar->value(), 127);
        EXPECT_EQ(form->CMidiKlaenge->currentIndex(), -1);
        // Shown limited, written only when changed.
        EXPECT_EQ(int8_t(VoiceList()[2]->Header.Pan), -128);
        EXPECT_EQ(VoiceList()[2]->Header.Volume, 200);
        form->reject();
    }

} // namespace
} // namespace mvd::test
