// Layout templates: the name and description a layout is saved under as a
// template, and the list of the template folder's files with showing,
// editing and deleting.
#pragma once

#include "MvdDialog.h"
#include "SideFiles.h"

#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace mvd {

class TLayoutAlsSchabloneSpeichernForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TLayoutAlsSchabloneSpeichernForm(QWidget* parent = nullptr);

    QLineEdit* EName = nullptr;
    QLineEdit* Ekommentar = nullptr;
};

// "Schablonenverwaltung": every change goes to the files at once; OK and
// "Abbrechen" only close.
class TLOBschablonenverwaltungsform : public TMvdDialog {
    Q_OBJECT

public:
    explicit TLOBschablonenverwaltungsform(const std::string& folder, QWidget* parent = nullptr);

    QTreeWidget* vorlagelistview = nullptr;
    QPushButton* BLayoutbogenAnz = nullptr; // "Schablone anzeigen"
    QPushButton* BitBtn2 = nullptr; // "Schablone löschen"
    QPushButton* BitBtn4 = nullptr; // "Schablone anlegen"

    // Lists the folder's files again, keeping the selected row's index
    // where it still exists.
    void vorlagelisteAufbauen();
    void BLayoutbogenAnzClick();
    void BitBtn2Click();
    void BitBtn4Click();

    const std::vector<TTemplateFileEntry>& Entries() const { return m_entries; }

private:
    const TTemplateFileEntry* SelectedEntry() const;

    std::string m_folder;
    std::vector<TTemplateFileEntry> m_entries;
};

} // namespace mvd
