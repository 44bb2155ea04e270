// The break overview dialog: the model's elements painted in a scrolled
// paint box, the display options under it, the tool bar of break commands
// above it; and its two small dialogs, re-breaking and the single bar.
#pragma once

#include "BreakOverview.h"
#include "MvdDialog.h"

#include <QStringList>
#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QToolBar;
class QTreeWidget;

namespace mvd {

class TSpinEditEx;
class TUmbruchuebersichtForm;

// Paints the overview's elements; offers them to the script driver as
// "items", one tab-separated line per element.
class TOverviewPaintBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ Items)

public:
    explicit TOverviewPaintBox(TUmbruchuebersichtForm& form);
    QStringList Items() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TUmbruchuebersichtForm& m_form;
};

class TUmbruchuebersichtForm : public TMvdDialog {
    Q_OBJECT

public:
    TUmbruchuebersichtForm(TLayoutItemList& items, int mode, QWidget* parent = nullptr);
    ~TUmbruchuebersichtForm() override;

    TBreakOverview Model;
    // The layout's name for the caption (layout mode).
    std::string LayoutName;

    QToolBar* ToolBar = nullptr;
    QAction* LOC_BereichActn = nullptr;
    QAction* LOC_taktumbruchactn = nullptr;
    QAction* LOC_zeilemehr = nullptr;
    QAction* LOC_zeileweniger = nullptr;
    QAction* LOC_umbrechen = nullptr;
    QAction* LOC_umbruchoptimieren2 = nullptr;
    QAction* LOC_umbruchoptimieren1 = nullptr;
    QAction* LOC_umbruchuebertragen = nullptr;
    QAction* LOdoppelnActn = nullptr;
    QScrollArea* Scroll = nullptr;
    TOverviewPaintBox* uebersichtPaintBox = nullptr;
    QCheckBox* Csatzanfaenge = nullptr;
    QCheckBox* Ctaktstrichanzeigen = nullptr;
    QCheckBox* Czeilenumbrucheintragen = nullptr;
    QCheckBox* Cpausentakte = nullptr;
    QRadioButton* RtaktzaehlungFORT = nullptr;
    QRadioButton* RtaktzaehlungMUS = nullptr;
    QCheckBox* Cgliederung = nullptr;
    QLabel* Lzeilen = nullptr;
    QLabel* Lseiten = nullptr;

    void FormShow();
    // Rebuilds from the list and the display controls, then repaints.
    void BuildBreakOverview();
    void CtaktstrichanzeigenClick();

    // The paint box's events.
    void PaintBoxMouseDown(int x, int y);
    void PaintBoxDblClick();
    // The commands that open dialogs.
    void Seiteneinstellungen();
    void Taktumbruchinformationen();
    void NeuUmbrechen();
    void UmbruchUebertragen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
};

// "Umbrechen": the four re-breaking settings.
class TUmbrechenNeuForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TUmbrechenNeuForm(QWidget* parent = nullptr);

    QLineEdit* ENotendichte = nullptr;
    QLineEdit* ETakteproZeile = nullptr;
    QRadioButton* RAbMarkZeile = nullptr;
    QRadioButton* RAbVorne = nullptr;
    QRadioButton* RSatz = nullptr;
    QRadioButton* RMitNotendichte = nullptr;
    QRadioButton* RMitXTaktenProZeile = nullptr;

    void Load(int density, int barsPerLine, int range, int method);
    int Density() const;
    int BarsPerLine() const; // at least 1
    int Range() const;
    int Method() const;
};

// "Taktumbruchinformationen": one bar entry of the shown list.
class Teinzeltaktform : public TMvdDialog {
    Q_OBJECT

public:
    Teinzeltaktform(const TLayoutItemList& items, TBarEntry& entry, QWidget* parent = nullptr);

    TSpinEditEx* Staktlaenge = nullptr;
    TSpinEditEx* Spausentakte = nullptr;
    QCheckBox* Cpausen = nullptr;
    TSpinEditEx* Sleer = nullptr;
    QLineEdit* Etaktnr = nullptr;
    QLabel* LLOBname = nullptr;
    QPushButton* BitBtn1 = nullptr;

protected:
    bool StoreValues() override;

private:
    void ShowSheetName();
    const TLayoutItemList& m_items;
    TBarEntry& m_entry;
};

// "Übernahme Umbruch": the layout whose breaks the shown list takes.
class TUmbruchUebernahmeForm : public TMvdDialog {
    Q_OBJECT

public:
    // Lists every layout of the work except the one shown.
    TUmbruchUebernahmeForm(int currentLayout, QWidget* parent = nullptr);

    QTreeWidget* layoutlist = nullptr;
    QCheckBox* CheckZeilen = nullptr;
    QCheckBox* CheckRandzeilen = nullptr;
    QCheckBox* CheckTextblock = nullptr;

    // The chosen layout's index, -1 none.
    int Chosen() const;
    TBreakTransfer What() const;
};

// "Umbruch Übersicht..." on the current layout: one undo entry "Umbruch",
// the settings written back and the lines brought up to date on OK, the
// entry applied and dropped on Cancel.
void Umbruchuebersicht_ActnExecute(QWidget* parent);
// The overview in template mode on a template's list; true on OK.
bool ShowTemplateOverview(QWidget* parent, TLayoutItemList& items);
// Gives the template management its way to the overview.
void InstallBreakOverview();

} // namespace mvd
