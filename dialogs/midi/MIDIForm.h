// The settings of a real-time recording, asked before it starts: the
// metronome, the tempo or its detection from the first four notes, the
// window around each expected beat and how strictly note ends count.
#pragma once

#include "RealtimeRecording.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace mvd {

class TMIDIForm : public QDialog {
    Q_OBJECT

public:
    explicit TMIDIForm(QWidget* parent = nullptr);

    // Shows the settings; Settings() gives them back as they stand.
    void SetSettings(const TRecordingSettings& settings);
    TRecordingSettings Settings() const;

    // "Initialisieren": the window and the accuracy are taken again.
    void BInitialisierenClick();

    QCheckBox* XMetronomAn = nullptr;
    QCheckBox* XTempoErmitteln = nullptr;
    QSpinBox* SEMetronomzahl = nullptr;
    QSpinBox* SEHauptschlagdelta = nullptr;
    QSpinBox* SENotenendgenauigkeit = nullptr;
    QPushButton* BAufnahmeStarten = nullptr;
    QPushButton* BInitialisieren = nullptr;
    QPushButton* BPauseAnlegen = nullptr;
    QPushButton* BNoteAn = nullptr;
    QPushButton* BNoteAus = nullptr;
    QPushButton* BVorspann = nullptr;
    QPushButton* BAbbrechen = nullptr;

private:
    TRecordingSettings m_settings;
};

} // namespace mvd

namespace mvd {
// Puts the dialog into RecordingHooks().
void InstallMIDIForm();
} // namespace mvd
