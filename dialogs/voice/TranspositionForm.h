// "Transposition": the current voice, a bar range of it or the selection
// into a new voice, into the same notes, into another voice or appended to
// one, to a key or by an interval, with a preview of one note before and
// after. The dialog edits the job its opener hands in.
#pragma once

#include "MvdDialog.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSlider;

namespace mvd {

class Ttberframe;
class Ttndframe;
class TschluesselFrame;
struct TTransformJob;

// What the preview shows: a bar's clef, key and note before, and the
// target clef, key and note after.
struct TTransposePreviewState {
    bool HasNote = false;
    int SourceClef = 0, SourceKeyByte = 8, SourceStep = 0, SourceAccidental = 0;
    int TargetClef = 0, TargetKeyByte = 8, TargetStep = 0, TargetAccidental = 0;
};

// Two staves in the music font at 22 pixels, one below the other (before
// and after), painted through a drawing context as the score paints.
class TTransposePreview : public QWidget {
public:
    explicit TTransposePreview(QWidget* parent = nullptr);
    void SetState(const TTransposePreviewState& state);
    const TTransposePreviewState& State() const { return m_state; }
    QSize sizeHint() const override { return { 190, 132 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TTransposePreviewState m_state;
};

class TTranspositionForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TTranspositionForm(TTransformJob& job, QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QSlider* ZTonart = nullptr;
    QLabel* LTonart = nullptr;
    QLabel* LStimmung = nullptr;
    QLabel* LZielTonart = nullptr;
    QSlider* Intervallgroesse = nullptr;
    QLabel* LIntervall = nullptr;
    QRadioButton* RGross = nullptr;
    QRadioButton* RKlein = nullptr;
    QRadioButton* RUebermaessig = nullptr;
    QRadioButton* RVermindert = nullptr;
    QRadioButton* RRein = nullptr;
    QRadioButton* Rnach_oben = nullptr;
    QRadioButton* Rnach_unten = nullptr;
    QCheckBox* XOktave = nullptr;
    QLabel* Lquellstimmenname = nullptr;
    QRadioButton* RMarkiert = nullptr;
    QRadioButton* RGanzeStimme = nullptr;
    QRadioButton* RTakte = nullptr;
    Ttberframe* Quelltakte = nullptr;
    QRadioButton* RNeueStimme = nullptr;
    QRadioButton* RVorhandeneNoten = nullptr;
    QRadioButton* RInStimme = nullptr;
    QComboBox* CZielStimme = nullptr;
    QRadioButton* RAnStimme = nullptr;
    QComboBox* CAnStimme = nullptr;
    Ttndframe* ZielTakt = nullptr; // never read, so never shown
    TschluesselFrame* schluesselFrame = nullptr;
    QCheckBox* XNoten = nullptr;
    QCheckBox* XSymbole = nullptr;
    QCheckBox* XAkkordsymbole = nullptr;
    QRadioButton* RVorzeichenAnfang = nullptr;
    QRadioButton* RVorzeichenJedeNote = nullptr;
    QRadioButton* RVorzeichenNicht = nullptr;
    QCheckBox* XAutoformat = nullptr;
    QComboBox* CFormatset = nullptr;
    TTransposePreview* Vorschau = nullptr;

    void FormShow();
    void QuelltakteETaktbereichChange();
    void IntervallgroesseChange();
    void Rnach_obenClick(); // redraws the preview

protected:
    bool StoreValues() override;

private:
    void ShowSourceBar();
    int SourceKeyByte() const;

    TTransformJob& m_job;
    bool m_filling = false;
};

int RunTransposition(QWidget* parent, TTransformJob& job);

} // namespace mvd
