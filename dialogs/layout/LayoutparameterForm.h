// "Layout-Parameter" (also naming a copy of a layout) and
// "Systemzeilenabstand" (the extra distance of one staff of a system line).
#pragma once

#include "Layout.h"
#include "MvdDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace mvd {

class TEditZahl;

class TLayoutparameterForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TLayoutparameterForm(QWidget* parent = nullptr);

    // The record the opener copies in and back; its item list stays empty,
    // the counts come from Counted.
    TLayout Record;
    const TLayout* Counted = nullptr;

    QLineEdit* Layoutname = nullptr;
    QPlainTextEdit* Kommentar = nullptr;
    QCheckBox* Cautomatisch_nachtragen = nullptr;
    QComboBox* ImagePicker1 = nullptr;
    QLabel* LZeit = nullptr;
    QLabel* Erstellung = nullptr;
    QLabel* Aenderung = nullptr;
    QLabel* LNotenZeilenanzahl = nullptr;
    QLabel* LTextZeilenanzahl = nullptr;
    QLabel* Ltaktanzahl = nullptr;

    void FormShow();

protected:
    bool StoreValues() override;
};

class TsystemzeilenabstandForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TsystemzeilenabstandForm(QWidget* parent = nullptr);

    int LayoutIndex = 0;
    int LineItem = 0;
    int StaffIndex = 0;
    int BarEntry = 0; // handed in, not used

    TEditZahl* Eabstand = nullptr;

    // False when the item is no system line of the layout.
    bool FormShow();

protected:
    bool StoreValues() override;

private:
    TSystemLine* Line() const;
};

} // namespace mvd
