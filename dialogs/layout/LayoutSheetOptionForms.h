// The five small dialogs the layout-sheet editor opens from its tool bar:
// bar lines, bar numbers (with a preview), outline marks, rests and
// instrument labels. Each reads the values it is handed and hands them back
// on OK; the editor copies them into its sheet.
#pragma once

#include "MvdDialog.h"
#include "SheetFields.h"

#include <QWidget>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

namespace mvd {

class TEditZahl;
class TRadioGroup;
struct TWork;

class TLOBTaktstricheForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TLOBTaktstricheForm(QWidget* parent = nullptr);
    void FormShow();

    uint8_t BarLineStyle = 0;
    uint8_t RepeatStyle = 0;

    TRadioGroup* Taktstrichform = nullptr;
    QRadioButton* RWdh1 = nullptr;
    QRadioButton* RWdh2 = nullptr;

protected:
    bool StoreValues() override;
};

// The bar-number block of a sheet, as the dialog edits it.
struct TBarNumberBlock {
    uint8_t Mode = 0;
    uint8_t Frame = 0;
    int32_t Offset = 0; // points behind the bar start
    int32_t Height = 0; // points above the staff base line
    uint8_t Flags = 0;
    uint8_t Further = 0;
};
TBarNumberBlock BarNumberBlockOf(const TSystemDef& sheet);
void PutBarNumberBlock(TSystemDef& sheet, const TBarNumberBlock& block);

class TBarNumberPreview;

class TLOBTaktzahlenForm : public TMvdDialog {
    Q_OBJECT

public:
    TLOBTaktzahlenForm(TWork& work, QWidget* parent = nullptr);
    void FormShow();
    // Packs the controls into Block.
    void StoreBarNumberOptions();
    void schriftaendernbtnClick();

    TBarNumberBlock Block;
    int32_t StaffHeight = 160; // model units: the first staff's line height x 8

    QCheckBox* XTaktzEinbl = nullptr;
    QComboBox* CIntervall = nullptr;
    QComboBox* CGestaltung = nullptr;
    TEditZahl* SPosUebNotZeile = nullptr;
    TEditZahl* SPosHintTaktAnf = nullptr;
    TRadioGroup* Rausrichtung = nullptr;
    QCheckBox* XDurchlTaktzEinbl = nullptr;
    QCheckBox* XTaktzAmSatzanfUnterdr = nullptr;
    QLabel* LSchrift = nullptr;
    QPushButton* schriftaendernbtn = nullptr;
    TBarNumberPreview* PaintBox1 = nullptr;

protected:
    bool StoreValues() override;

private:
    void Changed();
    TWork& m_work;
    bool m_filling = false;
};

// The preview box of the bar-number dialog (153 x 89 pixels).
class TBarNumberPreview : public QWidget {
    Q_OBJECT

public:
    TBarNumberPreview(TLOBTaktzahlenForm& form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TLOBTaktzahlenForm& m_form;
};

// The sample number the preview shows for a mode ("" for mode 0).
const char* BarNumberSample(int mode);

class TLOBGliederungszeichenForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TLOBGliederungszeichenForm(QWidget* parent = nullptr);
    void FormShow();

    uint8_t Style = 0;
    int32_t Height = 0;

    QCheckBox* EinblendenCheck = nullptr;
    QComboBox* CArt = nullptr;
    QComboBox* CRahmen = nullptr;
    TEditZahl* SPosUebNotZeile = nullptr;

protected:
    bool StoreValues() override;
};

class TLOBPausenForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TLOBPausenForm(QWidget* parent = nullptr);
    // The controls from the three fields and the staff count; the fields
    // from the controls.
    void Fill(uint8_t restOptions, uint8_t churchLimit, uint8_t restLines, int staffCount);
    void Read(uint8_t& restOptions, uint8_t& churchLimit, uint8_t& restLines) const;

    QCheckBox* XPausenZusfass = nullptr;
    QSpinBox* SKirchPausBisTakt = nullptr;
    TRadioGroup* RadioGroup1 = nullptr;
    QRadioButton* RpausenzeilenOK = nullptr;
    QRadioButton* RpausenzeilenKO = nullptr;
    QCheckBox* AlleSystemeSatzanfang = nullptr;
};

class TLOBInstrBeschrForm : public TMvdDialog {
    Q_OBJECT

public:
    // The sheet takes the dialog's values on OK; the staff rows are the
    // editor's own: flag changes act on them at once.
    TLOBInstrBeschrForm(TWork& work, TSystemDef& sheet, TSystemZeilenListe& rows, QWidget* parent = nullptr);
    void FormShow();
    void ListView1SelectItem();
    void BKurzSchriftAendernClick();
    void BLangSchriftAendernClick();

    QCheckBox* XInstrumBeschriftAnz = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QCheckBox* XKurzbeschriftg = nullptr;
    QCheckBox* XLangeBeschriftSatzanf = nullptr;
    QCheckBox* XAnSchweifspitze = nullptr;
    QCheckBox* XInstrumstimmAng = nullptr;
    QRadioButton* RInD = nullptr;
    QRadioButton* RInRe = nullptr;
    QRadioButton* RD = nullptr;
    QRadioButton* RRe = nullptr;
    TEditZahl* EAbstandLKurz = nullptr;
    TEditZahl* EAbstandLLang = nullptr;
    QComboBox* CAusrichtungKurz = nullptr;
    QComboBox* CAusrichtungLang = nullptr;
    QLabel* LSchrift1 = nullptr;
    QLabel* LSchrift2 = nullptr;

protected:
    bool StoreValues() override;

private:
    // Byte index of the label flags of every selected row (4: the tuning
    // notation).
    void WriteLabelByte(size_t index, uint8_t value);
    void ChooseLabelFont(int32_t& fontId, QLabel* label);
    TWork& m_work;
    TSystemDef& m_sheet;
    TSystemZeilenListe& m_rows;
    int32_t m_shortFont = 0;
    int32_t m_longFont = 0;
    bool m_filling = false;
};

} // namespace mvd
