// "Taktparameter": the header of one bar (metre, key, clef, staff lines,
// section start, counting, outline mark, barlines, volta, transposing
// instrument and the conditional jumps of playback). It edits a copy of
// the header and of the bar's text lines, which its opener writes back.
#pragma once

#include <QFont>

#include "Bar.h"
#include "MvdDialog.h"
#include "OutlineMarkEdits.h"

#include <array>
#include <set>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QTabWidget;

namespace mvd {

class TKeySignaturePreview;
class TschluesselFrame;
struct TParameterSet;
struct TWorkHeader;

// One transposing instrument in one key.
struct TInstrumentTransRec {
    const char* Name;
    const char* Variant;
    const char* Key;
    bool Higher;
    bool Octave;
};
// The 35 rows in the order the instrument boxes list them.
const std::vector<TInstrumentTransRec>& InstrumentTable();
// "Fis" .. "Ges" for slider positions 1..13 (7 is "C").
const std::array<const char*, 13>& KeyNames();
// The refusal of a metre, empty when it is allowed: exactly one of the two
// 0, or a bar longer than 2040 units.
std::string MetreProblem(int numerator, int denominator);

class Ttaktparamform : public TMvdDialog {
    Q_OBJECT

public:
    // header: the work's header, whose font table the volta font is looked
    // up and added in; parameters: the defaults of spaces and volta heights.
    Ttaktparamform(TWorkHeader& header, const TParameterSet& parameters, QWidget* parent = nullptr);

    // Set by the opener before showing.
    TBarHeader BarCopy;
    std::vector<std::string> BarTexts; // the bar's text lines, a copy
    int BarIndex = 0;
    // The voice of the bar; the outline-mark overview works on its bars.
    int VoiceIndex = -1;
    int SectionsBefore = 0;
    bool HasTemplate = false;
    std::string TemplateName;
    bool OpenedOnPage = false;

    void FormShow();
    void XSatzanfangClick();
    void DrawKeyPreview();
    void SelectTransposingInstrument();
    void CInstrumentClick();
    void CInstrTransChange();
    void SetTavoClick(int kind);
    void SetTahiClick(int kind);
    void VoltaButton(int which); // 1 "Haus 1", 2 "Haus 2", 3 "Hausmitte", 4 "Haus löschen"
    void HoehenautomatikClick();
    void BSchriftClick();
    void CbedClick();
    // "Gliederungszeichenübersicht": the outline-mark dialog on the voice's
    // bars, without an undo entry; the bar's mark is read back.
    void BGliederungClick();

    QTabWidget* PageControl1 = nullptr;
    QLineEdit* EMetrumZaehler = nullptr;
    QLineEdit* EMetrumNenner = nullptr;
    QRadioButton* RMetrum = nullptr;
    QRadioButton* RMetrumC = nullptr;
    QRadioButton* RMetrumAllaBreveC = nullptr;
    QCheckBox* XKeinMetrum = nullptr;
    std::array<QRadioButton*, 3> RNenner {};
    QSlider* ZVorzeichen = nullptr;
    QPushButton* SvorzB = nullptr;
    QPushButton* SVorzK = nullptr;
    QGroupBox* Vorzeichen = nullptr;
    TKeySignaturePreview* zeilenimage = nullptr;
    QComboBox* CLinien = nullptr;
    QCheckBox* XSatzanfang = nullptr;
    std::array<QCheckBox*, 3> SatzOptionen {};
    QLineEdit* Emetronom = nullptr;
    QLabel* Lnenn = nullptr;
    TschluesselFrame* schluesselFrame1 = nullptr;
    QLabel* Lsatznr = nullptr;
    QLabel* LVorlage1 = nullptr;
    QLabel* LVorlage2 = nullptr;
    QLineEdit* EMusZaehlung = nullptr;
    QLabel* LMusZaehlung = nullptr;
    QCheckBox* XNichtMitzaehlen = nullptr;
    QCheckBox* Cauftakt = nullptr;
    QLineEdit* EGliederungszeichen = nullptr;
    QLabel* LGliederungszeichen = nullptr;
    QPushButton* BGliederung = nullptr;
    QLineEdit* Emarker = nullptr;
    QLabel* Lsatznr2 = nullptr;
    QComboBox* CInstrument = nullptr;
    QComboBox* CInstrTrans = nullptr;
    QRadioButton* RTranspositionOben = nullptr;
    QRadioButton* RTranspositionUnten = nullptr;
    QCheckBox* XOktaviert = nullptr;
    QSlider* ZInstrTonart = nullptr;
    QLabel* LInstrTonart = nullptr;
    std::array<QRadioButton*, 4> Tavo {};
    std::array<QRadioButton*, 8> Tahi {};
    QLineEdit* ETVfpL = nullptr;
    QLineEdit* ETVfp = nullptr;
    QLineEdit* ETVfpR = nullptr;
    QLineEdit* ETHfpL = nullptr;
    QLineEdit* ETHfp = nullptr;
    QLineEdit* ETHfpR = nullptr;
    QLabel* LVorlage3 = nullptr;
    QPushButton* StVo = nullptr;
    QPushButton* StOb = nullptr;
    QPushButton* StHi = nullptr;
    std::array<QRadioButton*, 4> RHausLabel {}; // none, "1.", "2.", "Text:"
    QLineEdit* EHauswort = nullptr;
    QPushButton* BSchrift = nullptr;
    QLabel* LSchrift = nullptr;
    QLineEdit* HoeheUeberZeile = nullptr;
    QLineEdit* HoeheHaus = nullptr;
    QCheckBox* Hoehenautomatik = nullptr;
    std::array<QPushButton*, 4> HausButtons {};
    QWidget* vorschaubox = nullptr;
    QLabel* LVorlage4 = nullptr;
    std::array<QCheckBox*, 3> Cbed {};
    std::array<QLineEdit*, 3> Edurchspiel {};
    std::array<QComboBox*, 3> Cdurchspiel {};
    std::array<QCheckBox*, 3> Wdurchspiel {};

    // What the volta preview draws.
    int PreviewHookHeight() const;
    QString PreviewLabel() const;
    // The volta font as the preview draws it (the label shows it smaller).
    const QFont& PreviewFont() const { return m_voltaFont; }

protected:
    bool StoreValues() override;

private:
    void ShowFontName();
    void Touch(QObject* control);
    bool Touched(QObject* control) const { return m_touched.count(control) != 0; }
    void Watch(QObject* control);

    TWorkHeader& m_header;
    const TParameterSet& m_parameters;
    bool m_filling = false;
    bool m_settingMetre = false;
    uint8_t m_openingDenominator = 0;
    int m_voltaFontSize = 0;
    QFont m_voltaFont;
    // Controls the user changed since showing; the others keep what they
    // could not show.
    std::set<QObject*> m_touched;
};

} // namespace mvd
