/*
 * Builds the three-page MIDI set-up dialog over a TMidiSettings record and installs it as the
 * set-up hook. The constructor collects the device names, the two sound lists and a default
 * test-sound function, then builds the pages. The controls are filled from Settings on the first
 * show only, so Settings must be set before exec. The test buttons play the chosen or stored
 * sound, at the matching slider's volume, through Sound. On OK, StoreValues writes every control
 * back into Settings; the installed hook then keeps the device choices in the request and puts the
 * rest into the program's record.
 */
#include "MidiEinrichtenForm.h"

#include "Hooks.h"
#include "MidiDevices.h"
#include "MidiDriverVersions.h"
#include "MidiSystem.h"
#include "Settings.h"
#include "SingleNotes.h"
#include "TextCodec.h"
#include "WerkparamForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mvd {

namespace {

// The length and key passed to PlayMidiNote for every melodic test note. Percussion tests replace
// the key with a negative index.
constexpr int TestLength = 600;
constexpr int MelodyTestKey = 65;

// Names a widget and returns it, so creating and naming fit in one expression.
template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Two columns, device name and driver version, with no tree decoration because rows never nest.
QTreeWidget* DeviceList(const char* name, QWidget* parent)
{
    auto* list = Named(new QTreeWidget(parent), name);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Treiberversion") });
    list->setColumnWidth(0, 320);
    list->setMinimumHeight(110);
    return list;
}

// Adds one row per name, with the version function's text in the second column. The stored index
// is selected only if it lies within the list; -1, or an index past the names, leaves no row
// selected, which SelectedDevice reads as -1. The row is made both current and selected because
// SelectedDevice reads the selection.
void FillDevices(QTreeWidget* list, const std::vector<std::string>& names,
    std::string (*version)(const std::string&), int selected)
{
    list->clear();
    for (const std::string& name : names)
        list->addTopLevelItem(new QTreeWidgetItem({ QString::fromStdString(name), QString::fromStdString(version(name)) }));
    if (selected >= 0 && selected < list->topLevelItemCount()) {
        list->setCurrentItem(list->topLevelItem(selected));
        list->topLevelItem(selected)->setSelected(true);
    }
}

// Returns the top-level index of the first selected row, or -1 when nothing is selected.
int SelectedDevice(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.front());
}

QComboBox* SoundBox(const char* name, QWidget* parent)
{
    auto* box = Named(new QComboBox(parent), name);
    box->setMinimumWidth(220);
    box->setMaxVisibleItems(20);
    return box;
}

// A stored value outside the list sets index -1. The box then shows blank, and ChosenSound falls
// back to the stored value.
void FillSounds(QComboBox* box, const std::vector<std::string>& names, int value)
{
    box->clear();
    for (const std::string& name : names)
        box->addItem(ToQString(name));
    box->setCurrentIndex(value >= 0 && value < box->count() ? value : -1);
}

// A value beyond the list shows no item and is kept.
int ChosenSound(const QComboBox* box, int stored)
{
    return box->currentIndex() >= 0 ? box->currentIndex() : stored;
}

// Volume track bars run 1..127, marked "leise", "mittel", "laut".
QWidget* VolumeBar(const char* name, QSlider*& slider, QWidget* parent)
{
    // The slider is returned through the reference, so the caller's member points at it. The
    // returned holder carries it with its three labels. New bars start at 64, with a tick every
    // 16.
    auto* holder = new QWidget(parent);
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    slider = Named(new QSlider(Qt::Horizontal, holder), name);
    slider->setRange(1, 127);
    slider->setValue(64);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(16);
    slider->setMinimumWidth(200);
    grid->addWidget(slider, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("leise"), holder), 1, 0, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("mittel"), holder), 1, 1, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QStringLiteral("laut"), holder), 1, 2, Qt::AlignRight);
    return holder;
}

QPushButton* Button(const QString& caption, const char* name, QWidget* parent)
{
    return Named(new QPushButton(caption, parent), name);
}

} // namespace

