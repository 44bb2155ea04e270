/*
 * Provides the dialogs for page items of a layout: a break mark, a vertical space, a line indent
 * and a picture, plus the file helpers the picture dialog uses. Each dialog follows the same
 * order. The caller sets the public fields, FormShow copies them into the widgets, and StoreValues
 * reads them back and returns false to keep the dialog open on a bad entry. Lengths are kept in
 * tenths of a point, or in a picture unit per field. Mode 0 means insert and any other Mode value
 * means change. The insert mode shows extra controls and, for the picture, buttons that close with
 * a tag telling where to insert.
 */
#include "PageItemForms.h"

#include "Hooks.h"
#include "LayoutOpeners.h"
#include "PageItemValues.h"
#include "PageItems.h"
#include "SystemDef.h"
#include "TextCodec.h"
#include "WorkSaving.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <fstream>
#include <iterator>

namespace mvd {

namespace {

// The movement number is kept in one byte.
constexpr int MaxMovementNumber = 255;

// Creates a right-aligned, narrow line edit for a length, pre-filled with the given text.
QLineEdit* PointEdit(const char* name, const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAlignment(Qt::AlignRight);
    edit->setMaximumWidth(90);
    return edit;
}

QRadioButton* Radio(const char* name, const QString& caption, QWidget* parent)
{
    auto* radio = new QRadioButton(caption, parent);
    radio->setObjectName(QString::fromLatin1(name));
    return radio;
}

// Lists the three item units in code order, so a combo index is the unit code that PictureUnitOf
// and PictureUnitCodes use.
QComboBox* ItemUnitBox(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (int unit = 0; unit < 3; ++unit)
        box->addItem(QString::fromLatin1(PageItemUnitName(unit)));
    return box;
}

// Reads an edit in tenths of a point; a text that is no number or too
// large is reported and keeps the dialog open.
bool ReadTenths(QLineEdit* edit, int32_t& tenths)
{
    // Focus and selection go back to the failing field, so the user can type over the wrong entry
    // at once.
    if (TenthsFromTyped(FromQString(edit->text()), tenths))
        return true;
    MainWindowHooks().ShowMessage("Bitte eine Zahl von -3276,7 bis 3276,7 eingeben!");
    edit->setFocus();
    edit->selectAll();
    return false;
}

} // namespace

// Reads the whole file as raw bytes. It returns false when the file cannot be opened or the stream
// reports a read error.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(FsPath(path), std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Reaching the end of the file sets eof and fail but not bad, so only bad() marks a failed
    // read.
    return !file.bad();
}

// A byte block counts as readable only when DecodeJpeg yields a non-null image.
bool IsReadableJpeg(const std::vector<uint8_t>& bytes)
{
    return !DecodeJpeg(bytes).isNull();
}

// ---- break mark ----------------------------------------------------------------

