// The entry pages (on-screen piano, drum keys, keyboard entry) and the
// entry-aid pages (sounds, template voice, key overlay, pattern memory) of
// the input-parameter dialog.
#include "InputParamEntryParts.h"

#include "DialogKit.h"
#include "MixedControls.h"
#include "NoteImages.h"
#include "SpinEditEx.h"
#include "WithName.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace mvd {

namespace {

using namespace inputparam;

// "Bildschirmklaviatur": range, lowest octave, colour of c1, shown. A
// range or octave the lists do not hold stays until one is picked.
class TSUB_klaviaturform : public TInputParamPage {
public:
    // Combo indexes map to stored values: the range index i stands for i + 4 octaves, and the
    // octave index is stored as it is.
    explicit TSUB_klaviaturform(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_klaviaturform"));
        auto* grid = new QGridLayout(this);
        // For example, 6 octaves is index 2, and reading it back stores 2 + 4 = 6.
        CUmfang = Combo(this, "CUmfang",
            { QStringLiteral("4 Oktaven"), QStringLiteral("5 Oktaven"), QStringLiteral("6 Oktaven"), QStringLiteral("7 Oktaven") });
        // Index 0 is c6 and index 9 is C2, so the stored lowest octave counts downward from c6.
        COktave = Combo(this, "COktave",
            { QStringLiteral("6 gestr. (c6)"), QStringLiteral("5 gestr. (c5)"), QStringLiteral("4 gestr. (c4)"),
                QStringLiteral("3 gestr. (c3)"), QStringLiteral("2 gestr. (c2)"), QStringLiteral("1 gestr. (c1)"),
                QStringLiteral("kleine (c)"), QStringLiteral("große (C)"), QStringLiteral("Kontraoktav (C1)"),
                QStringLiteral("Subkontraoktav (C2)") });
        Pfarbe = WithName(new QLabel(this), "Pfarbe");
        Pfarbe->setFixedSize(40, 20);
        Pfarbe->setAutoFillBackground(true);
        farbebtn = WithName(new QPushButton(QStringLiteral("ändern"), this), "farbebtn");
        CDarstellen = Check(this, "CDarstellen", QStringLiteral("Bildschirmklaviatur darstellen"));
        grid->addWidget(Label(this, QStringLiteral("Umfang")), 0, 0);
        grid->addWidget(CUmfang, 0, 1, 1, 2);
        grid->addWidget(Label(this, QStringLiteral("tiefste Oktave")), 1, 0);
        grid->addWidget(COktave, 1, 1, 1, 2);
        grid->addWidget(Label(this, QStringLiteral("Farbe der Taste c1")), 2, 0);
        grid->addWidget(Pfarbe, 2, 1);
        grid->addWidget(farbebtn, 2, 2);
        grid->addWidget(CDarstellen, 3, 0, 1, 3);
        grid->setRowStretch(4, 1);
        connect(farbebtn, &QPushButton::clicked, this, [this] { farbebtnClick(); });
    }

    // The colour chooser edits a local copy, so a cancelled choice changes nothing. A confirmed
    // colour goes into m_colour through ShowColour and is stored only on ReadBack.
    void farbebtnClick()
    {
        uint32_t colour = m_colour;
        if (ChooseColour(colour))
            ShowColour(colour);
    }
    // A stored octave count outside 4 to 7, or a lowest octave above 9, leaves the combo with no
    // selection; ReadBack then keeps the stored value.
    void Fill() override
    {
        const int octaves = Working.PianoOctaves();
        CUmfang->setCurrentIndex(octaves >= 4 && octaves <= 7 ? octaves - 4 : -1);
        const int lowest = Working.PianoLowestEntry();
        COktave->setCurrentIndex(lowest <= 9 ? lowest : -1);
        ShowColour(Working.PianoMiddleCColour());
        SetCheck(CDarstellen, Working.PianoShown());
    }
    // Each combo with no selection leaves its field as Fill found it. The colour and the shown
    // switch are always written.
    void ReadBack() override
    {
        if (CUmfang->currentIndex() >= 0)
            Working.SetPianoOctaves(static_cast<uint8_t>(CUmfang->currentIndex() + 4));
        if (COktave->currentIndex() >= 0)
            Working.SetPianoLowestEntry(static_cast<uint8_t>(COktave->currentIndex()));
        Working.SetPianoMiddleCColour(m_colour);
        Working.SetPianoShown(CDarstellen->isChecked());
    }

