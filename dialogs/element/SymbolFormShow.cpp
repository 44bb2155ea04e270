// Filling the symbol dialog from the selection and writing it back on OK.
#include "SymbolForm.h"

#include "Bar.h"
#include "ClefCode.h"
#include "ClefFrame.h"
#include "Delphi.h"
#include "DialogKit.h"
#include "DialogPages.h"
#include "DirectiveGroupPanel.h"
#include "EditZahl.h"
#include "FontTable.h"
#include "Hooks.h"
#include "KeySignaturePreview.h"
#include "KitWidgets.h"
#include "MixedControls.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "SpinEditEx.h"
#include "SymbolCatalogue.h"
#include "TextCodec.h"
#include "Voice.h"
#include "WordList.h"
#include "Work.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>

namespace mvd {

namespace {

// The settings page of a kind, empty for kinds without one.
QString KindPageName(int kind)
{
    // Maps a kind number to the object name of its settings page; several kinds share
    // "Einstellungen". An unknown kind gives an empty name, PageIndex then finds nothing, and
    // ChoosePages opens on "Position".
    switch (kind) {
    case 70:
    case 71:
        return QStringLiteral("Bogen");
    case 72:
    case 73:
        return QStringLiteral("KlammerLang");
    case 74:
    case 76:
    case 77:
    case 78:
    case 79:
    case 80:
    case 82:
    case 83:
    case 85:
    case 89:
    case 91:
    case 92:
    case 94:
    case 96:
        return QStringLiteral("Einstellungen");
    case 81:
        return QStringLiteral("Zahl");
    case 84:
        return QStringLiteral("Verzierung");
    case 86:
        return QStringLiteral("Pfeil");
    case 87:
        return QStringLiteral("Klammer");
    case 88:
        return QStringLiteral("StrichKurz");
    case 90:
        return QStringLiteral("Akkordeon");
    case 93:
        return QStringLiteral("Einklammerung");
    case 95:
        return QStringLiteral("Schraffur");
    case 97:
    case 98:
        return QStringLiteral("StrichLang");
    case 99:
        return QStringLiteral("Buchstabe");
    case 100:
        return QStringLiteral("Wort");
    case 101:
        return QStringLiteral("Tempoangabe");
    case 102:
        return QStringLiteral("Metrumwechsel");
    case 103:
        return QStringLiteral("Schluesselwechsel");
    case 104:
        return QStringLiteral("Vorzeichenwechsel");
    case 105:
        return QStringLiteral("Fangelement");
    case 107:
        return QStringLiteral("Balgstrich");
    default:
        return QString();
    }
}

// Looks a page up by its object name, not its tab text. The index is only valid until the next
// moveTab or removeTab, so callers look it up again after moving tabs.
int PageIndex(const QTabWidget* pages, const QString& name)
{
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->objectName() == name)
            return i;
    return -1;
}

// A check-box access to the small-size attribute, read as the value common to the selection.
TFieldAccess CueSize()
{
    return FlagAccess(GetSelectionCommonCueSize, SetSelectionCueSize);
}

// Byte n as a check box: checked above 0, written 0 or 1.
TFieldAccess ByteFlag(int n)
{
    TFieldAccess a = ByteAccess(n);
    a.Max = 1;
    return a;
}

// The only letters a dynamics mark may hold. The same list filters the fill, the key press and the
// write.
const char* const DynamicsLetters = "mfsprz";

bool IsDynamicsLetter(char c)
{
    // The test for zero is needed because strchr also finds the terminating null for 0. Without
    // it, an empty byte would count as a letter.
    return c != 0 && std::strchr(DynamicsLetters, c) != nullptr;
}

QString LetterText(int code)
{
    // Only the low byte is used, so code 256 becomes the one-character string of byte 0.
    return QString(ToQString(std::string(1, static_cast<char>(code & 0xFF))));
}

} // namespace

TSelectionField& TSymbolForm::Bind(TSelectionField field)
{
    // Moving the field into its own allocation keeps the returned reference valid when m_fields
    // reallocates.
    m_fields.push_back(std::make_unique<TSelectionField>(std::move(field)));
    return *m_fields.back();
}

void TSymbolForm::showEvent(QShowEvent* event)
{
    if (!m_shown)
        FormShow();
    TMvdDialog::showEvent(event);
}

void TSymbolForm::FormShow()
{
    // m_shown is set before the null check, so a form opened without a selection also never fills
    // on a later show.
    m_shown = true;
    if (!Selection)
        return;
    // From here until Filling is cleared, handler calls caused by filling must not write into the
    // selection.
    Filling = true;
    // The fields are rebuilt from scratch: FillCommonPage binds the common fields and
    // BindKindFields binds the kind's fields.
    m_fields.clear();
    // The last tab is hidden before ChoosePages, whose loop stops short of it. It therefore never
    // shows and is removed by the loop at the end, although its labels are still filled.
    PageControl1->setTabVisible(PageControl1->count() - 1, false);
    FillInternalPage();

    Terg_string beat;
    GetSelectionCommonBeat(Selection, beat);
    // A beat that differs over the selection shows as an empty label.
    Lzaez->setText(beat.AllEqual ? ToQString(beat.Value) : QString());

    Terg_int kind;
    GetSelectionCommonKind(Selection, kind);
    const TSymbolKindInfo* info = SymbolKindInfo(kind.Value);
    // Uses the kind's name only when all selected elements share a kind that the catalogue knows;
    // otherwise the generic caption is used.
    const std::string caption
        = kind.AllEqual && info ? info->Name : std::string("Auswahl von unterschiedlichen Elementen");
    setWindowTitle(ToQString(caption));
    setObjectName(ToQString(MakeComponentName(caption)));
    Tastenkuerzel->setText(ToQString(KindShortcutText));

    // The order matters. Fields must be bound before FillKindPage fills them. Hoehe2Change runs
    // after both, so its coupling check can override the extent visibility that BindKindFields
    // set.
    FillCommonPage();
    ChoosePages();
    BindKindFields();
    FillKindPage();
    Hoehe2Change();
    // Reference mode runs after filling, so the disabled controls still show the selection's
    // values.
    if (EditReferenceOnly)
        ApplyReferenceMode();
    // Pages the kind does not use leave the page control, so that a page's
    // index is its place among the tabs shown.
    for (int i = PageControl1->count() - 1; i >= 0; --i)
        if (!PageControl1->isTabVisible(i))
            PageControl1->removeTab(i);
    Filling = false;
    // RestorePage runs only after the hidden tabs are gone and Filling is cleared.
    RestorePage();
    // Puts the keyboard focus into the word combo box.
    if (SymbolKind == KindWord)
        WortShow();
}

void TSymbolForm::FillInternalPage()
{
    // Shows bytes 5 to 13 in labels Ldyn5 to Ldyn13; a byte whose label does not exist is skipped.
    // A byte that differs over the selection shows as an empty label.
    for (int n = 5; n <= 13; ++n) {
        Terg_int r;
        GetSelectionCommonByte(Selection, n, r);
        if (auto* label = findChild<QLabel*>(QStringLiteral("Ldyn%1").arg(n)))
            label->setText(r.AllEqual ? QString::number(r.Value) : QString());
    }
    Terg_real position;
    GetSelectionCommonElementPosition(Selection, position);
    findChild<QLabel*>(QStringLiteral("Lzaehlzeit"))->setText(position.AllEqual ? QString::number(position.Value) : QString());
    Terg_int id;
    GetSelectionCommonElementId(Selection, id);
    findChild<QLabel*>(QStringLiteral("LID"))->setText(id.AllEqual ? QString::number(id.Value) : QString());
    // The parent, layout-specific and layout-index labels describe only the first selected
    // element, not a value common to all. With an empty selection they show "Nein" and an empty
    // label.
    const TScoreElement* first = Selection->Entries.empty() ? nullptr : Selection->Entries.front().Element;
    findChild<QLabel*>(QStringLiteral("LparentID"))
        ->setText(first && IsSymbolAttached(first) ? QStringLiteral("Ja: %1").arg(first->PartnerId) : QStringLiteral("Nein"));
    Terg_real offset;
    GetSelectionCommonSymbolVerticalPosition(Selection, Cursor.CurrentLayout, offset);
    findChild<QLabel*>(QStringLiteral("Ldynhoehe"))->setText(offset.AllEqual ? QString::number(offset.Value) : QString());
    findChild<QLabel*>(QStringLiteral("Lnurlayout"))
        ->setText(first && IsLayoutSpecific(first) ? QStringLiteral("Ja") : QStringLiteral("Nein"));
    findChild<QLabel*>(QStringLiteral("llayoutid"))->setText(first ? QString::number(first->LayoutIndex) : QString());
}