// Reads the list into entries and keeps only each entry's Name, in list order. An empty list gives
// an empty result.
std::vector<std::string> ResourceListNames(const std::string& path)
{
    std::vector<TResourceEntry> entries;
    ReadResourceList(path, entries);
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const TResourceEntry& entry : entries)
        names.push_back(entry.Name);
    return names;
}

TMidiEinrichtenForm::TMidiEinrichtenForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("MidiEinrichtenForm"));
    setWindowTitle(QStringLiteral("MIDI einrichten"));
    // Device and sound names are fetched once per dialog. The lists filled on show index into
    // these vectors, and StoreValues reads device names from them by the selected index.
    OutputNames = OutputDeviceNames();
    InputNames = InputDeviceNames();
    ProgramNames = ResourceListNames(mvd::Settings.MidiKlang);
    PercussionNames = ResourceListNames(mvd::Settings.Schlag);
    // Without a program MIDI system, the default test sound does nothing.
    Sound = [](int program, int key, int volume) {
        if (TMidiSystem* system = ProgramMidiSystem())
            PlayMidiNote(*system, program, key, volume, TestLength, true);
    };
    OKbtn->setText(QStringLiteral("&OK"));

    Seiten = Named(new QTabWidget(this), "Seiten");
    Body()->addWidget(Seiten);
    {
        auto* page = Named(new QWidget, "TabAllgemein");
        auto* v = new QVBoxLayout(page);
        v->addWidget(new QLabel(QStringLiteral("MIDI In - Ger\u00e4tetreiber"), page));
        midiIndevList = DeviceList("midiIndevList", page);
        v->addWidget(midiIndevList);
        v->addWidget(new QLabel(QStringLiteral("MIDI Out - Ger\u00e4tetreiber"), page));
        midiOutDevList = DeviceList("midiOutDevList", page);
        v->addWidget(midiOutDevList);
        XEcho = Named(new QCheckBox(QStringLiteral("MIDI-IN-Signal auf Ausgangsport durchleiten"), page), "XEcho");
        v->addWidget(XEcho);
        Seiten->addTab(page, QStringLiteral("Allgemein"));
    }
    {
        auto* page = Named(new QWidget, "TabEchtzeiteingabe");
        auto* v = new QVBoxLayout(page);
        auto* melody = Named(new QGroupBox(QStringLiteral(" Melodieinstrument "), page), "GMelodieEchtzeit");
        auto* mg = new QGridLayout(melody);
        CKlangfarbeEchtzeit = SoundBox("CKlangfarbeEchtzeit", melody);
        BTestMelodieinstr = Button(QStringLiteral("Test"), "BTestMelodieinstr", melody);
        mg->addWidget(new QLabel(QStringLiteral("Instrument/Klangfarbe:"), melody), 0, 0);
        mg->addWidget(CKlangfarbeEchtzeit, 0, 1);
        mg->addWidget(BTestMelodieinstr, 0, 2);
        mg->addWidget(new QLabel(QStringLiteral("Lautst\u00e4rke:"), melody), 1, 0);
        mg->addWidget(VolumeBar("TBLautstaerkeEchtzeit", TBLautstaerkeEchtzeit, melody), 1, 1);
        v->addWidget(melody);
        auto* metronome = Named(new QGroupBox(QStringLiteral("Metronom"), page), "GMetronom");
        auto* tg = new QGridLayout(metronome);
        CMetronomklang1 = SoundBox("CMetronomklang1", metronome);
        CMetronomklang2 = SoundBox("CMetronomklang2", metronome);
        BTestMetronom1 = Button(QStringLiteral("Test"), "BTestMetronom1", metronome);
        BTestMetronom2 = Button(QStringLiteral("Test"), "BTestMetronom2", metronome);
        tg->addWidget(new QLabel(QStringLiteral("Klangfarbe auf 1"), metronome), 0, 0);
        tg->addWidget(CMetronomklang1, 0, 1);
        tg->addWidget(BTestMetronom1, 0, 2);
        tg->addWidget(new QLabel(QStringLiteral("Klangfarbe auf 2, 3, 4, ..."), metronome), 1, 0);
        tg->addWidget(CMetronomklang2, 1, 1);
        tg->addWidget(BTestMetronom2, 1, 2);
        tg->addWidget(new QLabel(QStringLiteral("Lautst\u00e4rke:"), metronome), 2, 0);
        tg->addWidget(VolumeBar("TBLautstaerkeMetronom", TBLautstaerkeMetronom, metronome), 2, 1);
        v->addWidget(metronome);
        v->addStretch(1);
        Seiten->addTab(page, QStringLiteral("Echtzeiteingabe"));
    }
    {
        auto* page = Named(new QWidget, "TabSchrittweise");
        auto* v = new QVBoxLayout(page);
        auto* melody = Named(new QGroupBox(QStringLiteral(" Melodieinstrument "), page), "GMelodieSchritt");
        auto* mg = new QGridLayout(melody);
        RKlangfarbeStimme = Named(
            new QRadioButton(QStringLiteral("Eingestellte Klangfarbe der Stimme verwenden"), melody), "RKlangfarbeStimme");
        RKlangfarbeAngeben = Named(new QRadioButton(QStringLiteral("Klangfarbe:"), melody), "RKlangfarbeAngeben");
        RKlangfarbeAngeben->setChecked(true);
        CKlangfarbeSchritt = SoundBox("CKlangfarbeSchritt", melody);
        BKlangtestSchritt = Button(QStringLiteral("Klangtest"), "BKlangtestSchritt", melody);
        mg->addWidget(RKlangfarbeStimme, 0, 0, 1, 3);
        mg->addWidget(RKlangfarbeAngeben, 1, 0);
        mg->addWidget(CKlangfarbeSchritt, 1, 1);
        mg->addWidget(BKlangtestSchritt, 1, 2);
        mg->addWidget(new QLabel(QStringLiteral("Lautst\u00e4rke:"), melody), 2, 0);
        mg->addWidget(VolumeBar("TBLautstaerkeSchritt", TBLautstaerkeSchritt, melody), 2, 1);
        v->addWidget(melody);
        // Builds one signal group on the step-entry page and returns its sound box, test button
        // and slider through the three references. It captures page and v by reference and is
        // called only inside this block.
        const auto signalGroup = [&](const char* group, const QString& caption, const QString& note,
                                     const char* box, const char* button, const char* bar, QComboBox*& sound,
                                     QPushButton*& test, QSlider*& volume) {
            auto* g = Named(new QGroupBox(caption, page), group);
            auto* grid = new QGridLayout(g);
            grid->addWidget(new QLabel(note, g), 0, 0, 1, 3);
            sound = SoundBox(box, g);
            test = Button(QStringLiteral("Klangtest"), button, g);
            grid->addWidget(new QLabel(QStringLiteral("Klangfarbe"), g), 1, 0);
            grid->addWidget(sound, 1, 1);
            grid->addWidget(test, 1, 2);
            grid->addWidget(new QLabel(QStringLiteral("Lautst\u00e4rke:"), g), 2, 0);
            grid->addWidget(VolumeBar(bar, volume, g), 2, 1);
            v->addWidget(g);
        };
        signalGroup("GTaktgong", QStringLiteral(" Taktgong "),
            QStringLiteral("Ert\u00f6nt bei Beginn eines neuen Taktes im Noteneingabemodus"), "Taktgongklang",
            "BKlangtestGong", "TBLautstaerkeGong", Taktgongklang, BKlangtestGong, TBLautstaerkeGong);
        signalGroup("GMemorysignal", QStringLiteral(" Memorysignal"),
            QStringLiteral("Ert\u00f6nt bei Beginn bei gefundener \u00dcbereinstimmung der Memory-Eingabehilfe"),
            "Memoryklang", "BKlangtestMemory", "TBLautstaerkeMemory", Memoryklang, BKlangtestMemory,
            TBLautstaerkeMemory);
        v->addStretch(1);
        Seiten->addTab(page, QStringLiteral("Schrittweise Eingabe"));
    }
    // All six test buttons share one handler, which tells them apart by the button captured here.
    for (QPushButton* b : { BTestMelodieinstr, BTestMetronom1, BTestMetronom2, BKlangtestSchritt, BKlangtestGong,
             BKlangtestMemory })
        connect(b, &QPushButton::clicked, this, [this, b] { BTestMelodieinstrClick(b); });
    // activated fires only on a user's choice, so filling the box in FormShow doesn't switch the
    // radio buttons.
    connect(CKlangfarbeSchritt, &QComboBox::activated, this, [this] { CKlangfarbeSchrittChange(); });
}

