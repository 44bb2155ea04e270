// The accordion-tablature dialogs: the transcription of a voice range for
// each of the three models, the back-transcription, the change of the
// Steirische display variant, and the journal of a transcription's
// messages. Each edits the job its opener hands in and runs no engine.
#pragma once

#include "MvdDialog.h"

#include <QWidget>

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace mvd {

class Ttberframe;
class Ttndframe;
struct TTransformJob;
enum class TAccordionModel;

// The picture of a Steirische notation variant: a row-3 and a row-4 note
// marked as the variant marks them, drawn with the music font.
class TVariantPicture : public QWidget {
public:
    explicit TVariantPicture(QWidget* parent = nullptr);
    void SetType(int type);
    int Type() const { return m_type; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_type = 2;
};

// What the transcription, back-transcription and display-variant dialogs
// share: the source range, the target, the formatting and, for the first
// two, the instrument and the transcribed content.
class TTransformFormBase : public TMvdDialog {
    Q_OBJECT

public:
    TTransformFormBase(TTransformJob& job, const char* name, const QString& caption, QWidget* parent);

    QLabel* LStimme = nullptr; // the source voice's name
    Ttberframe* quelltakte = nullptr;
    QRadioButton* Rganzestimme = nullptr;
    QRadioButton* RTakte = nullptr;
    QRadioButton* RNeueStimme = nullptr;
    QRadioButton* RVorhandeneNoten = nullptr;
    QRadioButton* RInStimme = nullptr;
    QComboBox* CZielStimme = nullptr;
    Ttndframe* ZielTakt = nullptr; // never read, so never shown
    QComboBox* Cinstrumentenliste = nullptr;
    QPushButton* BInstrumentendefinition = nullptr; // edits the chosen instrument
    std::array<QCheckBox*, 6> XInhalt {}; // the transcribed content, bits 1 .. 32
    QLineEdit* EAkkordhoehe = nullptr;
    QCheckBox* XAutoformat = nullptr;
    QComboBox* CFormatset = nullptr;
    QLabel* LWarnung = nullptr;

    // Handlers.
    void RganzestimmeClick();
    void quelltakteETaktbereichChange();
    void BInstrumentendefinitionClick();

protected:
    // Builders, called by the constructors of the forms in this order.
    void AddSource();
    void AddInstrument(TAccordionModel model);
    void AddTarget();
    void AddContent();
    void AddFormatting();
    // "Schließen" with its hint: keeps the settings without transcribing.
    void ShowKeepSettingsButton();
    // Fills what the builders made from the job; false when the model has
    // no instrument (the dialog then stays unfilled, only "Abbrechen" works).
    bool ShowCommon();
    // Bars, range mode, target, masks, formatting and the default
    // instrument into the job.
    void StoreCommon();
    // The range the radio buttons and the frame name (1-based); empty
    // when neither button is checked.
    bool SourceRange(int& first, int& last) const;
    virtual void RangeChanged() {}

    TTransformJob& m_job;
    TAccordionModel m_model {};
    bool m_hasModel = false;
    bool m_filling = false;
};

class TTranskriptionSteirischeForm : public TTransformFormBase {
    Q_OBJECT

public:
    TTranskriptionSteirischeForm(TTransformJob& job, QWidget* parent = nullptr);

    QComboBox* ComboBox2 = nullptr; // "Darstellungsvariante Diskant"
    TVariantPicture* Variantenbild = nullptr;
    QComboBox* CBassform = nullptr; // hidden
    // The pattern boxes in the order the dialog lays them out.
    QComboBox* C24 = nullptr;
    QComboBox* C34 = nullptr;
    QComboBox* C44 = nullptr;
    QComboBox* C38 = nullptr;
    QComboBox* C68 = nullptr;
    QLineEdit* EBalghoehe = nullptr;
    QComboBox* CBalgDicke = nullptr;
    QLabel* LBegleitschrift = nullptr;
    QPushButton* BTabulaturzeichenschrift = nullptr;

    void FormShow();
    void ComboBox2Change();
    void BTabulaturzeichenschriftClick();

protected:
    bool StoreValues() override;
    void RangeChanged() override;

private:
    // The box of job accompaniment slot i (the job's order 2/4, 4/4, 3/4,
    // 6/8, 3/8).
    QComboBox* PatternBox(int slot) const;
    uint32_t m_font = 0;
};

class TTranskriptionClubmodellForm : public TTransformFormBase {
    Q_OBJECT

public:
    TTranskriptionClubmodellForm(TTransformJob& job, QWidget* parent = nullptr);
    QComboBox* CVariante = nullptr;
    QComboBox* CBassbezeichnung = nullptr;
    void FormShow();

protected:
    bool StoreValues() override;
    void RangeChanged() override;
};

class TTranskriptionSchwyzeroergeliForm : public TTransformFormBase {
    Q_OBJECT

public:
    TTranskriptionSchwyzeroergeliForm(TTransformJob& job, QWidget* parent = nullptr);
    QComboBox* CVariante = nullptr;
    void FormShow();

protected:
    bool StoreValues() override;
};

// "Rücktranskription": the model follows the clef (13 Steirische, 14 Club
// model, 15 and 16 Schwyzerörgeli). "Schließen" closes without storing.
class Truecktransform : public TTransformFormBase {
    Q_OBJECT

public:
    Truecktransform(TTransformJob& job, int clef, QWidget* parent = nullptr);
    QLabel* Linstrument = nullptr;
    void FormShow();

protected:
    bool StoreValues() override;
};

// "Wechsel der Darstellungform" of Steirische tablature.
class TTransWechselForm : public TTransformFormBase {
    Q_OBJECT

public:
    TTransWechselForm(TTransformJob& job, QWidget* parent = nullptr);
    QComboBox* ComboBox2 = nullptr;
    TVariantPicture* Variantenbild = nullptr;
    void FormShow();

protected:
    bool StoreValues() override;
};

// "Transkriptionsjournal": the messages of TranscriptionMessages().
class TTransJournalForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TTransJournalForm(QWidget* parent = nullptr);
    QTableWidget* Journal = nullptr;
    void FormShow();
};

// The accordion model of a tablature clef number; -1 for other clefs.
int BackTranscriptionModel(int clef);

// Runs the dialogs for the dialog hooks.
int RunAccordionTranscription(QWidget* parent, int model, TTransformJob& job);
int RunBackTranscription(QWidget* parent, TTransformJob& job, int clef);
int RunTranscriptionVariant(QWidget* parent, TTransformJob& job);
void RunTranscriptionJournal(QWidget* parent);

} // namespace mvd