void TSymbolForm::FillCommonPage()
{
    // Hoehe2 shows the stored height minus 20, and StoreValues adds the 20 back. For example, a
    // stored height of 25 shows as 5. The range −40..20 therefore covers stored heights −20..40.
    PrepareNumberEdit(Hoehe2, -40, 20, 2);
    Terg_real height;
    GetSelectionCommonSymbolVerticalPosition(Selection, Cursor.CurrentLayout, height);
    if (height.AllEqual)
        Hoehe2->SetValue(height.Value - 20);
    else
        Hoehe2->SetEmpty(true);
    // The three staff buttons map, in order, to staff shifts −1, 0 and 1.
    Bind(TSelectionField({ RZeileDarueber, RAktuelleZeile, RZeileDarunter },
             PairAccess(GetSelectionCommonStaffShift, SetSelectionStaffShift, -1, 1), { -1, 0, 1 }))
        .Fill(Selection);
    // The layout is captured by value, so both the fill and the later write use the layout that
    // was current when the form opened.
    const int layout = Cursor.CurrentLayout;
    Bind(TSelectionField(EAusrichtung2,
             TFieldAccess { [layout](const TActiveBuffer* s, Terg_int& r) { GetSelectionCommonHorizontalOffset(s, layout, r); },
                 [](TActiveBuffer* s, int v) { SetSelectionHorizontalOffset(s, v); }, -254, 254 }))
        .Fill(Selection);
    // The colour list is filled before the field is bound, so that filling the field finds its
    // entries.
    FillColourBox(Cfarbbox, CursorVoice);
    Bind(TSelectionField(Cfarbbox, PairAccess(GetSelectionCommonColorIndex, SetSelectionColor, 0, 7))).Fill(Selection);
    Bind(TSelectionField(CEbene, PairAccess(GetSelectionCommonElementLayer, SetSelectionElementLayer, 0, 11)))
        .Fill(Selection);
    // Shows checked when the layout index is 0 or above. Writing checked makes the selection
    // specific to the current layout; writing unchecked sets the index to −1.
    Bind(TSelectionField(Clayoutspez,
             TFieldAccess { [](const TActiveBuffer* s, Terg_int& r) {
                               GetSelectionCommonLayoutIndex(s, r);
                               r.Value = r.Value >= 0 ? 1 : 0;
                           },
                 [layout](TActiveBuffer* s, int v) { SetSelectionLayoutSpecific(s, v ? layout : -1); }, 0, 1 }))
        .Fill(Selection);
    // With no current layout (a negative index), the layout-specific check box cannot be changed.
    Clayoutspez->setEnabled(layout >= 0);
    // Every position button, the position group and the extent edit start hidden with nothing
    // checked. BindKindFields shows only what its kind uses.
    for (QRadioButton* b : { RAktuelleZaehlzeit, RTaktanfang, RTaktende, RZeilenanfang, RZeilenende, RZeileVorne })
        b->hide();
    PositionGroup->hide();
    CheckIndex({ RAktuelleZaehlzeit, RTaktanfang, RTaktende, RZeilenanfang, RZeilenende, RZeileVorne }, -1);
    Lhoehenversatz->hide();
    hoehenversatz->hide();
    XAnNoteGekoppelt->hide();
}

void TSymbolForm::ChoosePages()
{
    // Hides the tabs between the first and the last. The last one is already hidden, and MIDI is
    // shown again below only when the kind's option mask calls for it.
    const int last = PageControl1->count() - 1;
    for (int i = 1; i < last; ++i)
        PageControl1->setTabVisible(i, false);
    const QString pageName = KindPageName(SymbolKind);
    int page = PageIndex(PageControl1, pageName);
    if (page >= 0)
        PageControl1->setTabVisible(page, true);
    // Kind pages beyond the third move in front of the common page; the two
    // shared pages stay behind it.
    std::vector<QWidget*> moved;
    // Collects the visible tabs at index 3 and above, then moves them to the front in reverse
    // order so they keep their order. For example, visible tabs A at 4 and B at 6: B moves to 0,
    // then A moves to 0, giving A, B, and so on.
    for (int i = 3; i < PageControl1->count(); ++i)
        if (PageControl1->isTabVisible(i))
            moved.push_back(PageControl1->widget(i));
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        PageControl1->tabBar()->moveTab(PageControl1->indexOf(*it), 0);
    // Looked up again because the moves have shifted the indices.
    page = PageIndex(PageControl1, pageName);
    PageControl1->setCurrentIndex(page >= 0 ? page : PageIndex(PageControl1, QStringLiteral("Position")));
    const TSymbolKindInfo* info = SymbolKindInfo(SymbolKind);
    // An unknown kind gets −1, so its MIDI page stays hidden. A positive mask shows the page and
    // hands the selection and the mask to the panel.
    const int mask = info ? info->OptionMask : -1;
    const int midi = PageIndex(PageControl1, QStringLiteral("MIDI"));
    PageControl1->setTabVisible(midi, mask > 0);
    if (mask > 0)
        MidiPanel->SetSelection(Selection, mask);
}

void TSymbolForm::ShowPositionButtons(std::initializer_list<QRadioButton*> shown)
{
    PositionGroup->show();
    for (QRadioButton* b : shown)
        b->show();
}

