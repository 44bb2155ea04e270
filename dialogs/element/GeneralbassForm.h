// "Generalbaßsymbol": placement and the three stacked figures of the
// selected figured-bass symbols. A figure field the symbols do not share
// shows nothing, and each symbol keeps its own unless the user sets it.
#pragma once

#include "MvdDialog.h"
#include "SelectionField.h"

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QRadioButton;
class QTabWidget;

namespace mvd {

class TActiveBuffer;
class TSpinEditEx;
struct TVoice;

class Tgeneralbassform : public TMvdDialog {
    Q_OBJECT

public:
    explicit Tgeneralbassform(QWidget* parent = nullptr);
    ~Tgeneralbassform() override;

    // Set by the opener.
    TActiveBuffer* Selection = nullptr;
    TVoice* CursorVoice = nullptr;
    bool EditReferenceOnly = false;

    void FormShow();

    QTabWidget* PageControl1 = nullptr;
    // One row per figure line: top, middle, bottom.
    struct TRow {
        QComboBox* wert = nullptr;
        QComboBox* zusatz = nullptr;
        QCheckBox* durchgestr = nullptr;
        QCheckBox* eingekl = nullptr;
        QCheckBox* voran = nullptr;
    };
    std::array<TRow, 3> Rows;
    TSpinEditEx* Ehoehe = nullptr;
    TSpinEditEx* Sausrichtung = nullptr;
    QRadioButton* RZeileDarueber = nullptr;
    QRadioButton* RAktuelleZeile = nullptr;
    QRadioButton* RZeileDarunter = nullptr;
    QComboBox* CEbenenauswahl = nullptr;
    QComboBox* Cfarbbox = nullptr;
    QCheckBox* XVerkleinert = nullptr;

    // The 15 row fields: defined flag and value, filled from the first
    // symbol compared with every other.
    std::array<bool, 15> Defined {};
    std::array<uint8_t, 15> Values {};

protected:
    void showEvent(QShowEvent* event) override;
    bool StoreValues() override;

private:
    bool m_shown = false;
    std::vector<std::unique_ptr<TSelectionField>> m_fields;
};

} // namespace mvd
