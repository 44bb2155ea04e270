// The controls of a page set-up as page settings and layout creation show
// them: format and size, margins, their units with live conversion,
// double-sided layout, vertical balance and the first page's number.
#pragma once

#include "PageRecords.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace mvd {

class TPageSetupPanel : public QWidget {
    Q_OBJECT

public:
    explicit TPageSetupPanel(QWidget* parent = nullptr);

    QComboBox* CSeitenformat = nullptr;
    QLineEdit* ELaenge = nullptr;
    QLineEdit* EBreite = nullptr;
    QComboBox* einheit_formatbox = nullptr;
    QLineEdit* ESeitenrOb = nullptr;
    QLineEdit* ESeitenrUnt = nullptr;
    QLineEdit* ESeitenrRe = nullptr;
    QLineEdit* ESeitenrLi = nullptr;
    QComboBox* seitenraenderbox = nullptr;
    QCheckBox* XDoppelsLayout = nullptr;
    QCheckBox* XVertikalerAusgleich = nullptr;
    QLineEdit* EZaehlgBeginnBeiSeit = nullptr;

    void ShowPage(const TPageSetup& page);
    // The shown values into the block (its other bytes stay); false with a
    // message, the block untouched, when a value is no number or does not
    // fit its field.
    bool ReadPage(TPageSetup& page);
    // Length and width typed only for "frei"; a named format shows its size
    // in the size unit.
    void CSeitenformatChange();
    // The margins converted into the newly chosen unit.
    void seitenraenderboxChange();

private:
    bool m_filling = false;
    int m_marginUnit = 0;
};

} // namespace mvd