// Only creates the fields; it fills none of them. FillKindPage fills them after it has set up the
// glyph lists and the edit ranges.
void TSymbolForm::BindKindFields()
{
    const int k = SymbolKind;
    auto extentShown = [this] {
        Lhoehenversatz->show();
        hoehenversatz->show();
    };
    switch (k) {
    case KindSlurStart:
    case KindSlurEnd:
        Bind(TSelectionField(BogenKlein, CueSize()));
        // Only the X of the support point is a plain field. Y carries its direction in its sign
        // and is handled in FillKindPage and WriteKindPage.
        Bind(TSelectionField(BogenStuetzX, PairAccess(GetSelectionCommonSymbolWordA, SetSelectionSymbolWordA, -16000, 16000)));
        Bind(TSelectionField(BogenGestrichelt, BitAccess(6, 7)));
        Bind(TSelectionField(BogenAutomatik, BitAccess(6, 6)));
        Bind(TSelectionField(bogennummer, ByteAccess(11)));
        // Only a slur start has "Automatik", and BogenAutomatikClick uses the box only while it is
        // visible.
        BogenAutomatik->setVisible(k == KindSlurStart);
        extentShown();
        XAnNoteGekoppelt->show();
        break;
    case KindBracketStart:
    case KindBracketEnd:
        Bind(TSelectionField(KlammerLangKlein, CueSize()));
        // Mask 0xF8 covers the top five bits of byte 8, which gives 32 values and matches the
        // 0..31 range set in FillKindPage. The three line styles share the same byte through its
        // low two bits.
        Bind(TSelectionField(backenlaenge, BitsAccess(8, 0xF8)));
        Bind(TSelectionField(std::vector<QRadioButton*> { KlammerOben, KlammerUnten }, BitAccess(6, 5)));
        Bind(TSelectionField(std::vector<QRadioButton*> { KlammerNormal, KlammerFett, KlammerGestrichelt }, BitsAccess(8, 0x03)));
        Bind(TSelectionField(klammernr, ByteAccess(11)));
        // The label position uses the top two bits of byte 6. The first button, "nix", blanks the
        // label text shown in FillKindPage.
        Bind(TSelectionField(std::vector<QRadioButton*> { KlammerBeschriftungnix, KlammerBeschriftungUeber,
                                 KlammerBeschriftungUnter, KlammerBeschriftungIn },
            BitsAccess(6, 0xC0)));
        extentShown();
        break;
    case KindArpeggio:
        Bind(TSelectionField(Klein, CueSize()));
        // The same laenge control reads byte 6 for an arpeggio and byte 7 for a hairpin.
        Bind(TSelectionField(laenge, ByteAccess(6)));
        break;
    case KindHairpinStart:
    case KindHairpinEnd:
        Bind(TSelectionField(Klein, CueSize()));
        Bind(TSelectionField(laenge, ByteAccess(7)));
        Bind(TSelectionField(nummer, ByteAccess(11)));
        ShowPositionButtons({ RAktuelleZaehlzeit, RTaktende });
        break;
    case KindStaccato:
    case KindAccent:
    case KindPortato:
    case KindPedal:
    case KindFingering:
    case KindBreathMark:
    case KindBowing:
    case KindFermata:
    case KindJumpSign:
    case KindSingleAccidental:
        Bind(TSelectionField(Klein, CueSize()));
        Bind(TSelectionField(CTypAnsicht, ByteAccess(6)));
        // Einklammern is bit 0 of byte 11 for a staccato but the whole of byte 7, as a flag, for a
        // single accidental.
        if (k == KindStaccato)
            Bind(TSelectionField(Einklammern, BitAccess(11, 0)));
        if (k == KindSingleAccidental)
            Bind(TSelectionField(Einklammern, ByteFlag(7)));
        if (k == KindStaccato || k == KindAccent || k == KindPortato) {
            extentShown();
            XAnNoteGekoppelt->show();
        }
        if (k == KindFermata)
            ShowPositionButtons({ RAktuelleZaehlzeit, RTaktende });
        if (k == KindJumpSign)
            ShowPositionButtons({ RAktuelleZaehlzeit, RTaktanfang, RTaktende });
        break;
    case KindDynamics:
        Bind(TSelectionField(Klein, CueSize()));
        break;
    case KindNumbers:
        Bind(TSelectionField(ZahlKlein, CueSize()));
        Bind(TSelectionField(Ezahl, ByteAccess(6)));
        Bind(TSelectionField(ZahlUmrahmung, ByteAccess(7)));
        Bind(TSelectionField(ZahlZaehlung, ByteAccess(8)));
        // The frame attribute uses the low three bits of byte 10, and the background flag uses bit
        // 3 of the same byte, so the two never overlap.
        Bind(TSelectionField(ZahlAttribut, BitsAccess(10, 0x07)));
        Bind(TSelectionField(ZahlHintergrund, BitAccess(10, 3)));
        ZahlSchrift->Setup(Selection, 11, 1, 1, 1);
        break;
    case KindOrnament:
        Bind(TSelectionField(VerzierungKlein, CueSize()));
        Bind(TSelectionField(CVerzierungTyp, ByteAccess(6)));
        Bind(TSelectionField(VerzierungUeber, ByteAccess(7)));
        Bind(TSelectionField(VerzierungUnter, ByteAccess(8)));
        break;
    case KindArrow:
        Bind(TSelectionField(PfeilKlein, CueSize()));
        Bind(TSelectionField(Pfeillaenge, ByteAccess(7)));
        Bind(TSelectionField(PfeilAusfuehrung, ByteAccess(10)));
        break;
    case KindSquareBracket:
        Bind(TSelectionField(KlammerKlein, CueSize()));
        Bind(TSelectionField(KlammerBreiteO, ComplementAccess(8)));
        Bind(TSelectionField(KlammerHoehe, ByteAccess(7)));
        Bind(TSelectionField(KlammerBreiteU, ComplementAccess(6)));
        Bind(TSelectionField(KlammerAusfuehrung, ByteAccess(9)));
        break;
    case KindLines:
        Bind(TSelectionField(StrichKlein, CueSize()));
        Bind(TSelectionField(StrichAusdehnung, ByteAccess(6)));
        Bind(TSelectionField(StrichHoehendiff, ComplementAccess(7)));
        Bind(TSelectionField(StrichAusfuehrung, ByteAccess(8)));
        break;
    case KindAccordionRegister: {
        Bind(TSelectionField(CTeilungen, ByteAccess(6)));
        // Each box stands for one bit of byte 7; a bit that differs over the
        // selection shows grayed and is not written.
        for (auto& panel : RegisterBoxes)
            for (size_t b = 0; b < panel.size(); ++b)
                Bind(TSelectionField(panel[b], BitAccess(7, static_cast<int>(b))));
        Bind(TSelectionField(Akkordeongroesse, ByteAccess(8)));
        break;
    }
    case KindParenthesis:
        Bind(TSelectionField(EinklammerungKlein, CueSize()));
        Bind(TSelectionField(EinklammerungAbstand, ByteAccess(6)));
        Bind(TSelectionField(EinklammerungGroesse, ByteAccess(7)));
        Bind(TSelectionField(std::vector<QRadioButton*> { REinklammerungRund, REinklammerungEckig }, ByteAccess(8)));
        break;
    case KindHatching:
        Bind(TSelectionField(SchraffurBreite, ByteAccess(6)));
        Bind(TSelectionField(SchraffurHoehe, ByteAccess(7)));
        break;
    case KindLineStart:
    case KindLineEnd:
        Bind(TSelectionField(StrichLangKlein, CueSize()));
        Bind(TSelectionField(StrichNummer, ByteAccess(11)));
        if (k == KindLineStart)
            Bind(TSelectionField(StrichZusatz, ByteAccess(7)));
        Bind(TSelectionField(StrichLinie, ByteAccess(8)));
        Bind(TSelectionField(StrichAnfang, ByteAccess(9)));
        break;
    case KindLetter:
        Bind(TSelectionField(BuchstabeKlein, CueSize()));
        Bind(TSelectionField(CBuchstabeApostroph, ByteFlag(12)));
        Bind(TSelectionField(std::vector<QRadioButton*> { BuchstabeLinks, BuchstabeZentriert, BuchstabeRechts },
            BitsAccess(6, 0x03)));
        // The six position buttons are bound to bits 2 to 7 of byte 6 in this order, which is not
        // the order they were shown in. The alignment buttons share the low two bits of the same
        // byte.
        Bind(TSelectionField(std::vector<QRadioButton*> { RAktuelleZaehlzeit, RTaktanfang, RZeilenanfang, RZeileVorne,
                                 RTaktende, RZeilenende },
            BitsAccess(6, 0xFC)));
        Bind(TSelectionField(BuchstabeHintergrund, BitAccess(10, 3)));
        // "Zeichennr.:" 1..256 stores its low byte.
        Bind(TSelectionField(BuchstabeZNr,
            TFieldAccess { [](const TActiveBuffer* s, Terg_int& r) {
                              // A stored 0 reads as 256, and the write masks it back. For example,
                              // 256 & 0xFF stores 0, and the next fill shows 256 again.
                              GetSelectionCommonByte(s, 7, r);
                              if (r.Value == 0)
                                  r.Value = 256;
                          },
                [](TActiveBuffer* s, int v) { SetSelectionByte(s, 7, v & 0xFF); }, 1, 256 }));
        BuchstabeSchriftAendern->Setup(Selection, 8, 5, 6, 5);
        ShowPositionButtons({ RAktuelleZaehlzeit, RTaktanfang, RTaktende, RZeilenanfang, RZeilenende, RZeileVorne });
        break;
    case KindWord:
        Bind(TSelectionField(WortKlein, CueSize()));
        Bind(TSelectionField(std::vector<QRadioButton*> { WortLinks, WortZentriert, WortRechts }, BitsAccess(6, 0x03)));
        Bind(TSelectionField(std::vector<QRadioButton*> { RAktuelleZaehlzeit, RTaktanfang, RZeilenanfang, RZeileVorne,
                                 RTaktende, RZeilenende },
            BitsAccess(6, 0xFC)));
        Bind(TSelectionField(WortHintergrund, BitAccess(10, 3)));
        Bind(TSelectionField(std::vector<QRadioButton*> { Rrahmen0, Rrahmen1, Rrahmen2 }, BitsAccess(10, 0x07)));
        WortSchriftAendern->Setup(Selection, 8, 5, 6, 5);
        ShowPositionButtons({ RAktuelleZaehlzeit, RTaktanfang, RTaktende, RZeilenanfang, RZeilenende, RZeileVorne });
        break;
    case KindTempo:
        // The first note value uses the low seven bits of byte 6, and bit 7 is its dot. The second
        // value, in byte 9, is not bound here; it is filled and written only by the tempo code.
        Bind(TSelectionField(TempoNotenwert1, BitsAccess(6, 0x7F)));
        Bind(TSelectionField(TempoPunktiert1, BitAccess(6, 7)));
        break;
    case KindTimeSignatureChange:
        Bind(TSelectionField(MetrumKlein, CueSize()));
        Bind(TSelectionField(std::vector<QRadioButton*> { RMetrumBruch, RMetrumC, RMetrumAllaBreveC }, ByteAccess(8)));
        Bind(TSelectionField(std::vector<QRadioButton*> { RNennerZiffer, RNennerSymbol, RNennerVerbergen }, ByteAccess(9)));
        Bind(TSelectionField(XKeinMetrum, ByteFlag(10), true));
        ShowPositionButtons({ RTaktanfang, RTaktende });
        break;
    case KindClefChange:
        Bind(TSelectionField(XSchluesselwechselKlein, CueSize()));
        ShowPositionButtons({ RAktuelleZaehlzeit, RTaktende });
        break;
    case KindKeyChange:
        Bind(TSelectionField(XVorzeichenWechselKlein, CueSize()));
        ShowPositionButtons({ RAktuelleZaehlzeit, RTaktende });
        break;
    case KindCatch:
        Bind(TSelectionField(FangelementSymbol, ByteAccess(6)));
        // The catch element keeps its placement in byte 8, not in byte 6 as letters and words do.
        Bind(TSelectionField(std::vector<QRadioButton*> { RAktuelleZaehlzeit, RTaktanfang, RZeilenanfang, RZeileVorne,
                                 RTaktende, RZeilenende },
            BitsAccess(8, 0xFC)));
        ShowPositionButtons({ RAktuelleZaehlzeit, RTaktanfang, RTaktende, RZeilenanfang, RZeilenende, RZeileVorne });
        break;
    case KindBellowsLine:
        Bind(TSelectionField(BalgstrichKlein, CueSize()));
        Bind(TSelectionField(CvertikalerStrich, ByteFlag(7)));
        break;
    default:
        break;
    }
}

