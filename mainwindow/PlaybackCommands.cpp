// The playback group of the main window: start, pause and stop of the
// player, count-time playback, where playback starts and ends, the
// listen-along switches, the play order, and the player's reports.

#include "PlaybackCommands.h"

#include "ElementIds.h"
#include "Hooks.h"
#include "KeyCodes.h"
#include "Layout.h"
#include "LayoutItem.h"
#include "MainWindow.h"
#include "MainWindowState.h"
#include "MessageService.h"
#include "PlaybackBuild.h"
#include "PlaybackHooks.h"
#include "PlaybackOrder.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "Settings.h"
#include "SpinEditEx.h"
#include "SystemDef.h"
#include "SystemDefLookups.h"
#include "ViewState.h"
#include "Voice.h"
#include "Work.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace mvd {

namespace {

    constexpr int FirstBarNumber = 1;
    constexpr int LastBarNumber = 100000;
    // A line of the play order holds at most this many numbers.
    constexpr int PlayOrderLine = 51;
    // Where the parameter set keeps the listen-along bits.
    constexpr int ListeningSwitchesOffset = 1340;

    bool StartsMovement(const TVoice* voice, int bar)
    {
        return (voice->Bars[bar]->Header.SectionFlags & 1) != 0;
    }

    const char* const CountTimeActions[3] = { "Wiedergabe_Zaez_actn", "Wiedergabe_Zaez2_actn", "Wiedergabe_Zaez3_actn" };
    const char* const FromItems[4] = { "vonaktTakt1", "vonvorne1", "vonSatzanfang1", "von1" };
    const char* const ToItems[4] = { "bisAktTakt1", "bisStimmenende1", "bisSatzende1", "bis1" };
    const char* const ListenItems[7] = { "Mitspielen_Eingabe", "mitspielen_konzept", "mitspielen_layout",
        "mitspielen_taktgong", "mitspielen_allenotenaktuell", "mitspielen_vorlagestimme", "mitspielen_alle" };

    QToolButton* DropDownButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
        QMenu*& menu, const char* menuName)
    {
        auto* button = new QToolButton(parent);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(caption);
        button->setToolTip(hint);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        menu = new QMenu(button);
        menu->setObjectName(QString::fromLatin1(menuName));
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        return button;
    }

    TSpinEditEx* BarField(QWidget* parent, const char* name, int value)
    {
        auto* field = new TSpinEditEx(parent);
        field->setObjectName(QString::fromLatin1(name));
        field->SetDecimals(0);
        field->SetMinValue(FirstBarNumber);
        field->SetMaxValue(LastBarNumber);
        field->SetNilAllowed(true);
        field->SetValue(value);
        field->setFixedWidth(70);
        return field;
    }

    // The field's bar number, 0 when it is empty; a stored number outside
    // the field's range comes in at the nearer end.
    int FieldNumber(TSpinEditEx* field)
    {
        if (!field || field->text().trimmed().isEmpty())
            return 0;
        return std::clamp<int>(field->GetIntValue(), FirstBarNumber, LastBarNumber);
    }

    // The voice of the first staff and the first bar of a layout's first
    // line that shows bars; false (and nothing changed) when it has none.
    bool FirstLayoutLinePlace(int& voice, int& bar)
    {
        const TLayout* layout = LayoutList().Get(Cursor.CurrentLayout);
        if (!layout)
            return false;
        for (int i = 0; i < layout->Items.Count(); ++i) {
            const TSystemLine* line = layout->Items[i]->As<TSystemLine>();
            if (!line || line->BarEntries.empty())
                continue;
            const TSystemDef* sheet = FindSystemDefOfLine(layout->Items, i, 0);
            if (!sheet || sheet->Staves.Empty())
                continue;
            voice = sheet->Staves[0]->Voice;
            bar = line->BarEntries.front().Bar;
            return true;
        }
        return false;
    }

} // namespace

TPlaybackRange PlaybackRange(
    int fromKind, int toKind, const TVoice* reference, int currentBar, int fromField, int toField)
{
    TPlaybackRange range;
    const int bars = reference ? reference->Bars.Count() : 0;
    const int current = std::max(0, currentBar);
    switch (fromKind) {
    case 0:
        range.From = current;
        break;
    case 2:
        range.From = 0;
        for (int b = std::min(current, bars - 1); b >= 0; --b)
            if (StartsMovement(reference, b)) {
                range.From = b;
                break;
            }
        break;
    case 3:
        range.From = fromField > 0 ? fromField - 1 : 0;
        break;
    default:
        range.From = 0;
        break;
    }
    switch (toKind) {
    case 0:
        range.To = current;
        break;
    case 2:
        range.To = PlayToVoiceEnd;
        for (int b = current + 1; b < bars; ++b)
            if (StartsMovement(reference, b)) {
                range.To = std::max(0, b - 1);
                break;
            }
        break;
    case 3:
        range.To = toField > 0 ? toField - 1 : 0;
        break;
    default:
        range.To = PlayToVoiceEnd;
        break;
    }
    return range;
}

