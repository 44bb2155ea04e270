/*
 * Builds and runs the page set-up controls. The constructor lays out the format, margin and
 * page-counting widgets and wires the unit and format boxes. ShowPage fills them from a set-up
 * block, and ReadPage checks the texts and writes them back. Sizes and margins are shown as text
 * in one of four units, whose combo indices 0 to 3 are the unit numbers the page-unit helpers
 * take. m_filling stops the change handlers while ShowPage sets the boxes. m_marginUnit remembers
 * which unit the margin texts are written in, so a unit change can convert them.
 */
#include "PageSetupPanel.h"

#include "Delphi.h"
#include "Hooks.h"
#include "PageFormats.h"
#include "PageItemValues.h"
#include "TextCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace mvd {

namespace {

QLineEdit* NumberEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAlignment(Qt::AlignRight);
    edit->setMaximumWidth(90);
    return edit;
}

QComboBox* UnitBox(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The order of the entries makes the index the unit number: 0 pt, 1 mm, 2 cm, 3 in.
    box->addItems({ QStringLiteral("pt"), QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("in") });
    return box;
}

void ShowPoints(QLineEdit* edit, double points, int unit)
{
    edit->setText(ToQString(PageUnitText(points, unit)));
}

bool ReadPagePoints(QLineEdit* edit, const QComboBox* unitBox, uint16_t& points)
{
    // currentIndex is -1 on a box with nothing chosen; max turns that into unit 0.
    const int unit = std::max(0, unitBox->currentIndex());
    if (PagePointsFromTyped(FromQString(edit->text()), unit, points))
        return true;
    // The range in the unit the user sees beside the field.
    MainWindowHooks().ShowMessage("Bitte eine Zahl von 0 bis " + PageUnitText(MaxPagePoints, unit) + " "
        + FromQString(unitBox->currentText()) + " eingeben!");
    // Focus and selection put the user on the bad field so it can be retyped at once.
    edit->setFocus();
    edit->selectAll();
    return false;
}

} // namespace

TPageSetupPanel::TPageSetupPanel(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* format = new QGroupBox(QStringLiteral(" Seitenformat "), this);
    auto* formatGrid = new QGridLayout(format);
    CSeitenformat = new QComboBox(format);
    CSeitenformat->setObjectName(QStringLiteral("CSeitenformat"));
    for (const TPageFormat& f : PageFormats())
        CSeitenformat->addItem(ToQString(f.Name));
    einheit_formatbox = UnitBox("einheit_formatbox", format);
    ELaenge = NumberEdit("ELaenge", format);
    EBreite = NumberEdit("EBreite", format);
    formatGrid->addWidget(CSeitenformat, 0, 0, 1, 2);
    formatGrid->addWidget(einheit_formatbox, 0, 2);
    formatGrid->addWidget(new QLabel(QStringLiteral("L\u00e4nge:"), format), 1, 0);
    formatGrid->addWidget(ELaenge, 1, 1);
    formatGrid->addWidget(new QLabel(QStringLiteral("Breite:"), format), 2, 0);
    formatGrid->addWidget(EBreite, 2, 1);
    layout->addWidget(format);

    auto* margins = new QGroupBox(QStringLiteral(" Seitenr\u00e4nder "), this);
    auto* marginGrid = new QGridLayout(margins);
    ESeitenrOb = NumberEdit("ESeitenrOb", margins);
    ESeitenrUnt = NumberEdit("ESeitenrUnt", margins);
    ESeitenrRe = NumberEdit("ESeitenrRe", margins);
    ESeitenrLi = NumberEdit("ESeitenrLi", margins);
    seitenraenderbox = UnitBox("seitenraenderbox", margins);
    marginGrid->addWidget(new QLabel(QStringLiteral("oben:"), margins), 0, 0);
    marginGrid->addWidget(ESeitenrOb, 0, 1);
    marginGrid->addWidget(new QLabel(QStringLiteral("unten:"), margins), 0, 2);
    marginGrid->addWidget(ESeitenrUnt, 0, 3);
    marginGrid->addWidget(seitenraenderbox, 0, 4);
    marginGrid->addWidget(new QLabel(QStringLiteral("links:"), margins), 1, 0);
    marginGrid->addWidget(ESeitenrLi, 1, 1);
    marginGrid->addWidget(new QLabel(QStringLiteral("rechts:"), margins), 1, 2);
    marginGrid->addWidget(ESeitenrRe, 1, 3);
    layout->addWidget(margins);

    auto* counting = new QHBoxLayout;
    counting->addWidget(new QLabel(QStringLiteral("Seitenz\u00e4hlung beginnt mit Seite"), this));
    EZaehlgBeginnBeiSeit = NumberEdit("EZaehlgBeginnBeiSeit", this);
    counting->addWidget(EZaehlgBeginnBeiSeit);
    counting->addStretch(1);
    layout->addLayout(counting);
    XDoppelsLayout = new QCheckBox(QStringLiteral("Doppelseitiges Layout"), this);
    XDoppelsLayout->setObjectName(QStringLiteral("XDoppelsLayout"));
    XVertikalerAusgleich
        = new QCheckBox(QStringLiteral("Zeilen \u00fcber Seite verteilen (vertikaler Ausgleich)"), this);
    XVertikalerAusgleich->setObjectName(QStringLiteral("XVertikalerAusgleich"));
    layout->addWidget(XDoppelsLayout);
    layout->addWidget(XVertikalerAusgleich);
    layout->addStretch(1);

    // Both the format and its unit re-show the size, since a named format's length and width must
    // be written again in the new unit.
    for (QComboBox* box : { CSeitenformat, einheit_formatbox })
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            // m_filling keeps ShowPage's own index changes from running the handlers while the
            // texts are only partly set.
            if (!m_filling)
                CSeitenformatChange();
        });
    connect(seitenraenderbox, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            seitenraenderboxChange();
    });
}