void TMidiEinrichtenForm::FormShow()
{
    FillDevices(midiIndevList, InputNames, InputDriverVersion, Settings.InDevice);
    FillDevices(midiOutDevList, OutputNames, OutputDriverVersion, Settings.OutDevice);
    // Any EchoPort of 0 or more counts as echo on. Both -2, which StoreValues writes, and -1 count
    // as off.
    XEcho->setChecked(Settings.EchoPort >= 0);
    RKlangfarbeStimme->setChecked(Settings.UseVoiceSound);
    RKlangfarbeAngeben->setChecked(!Settings.UseVoiceSound);
    FillSounds(CKlangfarbeEchtzeit, ProgramNames, Settings.RealtimeSound);
    FillSounds(CKlangfarbeSchritt, ProgramNames, Settings.StepSound);
    FillSounds(CMetronomklang1, PercussionNames, Settings.MetronomeSound1);
    FillSounds(CMetronomklang2, PercussionNames, Settings.MetronomeSound2);
    FillSounds(Taktgongklang, PercussionNames, Settings.GongSound);
    FillSounds(Memoryklang, PercussionNames, Settings.MemorySound);
    // The sliders clamp to 1..127, so a stored volume of 0 shows as 1 and is stored back as 1.
    TBLautstaerkeEchtzeit->setValue(Settings.RealtimeVolume);
    TBLautstaerkeMetronom->setValue(Settings.MetronomeVolume);
    TBLautstaerkeSchritt->setValue(Settings.StepVolume);
    TBLautstaerkeGong->setValue(Settings.GongVolume);
    TBLautstaerkeMemory->setValue(Settings.MemoryVolume);
}