QString PlayOrderText(const std::vector<int>& order)
{
    QString text = QStringLiteral("Taktfolge (in §):\r");
    int onLine = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        text += QString::number(order[i] + 1) + QStringLiteral("  ");
        ++onLine;
        if (i + 1 == order.size())
            break;
        if (order[i + 1] != order[i] + 1 || onLine >= PlayOrderLine) {
            text += QLatin1Char('\r');
            onLine = 0;
        }
    }
    return text;
}

void Tgrundwindow::SetMenuActionKey(const char* name, TShortCut key)
{
    for (TAction* mirror : KeyActions.Lists[MenuList].Actions)
        if (mirror->Name == name)
            mirror->ShortCut = key;
    if (QAction* a = FindAction(QString::fromLatin1(name))) {
        const QString caption = a->text().section(QLatin1Char('\t'), 0, 0);
        a->setText(key ? caption + QLatin1Char('\t') + QString::fromStdString(ShortCutToText(key)) : caption);
        a->setIconText(QString(caption).remove(QLatin1Char('&')));
    }
}

// The controls of the playback tool bar that are no plain actions; the
// place table puts them on the bar.
void Tgrundwindow::BuildPlaybackControls()
{
    for (QToolBar* bar : Toolbars)
        if (bar && bar->objectName() == QLatin1String("AdvBarMidi")) {
            bar->setToolTip(QStringLiteral("Wiedergabefunktionen"));
            bar->setFloatable(true);
        }
    ToolbarWiederagbeZaez = new QToolButton(this);
    ToolbarWiederagbeZaez->setObjectName(QStringLiteral("ToolbarWiederagbeZaez"));
    ToolbarWiederagbeZaez->setFocusPolicy(Qt::NoFocus);
    WiedergabeZaezPopupMenu = new QMenu(ToolbarWiederagbeZaez);
    WiedergabeZaezPopupMenu->setObjectName(QStringLiteral("WiedergabeZaezPopupMenu"));
    ToolbarWiederagbeZaez->setMenu(WiedergabeZaezPopupMenu);
    ToolbarWiederagbeZaez->setPopupMode(QToolButton::MenuButtonPopup);
    ToolbarWiederagbeZaez->setToolButtonStyle(Qt::ToolButtonIconOnly);
    wiedergabeVONtoolbtn = DropDownButton(
        this, "wiedergabeVONtoolbtn", QStringLiteral("VON"), QString(), VonPlayMenu, "VonPlayMenu");
    wiedergabeBIStoolbtn = DropDownButton(
        this, "wiedergabeBIStoolbtn", QStringLiteral("BIS"), QString(), BisPlayMenu, "BisPlayMenu");
    BMithoeren = DropDownButton(this, "BMithoeren", QStringLiteral("Mitspielen"),
        QStringLiteral("Auswahl beim Mithören"), mithoerenMenu, "mithoerenMenu");
    vonEdit = BarField(this, "vonEdit", 1);
    bisEdit = BarField(this, "bisEdit", 5);
    WatchFieldFocus(vonEdit);
    WatchFieldFocus(bisEdit);
}

// Called once the menus stand: the drop-downs' entries, the count-time
// button's action, the listen-along bits.
void Tgrundwindow::ConnectPlayer()
{
    for (int bit = 0; bit < 7; ++bit)
        if (QAction* item = FindAction(QString::fromLatin1(ListenItems[bit])))
            item->setData(1 << bit);
    // The options button shows its caption.
    if (QAction* options = FindAction(QStringLiteral("WiedergabeOptionen_Actn")))
        for (QToolBar* bar : Toolbars)
            if (bar && bar->objectName() == QLatin1String("AdvBarMidi"))
                if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(options)))
                    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (!Midi)
        return;
    TMidiSystem& midi = *Midi;
    // The player's reports run on its thread (or inside a stop on this
    // one): they only carry the serial of the build to this thread.
    midi.MidiPlayer1.OnPlay = [this] {
        const uint64_t serial = PlaybackSerial.load();
        QMetaObject::invokeMethod(this, [this, serial] { HandlePlayStartedMessage(serial); }, Qt::QueuedConnection);
    };
    midi.MidiPlayer1.OnStop = [this] {
        const uint64_t serial = PlaybackSerial.load();
        QMetaObject::invokeMethod(this, [this, serial] { HandlePlayEndedMessage(serial); }, Qt::QueuedConnection);
    };
    midi.MidiData2.SetNotification([this](uint32_t id) {
        const uint64_t serial = PlaybackSerial.load();
        QMetaObject::invokeMethod(
            this, [this, serial, id] { HandlePlayPositionMessage(serial, int32_t(id)); }, Qt::QueuedConnection);
    });
}

