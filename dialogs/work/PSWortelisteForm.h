// "Vorgabeliste Worte": the process-wide word list, edited in place. OK
// only marks the list for writing at shut-down; "Abbrechen" takes nothing
// back.
#pragma once

#include "MvdDialog.h"
#include "FontRec.h"
#include "ResourceFiles.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace mvd {

class TPSWortelisteForm : public TMvdDialog {
    Q_OBJECT

public:
    // The list and its changed mark belong to the opener.
    TPSWortelisteForm(TRecordList& words, bool& changed, QWidget* parent = nullptr);

    void FormShow();
    // The record position of the selected entry, -1 without one.
    int SelectedPosition() const;
    void SelectPosition(int position);

    void ListBox1Click();
    void BWortHinzufuegAendClick();
    void wortaendernbtnClick();
    void BWortLoeschenClick();
    void BSchriftAendClick();

    QListWidget* ListBox1 = nullptr;
    QLineEdit* EWortHinzufuegAend = nullptr;
    QLabel* Lschrift = nullptr;
    QPushButton* BSchriftAend = nullptr;
    QPushButton* BWortHinzufuegAend = nullptr;
    QPushButton* wortaendernbtn = nullptr;
    QPushButton* BWortLoeschen = nullptr;
    QLabel* Image1 = nullptr;
    // The font a new word gets: that of the entry clicked last.
    TFontRec NewWordFont;

protected:
    bool StoreValues() override;

private:
    void DrawPreview(int position);
    // The edit's text as a word: Windows-1252, at most 120 bytes.
    std::string EditedWord() const;

    TRecordList& m_words;
    bool& m_changed;
};

} // namespace mvd
