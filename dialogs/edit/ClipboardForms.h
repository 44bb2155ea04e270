// "Kopieren / Ausschneiden" and "Einfügen": what the internal clipboard
// takes, and how a buffer list (the clipboard or a memory slot) is put
// back; the hooks of the copy and paste commands open them.
#pragma once

#include "MvdDialog.h"
#include "PasteChoice.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace mvd {

class Ttberframe;

class TCopySepzialForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TCopySepzialForm(QWidget* parent = nullptr);

    QRadioButton* rbSymbole = nullptr;
    QRadioButton* rbTakte1 = nullptr;
    QRadioButton* rbTakte2 = nullptr;
    QRadioButton* rbStimme = nullptr;
    QRadioButton* rbStimme21 = nullptr;
    Ttberframe* tberframe1 = nullptr;
    QPushButton* ausschneidenbtn = nullptr;

    // The frame on bars first..last (counted from 1) of the voice.
    void FormShow(int voice, int first, int last);
    // The choice as the copy command reads it.
    TCopyChoice Choice() const;

private:
    void UpdateCut();
    int m_voice = 0;
};

class TPasteSepzialForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TPasteSepzialForm(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr; // " Inhalt der Zwischenablage "
    QLabel* Lzwischenablage = nullptr;
    QTabWidget* TabAuswahl = nullptr;
    std::array<QRadioButton*, 3> rbSymbole {};
    QComboBox* CsymboleADDbox = nullptr;
    QCheckBox* Clueckenschliessen = nullptr;
    QPushButton* Stichnotenbtn = nullptr;
    QPushButton* transpositionbtn = nullptr;
    std::array<QRadioButton*, 4> Symbol {}; // SymbolfortlaufendNotenPausen .. Symbolfix
    std::array<QRadioButton*, 4> rbTakte {};
    QComboBox* CtaktADDbox = nullptr;
    std::array<QRadioButton*, 2> rbStimme {};
    QComboBox* CstimmeADDbox = nullptr;
    QLabel* LAnzahl = nullptr;
    QSpinBox* Sanzahl = nullptr;
    QPushButton* referenzOKbtn = nullptr;

    // Shows the tab that fits the buffer and the choice to start from.
    void FormShow(const TBufferList& list, const TPasteChoice& start);
    // What the paste command reads after the dialog.
    TPasteChoice Choice() const;
    void StichnotenbtnClick();
    void TabAuswahlChange();

protected:
    // "Als eigenständige Kopie einfügen" remembers the choices.
    bool StoreValues() override;

private:
    int m_tab = PasteTabElements;
};

// The content label of a buffer: "3 Takte", "1 Stimme", "5 Symbole".
QString BufferContentText(const TBufferList& list);

// Fills the copy-special and paste-special hooks.
void InstallClipboardDialogHooks();

} // namespace mvd