    QComboBox* CUmfang;
    QComboBox* COktave;
    QLabel* Pfarbe;
    QPushButton* farbebtn;
    QCheckBox* CDarstellen;

private:
    // Records the colour as the value ReadBack will write and paints the label with it.
    // setAutoFillBackground in the constructor makes the Window role visible.
    void ShowColour(uint32_t colour)
    {
        m_colour = colour;
        QPalette palette = Pfarbe->palette();
        palette.setColor(QPalette::Window, ColorRefToQColor(colour));
        Pfarbe->setPalette(palette);
    }
    // The colour last shown; this, not the label's palette, is what ReadBack stores.
    uint32_t m_colour = 0;
};

// "Schlagzeug": head, notated height and key of ten drum rows. A key of 250
// or more marks a row not in use.
class TSUB_schlagzeugForm : public TInputParamPage {
public:
    static constexpr int Rows = 10;
    // Head type values offered in this order; each value is both the combo item's data and the
    // index of its picture in KopfformList.
    static constexpr int Heads[8] = { 0, 2, 6, 10, 11, 12, 13, 14 };

    explicit TSUB_schlagzeugForm(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_schlagzeugForm"));
        auto* grid = new QGridLayout(this);
        grid->addWidget(Label(this, QStringLiteral("Notenkopfsymbol")), 0, 1);
        grid->addWidget(Label(this, QStringLiteral("notierte Höhe")), 0, 2);
        grid->addWidget(Label(this, QStringLiteral("Taste bei Eingabe Schlagzeugstimme")), 0, 3);
        const QVector<QPixmap> images = KopfformList();
        QStringList heights;
        // Index 0 is "6" and index 12 is "-6". The index itself is the stored height, so index 6,
        // shown as "0", stores 6.
        for (int h = 6; h >= -6; --h)
            heights << QString::number(h);
        // Index 0 is the empty entry, and indexes 1 to 26 are A to Z; index i stands for character
        // code i + 64, so "C" is index 3 and code 67.
        QStringList keys = { QString() };
        for (char c = 'A'; c <= 'Z'; ++c)
            keys << QString(QChar::fromLatin1(c));
        for (int r = 0; r < Rows; ++r) {
            const QByteArray n = QByteArray::number(r + 1);
            // The heads as the note dialog draws them: on a staff line, at
            // the size of their pictures.
            auto* head = WithName(new QComboBox(this), ("CKopf" + n).constData());
            head->setIconSize(images.isEmpty() ? QSize(24, 24) : images.front().size());
            for (int image : Heads)
                head->addItem(image < images.size() ? QIcon(images[image]) : QIcon(), QString(), image);
            CKopf[r] = head;
            CHoehe[r] = Combo(this, ("CHoehe" + n).constData(), heights);
            CTaste[r] = Combo(this, ("CTaste" + n).constData(), keys);
            grid->addWidget(Label(this, QString::number(r + 1)), r + 1, 0);
            grid->addWidget(head, r + 1, 1);
            grid->addWidget(CHoehe[r], r + 1, 2);
            grid->addWidget(CTaste[r], r + 1, 3);
        }
        grid->setRowStretch(Rows + 1, 1);
    }