TMarkeForm::TMarkeForm(TSectionMarker& mark, TLayoutItemList& items, QWidget* parent)
    : TMvdDialog(parent)
    , m_mark(mark)
    , m_items(items)
{
    // Edits which sheet a break mark switches to and whether it holds for all movements or one
    // numbered movement. The combo offers only the sheet-use items of the shown list, and m_sheets
    // keeps their pointers at the same indices.
    setObjectName(QStringLiteral("MarkeForm"));
    setWindowTitle(QStringLiteral("Umbruchmarke"));
    auto* sheetRow = new QHBoxLayout;
    sheetRow->addWidget(new QLabel(QStringLiteral("Layoutbogen"), this));
    Clobs = new QComboBox(this);
    Clobs->setObjectName(QStringLiteral("Clobs"));
    Clobs->setMinimumWidth(220);
    sheetRow->addWidget(Clobs, 1);
    SpeedButton1 = new QPushButton(QStringLiteral("LOB bearbeiten"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    sheetRow->addWidget(SpeedButton1);
    Body()->addLayout(sheetRow);
    auto* movement = new QGroupBox(this);
    auto* grid = new QGridLayout(movement);
    Ralle = Radio("Ralle", QStringLiteral("Alle S\u00e4tze"), movement);
    RSatznummer = Radio("RSatznummer", QStringLiteral("Satznummer"), movement);
    Ssatznummer = new QSpinBox(movement);
    Ssatznummer->setObjectName(QStringLiteral("Ssatznummer"));
    // Movement numbers run from 1 to 255. The value 0 in the mark stands for all movements.
    Ssatznummer->setRange(1, MaxMovementNumber);
    Ssatznummer->setValue(1);
    grid->addWidget(Ralle, 0, 0);
    grid->addWidget(RSatznummer, 1, 0);
    grid->addWidget(Ssatznummer, 1, 1);
    Body()->addWidget(movement);
    // While the combo is being filled or renamed, m_filling suppresses ClobsChange, so those steps
    // cannot overwrite the mark's sheet.
    connect(Clobs, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            ClobsChange();
    });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    // The number field is usable only while the numbered-movement option is chosen.
    connect(RSatznummer, &QRadioButton::toggled, Ssatznummer, &QSpinBox::setEnabled);
}

void TMarkeForm::FormShow()
{
    m_filling = true;
    Clobs->clear();
    m_sheets.clear();
    int chosen = -1;
    for (const auto& item : m_items) {
        TSystemDef* sheet = item->Sheet();
        // Only sheet-use items with a sheet are offered; every other item kind is skipped.
        if (item->Kind != ItemSheetUse || !sheet)
            continue;
        // The first sheet with the mark's id becomes current. When none matches, chosen stays -1
        // and the combo shows no entry.
        if (sheet->Id == m_mark.SheetId && chosen < 0)
            chosen = static_cast<int>(m_sheets.size());
        m_sheets.push_back(sheet);
        Clobs->addItem(ToQString(sheet->Name));
    }
    Clobs->setCurrentIndex(chosen);
    m_filling = false;
    const bool all = m_mark.Number == 0;
    Ralle->setChecked(all);
    RSatznummer->setChecked(!all);
    // When the mark holds for all movements, the number field shows 1 and is disabled.
    Ssatznummer->setValue(all ? 1 : m_mark.Number);
    Ssatznummer->setEnabled(!all);
    // The edit button is active only when a sheet editor hook is installed.
    SpeedButton1->setEnabled(static_cast<bool>(LayoutSheetEditorHook()));
}

TSystemDef* TMarkeForm::ChosenSheet() const
{
    const int index = Clobs->currentIndex();
    // Returns nullptr for index -1 (no current entry) or any index outside m_sheets.
    return index >= 0 && index < static_cast<int>(m_sheets.size()) ? m_sheets[static_cast<size_t>(index)] : nullptr;
}

void TMarkeForm::ClobsChange()
{
    // The chosen sheet's id goes into the mark at once on each change, not in StoreValues.
    if (const TSystemDef* sheet = ChosenSheet())
        m_mark.SheetId = sheet->Id;
}

void TMarkeForm::SpeedButton1Click()
{
    TSystemDef* sheet = ChosenSheet();
    if (!sheet || !LayoutSheetEditorHook())
        return;
    // The editor works on a copy with its own staff rows; only OK takes it
    // back.
    auto copy = CreateSystemDef();
    AssignSystemDef(copy.get(), sheet);
    if (LayoutSheetEditorHook()(this, *copy, LayoutSheetAsTemplate)) {
        // Only a confirmed edit is copied back into the sheet of the list. The combo text is then
        // updated to a possibly new name, with the same m_filling guard as FormShow.
        AssignSystemDef(sheet, copy.get());
        m_filling = true;
        Clobs->setItemText(Clobs->currentIndex(), ToQString(sheet->Name));
        m_filling = false;
    }
}

bool TMarkeForm::StoreValues()
{
    // The spin box range 1..255 fits the byte cast. The all-movements option stores 0.
    m_mark.Number = RSatznummer->isChecked() ? static_cast<uint8_t>(Ssatznummer->value()) : 0;
    return true;
}

// ---- vertical space ----------------------------------------------------------

TLeerraumForm::TLeerraumForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("LeerraumForm"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Vertikaler Abstand"), this));
    // A new space defaults to 50 pt before the current line.
    EVertAbst = PointEdit("EVertAbst", QStringLiteral("50"), this);
    row->addWidget(EVertAbst);
    row->addWidget(new QLabel(QStringLiteral("pt"), this));
    row->addStretch(1);
    Body()->addLayout(row);
    RVorAktZeile = Radio("RVorAktZeile", QStringLiteral("vor aktueller Zeile"), this);
    RNachAktZeile = Radio("RNachAktZeile", QStringLiteral("nach aktueller Zeile"), this);
    RVorAktZeile->setChecked(true);
    Body()->addWidget(RVorAktZeile);
    Body()->addWidget(RNachAktZeile);
}

void TLeerraumForm::FormShow()
{
    setWindowTitle(Mode == 0 ? QStringLiteral("Vertikalen Abstand einf\u00fcgen")
                             : QStringLiteral("Vertikalen Abstand ver\u00e4ndern"));
    // The before/after choice appears only when inserting; a change keeps the item where it is.
    RVorAktZeile->setVisible(Mode == 0);
    RNachAktZeile->setVisible(Mode == 0);
    EVertAbst->setText(ToQString(TenthsText(Tenths)));
    RVorAktZeile->setChecked(!After);
    RNachAktZeile->setChecked(After);
    EVertAbst->setFocus();
    EVertAbst->selectAll();
}

bool TLeerraumForm::StoreValues()
{
    if (!ReadTenths(EVertAbst, Tenths))
        return false;
    // After can only become true in insert mode; in change mode it is always false.
    After = Mode == 0 && RNachAktZeile->isChecked();
    return true;
}

// ---- indent --------------------------------------------------------------------

TZeileEinrueckenForm::TZeileEinrueckenForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("ZeileEinrueckenForm"));
    setWindowTitle(QStringLiteral("Layoutzeilen einr\u00fccken"));
    auto* grid = new QGridLayout;
    Elinks = PointEdit("Elinks", QStringLiteral("0"), this);
    Erechts = PointEdit("Erechts", QStringLiteral("0"), this);
    grid->addWidget(new QLabel(QStringLiteral("links:"), this), 0, 0);
    grid->addWidget(Elinks, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("pt"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("rechts:"), this), 1, 0);
    grid->addWidget(Erechts, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("pt"), this), 1, 2);
    Body()->addLayout(grid);
    RDieseZeile = Radio("RDieseZeile", QStringLiteral("diese Zeile"), this);
    RAbDieserZeile = Radio("RAbDieserZeile", QStringLiteral("ab dieser Zeile"), this);
    RDieseZeile->setChecked(true);
    Body()->addWidget(RDieseZeile);
    Body()->addWidget(RAbDieserZeile);
}