void TSymbolForm::FillKindPage()
{
    const int k = SymbolKind;
    // Type lists and their glyphs first, so that binding fills a full list.
    if (k == KindOrnament)
        CVerzierungTyp->SetGlyphs(KindGlyphs, 72, 5, 60);
    else
        CTypAnsicht->SetGlyphs(KindGlyphs, 42, 5, -10);
    // The type row appears only for kinds that use the "Einstellungen" page, excluding dynamics,
    // and only when there are glyphs to choose from.
    const bool typed = !KindGlyphs.empty() && KindPageName(k) == QLatin1String("Einstellungen") && k != KindDynamics;
    LTyp->setVisible(typed);
    CTypAnsicht->setVisible(typed);
    const bool withLength = k == KindArpeggio || k == KindHairpinStart || k == KindHairpinEnd;
    Llaenge->setVisible(withLength);
    laenge->setVisible(withLength);
    Llaenge->setText(k == KindArpeggio ? QStringLiteral("L\u00e4nge:") : QStringLiteral("\u00d6ffnungsweite"));
    Lnummer->setVisible(k == KindHairpinStart || k == KindHairpinEnd);
    nummer->setVisible(k == KindHairpinStart || k == KindHairpinEnd);
    Einklammern->setVisible(k == KindStaccato || k == KindSingleAccidental);
    LEingabe->setVisible(k == KindDynamics);
    Eingabe->setVisible(k == KindDynamics);

    // Ranges of the fields narrower than their bytes.
    PrepareNumberEdit(backenlaenge, 0, 31);
    PrepareNumberEdit(klammernr, 0, 31);
    PrepareNumberEdit(BuchstabeZNr, 1, 256);
    PrepareNumberEdit(WortStrophe, 1, 9);
    PrepareNumberEdit(TempoSchlaege, 1, 255);
    PrepareNumberEdit(EMetrumZaehler, 1, 255);
    PrepareNumberEdit(EMetrumNenner, 1, 255);
    PrepareNumberEdit(PfeilWinkel, 0, 65535);
    PrepareNumberEdit(BogenStuetzY, 0, 16000);

    // Skips the five common-page fields, which FillCommonPage has already filled. The staff-shift
    // group is recognised here by its first button, RZeileDarueber.
    for (auto& field : m_fields)
        if (field->Control() != RZeileDarueber && field->Control() != EAusrichtung2 && field->Control() != Cfarbbox
            && field->Control() != CEbene && field->Control() != Clayoutspez)
            field->Fill(Selection);

    // The extent: shown with its fraction, written whole when edited.
    PrepareNumberEdit(hoehenversatz, -4096, 4095, 3);
    Terg_real extent;
    GetSelectionCommonSymbolExtent(Selection, extent);
    if (extent.AllEqual)
        hoehenversatz->SetValue(extent.Value);
    else
        hoehenversatz->SetEmpty(true);
    // Kept so StoreValues can tell an untouched extent, including the empty text of a mixed
    // selection, from an edited one.
    m_extentText = hoehenversatz->text();

    switch (k) {
    case KindSlurStart:
    case KindSlurEnd: {
        Terg_int b;
        GetSelectionCommonSymbolWordB(Selection, b);
        if (b.AllEqual) {
            // The sign of word B gives the direction and its magnitude gives Y: −300 shows 300
            // with Oben checked, and +300 shows 300 with Unten checked.
            BogenStuetzY->SetValue(std::abs(b.Value));
            CheckIndex({ BogenOben, BogenUnten }, b.Value < 0 ? 0 : 1);
        } else {
            BogenStuetzY->SetEmpty(true);
            CheckIndex({ BogenOben, BogenUnten }, -1);
        }
        // Sets whether the support-point edits are enabled and draws the lock icon, both from the
        // values just filled.
        BogenAutomatikClick();
        UpdateLockButton();
        break;
    }
    case KindBracketStart:
    case KindBracketEnd: {
        bool common = false;
        // The label is the bar text line indexed by byte 9. It shows blank when "nix" is checked
        // or when the selected brackets have different labels.
        const QString text = CommonBarText(9, common);
        KlammerBeschriftung->setText(KlammerBeschriftungnix->isChecked() || !common ? QString() : text);
        m_labelShown = KlammerBeschriftung->text();
        KlammerSchriftAendern->Setup(Selection, 10, 5, 6, 5);
        KlammerSchriftAendern->Fill();
        // Only a bracket start can change its label and line style; a bracket end shows them
        // disabled.
        const bool start = k == KindBracketStart;
        for (QWidget* w : std::initializer_list<QWidget*> { KlammerBeschriftung, KlammerBeschriftungnix,
                 KlammerBeschriftungUeber, KlammerBeschriftungUnter, KlammerBeschriftungIn, KlammerNormal, KlammerFett,
                 KlammerGestrichelt })
            w->setEnabled(start);
        KlammerSchriftAendern->setVisible(start);
        break;
    }
    case KindHairpinStart:
    case KindHairpinEnd:
    case KindFermata:
    case KindJumpSign:
        FillPositionChecks();
        break;
    case KindDynamics: {
        QString text;
        bool all = true;
        // Concatenates bytes 6 to 10 that hold listed letters; zero bytes and other values add
        // nothing. For example, 'm', 'f', 0, 0, 0 shows "mf". If any one byte differs over the
        // selection, the whole text is blank.
        for (int n = 6; n <= 10; ++n) {
            Terg_int r;
            GetSelectionCommonByte(Selection, n, r);
            all = all && r.AllEqual;
            if (r.AllEqual && IsDynamicsLetter(static_cast<char>(r.Value)))
                text += QChar(r.Value);
        }
        Eingabe->setText(all ? text : QString());
        break;
    }
    case KindNumbers:
        ZahlSchrift->Fill();
        break;
    case KindArrow: {
        Terg_int low, high;
        GetSelectionCommonByte(Selection, 8, low);
        GetSelectionCommonByte(Selection, 9, high);
        m_angleCommon = low.AllEqual && high.AllEqual;
        if (m_angleCommon)
            PfeilWinkel->SetValue(low.Value + 256 * high.Value);
        else
            PfeilWinkel->SetEmpty(true);
        break;
    }
    case KindAccordionRegister:
        CTeilungenChange();
        break;
    case KindHatching: {
        Terg_int r, g, b;
        GetSelectionCommonByte(Selection, 8, r);
        GetSelectionCommonByte(Selection, 9, g);
        GetSelectionCommonByte(Selection, 10, b);
        m_hatchingShown = r.AllEqual && g.AllEqual && b.AllEqual;
        // The colour is packed even when the selection is mixed. The swatch is what marks it as
        // valid, and WriteKindPage writes the colour only while the swatch is shown.
        HatchingColour = static_cast<uint32_t>(r.Value | g.Value << 8 | b.Value << 16);
        SchraffurFarbanzeige->setVisible(m_hatchingShown);
        if (m_hatchingShown)
            SchraffurFarbanzeige->setStyleSheet(
                QStringLiteral("background-color: %1").arg(ColorRefToQColor(HatchingColour).name()));
        break;
    }
    case KindLineStart:
    case KindLineEnd:
        StrichZusatz->setVisible(k == KindLineStart);
        LStrichZusatz->setVisible(k == KindLineStart);
        StrichAnfang->setTitle(k == KindLineStart ? QStringLiteral("Anfang") : QStringLiteral("Ende"));
        break;
    case KindLetter: {
        // The font is set first, so the grid and the preview use the selection's font. Code 0 is
        // shown as 256. Checking RBuchstabeZNr afterwards makes the number the active input,
        // whichever control SetLetterCode touched last.
        FillLetterFont();
        Terg_int code;
        GetSelectionCommonByte(Selection, 7, code);
        if (code.AllEqual)
            SetLetterCode(code.Value == 0 ? 256 : code.Value);
        RBuchstabeZNr->setChecked(true);
        break;
    }
    case KindWord: {
        bool common = false;
        const QString text = CommonBarText(7, common);
        m_wordTextCommon = common;
        // Signals are blocked so that setting the text does not run WortAuswahlChange.
        WortAuswahl->blockSignals(true);
        WortAuswahl->setEditText(common ? text : QString());
        WortAuswahl->blockSignals(false);
        Terg_int verse;
        GetSelectionCommonByte(Selection, 9, verse);
        // In byte 9, 0 means normal text and 1..9 a verse number. The verse edit shows 1 for
        // normal text or a mixed selection, and the radio pair is cleared when the selection is
        // mixed.
        WortStrophe->SetValue(verse.AllEqual && verse.Value > 0 ? verse.Value : 1);
        CheckIndex({ RWortNormal, RWortLiedtext }, !verse.AllEqual ? -1 : verse.Value == 0 ? 0 : 1);
        WortSchriftAendern->Fill();
        Terg_int font;
        GetSelectionCommonByte(Selection, 8, font);
        // The font byte and font are remembered so WortAuswahlChange can restore them.
        WordFontId = font.AllEqual ? font.Value : 0;
        WordFont = WortSchriftAendern->HasFont() ? WortSchriftAendern->Font() : TFontRec();
        m_wordFontApplied = false;
        break;
    }
    case KindTempo: {
        Terg_int mode;
        GetSelectionCommonByte(Selection, 7, mode);
        // In byte 7, a value above 1 is a beat count, 0 means note value and 1 means none. For
        // example, 120 checks "Schläge" and shows 120.
        CheckIndex({ RTempoSchlaege, RTempoNotenwert, RTempoOhne },
            !mode.AllEqual ? -1 : mode.Value > 1 ? 0 : mode.Value == 0 ? 1 : 2);
        if (mode.AllEqual && mode.Value > 1)
            TempoSchlaege->SetValue(mode.Value);
        else
            TempoSchlaege->SetEmpty(true);
        // These fields are temporary and not bound, so StoreValues' loop never writes byte 9.
        // WriteKindPage writes it only in note-value mode.
        for (auto [box, dot, n] : { std::tuple { TempoNotenwert2, TempoPunktiert2, 9 } }) {
            TSelectionField value(box, BitsAccess(n, 0x7F));
            value.Fill(Selection);
            TSelectionField dotted(dot, BitAccess(n, 7));
            dotted.Fill(Selection);
        }
        // Bound after FillKindPage's fill loop has already run, so each field is filled here
        // explicitly.
        Bind(TSelectionField(TempoGroesse, ByteAccess(8))).Fill(Selection);
        Bind(TSelectionField(TempoEingeklammert, ByteFlag(10), true)).Fill(Selection);
        break;
    }
    case KindTimeSignatureChange: {
        FillPositionChecks();
        // The numerator is byte 6 and the denominator byte 7. A mixed byte leaves its edit empty,
        // and CheckMetre and the write then keep each element's own value.
        for (auto [edit, n] : { std::pair { EMetrumZaehler, 6 }, std::pair { EMetrumNenner, 7 } }) {
            Terg_int r;
            GetSelectionCommonByte(Selection, n, r);
            if (r.AllEqual)
                edit->SetValue(r.Value);
            else
                edit->SetEmpty(true);
        }
        break;
    }
    case KindClefChange: {
        FillPositionChecks();
        Terg_int clef;
        GetSelectionCommonByte(Selection, 6, clef);
        if (clef.AllEqual) {
            schluesselFrame1->SetClefCode(clef.Value);
            // A clef number that the box does not list clears the box. WriteKindPage writes no
            // clef while the box has no entry selected.
            if (schluesselFrame1->schluesselBox->findData(ClefNumber(clef.Value)) < 0)
                schluesselFrame1->schluesselBox->setCurrentIndex(-1);
        } else {
            schluesselFrame1->schluesselBox->setCurrentIndex(-1);
        }
        break;
    }
    case KindKeyChange: {
        FillPositionChecks();
        Terg_int key;
        GetSelectionCommonByte(Selection, 7, key);
        // A key byte outside 1..15 shows no key, as a mixed selection does.
        if (key.AllEqual && key.Value >= 1 && key.Value <= 15)
            SetSliderValue(ZVorzeichen, key.Value - 8);
        else
            SetSliderMixed(ZVorzeichen);
        Terg_int old;
        GetSelectionCommonByte(Selection, 6, old);
        m_oldKeyCommon = old.AllEqual;
        m_oldKey = old.Value;
        if (old.AllEqual)
            SetCheck(XAlteVorzAufloesen, old.Value != 8);
        else
            SetCheckMixed(XAlteVorzAufloesen);
        DrawKeyPreview();
        break;
    }
    case KindBellowsLine: {
        Terg_int style;
        GetSelectionCommonByte(Selection, 6, style);
        int index = -1;
        if (style.AllEqual) {
            const int v = style.Value;
            // Stored values 0, 1, 6 and 8 give indices 0, 1, 2 and 3. Any other value maps through
            // min(v, 3): 2 gives 2 and 5 gives 3. The write maps an index back through the same
            // table, so index 2 is written as 6.
            index = v == 8 ? 3 : v == 6 ? 2 : v == 0 ? 0 : v == 1 ? 1 : std::min(v, 3);
        }
        BalgstrichAusfuehrung->SetItemIndex(index);
        break;
    }
    default:
        break;
    }
}