    // An unused row shows the first head, height "0" and the empty key. A head type missing from
    // Heads, a height above 12, or a key outside A to Z shows no selection.
    void Fill() override
    {
        for (int r = 0; r < Rows; ++r) {
            const int key = Working.PercussionKey(r);
            if (key >= 250) {
                CKopf[r]->setCurrentIndex(0);
                CHoehe[r]->setCurrentIndex(6);
                CTaste[r]->setCurrentIndex(0);
                continue;
            }
            CKopf[r]->setCurrentIndex(CKopf[r]->findData(static_cast<int>(Working.PercussionHeadType(r))));
            const int height = Working.PercussionStaffPosition(r);
            CHoehe[r]->setCurrentIndex(height <= 12 ? height : -1);
            CTaste[r]->setCurrentIndex(key >= 'A' && key <= 'Z' ? key - 64 : -1);
        }
    }
    // A head with no selection becomes 0. The empty key stores 255, which marks the row unused on
    // the next Fill, since 255 is at least 250. For example, index 3 stores 67.
    void ReadBack() override
    {
        for (int r = 0; r < Rows; ++r) {
            // A height or key the lists do not offer stays as it was.
            const int head = CKopf[r]->currentIndex() < 0 ? 0 : CKopf[r]->currentData().toInt();
            const int shownHeight = CHoehe[r]->currentIndex();
            const int height = shownHeight < 0 ? Working.PercussionStaffPosition(r) : shownHeight;
            const int shownKey = CTaste[r]->currentIndex();
            const int key = shownKey < 0 ? Working.PercussionKey(r) : shownKey == 0 ? 255 : shownKey + 64;
            Working.SetPercussion(r, static_cast<uint8_t>(head), static_cast<uint8_t>(height), static_cast<uint8_t>(key));
        }
    }

    std::array<QComboBox*, Rows> CKopf {};
    std::array<QComboBox*, Rows> CHoehe {};
    std::array<QComboBox*, Rows> CTaste {};
};

// "Normal": the computer-keyboard entry. A radio group with nothing
// checked (a value it does not offer) keeps its value.
class TSUB_TastaturForm : public TInputParamPage {
public:
    explicit TSUB_TastaturForm(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_TastaturForm"));
        setWindowTitle(QStringLiteral("Tastaturbelegung normal"));
        auto* grid = new QGridLayout(this);
        auto* range = new QGroupBox(QStringLiteral(" Tastaturumfang "), this);
        Umfang = Radios(range, { { "RTief", QStringLiteral("tiefe Oktaven") }, { "RHoch", QStringLiteral("hohe Oktaven") },
                                    { "RNormal", QStringLiteral("normal") } });
        CIndividuell = Check(range, "CIndividuell", QStringLiteral("Einstellung für jede Stimme individuell"));
        range->layout()->addWidget(CIndividuell);
        auto* layout = new QGroupBox(QStringLiteral(" Standard-Belegung für Tastatur "), this);
        Belegung = Radios(layout, { { "RPositionsbezogen", QStringLiteral("Positionsbezogene Tastaturbelegung") },
                                      { "RSchluesselrichtig", QStringLiteral("Schlüsselrichtige Tastaturbelegung") } });
        auto* voices = new QGroupBox(QStringLiteral(" Stimmen bei Eingabe "), this);
        Stimmen = Radios(voices, { { "REinstimmig", QStringLiteral("einstimmig") }, { "RZweistimmig", QStringLiteral("zweistimmig") },
                                     { "RDreistimmig", QStringLiteral("dreistimmig") }, { "RVierstimmig", QStringLiteral("vierstimmig") },
                                     { "RAkkordweise", QStringLiteral("akkordweise") } });
        auto* transcription = new QGroupBox(QStringLiteral(" Standard-Belegung für Tastatur in Transkription "), this);
        Transkription = Radios(transcription,
            { { "RTransPositionsbezogen", QStringLiteral("Positionsbezogene Tastaturbelegung") },
                { "RHarmonika", QStringLiteral("Harmonika Tastaturbelegung") } });
        grid->addWidget(range, 0, 0);
        grid->addWidget(voices, 0, 1, 2, 1);
        grid->addWidget(layout, 1, 0);
        grid->addWidget(transcription, 2, 0, 1, 2);
        grid->setRowStretch(3, 1);
    }
    // Button i of each group stands for entry i of its list. ReadBack passes the stored value
    // along so that a group with no button checked keeps it.
    inline static const std::vector<int> RangeValues = { 2, 1, 0 };
    inline static const std::vector<int> LayoutValues = { 2, 1 };
    // "akkordweise", the last button, stores 0.
    inline static const std::vector<int> VoiceValues = { 1, 2, 3, 4, 0 };
    inline static const std::vector<int> TranscriptionValues = { 2, 10 };

