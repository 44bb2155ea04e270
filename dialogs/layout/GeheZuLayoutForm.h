// "Gehe zu Layout" / "Layout löschen": the layouts of the work with their
// vital data; returns the one the user picks.
#pragma once

#include "MvdDialog.h"

class QTreeWidget;

namespace mvd {

class TGeheZuLayoutForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TGeheZuLayoutForm(QWidget* parent = nullptr);

    int Mode = 1;          // 0 delete, 1 go to
    int Preselected = -1;  // a layout index
    int Result = -1;       // the chosen layout's index, -1 none

    QTreeWidget* layoutliste = nullptr;

    void FormShow();
    // Sorts by the column's texts, ascending, without regard to case.
    void SortByColumn(int column);

protected:
    bool StoreValues() override;
};

} // namespace mvd
