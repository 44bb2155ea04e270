// "Parameter: Symbol": the attributes of the selected symbols of one kind,
// changed on every selected element at once. One common page "Position /
// Farbe", the settings page of the kind and, for kinds that carry playback
// directives, the page "MIDI".
#pragma once

#include "FontRec.h"
#include "MvdDialog.h"
#include "ResourceFiles.h"
#include "SelectionField.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QWidget;

namespace mvd {

class TActiveBuffer;
class TDirectiveGroupPanel;
class TEditZahl;
class TFontButton;
class TGlyphComboBox;
class TKeySignaturePreview;
class TRadioGroup;
class TSpinEditEx;
class TschluesselFrame;
struct TBar;
struct TDirectiveGroups;
struct TVoice;

// Each control of a kind page is bound to a selection attribute through a TSelectionField kept in
// m_fields. FormShow fills those fields once, when the form is first shown. StoreValues writes
// them back on OK. It then runs the writes that need more than one field or some extra logic.
class TSymbolForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TSymbolForm(QWidget* parent = nullptr);
    ~TSymbolForm() override;

    // Set by the opener before showing.
    TActiveBuffer* Selection = nullptr;
    // The kind number that is tested against the Kind* constants. It picks the settings page
    // through KindPageName, decides which fields BindKindFields creates, and looks up the MIDI
    // option mask in ChoosePages.
    int SymbolKind = 0;
    // Passed to FillColourBox when the common page fills its colour list.
    TVoice* CursorVoice = nullptr;
    // The bar that Hoehe2Change searches for a note to couple the symbol to, and whose header clef
    // DrawKeyPreview uses. When it is null, no coupling is found and the preview uses clef 0.
    TBar* CursorBar = nullptr;
    // Handed to the type combo boxes by FillKindPage. When it is empty, the "Typ" row on the
    // "Einstellungen" page stays hidden.
    std::vector<uint8_t> KindGlyphs;
    // When true, FormShow runs ApplyReferenceMode after filling. The filled values stay visible,
    // but the appearance controls are disabled, and the writes that test isEnabled then leave them
    // alone.
    bool EditReferenceOnly = false;
    // The main window's word list and the kind's shortcut as menus write it.
    const TRecordList* WordList = nullptr;
    // Shown as it is in the Tastenkuerzel label; this form never parses it.
    std::string KindShortcutText;

    // True only while FormShow fills the controls. TaktanfangClick, TaktendeClick and
    // WortAuswahlChange test it so that filling never writes into the selection.
    bool Filling = false;
    // The word font found when the form opened, and the font byte common to the selection (0 when
    // the selected words differ). WortAuswahlChange puts them back once a typed word stops
    // matching a listed word.
    TFontRec WordFont;
    int WordFontId = 0;
    // Set while one letter control updates the others. The change handlers of BuchstabeZ,
    // BuchstabeZNr and Buchstaben return at once while it is set, so one edit does not bounce
    // between the three controls.
    bool SyncingChar = false;
    const TDirectiveGroups& MidiGroups() const;

    // Fills every control from the selection; showing the form runs it once.
    void FormShow();
    QTabWidget* PageControl() const { return PageControl1; }

