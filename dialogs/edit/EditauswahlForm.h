// "Auswahl einschränken (Filtern)": lists what the selection holds, grouped
// or element by element, and takes out what the user unchecks, what lies on
// layers switched off and what lies outside a bar range.
#pragma once

#include "MvdDialog.h"
#include "SelectionFilter.h"

#include <array>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace mvd {

class TActiveBuffer;

class TeditauswahlForm : public TMvdDialog {
    Q_OBJECT

public:
    TeditauswahlForm(TActiveBuffer& selection, QWidget* parent = nullptr);

    QListWidget* CheckListBox1 = nullptr;
    QPushButton* nurnotenbtn = nullptr;
    QPushButton* nurPausenbtn = nullptr;
    QPushButton* nurnotenPausenbtn = nullptr;
    QPushButton* nurSymbolebtn = nullptr;
    QPushButton* Snix = nullptr;
    QPushButton* Salles = nullptr;
    std::array<QPushButton*, FilterLayerCount> Sebene {};
    QPushButton* SElementgruppen = nullptr;
    QPushButton* Selementeeinzeln = nullptr;
    QRadioButton* Ralles = nullptr;
    QRadioButton* Rauswahl = nullptr;
    QLineEdit* Ebereich = nullptr;
    QPushButton* BitBtn2 = nullptr; // "In Zwischenablage"

    void FormShow();
    // Builds the rows from the state of the buttons and shows them.
    void aufbau();
    const std::vector<TSelectionFilterRow>& Rows() const { return m_rows; }

protected:
    // Both closing buttons filter the selection.
    bool StoreValues() override;

private:
    void CheckRows(bool (*keep)(int kind));
    void UpdateOk();
    void EbereichChange();
    void Filter();

    TActiveBuffer& m_selection;
    TSelectionFilterState m_state;
    std::vector<TSelectionFilterRow> m_rows;
    bool m_building = false;
};

} // namespace mvd