// Start-up: the stored modes and numbers, the count-time variant, and what
// "/N" takes away.
void Tgrundwindow::ApplyPlaybackSettings()
{
    const TMidiSettings stored = Midi ? Midi->Settings : TMidiSettings();
    vonEdit->SetValue(std::clamp(stored.PlayFromBar, FirstBarNumber, LastBarNumber));
    bisEdit->SetValue(std::clamp(stored.PlayToBar, FirstBarNumber, LastBarNumber));
    if (stored.PlayFromKind >= 0 && stored.PlayFromKind <= 3)
        SetPlayFromKind(stored.PlayFromKind);
    if (stored.PlayToKind >= 0 && stored.PlayToKind <= 3)
        SetPlayToKind(stored.PlayToKind);
    BindCountTime(Settings.PlayZ >= 0 && Settings.PlayZ <= 2 ? Settings.PlayZ : 0);
    for (const char* name : { "Pause_Actn", "MidiStop_Actn" })
        if (QAction* a = FindAction(QString::fromLatin1(name)))
            a->setEnabled(false);
    if (MidiDisabled) {
        for (const char* name : { "Wiedergabe_Actn", "MidiStop_Actn", "Pause_Actn", "WiedergabeOptionen_Actn" })
            if (QAction* a = FindAction(QString::fromLatin1(name)))
                a->setEnabled(false);
        BMithoeren->setEnabled(false);
    }
}

// Shut-down: the modes and the numbers go back into section "MIDI"; an
// empty field keeps the stored number.
void Tgrundwindow::StorePlaybackSettings()
{
    Settings.PlayZ = PlayCountVariant;
    if (!Midi || !vonEdit)
        return;
    Midi->Settings.PlayFromKind = PlayFromKind;
    Midi->Settings.PlayToKind = PlayToKind;
    if (const int from = FieldNumber(vonEdit))
        Midi->Settings.PlayFromBar = from;
    if (const int to = FieldNumber(bisEdit))
        Midi->Settings.PlayToBar = to;
}

void Tgrundwindow::Wiedergabe_ActnExecute(bool play)
{
    if (!Midi)
        return;
    // 1.
    bool marked = false;
    for (int i = 0; i < VoiceList().Count() && !marked; ++i)
        marked = VoiceList()[i]->Header.PlaybackState != 0;
    const bool options = !marked && !WorkHeader().AlwaysPlayCurrentVoice;
    if (options)
        PlaybackHooks().ShowPlaybackOptions();
    // Playing reads the work; only the options dialog may have changed it.
    if (play && !options)
        LeaveWorkUntouched();
    // 2.
    if (MidiDisabled || Midi->MidiDisabled)
        return;
    // In a layout the cursor may stand on a page item, in no voice: the
    // layout's first line then stands for it.
    int currentVoice = Cursor.Stiak;
    int currentBar = Cursor.Taak;
    if (!HasCursorBar())
        FirstLayoutLinePlace(currentVoice, currentBar);
    const bool hasCurrent = currentVoice >= 0 && currentVoice < VoiceList().Count();
    // 3.
    const TVoice* reference = nullptr;
    for (int i = 0; i < VoiceList().Count() && !reference; ++i)
        if (VoiceList()[i]->Header.PlaybackState != 0)
            reference = VoiceList()[i];
    if (play && !reference && !(hasCurrent && WorkHeader().AlwaysPlayCurrentVoice)) {
        warnung(QStringLiteral("Keine Wiedergabe: Keine Stimme ist zur Wiedergabe gewählt."));
        return;
    }
    if (!reference && hasCurrent)
        reference = VoiceList()[currentVoice];
    // 4. and 5.
    const TPlaybackRange range = PlaybackRange(
        PlayFromKind, PlayToKind, reference, currentBar, FieldNumber(vonEdit), FieldNumber(bisEdit));
    // 6. Only a playback moves the keys: a build for a MIDI file starts
    // nothing that would give them back.
    if (play) {
        PlaybackActive = true;
        SetMenuActionKey("Wiedergabe_Actn", 0);
        SetMenuActionKey("MidiStop_Actn", VK_F12);
    }
    // 7.
    TPlaybackRequest request;
    request.PlayRepeats = WorkHeader().PlayRepeats != 0;
    request.MovementStartRepeats = WorkHeader().MovementStartRepeats != 0;
    request.FromBar = range.From;
    request.ToBar = range.To;
    request.Play = play;
    request.CurrentVoice = currentVoice;
    if (!play) {
        CancelPlaybackBuild();
        BuildPlaybackMidiData(*Midi, request);
        return;
    }
    StartPlaybackBuild(request);
}

