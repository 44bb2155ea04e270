// "Symbole": the default record each symbol kind is created with.
#include "InputParamEntryParts.h"

#include "Delphi.h"
#include "FormatSet.h"
#include "MixedControls.h"
#include "SpinEditEx.h"
#include "SymbolCatalogue.h"
#include "TextCodec.h"
#include "TextRoutines.h"
#include "WithName.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <cmath>
#include <cstdlib>

namespace mvd {

namespace {

using namespace inputparam;

// Kinds 70 to 107 are listed, one row each, and their records are read from and written to Working
// by kind number.
constexpr int FirstKind = 70;
constexpr int LastKind = 107;
// Added to an offset in eighths before it is stored and taken off again when it is shown, so
// negative offsets are stored as values below it. For example, -0.375 is -3 eighths and is stored
// as 0x8000 - 3.
constexpr int EighthsBias = 0x8000;
// Property bits of a kind: a height, an offset to its owner, an alignment.
constexpr int HasHeight = 1;
constexpr int HasOffset = 2;
constexpr int HasAlignment = 4;

// A height above 49 is the current note's; one that is no number is not.
bool FromCurrentNote(float height) { return std::isfinite(height) && height > 49; }

// Kinds whose offset to the owning note is kept in eighths.
bool OffsetInEighths(int kind) { return kind == 72 || kind == 73 || (kind >= 76 && kind <= 78); }

// The pictures of the two buttons: a note with a slur whose formatting is
// struck out in red ("clear"), or the same note on a key cap, formatted as
// entry formats it.
QIcon FormattingPicture(bool clear)
{
    // Both pictures share the note head, stem and slur. Only the key cap, drawn when clear is
    // false, and the red stroke, drawn when it is true, tell them apart.
    constexpr int Size = 20;
    QPixmap picture(Size, Size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    if (!clear) {
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(QColor(238, 238, 238));
        p.drawRoundedRect(QRectF(0.5, 0.5, Size - 1, Size - 1), 3, 3);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.save();
    p.translate(8, 14);
    p.rotate(-20);
    p.drawEllipse(QRectF(-3, -2, 6, 4));
    p.restore();
    p.setPen(QPen(Qt::black, 1.2));
    p.drawLine(QPointF(10.6, 13.5), QPointF(10.6, 3.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath slur(QPointF(4, 9));
    slur.quadTo(QPointF(10, 1), QPointF(17, 7));
    p.drawPath(slur);
    if (clear) {
        p.setPen(QPen(QColor(200, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2.5, 17.5), QPointF(17.5, 2.5));
    }
    p.end();
    return QIcon(picture);
}

// A page with a list of kinds on the left and the shown kind's record on the right. Height, offset
// and alignment controls appear only for kinds whose property bits carry them; the format controls
// are always shown. The shown record is written to Working only when another kind is picked or on
// ReadBack.
class TSUB_symbolvorgaben : public TInputParamPage {
public:
    explicit TSUB_symbolvorgaben(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_symbolvorgaben"));
        setWindowTitle(QStringLiteral("Symbolvorgaben"));
        auto* layout = new QGridLayout(this);
        auto* top = new QHBoxLayout;
        top->addWidget(Label(this, QStringLiteral("Vorbelegung beim Erzeugen von Symbolen")), 1);
        SNixformatieren = WithName(new QToolButton(this), "SNixformatieren");
        SNixformatieren->setIcon(FormattingPicture(true));
        SNixformatieren->setIconSize(QSize(20, 20));
        SNixformatieren->setToolTip(QStringLiteral("Alle Formatierungsinformationen löschen"));
        SFormatierenEIngabe = WithName(new QToolButton(this), "SFormatierenEIngabe");
        SFormatierenEIngabe->setIcon(FormattingPicture(false));
        SFormatierenEIngabe->setIconSize(QSize(20, 20));
        SFormatierenEIngabe->setToolTip(QStringLiteral("Formatierung für alle Elemente auf \"Eingabe\""));
        top->addWidget(SNixformatieren);
        top->addWidget(SFormatierenEIngabe);
        layout->addLayout(top, 0, 0, 1, 3);

        symbolliste = WithName(new QListWidget(this), "symbolliste");
        layout->addWidget(symbolliste, 1, 0, 8, 1);
        LHoehe = Label(this, QStringLiteral("Höhe:"));
        EHoehe = Edit(this, "EHoehe");
        CNotenhoehe = Check(this, "CNotenhoehe", QStringLiteral("Höhe von aktueller Note übernehmen"));
        LVersatz = Label(this, QStringLiteral("Höhenversatz zu zugehörigem Symbol:"));
        SVersatz = Spin(this, "SVersatz", -128, 127);
        CHalsrichtung = Check(this, "CHalsrichtung", QStringLiteral("halsrichtungsabhängig"));
        LAusrichtung = Label(this, QStringLiteral("horizontale Ausrichtung:"));
        SAusrichtung = Spin(this, "SAusrichtung", -128, 127);
        CAutoFormat = Check(this, "CAutoFormat", QStringLiteral("automatische Formatierung mit"));
        // Index n of this combo stands for the stored format number n + 1.
        QStringList sets;
        for (int n = 0; n < 5; ++n)
            sets << ToQString(FormatSetName(n));
        CFormatsatz = Combo(this, "CFormatsatz", sets);
        layout->addWidget(LHoehe, 1, 1);
        layout->addWidget(EHoehe, 1, 2);
        layout->addWidget(CNotenhoehe, 2, 1, 1, 2);
        layout->addWidget(LVersatz, 3, 1, 1, 2);
        layout->addWidget(SVersatz, 4, 2);
        layout->addWidget(CHalsrichtung, 5, 1, 1, 2);
        layout->addWidget(LAusrichtung, 6, 1);
        layout->addWidget(SAusrichtung, 6, 2);
        layout->addWidget(CAutoFormat, 7, 1);
        layout->addWidget(CFormatsatz, 7, 2);
        layout->setRowStretch(8, 1);
        layout->setColumnStretch(0, 1);

        // The list's row change is what stores the old kind and shows the new one.
        connect(symbolliste, &QListWidget::currentRowChanged, this, [this] { symbollisteClick(); });
        connect(CNotenhoehe, &QCheckBox::clicked, this, [this] { CNotenhoeheClick(); });
        connect(SNixformatieren, &QToolButton::clicked, this, [this] { SNixformatierenClick(); });
        connect(SFormatierenEIngabe, &QToolButton::clicked, this, [this] { SFormatierenEIngabeClick(); });
    }

    void Fill() override
    {
        // No kind is shown yet, so the first symbollisteClick stores nothing into Working.
        m_shown = -1;
        // The blocker lasts to the end of Fill and keeps clear() and setCurrentRow from reaching
        // symbollisteClick through the row signal. The single call is made explicitly at the end.
        const QSignalBlocker blocker(symbolliste);
        symbolliste->clear();
        for (int kind = FirstKind; kind <= LastKind; ++kind) {
            const TSymbolKindInfo* info = SymbolKindInfo(kind);
            // A kind missing from the catalogue is still listed, under its number, so every kind
            // in the range keeps a row.
            auto* item = new QListWidgetItem(info ? ToQString(info->Name) : QString::number(kind), symbolliste);
            item->setData(Qt::UserRole, kind);
        }
        symbolliste->setCurrentRow(0);
        // The page opens on the first kind.
        symbollisteClick();
    }
    // Stores the shown kind, then shows it again from what was just stored, because the current
    // row is unchanged.
    void ReadBack() override { symbollisteClick(); }

    // Stores the kind shown, then shows the selected one.
    void symbollisteClick()
    {
        if (m_shown >= 0)
            Store(m_shown);
        // With no current row, row 0 is picked with signals blocked so this method is not entered
        // twice. An empty list still has no row, and the method stops after storing.
        if (symbolliste->currentRow() < 0) {
            const QSignalBlocker blocker(symbolliste);
            symbolliste->setCurrentRow(0);
        }
        if (symbolliste->currentRow() < 0)
            return;
        m_shown = symbolliste->currentItem()->data(Qt::UserRole).toInt();
        Show(m_shown);
    }
    // EHoehe's visibility is left to this method. It is hidden when the height comes from the
    // current note or when the kind has no height bit.
    void CNotenhoeheClick() { EHoehe->setHidden(CNotenhoehe->isChecked() || !(Properties(m_shown) & HasHeight)); }
    void SNixformatierenClick()
    {
        SetCheck(CAutoFormat, false);
        // Turns automatic formatting off for each of the 61 slots from kind 70 on but keeps the
        // set: 3 becomes -3, -3 stays -3 and 0 stays 0. The shown kind is unticked as well, so
        // storing it later agrees.
        for (int kind = FirstKind; kind < FirstKind + 61; ++kind)
            Working.SetSymbolAutoFormat(kind, -std::abs(Working.SymbolAutoFormat(kind)));
    }
    void SFormatierenEIngabeClick()
    {
        SetCheck(CAutoFormat, true);
        CFormatsatz->setCurrentIndex(2);
        // Each slot gets 3, which is set index 2 switched on, the same value Store writes from the
        // two controls set just above.
        for (int kind = FirstKind; kind < FirstKind + 61; ++kind)
            Working.SetSymbolAutoFormat(kind, 3);
    }

    QListWidget* symbolliste;
    QToolButton* SNixformatieren;
    QToolButton* SFormatierenEIngabe;
    QLabel* LHoehe;
    QLineEdit* EHoehe;
    QCheckBox* CNotenhoehe;
    QLabel* LVersatz;
    TSpinEditEx* SVersatz;
    QCheckBox* CHalsrichtung;
    QLabel* LAusrichtung;
    TSpinEditEx* SAusrichtung;
    QCheckBox* CAutoFormat;
    QComboBox* CFormatsatz;

private:
    static int Properties(int kind)
    {
        // Kinds 102 to 104 have no height of their own; 102's slot holds
        // the lyrics base height, edited on its own page.
        const TSymbolKindInfo* info = SymbolKindInfo(kind);
        // A kind not in the catalogue has no property bits, so none of its optional fields is
        // shown or stored.
        int bits = info ? info->PropertyMask : 0;
        if (kind >= 102 && kind <= 104)
            bits &= ~HasHeight;
        return bits;
    }

    void Store(int kind)
    {
        // Only the fields the kind's bits allow are written; the auto-format field is written for
        // every kind.
        const int bits = Properties(kind);
        // A typed height is read leniently and stored with 20 added, so a typed 5 is stored as 25.
        if (bits & HasHeight) {
            // Any height above 49 means the current note's; one the page
            // showed so stays as it is.
            if (CNotenhoehe->isChecked()) {
                if (!FromCurrentNote(Working.SymbolHeight(kind)))
                    Working.SetSymbolDefaultValue(kind, 50);
            }
            else if (EHoehe->text() != m_shownHeight) // an untouched edit keeps even a height that is no number
                Working.SetSymbolDefaultValue(kind, static_cast<float>(StrToFloatLoose(EHoehe->text().toStdString()) + 20));
        }
        if (bits & HasOffset) {
            if (OffsetInEighths(kind)) {
                // The spin value is turned into whole eighths: 1.3 gives round(10.4) = 10, stored
                // as 10 + EighthsBias. The plain offset field is set to 0 for these kinds.
                const long double eighths = std::round(ReadSpin(SVersatz) * 8);
                Working.SetSymbolOwnerOffsetEighths(kind, static_cast<int>(eighths) + EighthsBias);
                Working.SetSymbolOwnerOffset(kind, 0);
            } else {
                Working.SetSymbolOwnerOffset(kind, static_cast<int>(Round(static_cast<double>(ReadSpin(SVersatz)))));
            }
            Working.SetSymbolStemDependent(kind, CHalsrichtung->isChecked());
        }
        const int set = CFormatsatz->currentIndex();
        // The sign means on or off and the size is the set index plus one. Index 1 ticked stores
        // 2, unticked stores -2, and no selected set stores 0.
        Working.SetSymbolAutoFormat(kind, set < 0 ? 0 : (CAutoFormat->isChecked() ? set + 1 : -(set + 1)));
        if (bits & HasAlignment)
            Working.SetSymbolHorizontalAlign(kind, static_cast<int>(Round(static_cast<double>(ReadSpin(SAusrichtung)))));
    }

    void Show(int kind)
    {
        const int bits = Properties(kind);
        const bool height = bits & HasHeight;
        const bool offset = bits & HasOffset;
        const bool alignment = bits & HasAlignment;
        LHoehe->setVisible(height);
        CNotenhoehe->setVisible(height);
        LVersatz->setVisible(offset);
        SVersatz->setVisible(offset);
        CHalsrichtung->setVisible(offset);
        LAusrichtung->setVisible(alignment);
        SAusrichtung->setVisible(alignment);

        const float h = Working.SymbolHeight(kind);
        // The shown text is kept so Store can tell whether the user edited it.
        m_shownHeight = HeightText(h);
        EHoehe->setText(m_shownHeight);
        SetCheck(CNotenhoehe, FromCurrentNote(h));
        if (OffsetInEighths(kind)) {
            // The range is then capped at 4095.875, the largest whole eighth below 4096.
            PrepareNumberEdit(SVersatz, -4096, 4096, 3);
            SVersatz->SetMaxValue(4095.875L);
            // A stored 0x8000 + 12 shows as 1.5.
            SVersatz->SetValue((Working.SymbolOwnerOffsetEighths(kind) - EighthsBias) / 8.0L);
        } else {
            PrepareNumberEdit(SVersatz, -128, 127, 0);
            SVersatz->SetValue(Working.SymbolOwnerOffset(kind));
        }
        SVersatz->SetNilAllowed(false);
        const int format = Working.SymbolAutoFormat(kind);
        SetCheck(CAutoFormat, format > 0);
        // Only 1 to 5, in either sign, select a set, so -4 shows index 3 unticked. A 0, or a
        // number beyond 5, selects none, and Store then writes 0.
        CFormatsatz->setCurrentIndex(format != 0 && std::abs(format) <= 5 ? std::abs(format) - 1 : -1);
        SetCheck(CHalsrichtung, Working.SymbolStemDependent(kind));
        SAusrichtung->SetValue(Working.SymbolHorizontalAlign(kind));
        // Runs last, after the height check box is set, so EHoehe follows the new kind.
        CNotenhoeheClick();
    }

    int m_shown = -1;
    QString m_shownHeight;
};

} // namespace

namespace inputparam {

// Registers the page with the part of the set it works on: 61 records of 18 bytes, 1098 bytes in
// all, from SymbolDefaultsOffset.
void AddSymbolPage(std::vector<TInputParamPageKind>& pages)
{
    pages.push_back(PageKind<TSUB_symbolvorgaben>(30, true, { { TParameterSet::SymbolDefaultsOffset, 61 * 18 } }));
}

} // namespace inputparam

} // namespace mvd
