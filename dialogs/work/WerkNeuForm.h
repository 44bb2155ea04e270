// "Neues Werk anlegen", step 1 of the new-work sequence: which parameter set
// the new work starts with, and whether the memory slots and the default
// fonts of the current work are kept. A chosen file replaces the work's
// parameter set only when it was read whole.
#pragma once

#include "MvdDialog.h"

#include <string>

class QCheckBox;
class QLabel;
class QListWidget;
class QRadioButton;

namespace mvd {

class TWerkNeuForm : public TMvdDialog {
    Q_OBJECT

public:
    // The parameter folder ends in "/"; empty when none is set.
    explicit TWerkNeuForm(std::string parameterFolder, QWidget* parent = nullptr);

    void FormShow();
    void ParametersatzListeClick();
    void SpeedButton1Click();

    QRadioButton* RausWerk = nullptr;
    QRadioButton* RausVerz = nullptr;
    QRadioButton* Rdirekt = nullptr;
    QListWidget* ParametersatzListe = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QLabel* Lfilename = nullptr;
    QLabel* LName = nullptr;
    QLabel* LBeschreibung = nullptr;
    QCheckBox* Cspeicheruebernehmen = nullptr;
    QCheckBox* CVorgabeschrift = nullptr;

protected:
    bool StoreValues() override;

private:
    std::string m_folder;
    std::string m_chosenFile;
};

} // namespace mvd