void TPageSetupPanel::ShowPage(const TPageSetup& page)
{
    m_filling = true;
    // A block whose format index names another size than it holds (older
    // parameter sets stored "A3 hoch" with an A4 page) shows its size.
    CSeitenformat->setCurrentIndex(PageFormatOfSize(page.FormatIndex, page.PageWidth, page.PageHeight));
    // Stored unit bytes outside 0..3 are clamped, so the box and PageUnitText always get one of
    // the listed units.
    const int sizeUnit = std::clamp<int>(page.SizeUnit, 0, 3);
    einheit_formatbox->setCurrentIndex(sizeUnit);
    ShowPoints(ELaenge, page.PageHeight, sizeUnit);
    ShowPoints(EBreite, page.PageWidth, sizeUnit);
    // m_marginUnit is set before the box, so any later conversion starts from the unit the texts
    // are written in.
    m_marginUnit = std::clamp<int>(page.MarginUnit, 0, 3);
    seitenraenderbox->setCurrentIndex(m_marginUnit);
    ShowPoints(ESeitenrOb, page.TopMargin, m_marginUnit);
    ShowPoints(ESeitenrUnt, page.BottomMargin, m_marginUnit);
    ShowPoints(ESeitenrRe, page.RightMargin, m_marginUnit);
    ShowPoints(ESeitenrLi, page.LeftMargin, m_marginUnit);
    m_filling = false;
    // Called by hand once filling ends. It sets whether length and width may be typed, and for a
    // named format it overwrites them with that format's own size.
    CSeitenformatChange();
    XDoppelsLayout->setChecked(page.DoubleSided != 0);
    XVertikalerAusgleich->setChecked(page.VerticalBalance != 0);
    EZaehlgBeginnBeiSeit->setText(QString::number(page.FirstPage));
}

void TPageSetupPanel::CSeitenformatChange()
{
    const int format = std::max(0, CSeitenformat->currentIndex());
    const int unit = std::max(0, einheit_formatbox->currentIndex());
    // Index 0 is the free format; any other index names a size looked up through PageFormatAt.
    const bool free = format == 0;
    ELaenge->setEnabled(free);
    EBreite->setEnabled(free);
    // For "frei" the typed numbers stay as they are, in whatever unit is
    // chosen now.
    if (!free) {
        const TPageFormat& f = PageFormatAt(format);
        ShowPoints(ELaenge, f.Height, unit);
        ShowPoints(EBreite, f.Width, unit);
    }
}

void TPageSetupPanel::seitenraenderboxChange()
{
    const int unit = std::max(0, seitenraenderbox->currentIndex());
    for (QLineEdit* edit : { ESeitenrOb, ESeitenrUnt, ESeitenrRe, ESeitenrLi })
        edit->setText(ToQString(ConvertPageUnitText(FromQString(edit->text()), m_marginUnit, unit)));
    m_marginUnit = unit;
}

bool TPageSetupPanel::ReadPage(TPageSetup& page)
{
    const int sizeUnit = std::max(0, einheit_formatbox->currentIndex());
    const int marginUnit = std::max(0, seitenraenderbox->currentIndex());
    // Works on a copy. The || chain stops at the first bad field, which gets the message and the
    // focus, and page is assigned only when every value passed.
    TPageSetup read = page;
    if (!ReadPagePoints(ELaenge, einheit_formatbox, read.PageHeight)
        || !ReadPagePoints(EBreite, einheit_formatbox, read.PageWidth)
        || !ReadPagePoints(ESeitenrOb, seitenraenderbox, read.TopMargin)
        || !ReadPagePoints(ESeitenrUnt, seitenraenderbox, read.BottomMargin)
        || !ReadPagePoints(ESeitenrRe, seitenraenderbox, read.RightMargin)
        || !ReadPagePoints(ESeitenrLi, seitenraenderbox, read.LeftMargin))
        return false;
    double first = 0;
    // The range -0.5 to 65535.5 admits the values that round into a page number; for example 12.4
    // becomes 12. The clamp below holds an edge value that rounds outward.
    if (!ReadTypedNumber(FromQString(EZaehlgBeginnBeiSeit->text()), first) || first < -0.5 || first > 65535.5) {
        MainWindowHooks().ShowMessage("Bitte eine Seitenzahl von 0 bis 65535 eingeben!");
        EZaehlgBeginnBeiSeit->setFocus();
        EZaehlgBeginnBeiSeit->selectAll();
        return false;
    }
    read.FirstPage = static_cast<uint16_t>(std::clamp<int64_t>(Round(first), 0, 65535));
    // The format is stored as the combo index, which follows the order of PageFormats the box was
    // filled from.
    read.FormatIndex = static_cast<uint8_t>(std::max(0, CSeitenformat->currentIndex()));
    read.SizeUnit = static_cast<uint8_t>(sizeUnit);
    read.MarginUnit = static_cast<uint8_t>(marginUnit);
    read.DoubleSided = XDoppelsLayout->isChecked() ? 1 : 0;
    read.VerticalBalance = XVertikalerAusgleich->isChecked() ? 1 : 0;
    page = read;
    return true;
}

} // namespace mvd
