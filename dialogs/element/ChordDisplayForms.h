// How a layout sheet writes chord symbols and draws chord diagrams: the
// chord display block, the sheet's options (bytes 0-17) followed by its
// settings (7 bytes). Both dialogs work on the caller's arrays; they edit
// bytes 0-16 and carry the rest.
#pragma once

#include "MvdDialog.h"
#include "PageRecords.h"

#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace mvd {

class TEditZahl;
class TRadioGroup;

using TSheetSettings = std::array<uint8_t, 7>;

class TAkkordsymbolDarstellungForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TAkkordsymbolDarstellungForm(QWidget* parent = nullptr);

    // The caller's block, changed on OK and by "Konzepteinstellung".
    TSheetOptions* DisplayBlock = nullptr;
    TSheetSettings* DisplaySettings = nullptr;

    void FillChordDisplayCombos();
    void SetSteirischeClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SkonzeptClick();

    QRadioButton* RAkkordtonZeichen = nullptr;
    QRadioButton* RAkkordtonSilbe = nullptr;
    QCheckBox* CAkkordtonKlein = nullptr;
    // Major ... added note: the suffix list and its "kl. Schrift".
    std::array<QComboBox*, 7> SuffixBoxes {};
    std::array<QCheckBox*, 7> SmallBoxes {};
    std::vector<QRadioButton*> RIntervall;
    QComboBox* Cbasstonjustbox = nullptr;
    QCheckBox* CgrZiffern = nullptr;
    QCheckBox* ChBASSklein = nullptr;
    QCheckBox* CKreis = nullptr;
    QRadioButton* RBasstonZeichen = nullptr;
    QRadioButton* RBasstonSilbe = nullptr;
    QCheckBox* RintervADDunten = nullptr;
    QCheckBox* CAkkordsymbolDarstellen = nullptr;
    std::vector<QRadioButton*> RSchreibweise;
    QPushButton* SetSteirische = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* Skonzept = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool StoreValues() override;

private:
    void ApplyTablaturePreset(bool largeNumerals);
    bool m_shown = false;
};

class TGitgriffDarstellungForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TGitgriffDarstellungForm(QWidget* parent = nullptr);

    TSheetOptions* DisplayBlock = nullptr;

    void FormShow();

    QRadioButton* RinstrNix = nullptr;
    QRadioButton* Rinstr0 = nullptr;
    QRadioButton* Rinstr1 = nullptr;
    QRadioButton* Rinstr2 = nullptr;
    TRadioGroup* RadioGroup1 = nullptr;
    TRadioGroup* RadioGroup2 = nullptr;
    QCheckBox* CLeersaiten = nullptr;
    QCheckBox* CNichtAnschlagen = nullptr;
    TEditZahl* Eskalierung = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool StoreValues() override;

private:
    bool m_shown = false;
};

} // namespace mvd
