// "Parameter: Akkordsymbol": placement and chord of the selected chord
// symbols. Each chord field is a pair of a defined flag and a value: the
// first symbol's value, defined when every symbol agrees; OK writes only
// defined fields. From here the diagram editor and the display settings of
// the sheet in use open.
#pragma once

#include "ChordDisplayForms.h"
#include "MvdDialog.h"
#include "ScoreElement.h"
#include "SelectionField.h"

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace mvd {

class TDirectiveGroupPanel;
class TSpinEditEx;
struct TVoice;

class TAkkordsymbolForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TAkkordsymbolForm(QWidget* parent = nullptr);
    ~TAkkordsymbolForm() override;

    // Set by the opener. The display block is the sheet in use; none when
    // the cursor stands on no system line of a sheet.
    TActiveBuffer* Selection = nullptr;
    TVoice* CursorVoice = nullptr;
    bool EditReferenceOnly = false;
    TSheetOptions* DisplayBlock = nullptr;
    TSheetSettings* DisplaySettings = nullptr;

    void FormShow();
    void CAkkordtonChange();
    void NumericChange();
    void NamingClick();
    // The diagram editor for the instrument (0, 1, 2).
    void DiagramClick(int instrument);
    void BAkkorddarstellungClick();
    void GitarrengriffdarstellungsbtnClick();

    QTabWidget* PageControl1 = nullptr;
    QComboBox* CAkkordton = nullptr;
    std::vector<QRadioButton*> RootAccidental; // RAkkordVnormal ... RAkkordVAufl
    QCheckBox* XAkkordUnterstrich = nullptr;
    QCheckBox* XAkkordApostroph = nullptr;
    std::vector<QRadioButton*> Kind; // RAkkordDur ... RAkkordZugefuegt
    struct TIntervalGroup {
        QGroupBox* Group = nullptr;
        QComboBox* Zus = nullptr;
        TSpinEditEx* Number = nullptr;
        std::vector<QRadioButton*> Accidental;
    };
    std::array<TIntervalGroup, 3> Intervals;
    QGroupBox* GPause = nullptr;
    QComboBox* Cpausenwert = nullptr;
    QCheckBox* Cpausepunktiert = nullptr;
    QGroupBox* GBasston = nullptr;
    QComboBox* CBasston = nullptr;
    std::vector<QRadioButton*> BassAccidental; // RbassVnormal ... RBasstonAufl
    QCheckBox* XBasstonUnterstrich = nullptr;
    QCheckBox* XBasstonApostroph = nullptr;
    QCheckBox* Xbass7zusatz = nullptr;
    QCheckBox* XAllgemeinEingeklammert = nullptr;
    QCheckBox* XAllgemeinNumerisch = nullptr;
    std::vector<QRadioButton*> Naming; // RAllgemeinNormal, RAllgemeinBstattH, RAllgemeinBstattHb, Rallg
    QLabel* LRallg = nullptr;
    QPushButton* BGittarrengriffbild = nullptr;
    QPushButton* BUkulele1 = nullptr;
    QPushButton* BUkulele2 = nullptr;
    QPushButton* BAkkorddarstellung = nullptr;
    QPushButton* Gitarrengriffdarstellungsbtn = nullptr;
    // Position
    TSpinEditEx* Ehoehe = nullptr;
    TSpinEditEx* Sausrichtung = nullptr;
    QComboBox* Cfarbbox = nullptr;
    std::vector<QRadioButton*> StaffLine;
    QComboBox* CEbenenauswahl = nullptr;
    QCheckBox* XVerkleinert = nullptr;
    QLabel* Lzaehlzeit = nullptr;
    TDirectiveGroupPanel* MIDIPanel = nullptr;

    // The pairs, one per field of the chord record.
    std::array<bool, 33> Defined {};
    TChordSymbolFields Values {};

protected:
    void showEvent(QShowEvent* event) override;
    bool StoreValues() override;

private:
    void ReadControls();
    void WriteChord(TScoreElement* e) const;
    void RelabelLists();
    // The interval controls as shown on opening, to tell which a user
    // changed in a group whose symbols differ.
    struct TShownGroup {
        bool Common = true;
        QString Number;
        int Addition = -1;
        int Accidental = -1;
    };

    bool m_shown = false;
    std::array<TShownGroup, 3> m_shownGroups;
    std::vector<std::unique_ptr<TSelectionField>> m_fields;
};

} // namespace mvd
