// "Randzeilen": the margin lines of a layout (text blocks at a fixed height
// on the pages of their range and parity), made, copied, changed and
// deleted with the text-block editor, directly in the layout's item list.
#pragma once

#include "LayoutItem.h"
#include "MvdDialog.h"

class QTreeWidget;

namespace mvd {

class TRandzeilenForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TRandzeilenForm(TLayoutItemList& items, QWidget* parent = nullptr);

    // Refills the list, keeping the selected block selected when it is
    // still there, else selecting the first row.
    void FillList();

    void NewLine();
    void CopyLine();
    void ChangeLine();
    void DeleteLine();

    QTreeWidget* ListView1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // "Abbrechen"
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn5 = nullptr;

private:
    // The item the selected row shows, nullptr without one.
    TLayoutItem* SelectedItem() const;
    void AppendLine(const TTextBlockPlacement& block);
    void SelectFirst();

    TLayoutItemList& m_items;
};

// The word of the "Seiten" column for the flags' parity bits.
const char* MarginLineParityWord(int32_t flags);

// "Randzeilen...": the dialog on the current layout's item list under one
// undo entry; Cancel restores the list and leaves no undo or redo entry.
void Randzeilen_ActnExecute(QWidget* parent);

} // namespace mvd
