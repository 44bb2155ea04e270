/*
 * Builds the memory-slot property dialog, draws the twenty slot pictures and registers the hook
 * that runs the dialog. The constructor lays out two tabs and fills the picture list once, each
 * item carrying its image number under ImageRole. FormShow must run before exec: it loads the
 * slot's caption, picture, content label and paste code into the controls. StoreValues writes them
 * back through the same TSlotPasteOptions that FormShow computed, so the options shown and the
 * options stored always match. The slot is held by reference and is only written in StoreValues.
 */
#include "SpeicherPropForm.h"

#include "Hooks.h"
#include "MemorySlot.h"
#include "TextCodec.h"
#include "WithName.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace mvd {

namespace {

// Item data role under which each picker item keeps its image number; FormShow and StoreValues
// read it to match items against ImageIndex.
constexpr int ImageRole = Qt::UserRole + 1;

// Twenty plain pictures told apart by shape and colour: five shapes in
// four colours. No digits: on a slot button they would be read as the
// slot's number.
QPixmap SlotPicture(int n, int size)
{
    // Index n picks colour n % 4 and shape n / 4, so n from 0 to 19 yields each colour-shape pair
    // exactly once; for n = 7 that is colour 3 with the rounded square.
    static const QColor colours[] = { QColor(200, 40, 40), QColor(30, 110, 200), QColor(40, 150, 60), QColor(220, 150, 20) };
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = colours[n % 4];
    p.setPen(QPen(colour.darker(140), 1.2));
    p.setBrush(colour);
    // Two pixels of margin on every side keep the antialiased outline inside the pixmap.
    const QRectF r(2, 2, size - 4, size - 4);
    switch (n / 4) {
    case 0:
        p.drawEllipse(r);
        break;
    case 1:
        p.drawRoundedRect(r, 3, 3);
        break;
    case 2: {
        QPainterPath path;
        path.moveTo(r.center().x(), r.top());
        path.lineTo(r.right(), r.bottom());
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case 3: {
        QPainterPath path;
        path.moveTo(r.center().x(), r.top());
        path.lineTo(r.right(), r.center().y());
        path.lineTo(r.center().x(), r.bottom());
        path.lineTo(r.left(), r.center().y());
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    // Shape 4, reached by n from 16 to 19, is a five-pointed star: ten points alternate between
    // half and 0.22 of the width, starting straight up at -π/2 and stepping π/5.
    default: {
        QPainterPath path;
        for (int i = 0; i < 10; ++i) {
            const double radius = i % 2 ? r.width() * 0.22 : r.width() * 0.5;
            const double angle = -M_PI / 2 + i * M_PI / 5;
            const QPointF point(r.center().x() + radius * std::cos(angle), r.center().y() + radius * std::sin(angle));
            i == 0 ? path.moveTo(point) : path.lineTo(point);
        }
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    }
    return picture;
}

} // namespace

// Slots store these numbers, and a number's position in this array picks the drawn picture, so
// reordering the array changes the picture every stored slot shows.
const std::array<int, 20>& MemorySlotImages()
{
    static const std::array<int, 20> images
        = { 634, 635, 636, 637, 638, 667, 675, 676, 688, 677, 689, 678, 679, 680, 681, 682, 683, 684, 685, 686 };
    return images;
}

// Linear search for the number; its index, not the number itself, goes to SlotPicture, and the
// three sizes let QIcon choose the nearest one for each use. 686 sits at index 19 and gets the
// star; a number that is not listed, such as 668, gives a null QIcon.
QIcon MemorySlotIcon(int imageIndex)
{
    const std::array<int, 20>& images = MemorySlotImages();
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i] == imageIndex) {
            QIcon icon;
            for (const int size : { 16, 24, 32 })
                icon.addPixmap(SlotPicture(static_cast<int>(i), size));
            return icon;
        }
    return {};
}

TSpeicherPropForm::TSpeicherPropForm(TSpeicherstruk& slot, int slotNumber, QWidget* parent)
    : TMvdDialog(parent)
    , m_slot(slot)
    , m_number(slotNumber)
{
    setObjectName(QStringLiteral("SpeicherPropForm"));
    setWindowTitle(QStringLiteral("Eigenschaft Speicher"));
    OKbtn->setText(QStringLiteral("&OK"));
    PageControl1 = WithName(new QTabWidget(this), "PageControl1");
    auto* describe = WithName(new QWidget(PageControl1), "TabSheet1");
    auto* d = new QGridLayout(describe);
    d->addWidget(new QLabel(QStringLiteral("Kurzbeschreibung"), describe), 0, 0);
    Ebeschreibung = WithName(new QLineEdit(describe), "Ebeschreibung");
    d->addWidget(Ebeschreibung, 0, 1);
    d->addWidget(new QLabel(QStringLiteral("Icon auf Taste"), describe), 1, 0, Qt::AlignTop);
    Bildauswahl = WithName(new QListWidget(describe), "Bildauswahl");
    Bildauswahl->setViewMode(QListView::IconMode);
    Bildauswahl->setIconSize(QSize(24, 24));
    Bildauswahl->setGridSize(QSize(34, 34));
    Bildauswahl->setMovement(QListView::Static);
    Bildauswahl->setFixedHeight(Scaled(84));
    // The picked picture framed, clearly enough to be seen at a glance.
    Bildauswahl->setStyleSheet(QStringLiteral(
        "QListWidget::item:selected { background: #cfe0f7; border: 2px solid #2a62b8; border-radius: 3px; }"));
    // Items follow the MemorySlotImages order, so row i holds images[i]; a slot with ImageIndex
    // 676 is found at row 7.
    for (const int image : MemorySlotImages()) {
        auto* item = new QListWidgetItem(MemorySlotIcon(image), QString(), Bildauswahl);
        item->setData(ImageRole, image);
        item->setToolTip(QString::number(image));
    }
    d->addWidget(Bildauswahl, 1, 1);
    d->addWidget(new QLabel(QStringLiteral("Inhalt"), describe), 2, 0);
    Lzwischenablage = WithName(new QLabel(describe), "Lzwischenablage");
    d->addWidget(Lzwischenablage, 2, 1);
    d->addWidget(new QLabel(QStringLiteral("Abrufbar \u00fcber "), describe), 3, 0);
    Lshortcut = WithName(new QLabel(describe), "Lshortcut");
    d->addWidget(Lshortcut, 3, 1);
    PageControl1->addTab(describe, QStringLiteral(" Beschreibung "));

    auto* action = WithName(new QWidget(PageControl1), "TabSheet2");
    auto* a = new QVBoxLayout(action);
    // One button group makes the paste-dialog choice and the four direct options mutually
    // exclusive.
    auto* group = new QButtonGroup(this);
    Rnoaktion = WithName(new QRadioButton(QStringLiteral("Einblenden des Einf\u00fcgen-Dialogs"), action), "Rnoaktion");
    group->addButton(Rnoaktion);
    a->addWidget(Rnoaktion);
    const char* names[] = { "Ropt0", "Ropt1", "Ropt2", "Ropt3" };
    for (int k = 0; k < 4; ++k) {
        Ropt[static_cast<size_t>(k)] = WithName(
            new QRadioButton(QStringLiteral("OPT%1 - H\u00e4ngt von Inhalt ab").arg(k), action), names[k]);
        group->addButton(Ropt[static_cast<size_t>(k)]);
        a->addWidget(Ropt[static_cast<size_t>(k)]);
    }
    Creferenz = WithName(new QCheckBox(QStringLiteral("Inhalt als Referenz einf\u00fcgen"), action), "Creferenz");
    a->addWidget(Creferenz);
    a->addStretch();
    PageControl1->addTab(action, QStringLiteral(" Aktion beim Abruf "));
    Body()->addWidget(PageControl1);
}

void TSpeicherPropForm::FormShow()
{
    PageControl1->setCurrentIndex(0);
    Ebeschreibung->setText(ToQString(m_slot.Caption));
    // Clearing first means a slot whose ImageIndex is not in the list shows nothing picked, and
    // StoreValues then leaves ImageIndex unchanged.
    Bildauswahl->clearSelection();
    Bildauswahl->setCurrentItem(nullptr);
    for (int i = 0; i < Bildauswahl->count(); ++i)
        if (Bildauswahl->item(i)->data(ImageRole).toInt() == m_slot.ImageIndex)
            Bildauswahl->setCurrentRow(i);
    // Kept for StoreValues, which needs these same options to turn the checked button back into a
    // code.
    m_options = SlotPasteOptionsFor(m_slot.Buffers);
    Lzwischenablage->setText(ToQString(m_options.Label));
    // Content that no direct paste fits offers the paste dialog alone.
    const bool direct = m_options.Content != SlotContentOther;
    for (int k = 0; k < 4; ++k) {
        const std::string& caption = m_options.Options[static_cast<size_t>(k)];
        QRadioButton* button = Ropt[static_cast<size_t>(k)];
        // An option without a caption keeps its previous text, but it is hidden just below.
        if (!caption.empty())
            button->setText(ToQString(caption));
        button->setVisible(direct && !caption.empty());
    }
    Creferenz->setEnabled(m_options.ReferenceAllowed);
    // Decodes the stored code into a button and the reference flag; content that no direct paste
    // fits falls back to the dialog choice.
    const TSlotCodeChoice choice = SlotChoiceFromCode(m_options, m_slot.PasteCode);
    if (choice.ShowDialog || !direct)
        Rnoaktion->setChecked(true);
    else if (choice.Option >= 0)
        Ropt[static_cast<size_t>(choice.Option)]->setChecked(true);
    Creferenz->setChecked(choice.Reference);
    // The slot number names the function key, so slot 3 reads F3.
    Lshortcut->setText(QStringLiteral("Umschalt + Strg + F%1").arg(m_number));
    Ebeschreibung->setFocus();
}

bool TSpeicherPropForm::StoreValues()
{
    m_slot.Caption = FromQString(Ebeschreibung->text());
    // Only a highlighted item counts; with none selected the slot keeps its old picture.
    if (QListWidgetItem* picked = Bildauswahl->currentItem(); picked && picked->isSelected())
        m_slot.ImageIndex = picked->data(ImageRole).toInt();
    TSlotCodeChoice choice;
    choice.ShowDialog = Rnoaktion->isChecked();
    // A hidden option is skipped even if it is still checked from an earlier showing, so an option
    // the content does not offer is never stored.
    for (int k = 0; k < 4; ++k)
        if (Ropt[static_cast<size_t>(k)]->isChecked() && !Ropt[static_cast<size_t>(k)]->isHidden())
            choice.Option = k;
    choice.Reference = Creferenz->isChecked();
    m_slot.PasteCode = SlotCodeFromChoice(m_options, choice, m_slot.PasteCode);
    return true;
}

void InstallMemorySlotDialogHook()
{
    // The hook builds the dialog on the active window and loads it with FormShow. It reports true
    // only when the dialog closes with mrOk.
    DialogHooks().MemorySlotProperties = [](TSpeicherstruk& slot, int number) {
        TSpeicherPropForm form(slot, number, QApplication::activeWindow());
        form.FormShow();
        return form.exec() == mrOk;
    };
}

} // namespace mvd
