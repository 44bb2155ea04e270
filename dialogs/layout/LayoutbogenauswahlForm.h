// "Layoutbogen auswählen": a sheet of any layout of the work or of the
// sheet-template file as the model of a new sheet.
#pragma once

#include "MvdDialog.h"
#include "OwnedList.h"
#include "SystemDef.h"

class QLabel;
class QTreeWidget;

namespace mvd {

class TLayoutbogenauswahlform : public TMvdDialog {
    Q_OBJECT

public:
    // templates: the sheets of the template file, owned by the caller.
    TLayoutbogenauswahlform(const TOwnedList<TSystemDef>& templates, int voiceCount, QWidget* parent = nullptr);

    QTreeWidget* TreeView1 = nullptr;
    QLabel* Lkommentar = nullptr;

    void FormShow();
    void TreeView1Click();
    // The sheet of the selected node, nullptr when it carries none.
    const TSystemDef* SelectedSheet() const;

private:
    const TOwnedList<TSystemDef>& m_templates;
    int m_voiceCount;
};

} // namespace mvd