    void Fill() override
    {
        // The units digit holds the range and 10 or more marks per-voice setting: 11 shows "hohe
        // Oktaven" with the individual box checked.
        CheckValue(Umfang, RangeValues, Working.OctaveRange() % 10);
        SetCheck(CIndividuell, Working.OctaveRange() >= 10);
        CheckValue(Belegung, LayoutValues, Working.DefaultKeyboardLayout());
        CheckValue(Stimmen, VoiceValues, Working.EntryLayerCount());
        CheckValue(Transkription, TranscriptionValues, Working.TranscriptionKeyboardLayout());
    }
    void ReadBack() override
    {
        const int range = CheckedValue(Umfang, RangeValues, Working.OctaveRange() % 10);
        // For example, "tiefe Oktaven" (2) with the box checked stores 12.
        Working.SetOctaveRange(static_cast<uint8_t>(std::min(range + (CIndividuell->isChecked() ? 10 : 0), 255)));
        Working.SetDefaultKeyboardLayout(static_cast<uint8_t>(CheckedValue(Belegung, LayoutValues, Working.DefaultKeyboardLayout())));
        Working.SetEntryLayerCount(static_cast<uint8_t>(CheckedValue(Stimmen, VoiceValues, Working.EntryLayerCount())));
        Working.SetTranscriptionKeyboardLayout(
            static_cast<uint8_t>(CheckedValue(Transkription, TranscriptionValues, Working.TranscriptionKeyboardLayout())));
    }

    std::vector<QRadioButton*> Umfang;
    QCheckBox* CIndividuell;
    std::vector<QRadioButton*> Belegung;
    std::vector<QRadioButton*> Stimmen;
    std::vector<QRadioButton*> Transkription;
};

// "Akustik": seven switches in byte 0; bit 7 is none of them and stays.
class Tsub_akustikform : public TInputParamPage {
public:
    // Checkbox i stands for bit i of ListeningSwitches, in caption order.
    explicit Tsub_akustikform(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("sub_akustikform"));
        auto* layout = new QVBoxLayout(this);
        const QString captions[7] = { QStringLiteral("aktivierte Note beim Notenschreiben spielen"),
            QStringLiteral("aktivierte Note beim Sichten (Konzept) spielen"),
            QStringLiteral("aktivierte Note beim Sichten (Layout) spielen"), QStringLiteral("Taktgong beim Notenschreiben"),
            QStringLiteral("Alle Noten der aktuellen Stimme bei Eingabe mitspielen"),
            QStringLiteral("Vorlagestimme bei der Eingabe mitspielen"),
            QStringLiteral("Alle Stimmen der Anzeige bei der Eingabe mitspielen") };
        for (int bit = 0; bit < 7; ++bit) {
            CAkustik[bit] = Check(this, ("CAkustik" + QByteArray::number(bit)).constData(), captions[bit]);
            layout->addWidget(CAkustik[bit]);
        }
        layout->addStretch(1);
    }

    void Fill() override
    {
        for (int bit = 0; bit < 7; ++bit)
            SetCheck(CAkustik[bit], (Working.ListeningSwitches() >> bit & 1) != 0);
    }
    void ReadBack() override
    {
        // Keeps bit 7 and rebuilds bits 0 to 6 from the boxes: a stored 0x85 with only the first
        // box checked becomes 0x81.
        int switches = Working.ListeningSwitches() & 0x80;
        for (int bit = 0; bit < 7; ++bit)
            if (CAkustik[bit]->isChecked())
                switches |= 1 << bit;
        Working.SetListeningSwitches(static_cast<uint8_t>(switches));
    }

    std::array<QCheckBox*, 7> CAkustik {};
};