// A build in slices between the window's events (ContinuePlaybackBuild),
// the first of them too after the event loop has turned: starting a
// playback of a large work holds the window for the key's handler, then
// for one slice at a time, also while its first bar is built. The player
// starts once that bar is built.
void Tgrundwindow::StartPlaybackBuild(const TPlaybackRequest& request)
{
    // A new playback takes the place of one still being built: its end is
    // not reported, the new one's will be.
    m_playbackBuild.reset();
    // The former playback ends before the new serial: its report of the
    // end carries the old one.
    Midi->MidiPlayer1.Stop();
    ++PlaybackSerial;
    m_playbackBuild = std::make_unique<TPlaybackBuild>(*Midi, request);
    ScheduleBuildSlice();
}

// One slice a turn of the event loop, whichever build it finds.
void Tgrundwindow::ScheduleBuildSlice()
{
    if (std::exchange(m_buildSliceDue, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_buildSliceDue = false;
        ContinuePlaybackBuild();
    });
}

void Tgrundwindow::ContinuePlaybackBuild()
{
    if (!m_playbackBuild || !Midi)
        return;
    if (!m_playbackBuild->WorkKept()) {
        // Bars or voices changed under the build: the playback starts again
        // from the work as it now is.
        const TPlaybackRequest request = *m_playbackBuild->Request();
        StartPlaybackBuild(request);
        return;
    }
    if (m_playbackBuild->Continue(PlaybackBuildSlice)) {
        const bool noOutput = m_playbackBuild->NoOutput();
        m_playbackBuild.reset();
        if (noOutput)
            ReportNoSoundOutput();
        EndIfNothingPlays(PlaybackSerial);
    } else {
        ScheduleBuildSlice();
    }
}

// A finished build that left the player stopped played nothing (no voice,
// no bar in the range, no output): nothing will report an end, so the
// keys go back here.
void Tgrundwindow::EndIfNothingPlays(uint64_t serial)
{
    if (Midi->MidiPlayer1.StateValue() == PlayerStopped && serial == PlaybackSerial)
        PlaybackEnded();
}

// The player then ends with the bars built so far. A build stopped before
// its first bar started no player, which would report the end: the
// playback ends here.
void Tgrundwindow::CancelPlaybackBuild()
{
    const bool unstarted = m_playbackBuild && Midi && Midi->MidiPlayer1.StateValue() == PlayerStopped;
    m_playbackBuild.reset();
    if (unstarted)
        PlaybackEnded();
}

// Without a sound output to play through (no sound server or ALSA for the
// built-in synthesizer, no MIDI port that opens) a play command says so in
// a box the first time and in the status bar after that; the play commands
// stay as they were, for a try once the output is there.
void Tgrundwindow::ReportNoSoundOutput()
{
    const QString text = QStringLiteral(
        "Keine Klangausgabe möglich: Die gewählte Ausgabe lässt sich nicht öffnen. Der eingebaute Synthesizer "
        "braucht PulseAudio oder ALSA; einen MIDI-Ausgang wählt „Extras“ › „MIDI einrichten...“.");
    warnung(text);
    if (std::exchange(m_noSoundOutputReported, true))
        return;
    TMessageService::Instance().Show(text, TMessageKind::Warning);
}

void Tgrundwindow::Pause_ActnExecute()
{
    if (!Midi || MidiDisabled)
        return;
    // The player stops when paused twice; pressed during a pause, Pause
    // goes on playing from where it paused.
    TMidiPlayer& player = Midi->MidiPlayer1;
    if (player.Paused())
        player.SetPlay(true);
    else if (player.Play() || player.FastForward()) {
        player.SetPaused(true);
        // What sounds would hold on through the pause.
        Midi->TrackOutputs1.AllNotesOff();
    }
}

