// "Layout erstellen" / "Layout ergänzen" / "Layoutbögen": what a layout is
// built from (name, source, page set-up, its sheets and their voices, the
// bars and their density) and where added bars go.
#pragma once

#include "LineBreaking.h"
#include "MvdDialog.h"
#include "PageRecords.h"
#include "SystemDef.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QTreeWidget;

namespace mvd {

class TEditZahl;
class TPageSetupPanel;
struct TLayout;

// One row of "Layoutbögen dieses Layouts".
struct Tlobeintrag {
    std::string Name;
    std::string Description;
    int Position = 0; // the sheet id, -1 for a template entry
    TSystemDef* Sheet = nullptr;
    std::unique_ptr<TSystemDef> Owned; // the sheet of a template entry
    std::string Origin; // "aktuell", "Standard", "Standard fix"
    int Picture = 0; // 0 fine, 1 names a missing voice, 2 in use (mode 1)
    bool InUse = false;
};

struct TTemplateDescriptor {
    std::string Name;
    std::string Description;
    std::string Path;
};

class TLayoutErstellenForm : public TMvdDialog {
    Q_OBJECT

public:
    TLayoutErstellenForm(TLayout& target, int mode, QWidget* parent = nullptr);
    ~TLayoutErstellenForm() override;

    TLayout* TargetLayout = nullptr;
    int CreateMode = 0; // 0 create, 1 add bars, 2 choose a sheet
    TSheetAssignment Assignment;
    TPageSetup PageSetup;
    // Where template files and the sheet-template file are looked for.
    std::string TemplateFolder;
    std::string SheetTemplateFile;

    QTabWidget* Pages = nullptr;
    QLineEdit* EName = nullptr;
    QCheckBox* Cautomatisch_nachtragen = nullptr;
    // What a layout made without a source shows besides its music.
    QCheckBox* XTitelblock = nullptr;
    QCheckBox* XInstrumentennamen = nullptr;
    QCheckBox* XTaktzahlen = nullptr;
    QComboBox* ImagePicker1 = nullptr;
    QRadioButton* Rohnevorlage = nullptr;
    QRadioButton* Rschablone = nullptr;
    QRadioButton* Rlayout = nullptr;
    QComboBox* CSchablone = nullptr;
    QLabel* Lschabbeschr = nullptr;
    QComboBox* Clayoutvorlage = nullptr;
    QLabel* Llayoutbeschr = nullptr;
    QCheckBox* Clayoutumbruch = nullptr;
    QTreeWidget* layoutlistview = nullptr;
    QPushButton* BLayoutbogenAnz = nullptr;
    QPushButton* BitBtn3 = nullptr; // "Layoutbogen neu"
    QPushButton* BitBtn4 = nullptr; // "Layoutbogen löschen"
    QScrollArea* stimmenscrollbox = nullptr;
    TEditZahl* ENotendichte = nullptr;
    QRadioButton* RAlleTakte = nullptr;
    QRadioButton* RVonTakt = nullptr;
    QLineEdit* Etaktbereich = nullptr;
    QWidget* Reinfuegenort = nullptr;
    QRadioButton* RvorZeile = nullptr;
    QRadioButton* RnachZeile = nullptr;
    QRadioButton* RamEnde = nullptr;
    QComboBox* CSeitenformat = nullptr;
    QLineEdit* ELaenge = nullptr;
    QLineEdit* EBreite = nullptr;
    QComboBox* einheit_formatbox = nullptr;
    QLineEdit* ESeitenrLi = nullptr;
    QLineEdit* ESeitenrRe = nullptr;
    QLineEdit* ESeitenrOb = nullptr;
    QLineEdit* ESeitenrUnt = nullptr;
    QComboBox* seitenraenderbox = nullptr;
    QLineEdit* EZaehlgBeginnBeiSeit = nullptr;
    QCheckBox* XDoppelsLayout = nullptr;
    QCheckBox* XVertikalerAusgleich = nullptr;
    QLabel* Lhinweis = nullptr;

    void FormShow();
    void layoutlisteAufbauen();
    void ValidateLayoutInput();
    void CSchabloneChange();
    void RlayoutClick();
    void RohnevorlageClick();
    void BitBtn5Click();
    void BLayoutbogenAnzClick();
    void BitBtn4Click();
    void CSeitenformatChange();
    void seitenraenderboxChange();

    // 0 "ohne Vorlage", 1 "mit Schablone", 2 "wie Layout".
    int Source() const;
    const std::vector<std::unique_ptr<Tlobeintrag>>& Entries() const { return m_entries; }
    const std::vector<TTemplateDescriptor>& Templates() const { return m_templates; }

protected:
    bool StoreValues() override;

private:
    void BuildGeneralPage();
    void BuildSheetPage();
    void BuildBreakPage();
    void BuildPagePage();
    void layoutlistviewChange();
    void ShowVoicePanel(Tlobeintrag* entry);
    Tlobeintrag* SelectedEntry() const;
    // Replaces the layout's items with a list of the source's; the own list
    // is kept until the dialog closes.
    void UseSourceItems(std::unique_ptr<TLayoutItemList> items);
    void RestoreOwnItems();
    // A copy of the sheet with a new id inserted as a sheet item at the
    // given place (0 start, -1 end); 0 and a message when no id is free.
    int AddSheetCopy(const TSystemDef& sheet, int place, const std::string& name);
    void ItemInserted(int index);
    void ItemRemoved(int index);
    void ReadSheetTemplates();

    std::vector<std::unique_ptr<Tlobeintrag>> m_entries;
    std::vector<TTemplateDescriptor> m_templates;
    std::unique_ptr<TLayoutItemList> m_ownItems; // set while a source's items are in use
    bool m_building = false;
    TPageSetupPanel* m_pagePanel = nullptr;
};

} // namespace mvd