QString TSymbolForm::CommonBarText(int byteNumber, bool& common) const
{
    // Each element's text is the line of its own bar at its index; the text
    // shows only when every selected element has the same one.
    common = true;
    bool first = true;
    std::string text;
    // Entries without a bar or an element are skipped. An index past the bar's text lines counts
    // as empty text. An empty selection returns empty text with common still true.
    for (const TSelectionEntry& entry : Selection->Entries) {
        if (!entry.Bar || !entry.Element)
            continue;
        const int index = GetElementByte(entry.Element, byteNumber);
        const std::string line
            = index < static_cast<int>(entry.Bar->TextLines.size()) ? entry.Bar->TextLines[static_cast<size_t>(index)] : std::string();
        if (first) {
            text = line;
            first = false;
        } else if (line != text) {
            common = false;
            return QString();
        }
    }
    return ToQString(text);
}

void TSymbolForm::FillPositionChecks()
{
    Terg_real position;
    GetSelectionCommonElementPosition(Selection, position);
    const double p = position.Value;
    const bool same = position.AllEqual;
    switch (SymbolKind) {
    case KindJumpSign:
        // For a jump sign, a position below 1 checks "Taktanfang", one above 2000 checks
        // "Taktende", and anything else checks the current beat. For example, 0.5 checks
        // "Taktanfang". The current beat stays disabled unless the position lies strictly between
        // 0 and 2000.
        CheckIndex({ RAktuelleZaehlzeit, RTaktanfang, RTaktende },
            !same ? -1 : p < 1 ? 1 : p > 2000 ? 2 : 0);
        RAktuelleZaehlzeit->setEnabled(same && p > 0 && p < 2000);
        break;
    case KindTimeSignatureChange:
        // For a metre change, a position below 10 counts as the bar start and anything else as the
        // bar end.
        CheckIndex({ RTaktanfang, RTaktende }, !same ? -1 : p < 10 ? 0 : 1);
        break;
    case KindFermata:
        // Differing positions leave "aktuelle Zählzeit" checked but disabled,
        // so that OK moves nothing.
        CheckIndex({ RAktuelleZaehlzeit, RTaktende }, same && p >= EndOfBarPosition ? 1 : 0);
        RAktuelleZaehlzeit->setEnabled(same && p < EndOfBarPosition);
        break;
    default:
        CheckIndex({ RAktuelleZaehlzeit, RTaktende }, !same ? -1 : p >= EndOfBarPosition ? 1 : 0);
        if (SymbolKind == KindKeyChange)
            RAktuelleZaehlzeit->setEnabled(same && p < EndOfBarPosition);
        break;
    }
}

