// "Pausenparameter": value, tuplet, dots, short extra staff lines, colour,
// layer, size, visibility, staff line, alignment, height and spaces of the
// selected rests. A value the rests do not share shows nothing and each
// rest keeps its own unless the user sets it.
#pragma once

#include "MvdDialog.h"
#include "NoteRestControls.h"
#include "SelectionField.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;

namespace mvd {

class TSpinEditEx;
class TTupletChooser;
struct TVoice;

class TPausenparamForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TPausenparamForm(QWidget* parent = nullptr);
    ~TPausenparamForm() override;

    // Set by the opener.
    TActiveBuffer* Selection = nullptr;
    TVoice* CursorVoice = nullptr;
    bool EditReferenceOnly = false;

    void FormShow();

    QTabWidget* PageControl1 = nullptr;
    QComboBox* CNotenwert = nullptr;
    TTupletChooser* CXole = nullptr;
    QPushButton* XOlebtn = nullptr;
    QCheckBox* Chilfslinien = nullptr;
    TDotButtons Dots;
    TSpinEditEx* EAbstandPunkt = nullptr;
    QComboBox* Cfarbbox = nullptr;
    QComboBox* CEbene = nullptr;
    QCheckBox* Clayoutspez = nullptr;
    QCheckBox* Vorschlaggroesse = nullptr;
    QCheckBox* KUnsichtbar = nullptr;
    QLabel* Lzaehlzeit = nullptr;
    TStaffLineButtons StaffLine;
    TSpinEditEx* EAusrichtung = nullptr;
    TSpinEditEx* Choehe2 = nullptr;
    TSpinEditEx* EPlatzDavor = nullptr;
    TSpinEditEx* ERelAusdehnung = nullptr;
    TSpinEditEx* EPlatzDanach = nullptr;
    TSpaceEdits Space;
    TReferencePage Reference;

protected:
    void showEvent(QShowEvent* event) override;
    bool StoreValues() override;

private:
    bool m_shown = false;
    TTupletControls* m_tuplet = nullptr;
    std::vector<std::unique_ptr<TSelectionField>> m_fields;
};

} // namespace mvd
