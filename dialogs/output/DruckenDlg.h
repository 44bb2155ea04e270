// "Drucken": what a print job, a print file or a PDF export of layout pages
// needs (printer, layouts and page range, copies, background text, scale and
// shift), with the state of the chosen printer's queue; and the command
// behind "Drucken..." and "PDF-Export..." that asks for the target file and
// hands the request to the page output.
#pragma once

#include "MvdDialog.h"
#include "ViewState.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;

namespace mvd {

class TEditZahl;
struct TScoreViewContext;

class TDruckenDlg : public TMvdDialog {
    Q_OBJECT

public:
    explicit TDruckenDlg(QWidget* parent = nullptr);

    // Read by FormShow (the output switches), written on OK.
    TPrintRequest Request;

    QComboBox* CDruckername = nullptr;
    QLabel* LName = nullptr;
    QLabel* LStatusText = nullptr;
    QLabel* LTypText = nullptr;
    QLabel* LOrtText = nullptr;
    QPushButton* BEigenschaften = nullptr;
    QTreeWidget* LVLayouts = nullptr;
    QPushButton* BAktLayoutAusw = nullptr;
    QPushButton* BAlleLayoutsAusw = nullptr;
    TEditZahl* EVonSeitenzahl = nullptr;
    TEditZahl* EBisSeitenzahl = nullptr;
    QCheckBox* XUngradeSeiten = nullptr;
    QCheckBox* XGradeSeiten = nullptr;
    QLabel* LAnzahl = nullptr;
    QSpinBox* SKopienanzahl = nullptr;
    QCheckBox* XNachSeitennrSort = nullptr;
    QLineEdit* EHintergrundtext = nullptr;
    QCheckBox* XDurchlTaktzEinbl = nullptr;
    QSpinBox* SSkalierung = nullptr;
    TEditZahl* EVerschiebhoriz = nullptr;
    TEditZahl* EVerschiebVertik = nullptr;
    QCheckBox* check_AusgabeInDatei = nullptr;
    QCheckBox* check_ausgabePDF = nullptr;

    void FormShow();
    // The status, type and place of the printer in the box.
    void DruckerStatus();
    // A header click: ascending first, reversed on every further click of
    // the same column.
    void SortByColumn(int column);
    // The layout indices of the selected rows, top to bottom.
    std::vector<int> SelectedLayouts() const;

protected:
    bool StoreValues() override;

private:
    void FillLayouts();
    void SelectCurrentLayout();
    void SelectionChanged();
    void FillRangeFromRow(int layout);
    void PdfChanged();
    void FileChanged();
    void PrinterChanged();

    bool m_filling = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// "Drucken..." (request.AsPdf clear) and "PDF-Export..." (set): the dialog
// from the request, then the print file, the PDF with its overwrite
// question, or the printer. False when nothing was put out.
bool ShowPrintDialogAndPrint(QWidget* parent, TScoreViewContext& view, TPrintRequest request);
// What the command does after the dialog's OK.
bool PrintChosenOutput(TScoreViewContext& view, TPrintRequest request);

} // namespace mvd