void TSymbolForm::WritePositionChecks()
{
    // Only "Taktanfang" and "Taktende" move elements. With the current beat checked, each element
    // keeps its own position.
    switch (SymbolKind) {
    case KindJumpSign:
        if (RTaktanfang->isChecked())
            SetSelectionElementPosition(Selection, 0);
        if (RTaktende->isChecked())
            SetSelectionElementPosition(Selection, EndOfBarPosition);
        break;
    case KindTimeSignatureChange:
        if (RTaktende->isChecked())
            SetSelectionElementPosition(Selection, EndOfBarPosition);
        if (RTaktanfang->isChecked())
            SetSelectionElementPosition(Selection, 0);
        break;
    case KindHairpinStart:
    case KindHairpinEnd:
    case KindFermata:
    case KindClefChange:
    case KindKeyChange:
        if (RTaktende->isChecked())
            SetSelectionElementPosition(Selection, EndOfBarPosition);
        break;
    default:
        break;
    }
}

bool TSymbolForm::CheckMetre()
{
    if (SymbolKind != KindTimeSignatureChange)
        return true;
    // Every element with the values it will have after OK: an untouched
    // edit keeps each element's own byte.
    const bool zDefined = !EMetrumZaehler->Empty() && !EMetrumZaehler->text().isEmpty();
    const bool nDefined = !EMetrumNenner->Empty() && !EMetrumNenner->text().isEmpty();
    for (const TSelectionEntry& entry : Selection->Entries) {
        if (!entry.Element)
            continue;
        // A numerator of 4 and a denominator of 4 give 4 × 128 / 4 = 128. The limit of 2040 allows
        // 63/4 (2016) but refuses 64/4 (2048). The check for non-positive values runs first, so
        // the division never uses a zero denominator.
        const int numerator = zDefined ? EMetrumZaehler->GetIntValue() : GetElementByte(entry.Element, 6);
        const int denominator = nDefined ? EMetrumNenner->GetIntValue() : GetElementByte(entry.Element, 7);
        if (numerator <= 0 || denominator <= 0) {
            MainWindowHooks().ShowMessage("Z\xE4hler und Nenner des Metrums m\xFCssen gr\xF6\xDF" "er als 0 sein!");
            return false;
        }
        if (Round(numerator * 4.0 * 32.0 / denominator) > 2040) {
            MainWindowHooks().ShowMessage("Metrum zu gro\xDF! Takte werden zu lang!");
            return false;
        }
    }
    return true;
}

bool TSymbolForm::StoreValues()
{
    if (!Selection)
        return true;
    // The metre check comes first, so that a refused OK writes nothing.
    if (!CheckMetre())
        return false;
    // Adds back the 20 that FillCommonPage subtracted for display.
    if (!Hoehe2->Empty() && !Hoehe2->text().isEmpty())
        SetSelectionSymbolVerticalPosition(Selection, static_cast<double>(Hoehe2->GetValue()) + 20);
    // The extent is written only when it is visible, enabled, not empty and different from its
    // text after filling. Coupling a symbol to a note is what shows this edit for the coupled
    // kinds.
    if (!hoehenversatz->isHidden() && hoehenversatz->isEnabled() && !hoehenversatz->text().isEmpty()
        && hoehenversatz->text() != m_extentText)
        SetSelectionSymbolExtent(Selection, hoehenversatz->GetIntValue());
    for (const auto& field : m_fields)
        field->Write(Selection);
    // The kind-page writes run after the bound fields, so they are applied last.
    WriteKindPage();
    StorePage(PageControl1);
    return true;
}

void TSymbolForm::WriteKindPage()
{
    const int k = SymbolKind;
    switch (k) {
    case KindSlurStart:
    case KindSlurEnd:
        // Mirrors the fill: "Oben" writes the magnitude as a negative word B, and "Unten" writes
        // it as a positive one.
        if (BogenStuetzY->isEnabled() && !BogenStuetzY->Empty() && !BogenStuetzY->text().isEmpty()) {
            const int y = std::abs(BogenStuetzY->GetIntValue());
            SetSelectionSymbolWordB(Selection, BogenOben->isChecked() ? -y : y);
        }
        break;
    case KindBracketStart:
        // The label is written only when the user changed the text shown:
        // labels that differ show nothing and stay as they are.
        if (KlammerBeschriftung->isEnabled() && KlammerBeschriftung->text() != m_labelShown) {
            const std::string text = FromQString(KlammerBeschriftung->text());
            if (text.empty())
                SetSelectionByte(Selection, 9, 255);
            else
                SetSelectionText(Selection, 9, text);
        }
        break;
    case KindHairpinStart:
    case KindHairpinEnd:
    case KindFermata:
    case KindJumpSign:
    case KindTimeSignatureChange:
    case KindClefChange:
    case KindKeyChange:
        WritePositionChecks();
        break;
    default:
        break;
    }
    switch (k) {
    case KindDynamics: {
        // Keeps at most five listed letters, one for each of bytes 6 to 10, and writes 0 into the
        // bytes left over. For example, "ffx" writes 'f', 'f', 0, 0, 0. Empty input writes
        // nothing, so a blank mixed selection keeps each element's own letters.
        std::string letters;
        for (QChar c : Eingabe->text())
            if (c.unicode() < 128 && IsDynamicsLetter(static_cast<char>(c.unicode())) && letters.size() < 5)
                letters.push_back(static_cast<char>(c.unicode()));
        if (!letters.empty() && Eingabe->isEnabled())
            for (int n = 6; n <= 10; ++n)
                SetSelectionByte(Selection, n, n - 6 < static_cast<int>(letters.size()) ? letters[static_cast<size_t>(n - 6)] : 0);
        break;
    }
    case KindArrow:
        if (PfeilWinkel->isEnabled() && !PfeilWinkel->Empty() && !PfeilWinkel->text().isEmpty()) {
            // Splits the angle back into two bytes: 300 gives 44 in byte 8 and 1 in byte 9.
            const int angle = std::clamp(PfeilWinkel->GetIntValue(), 0, 65535);
            SetSelectionByte(Selection, 8, angle & 0xFF);
            SetSelectionByte(Selection, 9, angle / 256);
        }
        break;
    case KindHatching:
        // isVisibleTo tests whether the swatch is shown within the form, whichever tab is open.
        // The swatch is visible only when the colour was common at filling or has been chosen
        // since.
        if (SchraffurFarbanzeige->isVisibleTo(this) && BFarbe->isEnabled()) {
            SetSelectionByte(Selection, 8, HatchingColour & 0xFF);
            SetSelectionByte(Selection, 9, (HatchingColour >> 8) & 0xFF);
            SetSelectionByte(Selection, 10, (HatchingColour >> 16) & 0xFF);
        }
        break;
    case KindWord:
        if (RWortNormal->isChecked() && RWortNormal->isEnabled())
            SetSelectionByte(Selection, 9, 0);
        else if (RWortLiedtext->isChecked() && RWortLiedtext->isEnabled() && !WortStrophe->text().isEmpty())
            SetSelectionByte(Selection, 9, std::clamp(WortStrophe->GetIntValue(), 1, 9));
        // Empty text writes nothing, so mixed words left blank keep their own texts.
        if (WortAuswahl->isEnabled() && !WortAuswahl->currentText().isEmpty())
            WriteWordTexts(FromQString(WortAuswahl->currentText()));
        break;
    case KindTempo:
        // Byte 7 gets the beat count, 0 for note value, or 1 for none, mirroring the fill. An
        // empty beat count with "Schläge" checked writes nothing.
        if (RTempoSchlaege->isChecked()) {
            if (!TempoSchlaege->Empty() && !TempoSchlaege->text().isEmpty())
                SetSelectionByte(Selection, 7, std::clamp(TempoSchlaege->GetIntValue(), 1, 255));
        } else if (RTempoNotenwert->isChecked()) {
            SetSelectionByte(Selection, 7, 0);
            TSelectionField(TempoNotenwert2, BitsAccess(9, 0x7F)).Write(Selection);
            TSelectionField(TempoPunktiert2, BitAccess(9, 7)).Write(Selection);
        } else if (RTempoOhne->isChecked()) {
            SetSelectionByte(Selection, 7, 1);
        }
        break;
    case KindTimeSignatureChange:
        for (auto [edit, n] : { std::pair { EMetrumZaehler, 6 }, std::pair { EMetrumNenner, 7 } })
            if (edit->isEnabled() && !edit->Empty() && !edit->text().isEmpty())
                SetSelectionByte(Selection, n, std::clamp(edit->GetIntValue(), 1, 255));
        break;
    case KindClefChange:
        if (schluesselFrame1->isEnabled() && schluesselFrame1->schluesselBox->currentIndex() >= 0) {
            const int code = schluesselFrame1->GetClefCode();
            // A clef code equal to ClefUnchanged is not written.
            if (code != ClefUnchanged)
                SetSelectionByte(Selection, 6, code);
        }
        break;
    case KindKeyChange:
        if (ZVorzeichen->isEnabled() && !IsMixed(ZVorzeichen))
            SetSelectionByte(Selection, 7, ZVorzeichen->value() + 8);
        // Only a fully unchecked box writes 8. A checked or partly checked box leaves byte 6 of
        // each element as it is.
        if (XAlteVorzAufloesen->isEnabled() && XAlteVorzAufloesen->checkState() == Qt::Unchecked)
            SetSelectionByte(Selection, 6, 8);
        break;
    case KindBellowsLine: {
        static constexpr int stored[] = { 0, 1, 6, 8 };
        const int index = BalgstrichAusfuehrung->ItemIndex();
        if (index >= 0 && BalgstrichAusfuehrung->isEnabled())
            SetSelectionByte(Selection, 6, stored[index]);
        break;
    }
    default:
        break;
    }
}

