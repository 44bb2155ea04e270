// "Stimmenparameter": names, instrument, template voice, sound, colours,
// categories and verses of one voice, with its statistics. The dialog edits
// copies of the header and of the verses that its opener copies back.
#pragma once

#include "MvdDialog.h"
#include "WerkparamForm.h"

#include <array>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollBar;
class QSlider;
class QTabWidget;

namespace mvd {

struct TVoice;
struct TVoiceHeader;
struct TWork;

// What the statistics page shows of a voice.
struct TVoiceStatistics {
    int64_t Notes = 0;   // kinds below 70
    int64_t Symbols = 0;
    int64_t Words = 0;   // the bars' text lines
    int Bars = 0;
    int RestBars = 0;    // bars without a note of normal size
    bool HasNotes = false;
    std::string Highest, Lowest;
    int HighestBar = 0, LowestBar = 0; // 1-based
};
TVoiceStatistics ComputeVoiceStatistics(TVoice* voice, int voiceIndex);

class Tstimmenparamform : public TMvdDialog {
    Q_OBJECT

public:
    // header and verses: the copies edited; voiceIndex: the voice they
    // belong to in work (-1 for a voice not yet in the work).
    Tstimmenparamform(TVoiceHeader& header, std::vector<std::string>& verses, TWork& work, int voiceIndex,
        std::vector<std::string> categories, QWidget* parent = nullptr);

    bool LoadDefaultColours = false;
    // The work's option to hide the voices shown so far in the concept view:
    // presets "Bisher dargestellte Stimmen …" in the wizard steps. The work
    // file keeps no byte for it, so openers leave it off.
    bool HideShownVoices = false;

    void FormShow();
    void instrumentboxChange();
    void BitBtn2Click(); // "Klangtest"
    void BitBtn3Click(); // "Standard laden"
    void BitBtn5Click(); // "als Standard speichern"
    void farbaendernClick(int slot);
    void strNewBtnClick();
    void StrScrollChange();
    void StrDelBtnClick();

    QTabWidget* PageControl1 = nullptr;
    QLineEdit* Ename = nullptr;
    QLineEdit* Ekomponist = nullptr;
    QLineEdit* Esetzer = nullptr;
    QComboBox* instrumentbox = nullptr;
    QLineEdit* Einstrumentkurz = nullptr;
    QComboBox* vorlagenstimmebox = nullptr;
    QLabel* LDaten = nullptr;
    QComboBox* midibox = nullptr;
    QSlider* volumebar = nullptr;
    QSlider* panoramabar = nullptr;
    QLabel* LVolume = nullptr;
    QLabel* LPanorama = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    std::array<QLabel*, 8> Swatches {};
    std::array<QComboBox*, 5> Ckat {};
    QPlainTextEdit* StrMemo = nullptr;
    QScrollBar* StrScroll = nullptr;
    QPushButton* strNewBtn = nullptr;
    QPushButton* StrDelBtn = nullptr;
    QLabel* LStrophe = nullptr;
    QLabel* LNotensymbole = nullptr;
    QLabel* LSonstige = nullptr;
    QLabel* LWorte = nullptr;
    QLabel* LSumme = nullptr;
    QLabel* LTaktanzahl = nullptr;
    QLabel* LPausentakte = nullptr;
    QLabel* LHoechsterTon = nullptr;
    QLabel* LTiefsterTon = nullptr;
    QLabel* LZeiten = nullptr;
    QCheckBox* Crestausblenden = nullptr;

protected:
    bool StoreValues() override;

private:
    void ShowVerse(int index);
    void StoreVerse();
    void PaintSwatches();

    TVoiceHeader& m_header;
    std::vector<std::string>& m_verses;
    TWork& m_work;
    int m_voiceIndex;
    std::vector<std::string> m_categories;
    std::vector<std::string> m_workingVerses;
    int m_verse = -1;
    std::array<uint32_t, 8> m_colours {};
    std::vector<TResourceEntry> m_sounds;
    std::vector<std::string> m_instruments; // "name#short#sound"
    bool m_filling = false;
};

} // namespace mvd