    // Handlers.
    void TaktanfangClick();
    void TaktendeClick();
    void Hoehe2Change();
    void XAnNoteGekoppeltClick();
    void BogenAutomatikClick();
    void SperreBogenClick();
    void CTeilungenChange();
    void BFarbeClick();
    // The key is passed by reference. The handler rejects a keystroke by replacing it with a null
    // QChar.
    void EingabeKeyPress(QChar& key);
    void BuchstabeZChange();
    void BuchstabeZNrChange();
    void BuchstabenSelectCell(int row, int column);
    void WortShow();
    void WortAuswahlChange();
    void SWortlisteClick();
    void RMetrumCClick();
    void RMetrumAllaBreveCClick();
    void SvorzBClick();
    void SVorzKClick();
    void DrawKeyPreview();

protected:
    // Runs FormShow on the first show only, so hiding and showing the form again does not
    // overwrite the user's edits.
    void showEvent(QShowEvent* event) override;
    // Returning false refuses OK, and nothing has been written at that point.
    bool StoreValues() override;

private:
    struct TPage;
    QWidget* AddPage(const QString& name, const QString& caption);
    void BuildCommonPage();
    void BuildLinePages();
    void BuildGlyphPages();
    void BuildTextPages();
    void BuildChangePages();
    void BuildInternalPage();
    void ChoosePages();
    void FillInternalPage();
    void FillCommonPage();
    void BindKindFields();
    void FillKindPage();
    bool CheckMetre();
    void WriteKindPage();
    void ApplyReferenceMode();
    // FillCommonPage has already hidden all six position buttons and their group. This shows the
    // group and only the buttons listed.
    void ShowPositionButtons(std::initializer_list<QRadioButton*> shown);
    void FillPositionChecks();
    void WritePositionChecks();
    void UpdateLockButton();
    void SetLetterCode(int code);
    void FillLetterFont();
    void ApplyWordFont(const TFontRec& font, int id);
    // Sets common to false and returns an empty string as soon as two selected elements have
    // different texts.
    QString CommonBarText(int byteNumber, bool& common) const;
    void WriteWordTexts(const std::string& text);
    // Takes ownership of the field and returns a reference to the stored copy, so a caller can
    // chain .Fill(Selection) onto it.
    TSelectionField& Bind(TSelectionField field);

