#include "SeiteneinstellungenForm.h"

#include "Delphi.h"
#include "Hooks.h"
#include "PageBreaking.h"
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
#include <QPushButton>

#include <algorithm>

namespace mvd {

namespace {

QStringList UnitNames()
{
    return { QStringLiteral("pt"), QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("in") };
}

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
    box->addItems(UnitNames());
    return box;
}

void ShowPoints(QLineEdit* edit, double points, int unit)
{
    edit->setText(ToQString(PageUnitText(points, unit)));
}

bool ReadPagePoints(QLineEdit* edit, int unit, uint16_t& points)
{
    if (PagePointsFromTyped(FromQString(edit->text()), unit, points))
        return true;
    MainWindowHooks().ShowMessage("Bitte eine Zahl von 0 bis 65535 pt eingeben!");
    edit->setFocus();
    edit->selectAll();
    return false;
}

} // namespace

TSeiteneinstellungenForm::TSeiteneinstellungenForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("SeiteneinstellungenForm"));
    setWindowTitle(QStringLiteral("Seiteneinstellungen"));
    auto* format = new QGroupBox(QStringLiteral("Seitenformat"), this);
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
    Body()->addWidget(format);

    auto* margins = new QGroupBox(QStringLiteral("Seitenr\u00e4nder"), this);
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
    Body()->addWidget(margins);

    XDoppelsLayout = new QCheckBox(QStringLiteral("Doppelseitiges Layout"), this);
    XDoppelsLayout->setObjectName(QStringLiteral("XDoppelsLayout"));
    XVertikalerAusgleich
        = new QCheckBox(QStringLiteral("Zeilen \u00fcber Seite verteilen (vertikaler Ausgleich)"), this);
    XVertikalerAusgleich->setObjectName(QStringLiteral("XVertikalerAusgleich"));
    Body()->addWidget(XDoppelsLayout);
    Body()->addWidget(XVertikalerAusgleich);
    auto* counting = new QHBoxLayout;
    counting->addWidget(new QLabel(QStringLiteral("Seitenz\u00e4hlung beginnt mit Seite"), this));
    EZaehlgBeginnBeiSeit = NumberEdit("EZaehlgBeginnBeiSeit", this);
    counting->addWidget(EZaehlgBeginnBeiSeit);
    counting->addStretch(1);
    Body()->addLayout(counting);

    StandardBtn = new QPushButton(QStringLiteral("Standard"), this);
    StandardBtn->setObjectName(QStringLiteral("StandardBtn"));
    AlsStandardBtn = new QPushButton(QStringLiteral("als Standard"), this);
    AlsStandardBtn->setObjectName(QStringLiteral("AlsStandardBtn"));
    ButtonRow()->insertWidget(0, AlsStandardBtn);
    ButtonRow()->insertWidget(0, StandardBtn);

    connect(CSeitenformat, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            CSeitenformatChange();
    });
    connect(einheit_formatbox, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            CSeitenformatChange();
    });
    connect(seitenraenderbox, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            seitenraenderboxChange();
    });
    connect(StandardBtn, &QPushButton::clicked, this, [this] { StandardBtnClick(); });
    connect(AlsStandardBtn, &QPushButton::clicked, this, [this] { AlsStandardBtnClick(); });
}

void TSeiteneinstellungenForm::FormShow()
{
    m_filling = true;
    CSeitenformat->setCurrentIndex(std::clamp<int>(Page.FormatIndex, 0, static_cast<int>(PageFormats().size()) - 1));
    const int sizeUnit = std::clamp<int>(Page.SizeUnit, 0, 3);
    einheit_formatbox->setCurrentIndex(sizeUnit);
    ShowPoints(ELaenge, Page.PageHeight, sizeUnit);
    ShowPoints(EBreite, Page.PageWidth, sizeUnit);
    m_marginUnit = std::clamp<int>(Page.MarginUnit, 0, 3);
    seitenraenderbox->setCurrentIndex(m_marginUnit);
    ShowPoints(ESeitenrOb, Page.TopMargin, m_marginUnit);
    ShowPoints(ESeitenrUnt, Page.BottomMargin, m_marginUnit);
    ShowPoints(ESeitenrRe, Page.RightMargin, m_marginUnit);
    ShowPoints(ESeitenrLi, Page.LeftMargin, m_marginUnit);
    m_filling = false;
    CSeitenformatChange();
    XDoppelsLayout->setChecked(Page.DoubleSided != 0);
    XVertikalerAusgleich->setChecked(Page.VerticalBalance != 0);
    EZaehlgBeginnBeiSeit->setText(QString::number(Page.FirstPage));
}

