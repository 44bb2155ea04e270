// Real-time recording from the main window: the command that asks for the
// settings and starts the take with one undo entry for the voice, the
// recognition steps the timer hands to this thread, the metronome's clicks
// and Stop, which writes the beat played last.
#include "DialogCommandEdits.h"
#include "MainWindow.h"
#include "MainWindowState.h"
#include "PlaybackHooks.h"
#include "ProcessState.h"
#include "RealtimeRecording.h"
#include "SingleNotes.h"
#include "Voice.h"
#include "Work.h"

#include <QAction>
#include <QLabel>
#include <QMetaObject>

namespace mvd {

namespace {

    const char* const RecordingCaption = "In Echtzeit einspielen";
    const char* const TimerFailedText = "Fehler beim Initialisieren des MIDI-Timers";

    // The voice the take goes into, whatever the cursor does meanwhile: the
    // undo entry covers that voice alone. One main window records at a time.
    int RecordingVoice = -1;

    // Puts the cursor back at the end of the recording voice, where the
    // next beat is written; false when the voice is gone.
    bool CursorToRecordingVoice()
    {
        if (RecordingVoice < 0 || RecordingVoice >= VoiceList().Count())
            return false;
        const TVoice* voice = VoiceList()[RecordingVoice];
        if (voice->Bars.Count() == 0)
            return false;
        if (Cursor.Stiak != RecordingVoice || Cursor.Taak != voice->Bars.Count() - 1) {
            Cursor.Stiak = RecordingVoice;
            Cursor.Taak = voice->Bars.Count() - 1;
            Cursor.Elak = -1;
        }
        return true;
    }

} // namespace

void Tgrundwindow::SetUpRealtimeRecording()
{
    TRealtimeRecording& recording = Midi->Recording;
    recording.BoostPriority = true;
    // On the input thread, under the input lock.
    Midi->RecordInputEvent = [this](uint8_t status, uint8_t data1, uint8_t data2) {
        Midi->Recording.RecordMidiInputEvent(status, data1, data2);
    };
    // On the timer's thread: the step runs here, never there.
    recording.HandStep = [this] {
        QMetaObject::invokeMethod(this, [this] { RealtimeRecognitionStep(); }, Qt::QueuedConnection);
    };
    recording.Click = [this](int sound, int volume) { PlayMidiNote(*Midi, 5, -(sound + 1), volume, 100, false); };
    recording.ShowStatus = [this](int panel, const std::string& text) {
        if (panel >= 0 && panel < 4)
            m_panels[size_t(panel)]->setText(QString::fromStdString(text));
    };
    PlaybackHooks().StopMidiTimer = [this] { StopRealtimeRecording(); };
}

bool Tgrundwindow::RecordingPanelsHeld() const
{
    if (Midi && Midi->RecordingActive)
        return true;
    // No take has stopped while its voice is -1: a cursor without a voice
    // (a page item of a layout) holds nothing.
    return RecordingStopCursor[0] >= 0
        && RecordingStopCursor == std::array<int, 3> { Cursor.Stiak, Cursor.Taak, Cursor.Elak };
}

void Tgrundwindow::Stimme_Echtzeit_ActnExecute()
{
    QAction* action = FindAction(QStringLiteral("Stimme_Echtzeit_Actn"));
    if (!Midi || Midi->RecordingActive) {
        // Run again during a take, it ends the take as Stop does.
        if (Midi && Midi->RecordingActive)
            MidiStop_ActnExecute();
        return;
    }
    const auto uncheck = [action] {
        if (action)
            action->setChecked(false);
    };
    TRealtimeRecording& recording = Midi->Recording;
    TRecordingSettings settings = recording.Settings;
    if (MidiDisabled || Midi->MidiDisabled || Cursor.Stiak < 0 || Cursor.Stiak >= VoiceList().Count()
        || !RecordingHooks().ShowRecordingDialog(settings)) {
        uncheck();
        return;
    }
    // One undo removes the whole take.
    RecordVoiceUndo(RecordingCaption, Cursor.Stiak, 0);
    RecordingVoice = Cursor.Stiak;
    CancelPlaybackBuild();
    Midi->MidiPlayer1.Stop();
    recording.Settings = settings;
    recording.FirstClickSound = Midi->Settings.MetronomeSound1;
    recording.ClickSound = Midi->Settings.MetronomeSound2;
    recording.ClickVolume = Midi->Settings.MetronomeVolume;
    recording.StartMidiRecording(true);
    Midi->RecordingActionChecked = true;
    Midi->RecordingActive = true;
    RecordingStopCursor = { -1, -1, -1 };
    for (int panel = 0; panel < 4; ++panel)
        m_panels[size_t(panel)]->clear();
    if (!recording.StartMidiTimer()) {
        Midi->RecordingActive = false;
        Midi->RecordingActionChecked = false;
        uncheck();
        ShowTaskDialog(QString::fromLatin1(TimerFailedText), 1, QString(), 0);
        return;
    }
    if (action)
        action->setChecked(true);
    for (const char* name : { "Wiedergabe_Actn", "Stimme_Echtzeit_Actn", "MidiStop_Actn" })
        if (QAction* a = FindAction(QString::fromLatin1(name)))
            a->setEnabled(true);
}

void Tgrundwindow::RealtimeRecognitionStep()
{
    // A step queued just before Stop finds the take ended.
    if (!Midi || !Midi->RecordingActive)
        return;
    if (!CursorToRecordingVoice()) {
        // The voice was removed: the take ends.
        MidiStop_ActnExecute();
        return;
    }
    const TVoice* voice = VoiceList().Get(Cursor.Stiak);
    const int bars = voice ? voice->Bars.Count() : 0;
    Midi->Recording.RecognizeBeat();
    // A step may write a beat into the voice.
    NoteWorkChange();
    if (voice && voice->Bars.Count() != bars)
        screen_invalidate();
    else
        screen_refresh_infobleibt();
}

void Tgrundwindow::StopRealtimeRecording()
{
    if (!Midi)
        return;
    TRealtimeRecording& recording = Midi->Recording;
    recording.StopMidiTimer();
    // The panels stay the recording's while the last beat is written.
    if (CursorToRecordingVoice()) {
        recording.FinishPendingBeat();
        NoteWorkChange();
    }
    Midi->RecordingActive = false;
    Midi->RecordingActionChecked = false;
    if (QAction* action = FindAction(QStringLiteral("Stimme_Echtzeit_Actn")))
        action->setChecked(false);
    RecordingStopCursor = { Cursor.Stiak, Cursor.Taak, Cursor.Elak };
    screen_invalidate();
}

} // namespace mvd
