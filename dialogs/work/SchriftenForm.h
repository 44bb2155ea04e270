// "Schriften": the work's font table in place (no undo), the thirteen role
// fonts, every entry with where it is used, and the role fonts stored as
// the fonts of future works.
#pragma once

#include "MvdDialog.h"

#include <string>
#include <vector>

class QCheckBox;
class QTreeWidget;
class QTabWidget;

namespace mvd {

struct TWork;

// Where a font id is used: one row of the occurrence list.
struct TFontUse {
    std::string Voice;
    int Bar = 0; // 1-based
    std::string Text;
};
// Volta labels, letters, words and bracket labels with the id, over every
// voice or one (voice >= 0).
std::vector<TFontUse> FindFontUses(TWork& work, int id, int voice);
// The thirteen role captions in table order.
const std::vector<const char*>& RoleFontCaptions();

class TSchriftenForm : public TMvdDialog {
    Q_OBJECT

public:
    TSchriftenForm(TWork& work, int cursorVoice, QWidget* parent = nullptr);

    void FormShow();
    // "markierte Schrift ändern" of a role list.
    void ChangeRoleFont(QTreeWidget* list);
    void BMarkSchriftAendernClick();
    void ShowFontUsage();
    void alsstandardbtnClick();

    QTabWidget* PageControl1 = nullptr;
    QTreeWidget* ListView_vorgabe = nullptr;
    QTreeWidget* ListView_standard = nullptr;
    QTreeWidget* ListView2 = nullptr;
    QTreeWidget* VerwendetListView = nullptr;
    QPushButton* BMarkSchriftAend = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BMarkSchriftAendern = nullptr;
    QPushButton* alsstandardbtn = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QCheckBox* XVerwendetIn = nullptr;
    QCheckBox* Cnuraktstimme = nullptr;

private:
    void FillLists();
    void UpdateButtons();

    TWork& m_work;
    int m_cursorVoice;
};

} // namespace mvd
