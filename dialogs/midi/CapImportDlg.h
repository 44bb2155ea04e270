// The choice of the capella staves to import: the file, its staff count and
// one row per staff (number, name, instrument); several rows can be chosen.
#pragma once

#include "CapellaFile.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace mvd {

class TcapImportDlg : public QDialog {
    Q_OBJECT

public:
    explicit TcapImportDlg(QWidget* parent = nullptr);

    // Shows the file and one row per staff template; a row carries its
    // staff index.
    void Fill(const std::string& path, const std::vector<TCapStaffTemplate>& staves);
    // Staff indices of the selected rows, in increasing order.
    std::vector<int> ChosenStaves() const;

    void Button1Click();
    void Button2Click();

    QLabel* LMIDIfilename = nullptr;
    QLabel* Ltracks = nullptr;
    QTreeWidget* trackview = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
};

// The staff choice of the capella import asks the user with the dialog,
// over the window that is active then.
void InstallCapellaStaffDialog();

} // namespace mvd
