/*
 * Builds the dialog that asks for real-time recording settings and connects it to the recording
 * code. The constructor lays out two checkboxes, three spin boxes and two rows of buttons, then
 * shows a default-constructed record. SetSettings fills the controls and Settings reads them back
 * into a fresh record. InstallMIDIForm sets RecordingHooks().ShowRecordingDialog to a lambda that
 * opens the dialog modally on the caller's settings and writes the controls back only when the
 * dialog is accepted.
 */
#include "MIDIForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace mvd {

namespace {

    // Each spin box gets an object name and the range low..high. QSpinBox clamps any value set
    // outside that range to the nearer end.
    QSpinBox* Spin(QWidget* parent, const char* name, int low, int high)
    {
        auto* spin = new QSpinBox(parent);
        spin->setObjectName(QString::fromLatin1(name));
        spin->setRange(low, high);
        return spin;
    }

    // autoDefault is off, so Enter activates the dialog's default button ("Aufnahme starten") and
    // not whichever button has the focus.
    QPushButton* Button(QWidget* parent, const char* name, const QString& text)
    {
        auto* button = new QPushButton(text, parent);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        return button;
    }

} // namespace

TMIDIForm::TMIDIForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MIDIForm"));
    setWindowTitle(QStringLiteral("MIDI-Dialog"));
    auto* layout = new QVBoxLayout(this);
    XMetronomAn = new QCheckBox(QStringLiteral("Metronom an"), this);
    XMetronomAn->setObjectName(QStringLiteral("XMetronomAn"));
    XTempoErmitteln = new QCheckBox(QStringLiteral("Tempo aus 4 ersten Noten ermitteln"), this);
    XTempoErmitteln->setObjectName(QStringLiteral("XTempoErmitteln"));
    layout->addWidget(XMetronomAn);
    layout->addWidget(XTempoErmitteln);
    // A tempo of 0 would divide by nothing; the detection keeps to the
    // same range.
    SEMetronomzahl = Spin(this, "SEMetronomzahl", LowestRecordingTempo, HighestRecordingTempo);
    SEHauptschlagdelta = Spin(this, "SEHauptschlagdelta", 0, 5000);
    SENotenendgenauigkeit = Spin(this, "SENotenendgenauigkeit", 1, 1000);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Metronomzahl:"), SEMetronomzahl);
    form->addRow(QStringLiteral("Hauptschlagdelta:"), SEHauptschlagdelta);
    form->addRow(QStringLiteral("Notenendgenauigkeit:"), SENotenendgenauigkeit);
    layout->addLayout(form);

    // Placing rests and single notes by hand and a lead-in are not offered.
    auto* manual = new QHBoxLayout;
    BPauseAnlegen = Button(this, "BPauseAnlegen", QStringLiteral("Pause anlegen"));
    BNoteAn = Button(this, "BNoteAn", QStringLiteral("Note an"));
    BNoteAus = Button(this, "BNoteAus", QStringLiteral("Note aus"));
    BVorspann = Button(this, "BVorspann", QStringLiteral("Vorspann"));
    // These four buttons are added disabled, and none of them is connected to anything.
    for (QPushButton* b : { BPauseAnlegen, BNoteAn, BNoteAus, BVorspann }) {
        b->setEnabled(false);
        manual->addWidget(b);
    }
    layout->addLayout(manual);

    auto* buttons = new QHBoxLayout;
    BAufnahmeStarten = Button(this, "BAufnahmeStarten", QStringLiteral("Aufnahme starten"));
    BAufnahmeStarten->setDefault(true);
    BInitialisieren = Button(this, "BInitialisieren", QStringLiteral("Initialisieren"));
    BAbbrechen = Button(this, "BAbbrechen", QStringLiteral("Abbrechen"));
    buttons->addStretch();
    buttons->addWidget(BAufnahmeStarten);
    buttons->addWidget(BInitialisieren);
    buttons->addWidget(BAbbrechen);
    layout->addLayout(buttons);

    // Accepting first copies the controls into m_settings, so the stored record matches what
    // Settings() gives the hook.
    connect(BAufnahmeStarten, &QPushButton::clicked, this, [this] {
        m_settings = Settings();
        accept();
    });
    connect(BInitialisieren, &QPushButton::clicked, this, [this] { BInitialisierenClick(); });
    connect(BAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    // The controls start from a default record. The installed hook then overwrites them with the
    // caller's settings.
    SetSettings(TRecordingSettings());
}

void TMIDIForm::SetSettings(const TRecordingSettings& settings)
{
    m_settings = settings;
    XMetronomAn->setChecked(settings.Metronome);
    XTempoErmitteln->setChecked(settings.DetectTempo);
    SEMetronomzahl->setValue(settings.Tempo);
    SEHauptschlagdelta->setValue(settings.MainBeatDelta);
    SENotenendgenauigkeit->setValue(settings.NoteEndAccuracy);
}

// Starts from a fresh record, so any field the five controls don't carry takes its default, not
// what SetSettings stored.
TRecordingSettings TMIDIForm::Settings() const
{
    TRecordingSettings s;
    s.Metronome = XMetronomAn->isChecked();
    s.DetectTempo = XTempoErmitteln->isChecked();
    s.Tempo = SEMetronomzahl->value();
    s.MainBeatDelta = SEHauptschlagdelta->value();
    s.NoteEndAccuracy = SENotenendgenauigkeit->value();
    return s;
}

// Copies only the beat window and the note-end accuracy into m_settings. The checkboxes and the
// tempo are left alone, and nothing is shown or returned.
void TMIDIForm::BInitialisierenClick()
{
    m_settings.MainBeatDelta = SEHauptschlagdelta->value();
    m_settings.NoteEndAccuracy = SENotenendgenauigkeit->value();
}

} // namespace mvd

namespace mvd {

void InstallMIDIForm()
{
    // The hook edits the caller's record in place. On cancel it returns false and leaves the
    // record untouched. On acceptance it replaces the record with the controls' values, with the
    // tempo clamped to the spin box range.
    RecordingHooks().ShowRecordingDialog = [](TRecordingSettings& settings) {
        TMIDIForm form(QApplication::activeWindow());
        form.SetSettings(settings);
        if (form.exec() != QDialog::Accepted)
            return false;
        settings = form.Settings();
        return true;
    };
}

} // namespace mvd