void TZeileEinrueckenForm::FormShow()
{
    Elinks->setText(ToQString(TenthsText(Left)));
    Erechts->setText(ToQString(TenthsText(Right)));
    RDieseZeile->setChecked(!Permanent);
    RAbDieserZeile->setChecked(Permanent);
}

bool TZeileEinrueckenForm::StoreValues()
{
    int32_t left = 0;
    int32_t right = 0;
    // Both edits are read into locals first, so a bad right value leaves Left unchanged as well.
    if (!ReadTenths(Elinks, left) || !ReadTenths(Erechts, right))
        return false;
    Left = left;
    Right = right;
    Permanent = RAbDieserZeile->isChecked();
    return true;
}

// ---- picture -------------------------------------------------------------------

TBildForm::TBildForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("BildForm"));
    setWindowTitle(QStringLiteral("Bild"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Bilddatei"), this));
    Afilename = new QLineEdit(this);
    Afilename->setObjectName(QStringLiteral("Afilename"));
    Afilename->setMinimumWidth(300);
    fileRow->addWidget(Afilename, 1);
    AfilenameButton = new QPushButton(QStringLiteral("..."), this);
    AfilenameButton->setObjectName(QStringLiteral("AfilenameButton"));
    AfilenameButton->setMaximumWidth(32);
    fileRow->addWidget(AfilenameButton);
    Body()->addLayout(fileRow);

    auto* middle = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The preview has a fixed, scaled square size and stretches the picture to fill it.
    Image1->setFixedSize(Scaled(160), Scaled(160));
    Image1->setFrameShape(QFrame::Box);
    Image1->setScaledContents(true);
    middle->addWidget(Image1);
    auto* room = new QGroupBox(QStringLiteral(" Platz "), this);
    auto* grid = new QGridLayout(room);
    Eplatzoben = PointEdit("Eplatzoben", QStringLiteral("0"), room);
    Eplatzhoehe = PointEdit("Eplatzhoehe", QStringLiteral("100"), room);
    Eplatzunten = PointEdit("Eplatzunten", QStringLiteral("0"), room);
    Eplatzoben_einheit = ItemUnitBox("Eplatzoben_einheit", room);
    Eplatzhoehe_einheit = ItemUnitBox("Eplatzhoehe_einheit", room);
    Eplatzunten_einheit = ItemUnitBox("Eplatzunten_einheit", room);
    grid->addWidget(new QLabel(QStringLiteral("oberhalb Bild"), room), 0, 0);
    grid->addWidget(Eplatzoben, 0, 1);
    grid->addWidget(Eplatzoben_einheit, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Bildh\u00f6he"), room), 1, 0);
    grid->addWidget(Eplatzhoehe, 1, 1);
    grid->addWidget(Eplatzhoehe_einheit, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("unterhalb Bild"), room), 2, 0);
    grid->addWidget(Eplatzunten, 2, 1);
    grid->addWidget(Eplatzunten_einheit, 2, 2);
    middle->addWidget(room, 1);
    Body()->addLayout(middle);
    sz_checkbox = new QCheckBox(QStringLiteral("Im Hintergrund auf Seite zentrieren"), this);
    sz_checkbox->setObjectName(QStringLiteral("sz_checkbox"));
    Body()->addWidget(sz_checkbox);

    Vorzeilebtn = new QPushButton(QStringLiteral("Einf\u00fcgen VOR aktueller Zeile"), this);
    Vorzeilebtn->setObjectName(QStringLiteral("Vorzeilebtn"));
    NachzeileBtn = new QPushButton(QStringLiteral("Einf\u00fcgen NACH aktueller Zeile"), this);
    NachzeileBtn->setObjectName(QStringLiteral("NachzeileBtn"));
    // Inserting at position 0 twice puts the before button first, then the after button, ahead of
    // the existing buttons.
    ButtonRow()->insertWidget(0, NachzeileBtn);
    ButtonRow()->insertWidget(0, Vorzeilebtn);
    // Each insert button closes through OK with a tag: -1 for before the current line, 1 for after
    // it.
    connect(Vorzeilebtn, &QPushButton::clicked, this, [this] { CloseWithTag(-1); });
    connect(NachzeileBtn, &QPushButton::clicked, this, [this] { CloseWithTag(1); });
    connect(AfilenameButton, &QPushButton::clicked, this, [this] { ChooseFile(); });
    connect(Afilename, &QLineEdit::editingFinished, this, [this] { AfilenameChange(); });
}

void TBildForm::FormShow()
{
    const bool insert = Mode == 0;
    // In insert mode the file field and both insert buttons are shown and OK is hidden; change
    // mode is the reverse.
    for (QWidget* w : std::initializer_list<QWidget*> { Afilename, AfilenameButton, Vorzeilebtn, NachzeileBtn })
        w->setVisible(insert);
    OKbtn->setVisible(!insert);
    // Picture.Value packs one unit code for each of the three lengths. Each field shows its length
    // in its own unit.
    const int above = PictureUnitOf(Picture.Value, PictureUnitAbove);
    const int height = PictureUnitOf(Picture.Value, PictureUnitHeight);
    const int below = PictureUnitOf(Picture.Value, PictureUnitBelow);
    Eplatzoben_einheit->setCurrentIndex(above);
    Eplatzhoehe_einheit->setCurrentIndex(height);
    Eplatzunten_einheit->setCurrentIndex(below);
    Eplatzoben->setText(ToQString(PictureLengthText(Picture.SpaceBefore, above)));
    Eplatzhoehe->setText(ToQString(PictureLengthText(Picture.Height, height)));
    Eplatzunten->setText(ToQString(PictureLengthText(Picture.SpaceAfter, below)));
    sz_checkbox->setChecked(Picture.WholePage != 0);
    Afilename->setText(QString::fromStdString(FileName));
    // In change mode the preview comes from the picture's stored JPEG bytes; in insert mode it
    // waits for a file.
    if (!insert)
        ShowPreview(Picture.Jpeg);
}

void TBildForm::ShowPreview(const std::vector<uint8_t>& bytes)
{
    const QImage image = DecodeJpeg(bytes);
    // A block that does not decode leaves the previous preview in place.
    if (!image.isNull())
        Image1->setPixmap(QPixmap::fromImage(image));
}

void TBildForm::AfilenameChange()
{
    const std::string path = Afilename->text().toStdString();
    // An unchanged, non-empty path is not read again, because editingFinished also fires on
    // repeated focus loss.
    if (path == FileName && !path.empty())
        return;
    FileName = path;
    std::error_code ec;
    // FileName takes the new path even when no file exists there. An empty or missing path returns
    // silently, and the error_code overload keeps the check from throwing.
    if (path.empty() || !std::filesystem::is_regular_file(FsPath(path), ec))
        return;
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes) || !IsReadableJpeg(bytes)) {
        MainWindowHooks().ShowMessage("Bilddatei kann nicht eingelesen werden!");
        return;
    }
    ShowPreview(bytes);
}

