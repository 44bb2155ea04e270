// "Eingabeparameter": the program-wide parameter set page by page. A page
// is created when its tree node is entered and read back into the set when
// the node is left, so a page left before "Abbrechen" stays changed; the
// set can be saved as a parameter file or loaded from one or from a work.
#pragma once

#include "InputParamPages.h"
#include "MvdDialog.h"

#include <memory>
#include <string>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace mvd {

class TeingabeparamForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TeingabeparamForm(QWidget* parent = nullptr);
    ~TeingabeparamForm() override;

    QTreeWidget* TreeView1 = nullptr;
    QWidget* Seitenbereich = nullptr; // the page area
    QPushButton* BitBtn1 = nullptr; // "Speichern"
    QPushButton* BitBtn2 = nullptr; // "Speichern unter..."
    QPushButton* BitBtn3 = nullptr; // "Laden..."
    QPushButton* BitBtn4 = nullptr; // "Akkord-Darstellung"
    QPushButton* aufklappenbtn = nullptr;
    QPushButton* zuklappenbtn = nullptr;

    void FormShow();
    // Leaves the page shown (reading it back unless told to skip) and opens
    // the page of the selected node.
    void TreeView1Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void aufklappenbtnClick();
    void zuklappenbtnClick();

    // The node whose page was last opened, -1 for none; the page form.
    int ShownNode() const { return m_shownNode; }
    TInputParamPage* Page() const { return m_page.get(); }
    QTreeWidgetItem* NodeItem(int node) const;

    // The parameter file a set name saves to: the name's last path part in
    // the folder, ".ovp" added unless it ends so; empty for a name that
    // names no file.
    static std::string ParameterFilePath(const std::string& folder, const std::string& setName);

protected:
    bool StoreValues() override;

private:
    void AddNode(QTreeWidgetItem* parent, int node, const QString& caption, bool expanded);
    void SaveTo(const std::string& path);

    int m_shownNode = -1;
    bool m_skipReadBack = false;
    const TInputParamPageKind* m_pageKind = nullptr;
    std::unique_ptr<TInputParamPage> m_page;
};

// The command "Eingabeparameter...": the dialog, modal; its result is not
// looked at, since pages left are stored either way.
void ShowInputParameters(QWidget* parent);

} // namespace mvd
