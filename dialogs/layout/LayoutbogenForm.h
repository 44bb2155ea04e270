// The layout-sheet editor: which voices a system shows, in which order,
// joined and sized how, and the sheet's display options on a tool bar of
// drop-down buttons. It edits a layout's sheet, a template sheet or the
// concept display; its opener hands in the sheet and the rows and takes
// them back.
#pragma once

#include "MvdDialog.h"
#include "SheetFields.h"

#include <QHeaderView>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QTabWidget;
class QToolButton;

namespace mvd {

struct TWork;
struct TWorkHeader;

// The action each drop-down button of the tool bar shows for a sheet (the
// names of the actions), and the button hints that are built from several.
struct TLayoutSheetButtonState {
    std::string BarLine;
    std::string Repeat;
    std::string BarNumbers;
    std::string BarNumberFrame;
    bool BarNumberFrameEnabled = true;
    std::string Outline;
    std::string OutlineFrame;
    std::string Rests;
    std::string RestLines;
    std::string Labels;
    std::string Separators;
    std::string Diagrams;
    std::string Tuplets; // empty without a header
    std::string ClefHint;
    std::string FrameHint;
};
TLayoutSheetButtonState LayoutSheetButtonState(
    const TSystemDef& sheet, const TSystemZeilenListe& rows, const TWorkHeader* header);

// Bit 2 of the header's display-option word: tuplets labelled in the
// concept view.
bool TupletsLabelledInConcept(const TWorkHeader& header);
void SetTupletsLabelledInConcept(TWorkHeader& header, bool on);

// The typed text of the gap below the system, as stored tenths of a point
// (kept to the 16 bits of the files); the concept density kept to what a
// reload keeps. Text that is no number gives the old value.
int32_t TypedSystemGap(const std::string& text, int32_t old);
uint8_t TypedDensity(const std::string& text, uint8_t old);

class TRotatedHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit TRotatedHeader(QWidget* parent);
    std::vector<int> RotatedColumns;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sizeHint() const override;
};

class TLayoutbogenForm : public TMvdDialog {
    Q_OBJECT

public:
    TLayoutbogenForm(TWork& work, QWidget* parent = nullptr);

    // Filled by the opener: the sheet record the dialog edits (its own staff
    // list is not used) and the rows (a copy or the sheet's own list).
    TSystemDef* SheetCopy = nullptr;
    TSystemZeilenListe* StaffRows = nullptr;
    int DisplayMode = 0;
    bool TemplateSheet = false;
    TWorkHeader* HeaderCopy = nullptr;

    void FormShow();
    void FillLayoutSheetGrid();
    void BuildUsedLevelMap();
    void UpdateLayoutSheetActions();
    void StoreLayoutSheetFromForm();
    void BAlsVorlagSpeichClick();
    void HakenbuttonClick();
    void schweifbuttonClick();
    void strichVbuttonClick();
    void strichHbuttonClick();
    void SstimmeINSClick();
    void SstimmeDELClick();
    void BitBtn2Click();
    void BitBtn3Click();
    // Moves the current row one up or down (Ctrl+Up, Ctrl+Down).
    void MoveRow(int delta);
    void stimmengridSelectionChanged();
    void stimmengridButtonClick(int row, int column);
    // Opens the option dialog of a group: 0 bar lines, 1 bar numbers, 2
    // outline marks, 3 rests, 4 labels, 5 chord diagrams, 6 chord symbols.
    void OpenOptionDialog(int which);

    // The derived state of column "Verb v": 4 inside a group.
    int GetBraceNumberOfRow(int row, bool brace) const;
    // The entry a grid row is bound to.
    TStaffEntry* RowEntry(int row) const;
    bool LayerUsed(int row, int layer) const;

    QTabWidget* Pages = nullptr;
    QLineEdit* Elobname = nullptr;
    QPlainTextEdit* EMemo = nullptr;
    QLineEdit* Eabstandoben = nullptr;
    QLineEdit* Enotendichte = nullptr;
    QLabel* Lid = nullptr;
    QLabel* LStaffCount = nullptr;
    QTableWidget* stimmengrid = nullptr;
    QToolButton* Hakenbutton = nullptr;
    QToolButton* schweifbutton = nullptr;
    QToolButton* strichVbutton = nullptr;
    QToolButton* strichHbutton = nullptr;
    QPushButton* SstimmeINS = nullptr;
    QPushButton* SstimmeDEL = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BAlsVorlagSpeich = nullptr;
    std::map<std::string, QToolButton*> Buttons;
    std::map<std::string, QAction*> Actions;

protected:
    bool StoreValues() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolBar(QWidget* bar);
    QAction* MakeAction(const char* name, const QString& caption, int tag = 0);
    QToolButton* MakeButton(QWidget* bar, const char* name, const std::vector<const char*>& actions);
    void Act(const std::string& name);
    void FillRow(int row, TStaffEntry* entry);
    void RefreshBraceColumns();
    void RefreshToggles(int row);
    void JoinRun(bool brace, bool down);
    std::vector<int> SelectedRows(int column) const;
    void Refill(bool conceptVoices);
    void ClearRestLinesWhenSingle();
    int VoiceCount() const;
    const std::array<bool, 12>& VoiceLayers(int voice);

    TWork& m_work;
    std::vector<std::array<bool, 12>> m_usedLayers;
    std::map<int, std::array<bool, 12>> m_voiceLayers;
    bool m_filling = false;
};

// Captions and widths of the grid (columns 1 to 17 of the sheet's staff
// table; the row number is the vertical header).
constexpr int SheetGridColumns = 17;

} // namespace mvd