void TSymbolForm::WriteWordTexts(const std::string& text)
{
    // Each word keeps its own line index; a word without a line gets one.
    for (const TSelectionEntry& entry : Selection->Entries) {
        if (!entry.Bar || !entry.Element)
            continue;
        const int index = GetElementByte(entry.Element, 7);
        if (index < static_cast<int>(entry.Bar->TextLines.size())) {
            // A word that already has a text line has that line overwritten in its own bar.
            entry.Bar->TextLines[static_cast<size_t>(index)] = text;
            continue;
        }
        // A word without a line is written through a one-entry buffer, so that SetSelectionText
        // handles that element alone.
        TActiveBuffer one;
        one.Entries.push_back(entry);
        SetSelectionText(&one, 7, text);
    }
}

// Handlers ------------------------------------------------------------------

void TSymbolForm::TaktanfangClick()
{
    // Moves the elements at once, not on OK. Filling keeps it from writing while the form fills.
    if (!Filling && Selection)
        SetSelectionElementPosition(Selection, 0);
}

void TSymbolForm::TaktendeClick()
{
    if (!Filling && Selection)
        SetSelectionElementPosition(Selection, EndOfBarPosition);
}

void TSymbolForm::Hoehe2Change()
{
    const int k = SymbolKind;
    // Only slurs, staccato, accent and portato can be coupled to a note. Every other kind returns
    // before anything is changed.
    if (k != KindSlurStart && k != KindSlurEnd && k != KindStaccato && k != KindAccent && k != KindPortato)
        return;
    // First resets to the uncoupled state: height shown and extent hidden. Coupling is looked for
    // only with exactly one selected element, a cursor bar and a non-empty height.
    SetCheck(XAnNoteGekoppelt, false);
    XAnNoteGekoppelt->setText(QStringLiteral("An Note gekoppelt"));
    Lhoehenversatz->hide();
    hoehenversatz->hide();
    LHoehe2->show();
    Hoehe2->show();
    Hoehe2->setEnabled(true);
    if (!Selection || Selection->Entries.size() != 1 || !CursorBar || Hoehe2->text().isEmpty())
        return;
    const TSelectionEntry& entry = Selection->Entries.front();
    if (!entry.Element)
        return;
    // The pitch step is 49 minus the shown height, so a shown 5 looks for step 44. The first note
    // in the bar at that step and at the element's position is taken as the note the symbol is
    // coupled to.
    const int step = 49 - static_cast<int>(Hoehe2->GetValue());
    const double position = GetElementPosition(entry.Element);
    for (int i = 0; i < CursorBar->Elements.Count(); ++i) {
        TScoreElement* e = CursorBar->Elements[i];
        if (!IsNoteKind(GetElementKind(e)) || GetPitchStep(e) != step || GetElementPosition(e) != position)
            continue;
        int key = 8;
        // The clef at that note names the pitch in the check box text.
        const int clef = GetClefAndKeyAtElement(CursorBar, entry.Voice, i, key);
        SetCheck(XAnNoteGekoppelt, true);
        XAnNoteGekoppelt->setText(QStringLiteral("An Note ") + ToQString(PitchName(step, clef)) + QStringLiteral(" gekoppelt"));
        LHoehe2->hide();
        Hoehe2->hide();
        Lhoehenversatz->show();
        hoehenversatz->show();
        return;
    }
}

void TSymbolForm::XAnNoteGekoppeltClick()
{
    const bool on = XAnNoteGekoppelt->isChecked();
    Lhoehenversatz->setVisible(on);
    hoehenversatz->setVisible(on);
    LHoehe2->show();
    Hoehe2->show();
    // Checked coupling shows the extent and disables the height. Unchecked coupling hides the
    // extent and enables the height again.
    Hoehe2->setEnabled(!on);
}

void TSymbolForm::BogenAutomatikClick()
{
    // "Automatik" places the slur itself: the support point is not used.
    const bool automatic = BogenAutomatik->isVisible() && BogenAutomatik->checkState() == Qt::Checked;
    BogenStuetzX->setEnabled(!automatic);
    BogenStuetzY->setEnabled(!automatic);
}

void TSymbolForm::UpdateLockButton()
{
    // A non-zero low byte means the lock state is common to the selection, and a non-zero high
    // byte means it is locked. A mixed state shows no icon.
    const uint16_t lock = GetSelectionCommonSlurLock(Selection);
    const bool common = (lock & 0xFF) != 0;
    const bool locked = (lock >> 8) != 0;
    SperreBogen->setIcon(common ? QIcon(LockIcon(locked)) : QIcon());
    SperreBogen->setToolTip(common && locked
            ? QStringLiteral("Bogeneinstellungen werden von Formatierfunktionen nicht ge\u00e4ndert!")
            : QStringLiteral("Bogeneinstellungen k\u00f6nnen von Formatierfunktionen ge\u00e4ndert werden!"));
}

void TSymbolForm::SperreBogenClick()
{
    if (!Selection)
        return;
    const uint16_t lock = GetSelectionCommonSlurLock(Selection);
    const bool common = (lock & 0xFF) != 0;
    // A mixed selection is locked as a whole.
    SetSelectionSlurLock(Selection, common ? (lock >> 8) == 0 : true);
    UpdateLockButton();
}

void TSymbolForm::CTeilungenChange()
{
    // Combo index 0, 1 or 2 shows the matching panel. Index −1 hides all three.
    const int count = CTeilungen->currentIndex();
    Teilung1->setVisible(count == 0);
    Teilung2->setVisible(count == 1);
    Teilung3->setVisible(count == 2);
}

void TSymbolForm::BFarbeClick()
{
    // Works on a copy, so a cancelled colour dialog leaves both the colour and the swatch
    // unchanged.
    uint32_t colour = HatchingColour;
    if (!ChooseColour(colour))
        return;
    HatchingColour = colour;
    SchraffurFarbanzeige->setStyleSheet(QStringLiteral("background-color: %1").arg(ColorRefToQColor(colour).name()));
    SchraffurFarbanzeige->show();
}

void TSymbolForm::EingabeKeyPress(QChar& key)
{
    if (SymbolKind != KindDynamics)
        return;
    const char16_t c = key.unicode();
    // Backspace (8), return (13) and listed letters pass; every other key is cleared.
    if (c == 8 || c == 13 || (c < 128 && IsDynamicsLetter(static_cast<char>(c))))
        return;
    key = QChar();
}

void TSymbolForm::SetLetterCode(int code)
{
    // The previous guard value is restored rather than cleared, so a call made while another sync
    // is running keeps that guard set.
    const bool syncing = SyncingChar;
    SyncingChar = true;
    BuchstabeZNr->SetValue(code);
    BuchstabeZ->setText(LetterText(code));
    LbuchstabeVorschau->setText(LetterText(code));
    const int c = code & 0xFF;
    // The grid has 20 columns: code 65 selects row 3, column 5, and 256 masks to the cell at row
    // 0, column 0.
    Buchstaben->setCurrentCell(c / 20, c % 20);
    SyncingChar = syncing;
}

