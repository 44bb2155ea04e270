// "Xole Definition": any tuplet as n notes in the time of m, m one of the
// tuplet bases next to n. Knows nothing of the work: the opener hands in a
// number and a base and takes them back on OK.
#pragma once

#include "MvdDialog.h"

#include <array>

class QRadioButton;

namespace mvd {

class TSpinEditEx;

class TXoleForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TXoleForm(QWidget* parent = nullptr);

    // In: the common number and base (-1 and 0 when they differ); out on OK.
    int Number = 3;
    int Base = 2;

    TSpinEditEx* Notenzahl = nullptr;
    std::array<QRadioButton*, 4> Teil {};

    void FormShow();
    void NotenzahlChange();
    // The m of each choice, 0 when hidden.
    std::array<int, 4> Offered() const { return m_offered; }

protected:
    void showEvent(QShowEvent* event) override;
    bool StoreValues() override;

private:
    bool m_shown = false;
    std::array<int, 4> m_offered { 3, 0, 0, 0 };
};

} // namespace mvd
