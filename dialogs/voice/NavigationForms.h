// The dialogs that pick a place in the work: "Gehe zu Stimme" (also
// "Stimme löschen"), "Gehe zu Takt" and "Taktzahlen ändern", and the hooks
// through which the main window's commands open them.
#pragma once

#include "MvdDialog.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;

namespace mvd {

class Ttberframe;
class Ttndframe;
class TActiveBuffer;
struct TBarNumberRequest;

class TGeheZuStimmeForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TGeheZuStimmeForm(QWidget* parent = nullptr);

    int Mode = 0; // 0 go to a voice, 1 delete a voice
    int Result = -1; // the chosen voice; the voice to preselect before showing
    // The work's option to hide the voices shown so far: 1 presets "nur
    // Vorlagestimmen", "Stimme + Co hinzufügen" and "bisherige Stimmen
    // ausblenden".
    int HideShownOption = 0;

    QTreeWidget* Stimmenliste = nullptr;
    QPushButton* Salle = nullptr; // "alle Stimmen"
    QPushButton* Svorlage = nullptr; // "nur Vorlagestimmen"
    QPushButton* SStimme = nullptr; // "Stimme hinzufügen"
    QPushButton* StimmePlusCo = nullptr; // "Stimme + Co hinzufügen"
    QPushButton* Restraus = nullptr; // "bisherige Stimmen ausblenden"

    void FormShow();
    void FillVoiceList();
    void StimmenlisteColumnClick(int column);

protected:
    bool StoreValues() override;
};

class TGeheZuTaktForm : public TMvdDialog {
    Q_OBJECT

public:
    TGeheZuTaktForm(int voice, QWidget* parent = nullptr);

    int Result = 0; // bar index

    QTabWidget* PageControl1 = nullptr;
    Ttndframe* Zieltakt_frame = nullptr;
    QTreeWidget* Gliederungszeichenliste = nullptr;

    void FormShow();

protected:
    bool StoreValues() override;

private:
    int m_voice;
};

class TTaktzahlenForm : public TMvdDialog {
    Q_OBJECT

public:
    // The selection is read for "markierten Bereich".
    TTaktzahlenForm(int voice, const TActiveBuffer& selection, QWidget* parent = nullptr);

    int FirstBar = 0; // 0-based
    int LastBar = 0;
    int Mode = 2;

    QRadioButton* Rstimme = nullptr; // "ganze aktuelle Stimme"
    QRadioButton* Rmarkiert = nullptr; // "markierten Bereich"
    QRadioButton* Rtakte = nullptr; // "Takte"
    Ttberframe* tberframe1 = nullptr;
    QLineEdit* Etaktzahlstart = nullptr;
    QButtonGroup* Satzanfaenge = nullptr; // ids 0, 1, 2 as the mode

    // Shows the range first..last (0-based) in the frame.
    void FormShow(int first, int last);

protected:
    // Refuses an empty or inverted range and a start that is no number;
    // the dialog stays open.
    bool StoreValues() override;

private:
    int m_voice;
    const TActiveBuffer& m_selection;
};

// Fills the go-to-voice, go-to-bar and bar-numbering hooks.
void InstallNavigationDialogHooks();

} // namespace mvd