void Tgrundwindow::MidiStop_ActnExecute()
{
    if (Midi && Midi->RecordingActive) {
        PlaybackHooks().StopMidiTimer();
        for (const char* name : { "Wiedergabe_Actn", "Stimme_Echtzeit_Actn" })
            if (QAction* a = FindAction(QString::fromLatin1(name)))
                a->setEnabled(true);
        if (QAction* a = FindAction(QStringLiteral("MidiStop_Actn")))
            a->setEnabled(false);
    } else if (Midi) {
        CancelPlaybackBuild();
        Midi->MidiPlayer1.Stop();
        // Unlike the end of a recording, which writes its last beat.
        LeaveWorkUntouched();
    }
    SetMenuActionKey("MidiStop_Actn", 0);
    SetMenuActionKey("Wiedergabe_Actn", VK_F12);
}

void Tgrundwindow::Rec_Aendern_ActnExecute()
{
    // Its check mark flips as it runs; nothing else happens.
}

void Tgrundwindow::PlayCountTime(int variant)
{
    if (!Midi || MidiDisabled || Midi->MidiDisabled || PlaybackActive)
        return;
    variant = std::clamp(variant, 0, 2);
    const int bar = std::max(0, Cursor.Taak);
    TPlaybackRequest request;
    request.FromBar = bar;
    request.ToBar = bar;
    request.Play = true;
    request.BeatMode = variant;
    const TScoreElement* element = Cursor.Elak >= 0 ? GetElement(Cursor.Stiak, bar, Cursor.Elak) : nullptr;
    const double position = element && element != DummyElement ? GetElementPosition(element) : 1.0;
    request.BeatPosition = position > 0 ? position : 1.0;
    CancelPlaybackBuild();
    Midi->MidiPlayer1.Stop();
    ++PlaybackSerial;
    bool noOutput = false;
    BuildPlaybackMidiData(*Midi, request, &noOutput);
    if (noOutput)
        ReportNoSoundOutput();
    // 3.
    BindCountTime(variant);
}

// The variant's action takes the count-time button and Shift+F12.
void Tgrundwindow::BindCountTime(int variant)
{
    PlayCountVariant = variant;
    Settings.PlayZ = variant;
    ToolbarWiederagbeZaez->setDefaultAction(FindAction(QString::fromLatin1(CountTimeActions[variant])));
    ToolbarWiederagbeZaez->setToolTip(QStringLiteral("Wiedergabe der aktuellen Zählzeit"));
    for (int v = 0; v < 3; ++v)
        SetMenuActionKey(CountTimeActions[v], v == variant ? TShortCut(scShift | VK_F12) : 0);
}

// A tool bar shows or hides a control of its own through the control's
// action.
void Tgrundwindow::ShowToolbarControl(QWidget* control, bool on)
{
    for (QToolBar* bar : Toolbars)
        if (bar)
            for (QAction* a : bar->actions())
                if (bar->widgetForAction(a) == control) {
                    a->setVisible(on);
                    return;
                }
    control->setVisible(on);
}

// A mode shows the bar field only for mode 3 and names itself on the
// drop-down button: the chosen item's caption, for mode 3 the bare word.
int Tgrundwindow::ShowPlayMode(
    int kind, QWidget* field, QToolButton* button, const char* const items[4], const QString& word)
{
    kind = std::clamp(kind, 0, 3);
    ShowToolbarControl(field, kind == 3);
    const QAction* item = FindAction(QString::fromLatin1(items[kind]));
    button->setText(kind == 3 || !item ? word : item->text().section(QLatin1Char('\t'), 0, 0));
    return kind;
}

void Tgrundwindow::SetPlayFromKind(int kind)
{
    PlayFromKind = ShowPlayMode(kind, vonEdit, wiedergabeVONtoolbtn, FromItems, QStringLiteral("Von"));
}

void Tgrundwindow::SetPlayToKind(int kind)
{
    PlayToKind = ShowPlayMode(kind, bisEdit, wiedergabeBIStoolbtn, ToItems, QStringLiteral("bis"));
}

void Tgrundwindow::Mithoerenaendernclick(QAction* item)
{
    if (!item || item->data().toInt() <= 0)
        return;
    const int bit = item->data().toInt();
    const int mask = CurrentWork().ParameterSet.ListeningSwitches();
    CurrentWork().ParameterSet.Stored[ListeningSwitchesOffset]
        = uint8_t((mask & (255 - bit)) + (item->isChecked() ? bit : 0));
}