// "Vorlage": the template voice. Its active switch lives in memory only.
class Tsub_vorlageform : public TInputParamPage {
public:
    explicit Tsub_vorlageform(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("sub_vorlageform"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(Label(this, QStringLiteral("Beim Schreiben mit Vorlagenstimme")));
        CFunktionAktiv = Check(this, "CFunktionAktiv", QStringLiteral("Funktion aktiv"));
        layout->addWidget(CFunktionAktiv);
        const std::pair<const char*, QString> bits[4] = { { "CNotenwerte", QStringLiteral("Notenwerte von Zählzeit übernehmen") },
            { "CDynamik", QStringLiteral("Dynamik von Zählzeit übernehmen") },
            { "CPhrasierung", QStringLiteral("Phrasierung von Zählzeit übernehmen") },
            { "CSonstige", QStringLiteral("Sonstige Elemente von Zählzeit übernehmen") } };
        for (int bit = 0; bit < 4; ++bit) {
            Bits[bit] = Check(this, bits[bit].first, bits[bit].second);
            layout->addWidget(Bits[bit]);
        }
        layout->addStretch(1);
    }

    void Fill() override
    {
        // The active switch comes from the in-memory member, not from the stored copy bits.
        SetCheck(CFunktionAktiv, Working.TemplateVoiceCopyActive != 0);
        for (int bit = 0; bit < 4; ++bit)
            SetCheck(Bits[bit], (Working.TemplateVoiceCopyBits() >> bit & 1) != 0);
    }
    void ReadBack() override
    {
        Working.TemplateVoiceCopyActive = CFunktionAktiv->isChecked() ? 1 : 0;
        // Keeps the upper four bits; bits 0 to 3 follow the four boxes in order.
        int bits = Working.TemplateVoiceCopyBits() & 0xF0;
        for (int bit = 0; bit < 4; ++bit)
            if (Bits[bit]->isChecked())
                bits |= 1 << bit;
        Working.SetTemplateVoiceCopyBits(static_cast<uint8_t>(bits));
    }

    QCheckBox* CFunktionAktiv;
    std::array<QCheckBox*, 4> Bits {};
};

// "Bildschirmtastatur": the key overlay per view; a mode the page does not
// offer stays.
class TSUB_ScreenTastaturForm : public TInputParamPage {
public:
    explicit TSUB_ScreenTastaturForm(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_ScreenTastaturForm"));
        auto* layout = new QVBoxLayout(this);
        auto* conceptView = new QGroupBox(QStringLiteral(" Bildschirmtastatur in Konzeptansicht "), this);
        Konzept = Radios(conceptView, { { "RKonzept0", QStringLiteral("Nicht darstellen") }, { "RKonzept1", QStringLiteral("Normale Größe") },
                                      { "RKonzept2", QStringLiteral("Vergrößerte Darstellung") } });
        auto* layoutView = new QGroupBox(QStringLiteral(" Bildschirmtastatur in Layoutansicht  "), this);
        Layout = Radios(layoutView, { { "RLayout0", QStringLiteral("Nicht darstellen") }, { "RLayout1", QStringLiteral("Normale Größe") },
                                        { "RLayout2", QStringLiteral("Vergrößerte Darstellung") } });
        layout->addWidget(conceptView);
        layout->addWidget(layoutView);
        layout->addStretch(1);
    }
    // Button index equals the stored mode, so a mode above 2 checks nothing and is kept on
    // ReadBack.
    inline static const std::vector<int> Modes = { 0, 1, 2 };

    void Fill() override
    {
        CheckValue(Konzept, Modes, Working.KeyOverlay(true));
        CheckValue(Layout, Modes, Working.KeyOverlay(false));
    }
    void ReadBack() override
    {
        Working.SetKeyOverlay(true, static_cast<uint8_t>(CheckedValue(Konzept, Modes, Working.KeyOverlay(true))));
        Working.SetKeyOverlay(false, static_cast<uint8_t>(CheckedValue(Layout, Modes, Working.KeyOverlay(false))));
    }

