// The dialogs of the page items that are not music: the break mark, the
// vertical space, the line indent and the picture. Except for the mark, they
// only show and collect values; their openers make and change the items.
#pragma once

#include "LayoutItem.h"
#include "MvdDialog.h"

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace mvd {

// "Umbruchmarke": writes into the mark and the shown list itself; the sheet
// chosen in the list takes effect at once, even when the dialog is
// cancelled.
class TMarkeForm : public TMvdDialog {
    Q_OBJECT

public:
    TMarkeForm(TSectionMarker& mark, TLayoutItemList& items, QWidget* parent = nullptr);

    QComboBox* Clobs = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QRadioButton* Ralle = nullptr;
    QRadioButton* RSatznummer = nullptr;
    QSpinBox* Ssatznummer = nullptr;

    void FormShow();
    void SpeedButton1Click();

protected:
    bool StoreValues() override;

private:
    void ClobsChange();
    TSystemDef* ChosenSheet() const;

    TSectionMarker& m_mark;
    TLayoutItemList& m_items;
    std::vector<TSystemDef*> m_sheets;
    bool m_filling = false;
};

// A space or an indent edit in points; the text is read on OK.
class TLeerraumForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TLeerraumForm(QWidget* parent = nullptr);

    int Mode = 0; // 0 insert, 1 change
    int32_t Tenths = 500; // in and out
    bool After = false;   // "nach aktueller Zeile"

    QLineEdit* EVertAbst = nullptr;
    QRadioButton* RVorAktZeile = nullptr;
    QRadioButton* RNachAktZeile = nullptr;

    void FormShow();

protected:
    bool StoreValues() override;
};

class TZeileEinrueckenForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TZeileEinrueckenForm(QWidget* parent = nullptr);

    int32_t Left = 0; // tenths of a point, in and out
    int32_t Right = 0;
    bool Permanent = false; // "ab dieser Zeile"

    QLineEdit* Elinks = nullptr;
    QLineEdit* Erechts = nullptr;
    QRadioButton* RDieseZeile = nullptr;
    QRadioButton* RAbDieserZeile = nullptr;

    void FormShow();

protected:
    bool StoreValues() override;
};

// "Bild": a JPEG with the room above and below it and its height.
class TBildForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TBildForm(QWidget* parent = nullptr);

    int Mode = 0; // 0 insert, 1 change
    // In and out: the picture's fields; the bytes are the stored picture
    // in change mode (for the preview) and the chosen file's after
    // choosing.
    TPictureItem Picture;
    std::string FileName;
    int ButtonTag = 0; // -1 before the current line, 1 after it, 0 "&OK"
    // Where the chooser starts.
    std::string PictureFolder;

    QLineEdit* Afilename = nullptr;
    QPushButton* AfilenameButton = nullptr;
    QLabel* Image1 = nullptr;
    QLineEdit* Eplatzoben = nullptr;
    QLineEdit* Eplatzhoehe = nullptr;
    QLineEdit* Eplatzunten = nullptr;
    QComboBox* Eplatzoben_einheit = nullptr;
    QComboBox* Eplatzhoehe_einheit = nullptr;
    QComboBox* Eplatzunten_einheit = nullptr;
    QCheckBox* sz_checkbox = nullptr;
    QPushButton* Vorzeilebtn = nullptr;
    QPushButton* NachzeileBtn = nullptr;

    void FormShow();
    // Previews the named file when it exists; a file that is no readable
    // JPEG is reported and leaves the preview.
    void AfilenameChange();
    void ChooseFile();

protected:
    bool StoreValues() override;

private:
    void CloseWithTag(int tag);
    void ShowPreview(const std::vector<uint8_t>& bytes);
    int m_pressedTag = 0;
};

// The JPEG decoded with the reader and limits of page drawing; false for
// bytes that are no picture it can draw.
bool IsReadableJpeg(const std::vector<uint8_t>& bytes);
// The file's bytes; false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

} // namespace mvd
