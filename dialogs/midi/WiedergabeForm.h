// "Wiedergabe": which voices play, with their sound, volume and pan, the
// work's playback options, and the playback saved as a MIDI file.
#pragma once

#include "MvdDialog.h"

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QScrollBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace mvd {

class TWiedergabeForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TWiedergabeForm(QWidget* parent = nullptr);

    // The names of the program list (the "midi_klang" resource), read by
    // the constructor; tests replace them before showing.
    std::vector<std::string> ProgramNames;
    // "MIDI-Einstellungen": the set-up command of the main window.
    std::function<void()> OpenMidiSetUp = [] {};

    QTreeWidget* stimmenlisteview = nullptr;
    QScrollBar* volumebar = nullptr;
    QScrollBar* panoramabar = nullptr;
    QComboBox* CMidiKlaenge = nullptr;
    QPushButton* BAlleAusw = nullptr;
    QPushButton* Bnix = nullptr;
    QPushButton* BNurAktStimme = nullptr;
    QPushButton* BaktundVorlage = nullptr;
    QPushButton* BwieinLayout = nullptr;
    QPushButton* BPanorama = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* MIDIbtn = nullptr;
    QCheckBox* XWiederhSpielen = nullptr;
    QCheckBox* XVorzeichenGueltigFuerTaktrest = nullptr;
    QCheckBox* Ximmeraktivestimme = nullptr;
    QCheckBox* Cmitlaufen = nullptr;
    QCheckBox* XSatzanfangWdh = nullptr;

    void FormShow();
    void BAlleAuswClick();
    void BnixClick();
    void BNurAktStimmeClick();
    void BaktundVorlageClick();
    void BwieinLayoutClick();
    void BPanoramaClick();
    void stimmenlisteviewSelectItem();
    void volumebarChange();
    void panoramabarChange();
    void CMidiKlaengeChange();
    void MIDIbtnClick();
    void Button1Click();
    void stimmenlisteviewColumnClick(int column);

    // The voice of a row, and the row of a voice (nullptr when not offered).
    int RowVoice(const QTreeWidgetItem* row) const;
    QTreeWidgetItem* VoiceRow(int voice) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool StoreValues() override;

private:
    void CheckRows(const std::function<bool(int voice)>& check);
    void TakePlayFlags();
    void ShowRow(QTreeWidgetItem* row);
    QTreeWidgetItem* SelectedRow() const;
    bool m_shown = false;
    bool m_filling = false;
};

// The dialog on the active work, as "&Optionen..." and a start with no
// voice marked open it; OK writes the five options back.
void ShowPlaybackOptionsDialog(const std::function<void()>& openMidiSetUp);

} // namespace mvd