void TMidiEinrichtenForm::BTestMelodieinstrClick(QPushButton* sender)
{
    // Percussion sounds are played as program 1, with the list index encoded as a negative key:
    // index 0 becomes key -1, index 5 becomes -6. A box showing nothing falls back to the stored
    // sound.
    const auto percussion = [](const QComboBox* box, int stored) { return -(ChosenSound(box, stored) + 1); };
    if (sender == BTestMelodieinstr)
        Sound(ChosenSound(CKlangfarbeEchtzeit, Settings.RealtimeSound), MelodyTestKey, TBLautstaerkeEchtzeit->value());
    else if (sender == BTestMetronom1)
        Sound(1, percussion(CMetronomklang1, Settings.MetronomeSound1), TBLautstaerkeMetronom->value());
    else if (sender == BTestMetronom2)
        Sound(1, percussion(CMetronomklang2, Settings.MetronomeSound2), TBLautstaerkeMetronom->value());
    else if (sender == BKlangtestSchritt)
        Sound(ChosenSound(CKlangfarbeSchritt, Settings.StepSound), MelodyTestKey, TBLautstaerkeSchritt->value());
    else if (sender == BKlangtestGong)
        Sound(1, percussion(Taktgongklang, Settings.GongSound), TBLautstaerkeGong->value());
    else if (sender == BKlangtestMemory)
        Sound(1, percussion(Memoryklang, Settings.MemorySound), TBLautstaerkeMemory->value());
}

