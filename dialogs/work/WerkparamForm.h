// "Werkparameter": titles, music font, counting, work type, entry aids and
// the percussion table of the work header, with what the work holds. The
// dialog edits a copy of the header that its opener copies back on OK.
#pragma once

#include "MvdDialog.h"

#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace mvd {

class TSpinEditEx;
struct TWork;
struct TWorkHeader;

// One entry of a resource list "number,name".
struct TResourceEntry {
    int Number = 0;
    std::string Name;
    int Line = 0; // the line's index in the file
};
// The lines of a list file; lines without "," are skipped. False when the
// file cannot be read.
bool ReadResourceList(const std::string& path, std::vector<TResourceEntry>& entries);

// Notes (rests and notes) and other symbols over every voice and bar.
struct TElementCounts {
    int64_t Notes = 0;
    int64_t Symbols = 0;
};
TElementCounts CountElements(const TWork& work);

class Twerkparamform : public TMvdDialog {
    Q_OBJECT

public:
    // header: the copy edited; work: the work it belongs to, for the
    // information shown.
    Twerkparamform(TWorkHeader& header, TWork& work, QWidget* parent = nullptr);

    // The work's checksum where the opener knows it from a check of the
    // unchanged work; FormShow takes it afresh otherwise (a pass over the
    // whole work).
    std::optional<uint32_t> KnownChecksum;

    void FormShow();
    void fontbtnClick();
    void standardbtnClick();
    void alsstandardbtnClick();
    // The two bytes a row stands for now.
    std::array<uint8_t, 2> RowBytes(int row) const;

    QTabWidget* PageControl1 = nullptr;
    QLineEdit* Ewerkname = nullptr;
    QLineEdit* Ekomponist = nullptr;
    QLineEdit* Ebearbeiter = nullptr;
    QLineEdit* Esetzer = nullptr;
    QLineEdit* Enummer = nullptr;
    QLineEdit* Ebesetzung = nullptr;
    QLineEdit* Ekommentar = nullptr;
    QLabel* Lnotenfont = nullptr;
    QPushButton* fontbtn = nullptr;
    QRadioButton* RZaehlungKlassisch = nullptr;
    QRadioButton* RZaehlungFortlaufend = nullptr;
    QRadioButton* REnsemble = nullptr;
    QRadioButton* RSammlung = nullptr;
    QCheckBox* XSchreibgeschuetzt = nullptr;
    std::array<QCheckBox*, 4> Hilfen {};
    std::array<TSpinEditEx*, 12> SPerc {};
    std::array<QComboBox*, 12> CKopf {};
    std::array<QComboBox*, 12> CKlang {};
    QPushButton* standardbtn = nullptr;
    QPushButton* alsstandardbtn = nullptr;
    QLabel* LDatei = nullptr;
    QLabel* LNoten = nullptr;
    QLabel* LSymbole = nullptr;
    QLabel* LGesamt = nullptr;
    QLabel* LPruefsumme = nullptr;
    QWidget* Informationen = nullptr;
    std::vector<QLabel*> Samples;

protected:
    bool StoreValues() override;

private:
    // Shows the bytes in the row's controls; the row writes them back
    // unchanged until the user changes a control.
    void ShowRow(int row, uint8_t first, uint8_t second);
    void ShowMusicFont();

    TWorkHeader& m_header;
    TWork& m_work;
    std::string m_musicFont;
    std::vector<TResourceEntry> m_sounds;
    std::array<std::array<uint8_t, 2>, 12> m_given {};
    std::array<bool, 12> m_touched {};
    bool m_filling = false;
};

} // namespace mvd