void TSeiteneinstellungenForm::CSeitenformatChange()
{
    const int format = std::max(0, CSeitenformat->currentIndex());
    const int unit = std::max(0, einheit_formatbox->currentIndex());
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

void TSeiteneinstellungenForm::seitenraenderboxChange()
{
    const int unit = std::max(0, seitenraenderbox->currentIndex());
    for (QLineEdit* edit : { ESeitenrOb, ESeitenrUnt, ESeitenrRe, ESeitenrLi })
        edit->setText(ToQString(ConvertPageUnitText(FromQString(edit->text()), m_marginUnit, unit)));
    m_marginUnit = unit;
}

bool TSeiteneinstellungenForm::ReadValues(TPageSetup& page)
{
    const int sizeUnit = std::max(0, einheit_formatbox->currentIndex());
    const int marginUnit = std::max(0, seitenraenderbox->currentIndex());
    TPageSetup read = page;
    if (!ReadPagePoints(ELaenge, sizeUnit, read.PageHeight) || !ReadPagePoints(EBreite, sizeUnit, read.PageWidth)
        || !ReadPagePoints(ESeitenrOb, marginUnit, read.TopMargin)
        || !ReadPagePoints(ESeitenrUnt, marginUnit, read.BottomMargin)
        || !ReadPagePoints(ESeitenrRe, marginUnit, read.RightMargin)
        || !ReadPagePoints(ESeitenrLi, marginUnit, read.LeftMargin))
        return false;
    double first = 0;
    if (!ReadTypedNumber(FromQString(EZaehlgBeginnBeiSeit->text()), first) || first < -0.5 || first > 65535.5) {
        MainWindowHooks().ShowMessage("Bitte eine Seitenzahl von 0 bis 65535 eingeben!");
        EZaehlgBeginnBeiSeit->setFocus();
        EZaehlgBeginnBeiSeit->selectAll();
        return false;
    }
    read.FirstPage = static_cast<uint16_t>(std::clamp<int64_t>(Round(first), 0, 65535));
    read.FormatIndex = static_cast<uint8_t>(std::max(0, CSeitenformat->currentIndex()));
    read.SizeUnit = static_cast<uint8_t>(sizeUnit);
    read.MarginUnit = static_cast<uint8_t>(marginUnit);
    read.DoubleSided = XDoppelsLayout->isChecked() ? 1 : 0;
    read.VerticalBalance = XVertikalerAusgleich->isChecked() ? 1 : 0;
    page = read;
    return true;
}

void TSeiteneinstellungenForm::StandardBtnClick()
{
    // Only what the dialog shows is taken; the block's other bytes stay.
    const TPageSetup defaults = DefaultPageSetup();
    TPageSetup shown = Page;
    shown.PageHeight = defaults.PageHeight;
    shown.PageWidth = defaults.PageWidth;
    shown.TopMargin = defaults.TopMargin;
    shown.BottomMargin = defaults.BottomMargin;
    shown.RightMargin = defaults.RightMargin;
    shown.LeftMargin = defaults.LeftMargin;
    shown.FormatIndex = defaults.FormatIndex;
    shown.VerticalBalance = defaults.VerticalBalance;
    shown.DoubleSided = defaults.DoubleSided;
    shown.FirstPage = defaults.FirstPage;
    shown.SizeUnit = defaults.SizeUnit;
    shown.MarginUnit = defaults.MarginUnit;
    const TPageSetup kept = Page;
    Page = shown;
    FormShow();
    Page = kept;
}

bool TSeiteneinstellungenForm::AlsStandardBtnClick()
{
    TPageSetup defaults = DefaultPageSetup();
    if (!ReadValues(defaults))
        return false;
    SetDefaultPageSetup(defaults);
    return true;
}

bool TSeiteneinstellungenForm::StoreValues()
{
    return ReadValues(Page);
}

} // namespace mvd
