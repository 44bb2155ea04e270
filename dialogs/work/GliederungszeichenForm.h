// "Gliederungszeichen": the outline marks of one voice's bars, set, moved,
// renumbered and removed in the bars at once; OK passes them on to the
// voices that follow the voice.
#pragma once

#include "MvdDialog.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace mvd {

class Ttndframe;

class TGliederungszeichenForm : public TMvdDialog {
    Q_OBJECT

public:
    TGliederungszeichenForm(int voice, QWidget* parent = nullptr);

    QTreeWidget* LVGliederungszeichen = nullptr;
    Ttndframe* Taktnummer = nullptr;
    QSpinBox* GlNummer = nullptr;
    QLineEdit* GlBuchstabe = nullptr;
    QPushButton* BNeuEinf = nullptr; // "neu einfügen"
    QPushButton* BLoeschen = nullptr; // "löschen"
    QPushButton* BitBtn4 = nullptr; // "ändern"
    QPushButton* BNeuDurchnum = nullptr; // "neu durchnumerieren"
    QPushButton* BitBtn2 = nullptr; // "alle löschen"
    QPushButton* BitBtn3 = nullptr; // "alle Satzanfänge setzen"

    void FormShow();
    void FillMarkList();
    void LVGliederungszeichenSelectItem();
    void GlNummerChange();
    void GlBuchstabeChange();
    void BNeuEinfClick();
    void BLoeschenClick();
    void BitBtn4Click();
    void BNeuDurchnumClick();
    void BitBtn2Click();
    void BitBtn3Click();
    // First click on a column sorts ascending, the next ones reverse; the
    // other column's direction is reset.
    void LVGliederungszeichenColumnClick(int column);

protected:
    bool StoreValues() override;

private:
    void AddRow(int bar);
    void SortRows();
    int SelectedBar() const;
    int FrameBar() const;

    int m_voice;
    std::array<int, 2> m_sort {}; // 0 unsorted, 1 ascending, -1 descending
    bool m_guard = false;
};

} // namespace mvd