void TMidiEinrichtenForm::CKlangfarbeSchrittChange()
{
    // Choosing a step sound by hand also selects "Klangfarbe:" over the voice's own sound.
    RKlangfarbeAngeben->setChecked(true);
}

// FormShow runs on the first show only. A later show after hiding keeps the user's edits instead
// of reloading Settings.
void TMidiEinrichtenForm::showEvent(QShowEvent* event)
{
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    TMvdDialog::showEvent(event);
}

bool TMidiEinrichtenForm::StoreValues()
{
    TMidiSettings& s = Settings;
    s.InDevice = SelectedDevice(midiIndevList);
    // Device names are cut to 80 characters. With no row selected, the index is -1 and the name is
    // empty.
    s.InDeviceName = s.InDevice >= 0 ? InputNames[size_t(s.InDevice)].substr(0, 80) : std::string();
    s.OutDevice = SelectedDevice(midiOutDevList);
    s.OutDeviceName = s.OutDevice >= 0 ? OutputNames[size_t(s.OutDevice)].substr(0, 80) : std::string();
    // With echo on, the output index is stored as the echo port, so echo with no output selected
    // stores -1, which FormShow shows as off. With echo off, -2 is stored.
    s.EchoPort = XEcho->isChecked() ? s.OutDevice : -2;
    s.UseVoiceSound = RKlangfarbeStimme->isChecked();
    // Each sound keeps its stored value when its box shows nothing.
    s.RealtimeSound = ChosenSound(CKlangfarbeEchtzeit, s.RealtimeSound);
    s.StepSound = ChosenSound(CKlangfarbeSchritt, s.StepSound);
    s.MetronomeSound1 = ChosenSound(CMetronomklang1, s.MetronomeSound1);
    s.MetronomeSound2 = ChosenSound(CMetronomklang2, s.MetronomeSound2);
    s.GongSound = ChosenSound(Taktgongklang, s.GongSound);
    s.MemorySound = ChosenSound(Memoryklang, s.MemorySound);
    s.RealtimeVolume = TBLautstaerkeEchtzeit->value();
    s.MetronomeVolume = TBLautstaerkeMetronom->value();
    s.StepVolume = TBLautstaerkeSchritt->value();
    s.GongVolume = TBLautstaerkeGong->value();
    s.MemoryVolume = TBLautstaerkeMemory->value();
    // Never refuses the input.
    return true;
}

void InstallMidiSetupDialog()
{
    DialogHooks().MidiEinrichten = [](TMidiSetupRequest& request) {
        // With no program MIDI system, the form edits this static record instead. It keeps its
        // values from one call to the next.
        static TMidiSettings withoutMidi;
        TMidiSystem* system = ProgramMidiSystem();
        TMidiSettings& record = system ? system->Settings : withoutMidi;
        TMidiEinrichtenForm form(QApplication::activeWindow());
        // The form sees the program's record, with the devices and the echo replaced by those of
        // the request.
        form.Settings = record;
        form.Settings.OutDevice = request.OutDevice;
        form.Settings.InDevice = request.InDevice;
        form.Settings.EchoPort = request.EchoPort;
        const int result = form.exec();
        if (result == mrOk) {
            // The record takes everything from the form except the device indices and the echo
            // port. Those stay as they were and return only through the request. The device names
            // that StoreValues wrote do reach the record.
            TMidiSettings chosen = form.Settings;
            chosen.OutDevice = record.OutDevice;
            chosen.InDevice = record.InDevice;
            chosen.EchoPort = record.EchoPort;
            record = chosen;
            request.OutDevice = form.Settings.OutDevice;
            request.InDevice = form.Settings.InDevice;
            request.EchoPort = form.Settings.EchoPort;
        }
        // On cancel neither the record nor the request changes. The caller gets the exec result
        // either way.
        return result;
    };
}

} // namespace mvd
