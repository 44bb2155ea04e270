// "Textblock": the editor of one rich-text block of a layout, its text with
// the shared style table, its placement on the page and the placeholders
// the pages fill in. The opener hands the block in through the public
// fields and SetDocument and takes them back after a closing button.
#pragma once

#include "MvdDialog.h"
#include "RichTextStyles.h"

#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QTextEdit;

namespace mvd {

class TEditZahl;
class TLengthEdit;
class TRichEditRuler;

class Tricheditform : public TMvdDialog {
    Q_OBJECT

public:
    explicit Tricheditform(QWidget* parent = nullptr);
    ~Tricheditform() override;

    // The placement as the block stores it.
    int32_t Flags = 0;
    int32_t FirstPage = 0;
    int32_t LastPage = 0;
    int32_t SpaceBefore = 0;
    int32_t SpaceAfter = 0;
    int32_t FixedHeight = 0;
    uint8_t FixedHeightFlag = 0;
    int32_t VerticalPosition = 0;
    uint8_t UnitCodes = 0;
    // The Tag of the closing button: -1 before, 1 after the current line,
    // 0 "&OK".
    int InsertPosition = 0;
    // The document a closing button stored.
    std::vector<uint8_t> Document;

    // Shows "Einfügen VOR/NACH aktueller Zeile" (the insert command).
    bool InsertButtons = false;
    // Margin lines are always fixed: "im Notenumbruch" is disabled.
    bool FixedOnly = false;

    // The block's stored bytes (RTF, or the plain text older works carry).
    void SetDocument(const std::vector<uint8_t>& bytes);
    // What a closing button stores in the block: exactly these bytes.
    std::vector<uint8_t> DocumentBytes() const;

    void FormShow();

    // The file commands with the path already chosen (UTF-8); false with a
    // message when nothing was read or written.
    bool OpenFile(const std::string& path);
    bool SaveFile(const std::string& path);

    // Runs a text command (codes of ChangeTextStyle) on the selection or,
    // without one, on the format typing continues in.
    void ApplyTextCommand(int code, const TTextControls& controls);
    // Runs a paragraph command on every paragraph of the selection.
    void ApplyParaCommand(int code, const TParaControls& controls);
    // The text style at the caret as the table numbers it.
    int CaretTextStyle();

    QTextEdit* rve = nullptr;
    TRichEditRuler* Ruler = nullptr;
    QComboBox* cmbFont = nullptr;
    QComboBox* cmbFontSize = nullptr;
    QRadioButton* RBfortlaufend = nullptr;
    QRadioButton* RBfix = nullptr;
    TLengthEdit* EYpos = nullptr;
    QCheckBox* CSeiteU = nullptr;
    QCheckBox* CSeiteG = nullptr;
    TEditZahl* EvonSeite = nullptr;
    TEditZahl* EbisSeite = nullptr;
    TLengthEdit* Eplatzoben = nullptr;
    TLengthEdit* Eplatzunten = nullptr;
    QRadioButton* RTBauto = nullptr;
    QRadioButton* RTBfix = nullptr;
    TLengthEdit* Eplatzhoehe = nullptr;
    QListWidget* LBmakro = nullptr;
    QPushButton* Makroeinfuegenbtn = nullptr;
    QLabel* LInhalt = nullptr;
    QPlainTextEdit* MInhalt = nullptr;
    QPushButton* EinfuegenVORbtn = nullptr;
    QPushButton* EinfuegenNACHbtn = nullptr;
    QLabel* StatusGeaendert = nullptr;
    QLabel* StatusStyle = nullptr;

    QAction* FettActn = nullptr;
    QAction* KursivActn = nullptr;
    QAction* UnterstrichenActn = nullptr;
    QAction* LinksbuendigActn = nullptr;
    QAction* ZentriertActn = nullptr;
    QAction* RechtsbuendigActn = nullptr;
    QAction* BlocksatzActn = nullptr;

protected:
    void OKbtnClick() override;

private:
    QWidget* BuildTools();
    QWidget* BuildPlacement();
    QWidget* BuildMacros();
    void BuildMenus();
    QAction* ToolAction(const char* name, const QString& caption, bool checkable = false);

    void ApplyPlacementChoice();
    void CaretMoved();
    void TextCommand(int code);
    void ParaCommand(int code);
    void ApplyFontSize();
    void ChooseDialogFont();
    void ChooseTextColour();
    void ChooseBackground();
    void ShowParagraphDialog();
    void OpenCommand();
    void SaveCommand();
    void ShowMacroValue();
    void InsertMacro();
    void Close(int tag);
    TTextControls Controls() const;
    TTextStyle CurrentTextStyle() const;
    TParaStyle CurrentParaStyle() const;
    void ReadDocument(const std::vector<uint8_t>& bytes);
    void SetPlainText(const QString& text);
    void LookUpStyles();
    void SetLength(TLengthEdit* edit, int32_t points, int unit);

    bool m_busy = false;
};

} // namespace mvd
