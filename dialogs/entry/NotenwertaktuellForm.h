// "Notenwert aktuell": note value, tuplet and dots of the input template.
// Knows nothing of the work: the opener hands the four values in and takes
// them back on OK.
#pragma once

#include "MvdDialog.h"

#include <vector>

class QComboBox;
class QPushButton;
class QRadioButton;

namespace mvd {

class TTupletChooser;

class TnotenwertkatuellForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TnotenwertkatuellForm(QWidget* parent = nullptr);

    // In and out: value code (-1 maxima ... 9 = 1/128), tuplet number (1
    // none), tuplet base, dots. A value the lists cannot show selects
    // nothing and comes back unchanged.
    int Value = 6;
    int TupletNumber = 1;
    int TupletBase = 1;
    int Dots = 0;

    QComboBox* CNotenwert = nullptr;
    TTupletChooser* CXole = nullptr;
    QPushButton* XOlebtn = nullptr;
    std::vector<QRadioButton*> Punktierung; // "keine" ... "3fach"

    void FormShow();
    void CXoleChange();
    void XOlebtnClick();

protected:
    bool StoreValues() override;

private:
    void ShowTuplet();
};

// Binds the command's dialog hook to the form.
void InstallNoteValueDialogHook();

} // namespace mvd
