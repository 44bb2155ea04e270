// "MELVARD Browser": lists the works below a folder with their voices,
// layouts and the voices of a category, and opens one of them. The scan
// runs one step per turn of the dialog's event loop, so stop, tabs and
// sorting stay live while it runs.
#pragma once

#include "MvdDialog.h"
#include "WorkBrowserScan.h"

#include <QStringList>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;
class QTreeWidget;

namespace mvd {

class TMvdBrowserForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TMvdBrowserForm(QWidget* parent = nullptr);

    // Set by the opener: the open work's path, the works folder (V0) and the
    // program-wide category list (Windows-1252).
    std::string WorkPath;
    std::string WorksFolder;
    std::vector<std::string> Categories;

    // "Öffnen": the chosen file and layout position (-1 none).
    std::string ResultPath;
    int ResultLayout = -1;

    QLineEdit* Epfad = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QCheckBox* Csub = nullptr;
    QPushButton* Startbtn = nullptr;
    QPushButton* stopbtn = nullptr;
    QPushButton* loadbtn = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QTreeWidget* werkview = nullptr;
    QTreeWidget* stimmeview = nullptr;
    QTreeWidget* Layoutview = nullptr;
    QTreeWidget* katstimmeview = nullptr;
    QListWidget* katliste = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Ldateien = nullptr;
    QLabel* Lstimmen = nullptr;
    QLabel* Llayouts = nullptr;

    void FormShow();
    void StartbtnClick();
    void SpeedButton1Click();
    void stopbtnClick();
    void loadbtnClick();
    void BitBtn1Click();
    // The text "Exportieren" puts on the clipboard for a list.
    static QString ExportText(const QTreeWidget& list);
    void SortList(QTreeWidget* list, int column);
    bool Scanning() const;

    void done(int result) override;

private:
    void ScanStep();
    void AddRows(const TBrowsedWork& file, int index);
    void EndScan();
    QTreeWidget* ShownList() const;

    TWorkBrowserScan m_scan;
    QTimer* m_timer = nullptr;
    int m_voices = 0;
    int m_layouts = 0;
    int m_sortWerk = -1;
    int m_sortStimme = -1;
    int m_sortLayout = -1;
    QStringList m_found; // categories met, first spelling
    QPushButton* m_suche = nullptr;
};

// "Kategoriepflege": the category list as an editable grid, rows movable.
class TKatForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TKatForm(QWidget* parent = nullptr);

    std::vector<std::string> Categories; // Windows-1252, in and out

    QTableWidget* StringGrid1 = nullptr;

    void FormShow();

protected:
    bool StoreValues() override;
};

} // namespace mvd
