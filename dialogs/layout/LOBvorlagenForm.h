// "Layoutbogenvorlagen": the sheets of the sheet-template file; show and
// edit one, make one the standard, delete one, write the file back.
#pragma once

#include "MvdDialog.h"
#include "OwnedList.h"
#include "SystemDef.h"

#include <cstdint>
#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;

namespace mvd {

class TLOBvorlagenform : public TMvdDialog {
    Q_OBJECT

public:
    // The file is read at once; voiceCount limits the listed sheets.
    TLOBvorlagenform(std::string path, int voiceCount, QWidget* parent = nullptr);

    QTreeWidget* vorlagelistview = nullptr;
    QPushButton* BLayoutbogenAnz = nullptr;
    QPushButton* BitBtn2 = nullptr; // "Layoutbogen löschen"
    QPushButton* BitBtn3 = nullptr; // "Layoutbogen als Standard"
    QPushButton* BitBtn4 = nullptr; // "Layoutbogen anlegen"

    void BLayoutbogenAnzClick();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void vorlagelisteAufbauen();
    // The sheets shown, in list order.
    std::vector<TSystemDef*> Listed() const;

protected:
    bool StoreValues() override;

private:
    std::string m_path;
    int m_voiceCount = 0;
    // Every sheet of the file in file order; a deleted one becomes null.
    std::vector<std::unique_ptr<TSystemDef>> m_sheets;
    // Bytes of a record the file ends inside, written back behind the sheets.
    std::vector<uint8_t> m_tail;
    bool Shown(const TSystemDef* sheet) const;
    TSystemDef* Selected() const;
};

} // namespace mvd
