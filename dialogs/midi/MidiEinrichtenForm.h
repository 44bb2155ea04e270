// "MIDI einrichten": the MIDI-in and MIDI-out devices with the echo of
// input, and the sounds and volumes of real-time and step entry, the bar
// gong and the memory signal.
#pragma once

#include "MidiSettings.h"
#include "MvdDialog.h"

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTreeWidget;

namespace mvd {

class TMidiEinrichtenForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TMidiEinrichtenForm(QWidget* parent = nullptr);

    // In and out: the MIDI settings record.
    TMidiSettings Settings;
    // The device lists (names in device order) and the two sound lists
    // (the names of the resource lists, in program and key order). Filled
    // by the constructor from the device table and the resources; tests
    // replace them before showing.
    std::vector<std::string> OutputNames, InputNames;
    std::vector<std::string> ProgramNames, PercussionNames;
    // Sounds one test note: program, key (negative: percussion index
    // -(key + 1)), volume. Defaults to the program's MIDI system.
    std::function<void(int program, int key, int volume)> Sound;

    QTabWidget* Seiten = nullptr;
    QTreeWidget* midiIndevList = nullptr;
    QTreeWidget* midiOutDevList = nullptr;
    QCheckBox* XEcho = nullptr;
    QComboBox* CKlangfarbeEchtzeit = nullptr;
    QSlider* TBLautstaerkeEchtzeit = nullptr;
    QComboBox* CMetronomklang1 = nullptr;
    QComboBox* CMetronomklang2 = nullptr;
    QSlider* TBLautstaerkeMetronom = nullptr;
    QComboBox* CKlangfarbeSchritt = nullptr;
    QSlider* TBLautstaerkeSchritt = nullptr;
    QRadioButton* RKlangfarbeStimme = nullptr;
    QRadioButton* RKlangfarbeAngeben = nullptr;
    QComboBox* Taktgongklang = nullptr;
    QSlider* TBLautstaerkeGong = nullptr;
    QComboBox* Memoryklang = nullptr;
    QSlider* TBLautstaerkeMemory = nullptr;
    // "Test", "Test", "Test", "Klangtest", "Klangtest", "Klangtest".
    QPushButton* BTestMelodieinstr = nullptr;
    QPushButton* BTestMetronom1 = nullptr;
    QPushButton* BTestMetronom2 = nullptr;
    QPushButton* BKlangtestSchritt = nullptr;
    QPushButton* BKlangtestGong = nullptr;
    QPushButton* BKlangtestMemory = nullptr;

    void FormShow();
    void BTestMelodieinstrClick(QPushButton* sender);
    void CKlangfarbeSchrittChange();

protected:
    void showEvent(QShowEvent* event) override;
    bool StoreValues() override;

private:
    bool m_shown = false;
};

// The names after the first comma of a resource list's lines.
std::vector<std::string> ResourceListNames(const std::string& path);

// Fills DialogHooks().MidiEinrichten with the form. Its request carries
// the devices and the echo, which the set-up command applies; the hook
// copies the rest of the program's MIDI settings record into the form and,
// after OK, back.
void InstallMidiSetupDialog();

} // namespace mvd