    // Set by FormShow before anything else, so even a form without a selection never fills twice.
    bool m_shown = false;
    // Owned on the heap so that the references Bind returns stay valid while the vector grows.
    // FormShow clears it, and StoreValues writes the fields in the order they were bound.
    std::vector<std::unique_ptr<TSelectionField>> m_fields;

public:
    QTabWidget* PageControl1 = nullptr;
    // Common page.
    TSpinEditEx* Hoehe2 = nullptr;
    QLabel* LHoehe2 = nullptr;
    QRadioButton* RZeileDarueber = nullptr;
    QRadioButton* RAktuelleZeile = nullptr;
    QRadioButton* RZeileDarunter = nullptr;
    TEditZahl* EAusrichtung2 = nullptr;
    QComboBox* Cfarbbox = nullptr;
    QComboBox* CEbene = nullptr;
    QCheckBox* Clayoutspez = nullptr;
    QRadioButton* RAktuelleZaehlzeit = nullptr;
    QRadioButton* RTaktanfang = nullptr;
    QRadioButton* RTaktende = nullptr;
    QRadioButton* RZeilenanfang = nullptr;
    QRadioButton* RZeilenende = nullptr;
    QRadioButton* RZeileVorne = nullptr;
    QLabel* Lhoehenversatz = nullptr;
    TSpinEditEx* hoehenversatz = nullptr;
    QCheckBox* XAnNoteGekoppelt = nullptr;
    QLabel* Lzaez = nullptr;
    QLabel* Tastenkuerzel = nullptr;
    QGroupBox* PositionGroup = nullptr;
    // Slurs.
    QCheckBox* BogenKlein = nullptr;
    TSpinEditEx* BogenStuetzX = nullptr;
    TSpinEditEx* BogenStuetzY = nullptr;
    QRadioButton* BogenOben = nullptr;
    QRadioButton* BogenUnten = nullptr;
    QCheckBox* BogenGestrichelt = nullptr;
    QCheckBox* BogenAutomatik = nullptr;
    TSpinEditEx* bogennummer = nullptr;
    QToolButton* SperreBogen = nullptr;
    // Brackets with labels.
    QCheckBox* KlammerLangKlein = nullptr;
    TSpinEditEx* backenlaenge = nullptr;
    QRadioButton* KlammerOben = nullptr;
    QRadioButton* KlammerUnten = nullptr;
    QRadioButton* KlammerNormal = nullptr;
    QRadioButton* KlammerFett = nullptr;
    QRadioButton* KlammerGestrichelt = nullptr;
    TSpinEditEx* klammernr = nullptr;
    QRadioButton* KlammerBeschriftungnix = nullptr;
    QRadioButton* KlammerBeschriftungUeber = nullptr;
    QRadioButton* KlammerBeschriftungUnter = nullptr;
    QRadioButton* KlammerBeschriftungIn = nullptr;
    QLineEdit* KlammerBeschriftung = nullptr;
    QLabel* KlammerSchrift1 = nullptr;
    TFontButton* KlammerSchriftAendern = nullptr;
    // "Einstellungen".
    QCheckBox* Klein = nullptr;
    QLabel* LTyp = nullptr;
    TGlyphComboBox* CTypAnsicht = nullptr;
    QLabel* Llaenge = nullptr;
    TSpinEditEx* laenge = nullptr;
    QLabel* Lnummer = nullptr;
    TSpinEditEx* nummer = nullptr;
    QCheckBox* Einklammern = nullptr;
    QLabel* LEingabe = nullptr;
    QLineEdit* Eingabe = nullptr;
    // Numbers.
    QCheckBox* ZahlKlein = nullptr;
    TEditZahl* Ezahl = nullptr;
    TRadioGroup* ZahlUmrahmung = nullptr;
    TRadioGroup* ZahlZaehlung = nullptr;
    TRadioGroup* ZahlAttribut = nullptr;
    QCheckBox* ZahlHintergrund = nullptr;
    QLabel* TZahlSchrift1 = nullptr;
    TFontButton* ZahlSchrift = nullptr;
    // Ornament.
    QCheckBox* VerzierungKlein = nullptr;
    TGlyphComboBox* CVerzierungTyp = nullptr;
    QComboBox* VerzierungUeber = nullptr;
    QComboBox* VerzierungUnter = nullptr;
    // Arrow.
    QCheckBox* PfeilKlein = nullptr;
    TSpinEditEx* Pfeillaenge = nullptr;
    TSpinEditEx* PfeilWinkel = nullptr;
    TRadioGroup* PfeilAusfuehrung = nullptr;
    // Square bracket.
    QCheckBox* KlammerKlein = nullptr;
    TSpinEditEx* KlammerBreiteO = nullptr;
    TSpinEditEx* KlammerHoehe = nullptr;
    TSpinEditEx* KlammerBreiteU = nullptr;
    TRadioGroup* KlammerAusfuehrung = nullptr;
    // Strokes.
    QCheckBox* StrichKlein = nullptr;
    TSpinEditEx* StrichAusdehnung = nullptr;
    TSpinEditEx* StrichHoehendiff = nullptr;
    TRadioGroup* StrichAusfuehrung = nullptr;
    // Accordion register.
    QComboBox* CTeilungen = nullptr;
    QGroupBox* Teilung1 = nullptr;
    QGroupBox* Teilung2 = nullptr;
    QGroupBox* Teilung3 = nullptr;
    // Three panels, one for each Teilung group box. Box b of every panel is bound to bit b of byte
    // 7, so the three panels share one byte.
    std::vector<QCheckBox*> RegisterBoxes[3];
    TSpinEditEx* Akkordeongroesse = nullptr;
    // Parenthesis.
    QCheckBox* EinklammerungKlein = nullptr;
    TSpinEditEx* EinklammerungAbstand = nullptr;
    TSpinEditEx* EinklammerungGroesse = nullptr;
    QRadioButton* REinklammerungRund = nullptr;
    QRadioButton* REinklammerungEckig = nullptr;
    // Hatching.
    TSpinEditEx* SchraffurBreite = nullptr;
    TSpinEditEx* SchraffurHoehe = nullptr;
    QLabel* SchraffurFarbanzeige = nullptr;
    QPushButton* BFarbe = nullptr;
    // Packed as byte8 | byte9 << 8 | byte10 << 16. BFarbeClick replaces it, and WriteKindPage
    // splits it back into the three bytes.
    uint32_t HatchingColour = 0;
    // Lines with start and end.
    QCheckBox* StrichLangKlein = nullptr;
    TSpinEditEx* StrichNummer = nullptr;
    QComboBox* StrichZusatz = nullptr;
    QLabel* LStrichZusatz = nullptr;
    TRadioGroup* StrichLinie = nullptr;
    TRadioGroup* StrichAnfang = nullptr;
    // Letter.
    QCheckBox* BuchstabeKlein = nullptr;
    QCheckBox* CBuchstabeApostroph = nullptr;
    QRadioButton* RBuchstabeZNr = nullptr;
    TSpinEditEx* BuchstabeZNr = nullptr;
    QRadioButton* RBuchstabeZ = nullptr;
    QLineEdit* BuchstabeZ = nullptr;
    QTableWidget* Buchstaben = nullptr;
    QLabel* LbuchstabeVorschau = nullptr;
    QRadioButton* BuchstabeLinks = nullptr;
    QRadioButton* BuchstabeZentriert = nullptr;
    QRadioButton* BuchstabeRechts = nullptr;
    QCheckBox* BuchstabeHintergrund = nullptr;
    QLabel* BuchstabeSchrift1 = nullptr;
    TFontButton* BuchstabeSchriftAendern = nullptr;
    // Word.
    QComboBox* WortAuswahl = nullptr;
    QPushButton* SWortliste = nullptr;
    QCheckBox* WortKlein = nullptr;
    QRadioButton* WortLinks = nullptr;
    QRadioButton* WortZentriert = nullptr;
    QRadioButton* WortRechts = nullptr;
    QCheckBox* WortHintergrund = nullptr;
    QRadioButton* Rrahmen0 = nullptr;
    QRadioButton* Rrahmen1 = nullptr;
    QRadioButton* Rrahmen2 = nullptr;
    QLabel* WortSchrift1 = nullptr;
    TFontButton* WortSchriftAendern = nullptr;
    QRadioButton* RWortNormal = nullptr;
    QRadioButton* RWortLiedtext = nullptr;
    TSpinEditEx* WortStrophe = nullptr;
    // Tempo mark.
    QRadioButton* RTempoSchlaege = nullptr;
    QRadioButton* RTempoNotenwert = nullptr;
    QRadioButton* RTempoOhne = nullptr;
    TSpinEditEx* TempoSchlaege = nullptr;
    QComboBox* TempoNotenwert1 = nullptr;
    QCheckBox* TempoPunktiert1 = nullptr;
    QComboBox* TempoNotenwert2 = nullptr;
    QCheckBox* TempoPunktiert2 = nullptr;
    TSpinEditEx* TempoGroesse = nullptr;
    QCheckBox* TempoEingeklammert = nullptr;
    // Metre change.
    QCheckBox* MetrumKlein = nullptr;
    TEditZahl* EMetrumZaehler = nullptr;
    TEditZahl* EMetrumNenner = nullptr;
    QRadioButton* RMetrumBruch = nullptr;
    QRadioButton* RMetrumC = nullptr;
    QRadioButton* RMetrumAllaBreveC = nullptr;
    QRadioButton* RNennerZiffer = nullptr;
    QRadioButton* RNennerSymbol = nullptr;
    QRadioButton* RNennerVerbergen = nullptr;
    QCheckBox* XKeinMetrum = nullptr;
    // Clef change.
    QCheckBox* XSchluesselwechselKlein = nullptr;
    TschluesselFrame* schluesselFrame1 = nullptr;
    // Key change.
    QCheckBox* XVorzeichenWechselKlein = nullptr;
    QSlider* ZVorzeichen = nullptr;
    QCheckBox* XAlteVorzAufloesen = nullptr;
    QPushButton* SvorzB = nullptr;
    QPushButton* SVorzK = nullptr;
    TKeySignaturePreview* zeilenimage = nullptr;
    // Catch element.
    QComboBox* FangelementSymbol = nullptr;
    // Bellows line.
    QCheckBox* BalgstrichKlein = nullptr;
    QCheckBox* CvertikalerStrich = nullptr;
    TRadioGroup* BalgstrichAusfuehrung = nullptr;
    // MIDI page.
    TDirectiveGroupPanel* MidiPanel = nullptr;

private:
    // What filling found, for the writes that depend on it.
    QString m_labelShown;
    // Whether every selected word had the same bar text when the form was filled.
    bool m_wordTextCommon = false;
    // True once WortAuswahlChange has applied the font of a listed word. It then knows it must
    // restore WordFont when the typed text stops matching.
    bool m_wordFontApplied = false;
    // Whether bytes 8 and 9, which together hold the arrow angle, were equal over the selection.
    bool m_angleCommon = false;
    // Whether the hatching colour bytes were all equal. The swatch is shown only then.
    bool m_hatchingShown = false;
    bool m_wordListFilled = false;
    // The text of the extent edit right after filling. StoreValues compares the current text
    // against it and writes the extent only when the user changed it.
    QString m_extentText;
    int m_commonKey = 0;
    // Byte 6 as filled, used by DrawKeyPreview. In this code 8 is the value that means no old key
    // is cancelled: the check box shows checked for any other value, and unchecking it writes 8.
    bool m_oldKeyCommon = false;
    int m_oldKey = 8;
};

} // namespace mvd
