// "Seiteneinstellungen": the page set-up of a layout (format and size,
// margins, the units they are shown in, double-sided layout, vertical
// balance, the first page's number).
#pragma once

#include "MvdDialog.h"
#include "PageRecords.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace mvd {

class TSeiteneinstellungenForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TSeiteneinstellungenForm(QWidget* parent = nullptr);

    // The whole block, in and out; fields the dialog does not show pass
    // through.
    TPageSetup Page;

    QComboBox* CSeitenformat = nullptr;
    QLineEdit* ELaenge = nullptr;
    QLineEdit* EBreite = nullptr;
    QComboBox* einheit_formatbox = nullptr;
    QLineEdit* ESeitenrOb = nullptr;
    QLineEdit* ESeitenrUnt = nullptr;
    QLineEdit* ESeitenrRe = nullptr;
    QLineEdit* ESeitenrLi = nullptr;
    QComboBox* seitenraenderbox = nullptr;
    QCheckBox* XVertikalerAusgleich = nullptr;
    QCheckBox* XDoppelsLayout = nullptr;
    QLineEdit* EZaehlgBeginnBeiSeit = nullptr;
    QPushButton* StandardBtn = nullptr;
    QPushButton* AlsStandardBtn = nullptr;

    void FormShow();
    void CSeitenformatChange();
    void seitenraenderboxChange();
    // "Standard": the parameter set's page defaults into the dialog.
    void StandardBtnClick();
    // "als Standard": the dialog's values become the page defaults; false
    // (nothing stored) when a value is no number or out of range.
    bool AlsStandardBtnClick();

protected:
    bool StoreValues() override;

private:
    // The dialog's values into the block; false with a message when one
    // cannot be taken.
    bool ReadValues(TPageSetup& page);
    bool m_filling = false;
    int m_marginUnit = 0;
};

} // namespace mvd
