// "Seiteneinstellungen": the page set-up of a layout (format and size,
// margins, the units they are shown in, double-sided layout, vertical
// balance, the first page's number).
#pragma once

#include "MvdDialog.h"
#include "PageRecords.h"

class QPushButton;

namespace mvd {

class TPageSetupPanel;

class TSeiteneinstellungenForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TSeiteneinstellungenForm(QWidget* parent = nullptr);

    // The whole block, in and out; fields the dialog does not show pass
    // through.
    TPageSetup Page;

    TPageSetupPanel* Panel = nullptr;
    QPushButton* StandardBtn = nullptr;
    QPushButton* AlsStandardBtn = nullptr;

    void FormShow();
    // "Standard": the parameter set's page defaults into the dialog.
    void StandardBtnClick();
    // "als Standard": the dialog's values become the page defaults; false
    // (nothing stored) when a value is no number or out of range.
    bool AlsStandardBtnClick();

protected:
    bool StoreValues() override;
};

} // namespace mvd