void Tgrundwindow::AbspielreihenfolgeTakte1Click()
{
    if (!CursorBarOrSay())
        return;
    const TVoice* voice = VoiceList()[Cursor.Stiak];
    std::vector<int> order;
    BuildPlaybackBarOrder(voice, 0, std::max(0, voice->Bars.Count() - 1), true, true, order);
    TMessageService::Instance().Show(PlayOrderText(order), TMessageKind::Information);
}

void Tgrundwindow::HandlePlayStartedMessage(uint64_t serial)
{
    if (serial != PlaybackSerial || !Midi || Midi->MidiPlayer1.StateValue() == PlayerStopped)
        return;
    for (const char* name : { "Pause_Actn", "MidiStop_Actn" })
        if (QAction* a = FindAction(QString::fromLatin1(name)))
            a->setEnabled(true);
    if (QAction* a = FindAction(QStringLiteral("Wiedergabe_Actn")))
        a->setEnabled(false);
}

void Tgrundwindow::HandlePlayEndedMessage(uint64_t serial)
{
    // An end reported by an earlier build, or overtaken by a new start,
    // must not take the data the player now plays.
    if (serial != PlaybackSerial || !Midi || Midi->MidiPlayer1.StateValue() != PlayerStopped)
        return;
    PlaybackEnded();
}

// Another work takes the window: what its former playback still reports
// names elements of the former work.
void Tgrundwindow::StopPlaybackOfFormerWork()
{
    // Before the first show nothing has played.
    if (!Midi || KeyActions.Lists[MenuList].Actions.empty())
        return;
    CancelPlaybackBuild();
    Midi->MidiPlayer1.Stop();
    ++PlaybackSerial;
    PlaybackEnded();
}

void Tgrundwindow::PlaybackEnded()
{
    m_playbackBuild.reset();
    for (const char* name : { "Pause_Actn", "MidiStop_Actn" })
        if (QAction* a = FindAction(QString::fromLatin1(name)))
            a->setEnabled(false);
    if (QAction* a = FindAction(QStringLiteral("Wiedergabe_Actn")))
        a->setEnabled(!MidiDisabled);
    PlaybackActive = false;
    // The play key comes back with the end, whoever ended it.
    SetMenuActionKey("MidiStop_Actn", 0);
    SetMenuActionKey("Wiedergabe_Actn", VK_F12);
    TMidiData& data = Midi->MidiData2;
    for (int t = data.GetTrackCount() - 1; t >= 0; --t)
        data.RemoveNonMetaEvents(t);
}

void Tgrundwindow::HandlePlayPositionMessage(uint64_t serial, int32_t elementId)
{
    // 1. A dialog's selection is not changed under it.
    if (serial != PlaybackSerial || !PlaybackActive || !WorkHeader().FollowPlayedNote)
        return;
    if (QApplication::activeModalWidget() || Modes.CommandBusy || Modes.NoUpdate)
        return;
    // 2.
    uint16_t voice = 0, bar = 0, index = 0;
    const TScoreElement* element = GetElementById(elementId, voice, bar, index);
    if (!element)
        return;
    // 3.
    const TSystemDef& sheet = ConceptSystemDef();
    if (Cursor.CurrentLayout >= 0 || Cursor.Syzeizeiger < 0 || Cursor.Syzeizeiger >= sheet.Staves.Count()
        || sheet.Staves[Cursor.Syzeizeiger]->Voice != voice)
        return;
    // 4.
    const TScoreElement* atCursor = Cursor.Stiak == voice && Cursor.Taak == bar && Cursor.Elak >= 0
        ? GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak)
        : nullptr;
    const int oldBar = Cursor.Taak;
    if (atCursor && atCursor != DummyElement && GetElementPosition(atCursor) == GetElementPosition(element)) {
        Modes.ExtendSelection = 1;
    } else {
        DrawSelectionMarks(false);
        FreeListWithItems(&ActiveBuffer());
    }
    // 5.
    Cursor.Stiak = voice;
    Cursor.Taak = bar;
    Cursor.Elak = index;
    SelectSymbol(voice, bar, index, Cursor.Syzeizeiger, true);
    if (bar != oldBar && ScoreView)
        ScrollToCursorBar(*ScoreView, ViewState.VisibleArea.Right);
    DrawSelectionMarks(true);
    // 6.
    ShowBarPanels();
    // 7.
    Modes.ExtendSelection = 0;
}

} // namespace mvd