void TSymbolForm::BuchstabeZChange()
{
    if (SyncingChar || BuchstabeZ->text().isEmpty())
        return;
    SyncingChar = true;
    RBuchstabeZ->setChecked(true);
    // Only the first character's first encoded byte is used. Typing into this field checks
    // "Zeichen" as the active input.
    const std::string bytes = FromQString(BuchstabeZ->text().left(1));
    const int code = bytes.empty() ? 0 : static_cast<uint8_t>(bytes[0]);
    BuchstabeZNr->SetValue(code);
    LbuchstabeVorschau->setText(LetterText(code));
    Buchstaben->setCurrentCell(code / 20, code % 20);
    SyncingChar = false;
}

void TSymbolForm::BuchstabeZNrChange()
{
    if (SyncingChar || BuchstabeZNr->text().isEmpty())
        return;
    SyncingChar = true;
    RBuchstabeZNr->setChecked(true);
    const int code = BuchstabeZNr->GetIntValue() & 0xFF;
    BuchstabeZ->setText(LetterText(code));
    LbuchstabeVorschau->setText(LetterText(code));
    Buchstaben->setCurrentCell(code / 20, code % 20);
    SyncingChar = false;
}

void TSymbolForm::BuchstabenSelectCell(int row, int column)
{
    if (SyncingChar)
        return;
    const int code = row * 20 + column;
    // The grid has 20 cells per row, so cells past code 255 (row 12, column 16 onwards) select
    // nothing.
    if (code > 255)
        return;
    SyncingChar = true;
    BuchstabeZNr->SetValue(code);
    BuchstabeZ->setText(LetterText(code));
    LbuchstabeVorschau->setText(LetterText(code));
    SyncingChar = false;
}

void TSymbolForm::FillLetterFont()
{
    BuchstabeSchriftAendern->Fill();
    const QString family
        = BuchstabeSchriftAendern->HasFont() ? ToQString(BuchstabeSchriftAendern->Font().Name) : QStringLiteral("Arial");
    QFont grid(family);
    grid.setPointSize(10);
    Buchstaben->setFont(grid);
    QFont preview(family);
    preview.setPointSize(28);
    LbuchstabeVorschau->setFont(preview);
}

void TSymbolForm::WortShow()
{
    WortAuswahl->setFocus();
}

void TSymbolForm::ApplyWordFont(const TFontRec& font, int id)
{
    WortSchriftAendern->ShowFont(font);
    // Writes the font byte to the selection immediately, not on OK.
    SetSelectionByte(Selection, 8, id);
}

void TSymbolForm::WortAuswahlChange()
{
    // Runs only when the word list is switched on and the form is not filling. A typed word equal
    // to a listed word takes that word's font, looked up among the work's fonts.
    if (Filling || !SWortliste->isChecked() || !WordList || !Selection)
        return;
    const std::string text = FromQString(WortAuswahl->currentText());
    if (text.empty())
        return;
    for (const std::vector<uint8_t>& record : *WordList) {
        const TWordListEntry entry = DecodeWordRecord(record);
        if (entry.Word != text)
            continue;
        ApplyWordFont(entry.Font, FindFontInWork(CurrentWork().Header, entry.Font, 5, 6));
        m_wordFontApplied = true;
        return;
    }
    // Back to the font shown at opening, once a listed word's font replaced
    // it; until then each word keeps its own.
    if (m_wordFontApplied) {
        ApplyWordFont(WordFont, WordFontId);
        m_wordFontApplied = false;
    }
}

void TSymbolForm::SWortlisteClick()
{
    const QString typed = WortAuswahl->currentText();
    // The list is rebuilt with signals blocked, so that clearing and refilling it does not run
    // WortAuswahlChange. The typed text is put back afterwards. Each item's data is its record
    // index, and the items are sorted by word.
    WortAuswahl->blockSignals(true);
    WortAuswahl->clear();
    if (SWortliste->isChecked() && WordList) {
        QStringList words;
        for (size_t i = 0; i < WordList->size(); ++i) {
            const QString word = ToQString(DecodeWordRecord((*WordList)[i]).Word);
            WortAuswahl->addItem(word, static_cast<int>(i));
        }
        WortAuswahl->model()->sort(0);
    }
    WortAuswahl->setEditText(typed);
    WortAuswahl->blockSignals(false);
}

void TSymbolForm::RMetrumCClick()
{
    // "C" sets 4/4; "alla breve C" sets 2/2.
    EMetrumZaehler->SetValue(4);
    EMetrumNenner->SetValue(4);
}

void TSymbolForm::RMetrumAllaBreveCClick()
{
    EMetrumZaehler->SetValue(2);
    EMetrumNenner->SetValue(2);
}

void TSymbolForm::SvorzBClick()
{
    // Steps the slider down by one; SVorzKClick steps it up.
    ZVorzeichen->setValue(ZVorzeichen->value() - 1);
    ZVorzeichen->setTickPosition(QSlider::TicksBelow);
}

void TSymbolForm::SVorzKClick()
{
    ZVorzeichen->setValue(ZVorzeichen->value() + 1);
    ZVorzeichen->setTickPosition(QSlider::TicksBelow);
}

void TSymbolForm::DrawKeyPreview()
{
    const int clef = CursorBar ? CursorBar->Header.Clef : 0;
    int old = 0;
    // A checked box with a common old key shows that key, minus 8, in the preview, or no key when
    // the byte lies outside 1..15. A partly checked box uses the raw byte minus 8. For example, 11
    // gives 3.
    if (XAlteVorzAufloesen->checkState() == Qt::Checked && m_oldKeyCommon)
        old = m_oldKey >= 1 && m_oldKey <= 15 ? m_oldKey - 8 : 0;
    if (XAlteVorzAufloesen->checkState() == Qt::PartiallyChecked && m_oldKeyCommon)
        old = m_oldKey - 8;
    // A mixed slider previews key 0.
    zeilenimage->SetKeys(clef, old, IsMixed(ZVorzeichen) ? 0 : ZVorzeichen->value());
}

void TSymbolForm::ApplyReferenceMode()
{
    // A reference keeps its source's appearance and changes its placement.
    static const std::set<QString> kept = { QStringLiteral("SperreBogen"), QStringLiteral("BogenStuetzX"),
        QStringLiteral("BogenStuetzY"), QStringLiteral("BogenOben"), QStringLiteral("BogenUnten"),
        QStringLiteral("bogennummer"), QStringLiteral("backenlaenge"), QStringLiteral("KlammerBeschriftungnix"),
        QStringLiteral("KlammerSchriftAendern"), QStringLiteral("MetrumKlein"), QStringLiteral("XSchluesselwechselKlein"),
        QStringLiteral("XVorzeichenWechselKlein"), QStringLiteral("XAlteVorzAufloesen"), QStringLiteral("SvorzB"),
        QStringLiteral("WortAuswahl"), QStringLiteral("RWortNormal"), QStringLiteral("RWortLiedtext"),
        QStringLiteral("WortStrophe"), QStringLiteral("WortSchriftAendern"), QStringLiteral("ZahlSchrift"),
        QStringLiteral("BuchstabeSchriftAendern"), QStringLiteral("CvertikalerStrich"), QStringLiteral("CheckBox7"),
        QStringLiteral("CheckBox9"), QStringLiteral("CheckBox3"), QStringLiteral("CheckBox4"), QStringLiteral("CheckBox5"),
        QStringLiteral("CheckBox6") };
    // Skips the Position, MIDI and TabSheet1 pages. On every other page, each named widget is
    // disabled unless it is a label, a group box or listed in kept. Unnamed widgets stay enabled.
    for (int i = 0; i < PageControl1->count(); ++i) {
        QWidget* page = PageControl1->widget(i);
        const QString name = page->objectName();
        if (name == QLatin1String("Position") || name == QLatin1String("MIDI") || name == QLatin1String("TabSheet1"))
            continue;
        // Containers stay enabled; their controls decide one by one.
        for (QWidget* w : page->findChildren<QWidget*>())
            if (!w->objectName().isEmpty() && !qobject_cast<QLabel*>(w) && !qobject_cast<QGroupBox*>(w)
                && !kept.count(w->objectName()))
                w->setEnabled(false);
    }
    // Placement on the Position page is also frozen: the position buttons and the extent are
    // disabled.
    for (QWidget* w : std::initializer_list<QWidget*> { RAktuelleZaehlzeit, RTaktanfang, RTaktende, RZeilenanfang,
             RZeilenende, RZeileVorne, hoehenversatz })
        w->setEnabled(false);
    // The letter preview is hidden as well.
    LbuchstabeVorschau->hide();
}

} // namespace mvd
