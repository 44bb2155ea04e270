// "Notenparameter": every attribute of the selected notes at once. A value
// the notes do not share shows nothing and each note keeps its own unless
// the user sets one. The tuplet list, "&Xole", the three locks and the
// pages "Referenz" and "MIDI" act at once; everything else waits for OK.
#pragma once

#include "ElementDialogRules.h"
#include "MvdDialog.h"
#include "NoteRestControls.h"
#include "SelectionField.h"

#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace mvd {

class TDirectiveGroupPanel;
class TSpinEditEx;
class TTupletChooser;
struct TVoice;

class TNotenparamForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TNotenparamForm(QWidget* parent = nullptr);
    ~TNotenparamForm() override;

    // Set by the opener.
    TActiveBuffer* Selection = nullptr;
    TVoice* CursorVoice = nullptr;
    bool EditReferenceOnly = false;
    // The clef in force at the cursor element, for letter and octave.
    int CursorClef = 0;

    void FormShow();

    QTabWidget* PageControl1 = nullptr;
    // Ton
    QComboBox* CHoehe2 = nullptr;
    QComboBox* COktave = nullptr;
    QComboBox* CvorzeichenBox = nullptr;
    QComboBox* CVorzeichenKlammer = nullptr;
    QComboBox* CNotenwert = nullptr;
    TTupletChooser* CXole = nullptr;
    QPushButton* XOlebtn = nullptr;
    QLabel* LAusfuehrung = nullptr;
    QComboBox* Causfuehrung_faulenzer = nullptr;
    TDotButtons Dots;
    TSpinEditEx* EAbstandPunkt = nullptr;
    QComboBox* Cfarbbox = nullptr;
    QComboBox* CKopfsorte = nullptr;
    QLabel* Lkopfsorte = nullptr;
    QComboBox* CEbene = nullptr;
    QCheckBox* Clayoutspez = nullptr;
    // Position
    QLabel* Lzaehlzeit = nullptr;
    TStaffLineButtons StaffLine;
    TSpinEditEx* EAusrichtungNote = nullptr;
    TSpinEditEx* EAusrichtungVorzeichen = nullptr;
    QToolButton* UpDownAusrUp = nullptr;
    QToolButton* UpDownAusrDown = nullptr;
    TSpinEditEx* EPlatzDavor = nullptr;
    TSpinEditEx* ERelAusdehnung = nullptr;
    TSpinEditEx* Eplatzdanach = nullptr;
    // Hals/Balken
    TSpinEditEx* EHalslaenge = nullptr;
    QRadioButton* RHalsNachOben = nullptr;
    QRadioButton* RHalsNachUnten = nullptr;
    QToolButton* BEinzelnote = nullptr;
    QToolButton* BBalkenanfang = nullptr;
    QToolButton* BBalkenmitte = nullptr;
    QToolButton* BBalkenende = nullptr;
    QWidget* EinzelPanel = nullptr;
    QWidget* MittePanel = nullptr;
    QRadioButton* Seinzel0 = nullptr;
    QRadioButton* Seinzel1 = nullptr;
    QRadioButton* Seinzel2 = nullptr;
    QRadioButton* Sstruktur0 = nullptr;
    QRadioButton* Sstruktur2 = nullptr;
    QRadioButton* Sstruktur4 = nullptr;
    QRadioButton* RLinks = nullptr;
    QRadioButton* RRechts = nullptr;
    QToolButton* SperreHalslaenge = nullptr;
    QToolButton* SperreHalsrichtung = nullptr;
    QToolButton* SperreBalken = nullptr;
    // Einstellungen
    QCheckBox* Vorschlaggroesse = nullptr;
    QCheckBox* Kunsichtbar = nullptr;
    QCheckBox* KopfGespiegelt = nullptr;
    QCheckBox* CAbbreviatur = nullptr;
    QCheckBox* Creferenztransponieren = nullptr;
    QRadioButton* RRefokatvOBEN = nullptr;
    QRadioButton* RRefokatvNO = nullptr;
    QRadioButton* RRefokatvUNTEN = nullptr;
    // Referenz, MIDI
    TSpaceEdits Space;
    TReferencePage Reference;
    TDirectiveGroupPanel* MIDIPanel = nullptr;

    // The buttons as the beam table reads them.
    TBeamButtons BeamButtons() const;
    void CNotenwertChange();
    void CAbbreviaturClick();
    void subdialoganpassen();
    void UpDownAusrClick(bool up);

protected:
    void showEvent(QShowEvent* event) override;
    bool StoreValues() override;

private:
    void ShowBeamButtons(const TBeamButtons& b);
    void UpdateLocks();
    void ToggleLock(uint16_t (*get)(const TActiveBuffer*), void (*set)(TActiveBuffer*, bool));
    void ShowStructureChoice(int structure);

    bool m_shown = false;
    QButtonGroup* m_beamMain = nullptr;
    TTupletControls* m_tuplet = nullptr;
    std::vector<std::unique_ptr<TSelectionField>> m_fields;
};

} // namespace mvd
