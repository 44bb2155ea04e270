// "Formatieren": one of the parameter set's five format sets edited in the
// option tree, and the bar range of the cursor voice it is applied to. The
// option tree is a widget of its own so that other pages can show a format
// set the same way.
#pragma once

#include "FormatSet.h"
#include "MvdDialog.h"
#include "ObjectNames.h"

#include <QTreeWidget>

#include <array>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QToolButton;

namespace mvd {

struct TFormatRequest;
struct TParameterSet;
class Ttberframe;

// The catalogue index an item shows.
constexpr int FormatItemIndexRole = Qt::UserRole + 1;

// The catalogue under its nine headings; options are checkable items that
// show whether their code stands in the working codes. Checking one applies
// the exclusion groups.
class TFormatOptionTree : public QTreeWidget {
    Q_OBJECT

public:
    explicit TFormatOptionTree(QWidget* parent = nullptr);

    void BuildFormatTree();
    // The check marks from the working codes.
    void MarkSelectedFormats();
    std::string& Codes() { return m_codes; }
    void SetCodes(const std::string& codes);
    // Checks (or unchecks) the option of the catalogue index.
    void ChooseOption(int catalogueIndex, bool checked);
    QTreeWidgetItem* ItemOfCode(int code) const;

signals:
    void CodesChanged();

private:
    std::string m_codes;
    bool m_marking = false;
};

class TFormatierenForm : public TMvdDialog {
    Q_OBJECT

public:
    TFormatierenForm(TParameterSet& parameters, TFormatRequest& request, int voice, QWidget* parent = nullptr);

    void FormShow();
    void formatviewClick();
    void formatviewDblClick();
    void CauswahlClick();
    void SpeedButton1Click(int setIndex);
    void SpeedButton5Click();
    // The set the working codes were last loaded from, -1 none.
    int LoadedSet() const { return m_loadedSet; }
    int PressedSet() const;

    TFormatOptionTree* formatview = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Lbeschr = nullptr;
    QCheckBox* Causwahl = nullptr;
    // "Set 1", "Set 2", "Eingabe", "Schlagzeug", "Transkription".
    std::array<QToolButton*, 5> SetButtons {};
    QToolButton* SpeedButton5 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QRadioButton* RMarkiert = nullptr;
    QRadioButton* RTakte = nullptr;
    Ttberframe* tberframe1 = nullptr;

protected:
    bool StoreValues() override;
    void showEvent(QShowEvent* event) override;

private:
    void LoadSet(int setIndex);

    TParameterSet& m_parameters;
    TFormatRequest& m_request;
    int m_voice;
    int m_remembered = -1;
    int m_loadedSet = 0;
    bool m_guard = false;
    bool m_shown = false;
};

// Runs the dialog for the re-format command.
int ShowFormatierenForm(TFormatRequest& request, QWidget* parent);

} // namespace mvd