    std::vector<QRadioButton*> Konzept;
    std::vector<QRadioButton*> Layout;
};

// "Memory": the pattern memory.
class TSUB_memoryFORM : public TInputParamPage {
public:
    // The minimum match count is limited to 1 to 50 by the spin box.
    explicit TSUB_memoryFORM(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_memoryFORM"));
        auto* grid = new QGridLayout(this);
        CMemoryAktiv = Check(this, "CMemoryAktiv", QStringLiteral("Funktion aktiv"));
        SMindestanzahl = Spin(this, "SMindestanzahl", 1, 50);
        CNurAktuelle = Check(this, "CNurAktuelle", QStringLiteral("nur aktuelle Eingabestimme nach Übereinstimmungen durchsuchen"));
        auto* insert = new QGroupBox(this);
        Einfuegen = Radios(insert, { { "RReferenz", QStringLiteral("als Referenz einfügen") },
                                      { "RKopie", QStringLiteral("als Kopie einfügen") } });
        CTonsignal = Check(this, "CTonsignal", QStringLiteral("Tonsignal bei Übereinstimmung"));
        grid->addWidget(CMemoryAktiv, 0, 0, 1, 2);
        grid->addWidget(Label(this, QStringLiteral("Mindestanzahl an Überein-\nstimmungen für Erkennung")), 1, 0);
        grid->addWidget(SMindestanzahl, 1, 1);
        grid->addWidget(CNurAktuelle, 2, 0, 1, 2);
        grid->addWidget(insert, 3, 0, 1, 2);
        grid->addWidget(CTonsignal, 4, 0, 1, 2);
        grid->setRowStretch(5, 1);
    }

    // Flags: 4 current voice only, 5 as reference, 6 active, 7 signal.
    void Fill() override
    {
        // A stored minimum outside 1 to 50 shows clamped, and ReadBack writes the clamped value. A
        // set flag 1 checks "als Referenz", otherwise "als Kopie".
        SetCheck(CMemoryAktiv, Working.PatternFlag(2) != 0);
        SMindestanzahl->SetValue(std::clamp(Working.PatternMinimumMatches(), 1, 50));
        SetCheck(CNurAktuelle, Working.PatternFlag(0) != 0);
        CheckIndex(Einfuegen, Working.PatternFlag(1) != 0 ? 0 : 1);
        SetCheck(CTonsignal, Working.PatternFlag(3) != 0);
    }
    void ReadBack() override
    {
        Working.SetPatternFlag(2, CMemoryAktiv->isChecked() ? 1 : 0);
        // ReadSpin gives a floating value, and lround rounds it to the nearest whole count.
        Working.SetPatternMinimumMatches(static_cast<int32_t>(std::lround(ReadSpin(SMindestanzahl))));
        Working.SetPatternFlag(0, CNurAktuelle->isChecked() ? 1 : 0);
        // Fill always checks one of the two buttons, so an unchecked reference button means copy
        // and stores 0.
        Working.SetPatternFlag(1, Einfuegen[0]->isChecked() ? 1 : 0);
        Working.SetPatternFlag(3, CTonsignal->isChecked() ? 1 : 0);
    }

    QCheckBox* CMemoryAktiv;
    TSpinEditEx* SMindestanzahl;
    QCheckBox* CNurAktuelle;
    std::vector<QRadioButton*> Einfuegen;
    QCheckBox* CTonsignal;
};

} // namespace

namespace inputparam {

// Registers the page kinds under the node numbers of the dialog's tree: 84, 81 and 82 below
// "Noteneingabe", and 101 to 104 below "Eingabehilfen".
void AddEntryAidPages(std::vector<TInputParamPageKind>& pages)
{
    pages.push_back(PageKind<TSUB_klaviaturform>(84, false, { { TParameterSet::PianoBlock, 42 } }));
    pages.push_back(PageKind<TSUB_schlagzeugForm>(81, false, { { 1981, 40 } }));
    pages.push_back(PageKind<TSUB_TastaturForm>(82, false, { { 2021, 12 } }));
    pages.push_back(PageKind<Tsub_akustikform>(101, true, { { 1340, 12 } }));
    TInputParamPageKind templateVoice = PageKind<Tsub_vorlageform>(102, true, { { 1364, 10 } });
    // Copies the same range the page kind declares and also the active switch. Tsub_vorlageform
    // keeps that switch in a member of the set rather than in the stored range, so the copy
    // carries it into the set when the page is left.
    templateVoice.CopyFields = [](const TParameterSet& from, TParameterSet& to) {
        CopyStored(from, to, 1364, 10);
        to.TemplateVoiceCopyActive = from.TemplateVoiceCopyActive;
    };
    pages.push_back(std::move(templateVoice));
    pages.push_back(PageKind<TSUB_ScreenTastaturForm>(103, true, { { 1352, 12 } }));
    pages.push_back(PageKind<TSUB_memoryFORM>(104, true, { { 1375, 16 } }));
}

} // namespace inputparam

} // namespace mvd