void TBildForm::ChooseFile()
{
    TFileChoice choice;
    choice.Mode = TFileChoice::OpenFile;
    choice.Title = "Bilddatei";
    choice.Filter = "JPG-Datei (*.jpg)";
    choice.Folder = PictureFolder;
    const std::string path = AskForFile(choice);
    // An empty result means the file choice was cancelled.
    if (path.empty())
        return;
    Afilename->setText(QString::fromStdString(path));
    // setText does not emit editingFinished, so the preview is refreshed by this direct call.
    AfilenameChange();
}

void TBildForm::CloseWithTag(int tag)
{
    // The tag is set only while OKbtnClick runs, so a StoreValues within it records -1 or 1 in
    // ButtonTag. The reset to 0 afterwards makes a plain OK record 0.
    m_pressedTag = tag;
    OKbtnClick();
    m_pressedTag = 0;
}

bool TBildForm::StoreValues()
{
    int32_t above = 0;
    int32_t height = 0;
    int32_t below = 0;
    // A unit combo with no current entry (-1) is read as unit 0.
    const int aboveUnit = std::max(0, Eplatzoben_einheit->currentIndex());
    const int heightUnit = std::max(0, Eplatzhoehe_einheit->currentIndex());
    const int belowUnit = std::max(0, Eplatzunten_einheit->currentIndex());
    for (auto [edit, unit, target, unitBox] :
        { std::tuple { Eplatzoben, aboveUnit, &above, Eplatzoben_einheit },
            std::tuple { Eplatzhoehe, heightUnit, &height, Eplatzhoehe_einheit },
            std::tuple { Eplatzunten, belowUnit, &below, Eplatzunten_einheit } }) {
        // The first length that does not parse in its unit shows the limit in that unit and keeps
        // the dialog open. For a centimetre field, unit 1, page unit 2 is passed to PageUnitText.
        if (!PictureLengthFromTyped(FromQString(edit->text()), unit, *target)) {
            // The limit in the unit shown beside the field (the picture's
            // units 0 pt, 1 cm, 2 mm as the page units write them).
            MainWindowHooks().ShowMessage("Bitte eine L\xE4nge von h\xF6" "chstens "
                + PageUnitText(MaxPictureLength, unit == 1 ? 2 : unit == 2 ? 1 : 0) + " "
                + FromQString(unitBox->currentText()) + " eingeben!");
            edit->setFocus();
            edit->selectAll();
            return false;
        }
    }
    // Nothing in Picture or FileName changes until all three lengths have parsed.
    Picture.WholePage = sz_checkbox->isChecked() ? 1 : 0;
    FileName = Afilename->text().toStdString();
    ButtonTag = m_pressedTag;
    Picture.SpaceBefore = above;
    Picture.SpaceAfter = below;
    Picture.Height = height;
    // The three unit codes are packed back into Value, matching how FormShow unpacks them.
    Picture.Value = PictureUnitCodes(aboveUnit, heightUnit, belowUnit);
    return true;
}

} // namespace mvd
