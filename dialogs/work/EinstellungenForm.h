// "Programmeinstellungen": the program's options in the settings record
// (written at shut-down), the colours at once, and the work's two sort
// options.
#pragma once

#include "MvdDialog.h"

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace mvd {

struct TSettings;
struct TWorkHeader;

class TEinstellungenForm : public TMvdDialog {
    Q_OBJECT

public:
    TEinstellungenForm(TSettings& settings, TWorkHeader& header, QWidget* parent = nullptr);

    void FormShow();
    void SpeedButton1Click(int tag); // 1..12
    void Sbtnebene1Click(int tag);   // 0..3
    void Button1Click();
    void BitBtn2Click();

    QTabWidget* PageControl1 = nullptr;
    QButtonGroup* StartGroup = nullptr;
    QButtonGroup* KeyboardGroup = nullptr;
    QButtonGroup* VoiceSortGroup = nullptr;
    QButtonGroup* LayoutSortGroup = nullptr;
    QButtonGroup* RowsGroup = nullptr;
    QCheckBox* XIntelli = nullptr;
    QCheckBox* XAutosave = nullptr;
    QSpinBox* EAutosave = nullptr;
    QCheckBox* XFilebackup = nullptr;
    QSpinBox* EUndo = nullptr;
    QTreeWidget* Pfadliste = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    std::array<QPushButton*, 12> SpeedButton {};
    std::array<QPushButton*, 4> Sbtnebene {};
    QCheckBox* XWebinfo = nullptr;
    QComboBox* CWebinfo = nullptr;
    // Places the tool bars anew after "Position der Toolbars jetzt
    // zurücksetzen" changed their stored places, while the dialog is open.
    std::function<void()> ToolbarsReset;

protected:
    bool StoreValues() override;

private:
    void PaintSwatches();

    TSettings& m_settings;
    TWorkHeader& m_header;
    bool m_autosaveTouched = false;
};

} // namespace mvd
