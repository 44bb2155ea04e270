// "Parameter: Symbol" over small works built here: pages per kind, the
// field-to-byte table with its edge cases, mixed selections that keep what
// the user did not touch, the metre check, and random blocks.
#include "../../kit/tests/DialogTestSupport.h"

#include "EditZahl.h"
#include "FontTable.h"
#include "KeySignaturePreview.h"
#include "KitWidgets.h"
#include "MixedControls.h"
#include "ObjectNames.h"
#include "SpinEditEx.h"
#include "SymbolCatalogue.h"
#include "SymbolForm.h"
#include "TextCodec.h"
#include "WordList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>

#include <random>

namespace mvd::test {
namespace {

class SymbolFormTest : public DialogTest {
protected:
    // The form on the current selection, filled as showing fills it.
    std::unique_ptr<TSymbolForm> Open(int kind)
    {
        // The form is filled in the order FormShow needs: selection, kind, cursor voice and bar,
        // then the glyph codes of a kind the catalogue knows.
        auto form = std::make_unique<TSymbolForm>();
        form->Selection = &Selection;
        form->SymbolKind = kind;
        form->CursorVoice = voice;
        form->CursorBar = BarAt(0);
        if (const TSymbolKindInfo* info = SymbolKindInfo(kind))
            form->KindGlyphs = info->GlyphCodes;
        form->FormShow();
        return form;
    }
    // OK as the user presses it; true when the dialog closed.
    static bool Ok(TSymbolForm& form) { return PressAndClose(form, form.OKbtn); }
    // Hidden tabs are skipped, so the list holds page object names in tab order as the user sees
    // them.
    static QStringList VisiblePages(const TSymbolForm& form)
    {
        QStringList names;
        for (int i = 0; i < form.PageControl1->count(); ++i)
            if (form.PageControl1->isTabVisible(i))
                names << form.PageControl1->widget(i)->objectName();
        return names;
    }
};

std::vector<int> DialogKinds()
{
    std::vector<int> kinds;
    // The upper bound 107 is included. Chord symbols and figured bass are left out of the list.
    for (int k = KindFirstSymbol; k <= 107; ++k)
        if (k != KindChordSymbol && k != KindFiguredBass)
            kinds.push_back(k);
    return kinds;
}

// The kind's page stands first, except "Einstellungen" and
// "Registereinstellungen", which follow the common page; "MIDI" for the
// kinds that carry playback directives; "intern" never. Every control is
// named, no name twice.
TEST_F(SymbolFormTest, PagesCaptionAndNamesPerKind)
{
    const std::set<int> withMidi = { 70, 71, 76, 77, 78, 79, 80, 82, 83, 84, 85, 91, 100, 101, 102 };
    const std::map<int, QString> kindPage = { { 70, "Bogen" }, { 72, "KlammerLang" }, { 81, "Zahl" },
        { 84, "Verzierung" }, { 86, "Pfeil" }, { 87, "Klammer" }, { 88, "StrichKurz" }, { 93, "Einklammerung" },
        { 95, "Schraffur" }, { 97, "StrichLang" }, { 99, "Buchstabe" }, { 100, "Wort" }, { 101, "Tempoangabe" },
        { 102, "Metrumwechsel" }, { 103, "Schluesselwechsel" }, { 104, "Vorzeichenwechsel" }, { 105, "Fangelement" },
        { 107, "Balgstrich" } };
    for (int kind : DialogKinds()) {
        Selection.Entries.clear();
        AddSymbol(0, kind);
        auto form = Open(kind);
        const TSymbolKindInfo* info = SymbolKindInfo(kind);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(form->windowTitle(), ToQString(info->Name)) << kind;
        EXPECT_EQ(form->objectName(), ToQString(MakeComponentName(info->Name))) << kind;
        QStringList expected;
        // The kinds 71, 73 and 98 expect the page of their partners 70, 72 and 97.
        const int paired = kind == 71 ? 70 : kind == 73 ? 72 : kind == 98 ? 97 : kind;
        // Kind 90 is the only one checked with Position before its own page.
        if (kind == 90)
            expected = { "Position", "Akkordeon" };
        else if (kindPage.count(paired))
            expected = { kindPage.at(paired), "Position" };
        else
            expected = { "Position", "Einstellungen" };
        if (withMidi.count(kind))
            expected << "MIDI";
        EXPECT_EQ(VisiblePages(*form), expected) << kind;
        // count() equal to the visible list means the form holds only these pages, not extra
        // hidden ones.
        EXPECT_EQ(form->PageControl1->count(), expected.size()) << kind;
        const QString active = form->PageControl1->currentWidget()->objectName();
        if (expected.contains(QStringLiteral("Einstellungen"))) {
            EXPECT_EQ(active, QStringLiteral("Einstellungen")) << kind;
        } else if (kind != 87 && kind != 90) {
            EXPECT_EQ(active, expected.front()) << kind;
        }
        EXPECT_EQ(ObjectNameProblems(form.get()).join(QStringLiteral("; ")).toStdString(), "") << kind;
    }
}

// The page confirmed last opens again for the same caption only.
TEST_F(SymbolFormTest, PageIsRememberedPerCaption)
{
    // With pages remembered, the confirmed page is stored per caption, seen here through the
    // objectName built from the caption.
    ProgramSettings.RememberDialogPages = 1;
    AddSymbol(0, KindHairpinStart);
    {
        auto form = Open(KindHairpinStart);
        EXPECT_EQ(form->objectName(), QStringLiteral("DeYCrescendoYAnfang"));
        form->PageControl1->setCurrentWidget(form->findChild<QWidget*>(QStringLiteral("Position")));
        ASSERT_TRUE(Ok(*form));
    }
    // The same kind reopens on Position; the end kind below has its own caption and opens on its
    // default Einstellungen.
    EXPECT_EQ(Open(KindHairpinStart)->PageControl1->currentWidget()->objectName(), QStringLiteral("Position"));
    Selection.Entries.clear();
    AddSymbol(1, KindHairpinEnd);
    EXPECT_EQ(Open(KindHairpinEnd)->PageControl1->currentWidget()->objectName(), QStringLiteral("Einstellungen"));
}

// Field to byte, one row per edge case: the bytes before, what the user
// does, and the bytes after OK.
struct TFieldCase {
    // Shown with the failing expectations so a case can be found by its name.
    const char* name;
    int kind;
    // Bytes set before opening; bytes not listed keep what AddSymbol gave them.
    std::vector<std::pair<int, int>> before; // byte number, value
    std::function<void(TSymbolForm&)> act;
    // Only the listed bytes are checked after OK.
    std::vector<std::pair<int, int>> after;
    // What the dialog shows when opened again after OK.
    std::function<void(TSymbolForm&)> reopened = nullptr;
};

TEST_F(SymbolFormTest, FieldsWriteTheirBytes)
{
    // TypeAndLeave leaves the field after typing, so editing-finished handlers run before OK.
    auto setEdit = [](QLineEdit* edit, const char* text) { TypeAndLeave(edit, QString::fromLatin1(text)); };
    const TFieldCase cases[] = {
        { "bracket jaw 12 keeps the style", KindBracketStart, { { 8, 2 } },
            [&](TSymbolForm& f) { setEdit(f.backenlaenge, "12"); }, { { 8, 96 | 2 } } },
        { "bracket jaw 40 is limited to 31", KindBracketStart, { { 8, 1 } },
            [&](TSymbolForm& f) { setEdit(f.backenlaenge, "40"); }, { { 8, 31 << 3 | 1 } } },
        { "square bracket upper width 20", KindSquareBracket, { { 8, 128 } },
            [&](TSymbolForm& f) { setEdit(f.KlammerBreiteO, "20"); }, { { 8, 108 } } },
        { "arrow angle 300", KindArrow, {}, [&](TSymbolForm& f) { setEdit(f.PfeilWinkel, "300"); },
            { { 8, 44 }, { 9, 1 } } },
        { "arpeggio length 300 is limited", KindArpeggio, { { 6, 10 } },
            [&](TSymbolForm& f) { setEdit(f.laenge, "300"); }, { { 6, 255 } } },
        { "bellows very bold", KindBellowsLine, { { 6, 6 } },
            [](TSymbolForm& f) {
                EXPECT_EQ(f.BalgstrichAusfuehrung->ItemIndex(), 2);
                f.BalgstrichAusfuehrung->SetItemIndex(3);
            },
            { { 6, 8 } } },
        { "dynamics mf, x ignored", KindDynamics, { { 6, 'p' }, { 7, 'p' }, { 8, 'p' } },
            [&](TSymbolForm& f) { f.Eingabe->setText(QStringLiteral("mxf")); }, { { 6, 'm' }, { 7, 'f' }, { 8, 0 }, { 9, 0 }, { 10, 0 } } },
        { "dynamics keep five letters", KindDynamics, { { 11, 7 } },
            [&](TSymbolForm& f) { f.Eingabe->setText(QStringLiteral("ffffff")); },
            { { 6, 'f' }, { 10, 'f' }, { 11, 7 } } },
        { "letter 256 stores 0", KindLetter, { { 7, 65 } }, [&](TSymbolForm& f) { setEdit(f.BuchstabeZNr, "256"); },
            { { 7, 0 } } },
        { "tempo beats 1 is no tempo", KindTempo, { { 7, 96 } },
            [&](TSymbolForm& f) { setEdit(f.TempoSchlaege, "1"); }, { { 7, 1 } } },
        { "metre c is 4/4", KindTimeSignatureChange, { { 6, 3 }, { 7, 4 } },
            [](TSymbolForm& f) { f.RMetrumC->click(); }, { { 6, 4 }, { 7, 4 }, { 8, 1 } } },
        { "key: old signs not cancelled", KindKeyChange, { { 6, 11 }, { 7, 7 } },
            [](TSymbolForm& f) { f.XAlteVorzAufloesen->setChecked(false); }, { { 6, 8 }, { 7, 7 } } },
        { "key: unchecked and checked again", KindKeyChange, { { 6, 11 }, { 7, 7 } },
            [](TSymbolForm& f) {
                f.XAlteVorzAufloesen->setChecked(false);
                f.XAlteVorzAufloesen->setChecked(true);
            },
            { { 6, 11 }, { 7, 7 } } },
        { "staccato third type", KindStaccato, { { 6, 0 } },
            [](TSymbolForm& f) {
                EXPECT_EQ(f.CTypAnsicht->itemText(2), QStringLiteral("Typ 3"));
                f.CTypAnsicht->setCurrentIndex(2);
            },
            { { 6, 2 } } },
        { "bellows stored 8 shows very bold", KindBellowsLine, { { 6, 8 } },
            [](TSymbolForm& f) { EXPECT_EQ(f.BalgstrichAusfuehrung->ItemIndex(), 3); }, { { 6, 8 } } },
        { "bellows thin", KindBellowsLine, { { 6, 8 } },
            [](TSymbolForm& f) { f.BalgstrichAusfuehrung->SetItemIndex(0); }, { { 6, 0 } } },
        { "tempo 1 reads back as none", KindTempo, { { 7, 96 } },
            [&](TSymbolForm& f) { setEdit(f.TempoSchlaege, "1"); }, { { 7, 1 } },
            [](TSymbolForm& f) { EXPECT_TRUE(f.RTempoOhne->isChecked()); } },
        { "number 300 is limited to 255", KindNumbers, { { 6, 4 } }, [&](TSymbolForm& f) { setEdit(f.Ezahl, "300"); },
            { { 6, 255 } } },
        { "strokes height difference 20", KindLines, { { 7, 128 } },
            [&](TSymbolForm& f) {
                EXPECT_EQ(f.StrichHoehendiff->text(), QStringLiteral("0"));
                setEdit(f.StrichHoehendiff, "20");
            },
            { { 7, 108 } } },
        { "square parenthesis", KindParenthesis, { { 8, 0 } }, [](TSymbolForm& f) { f.REinklammerungEckig->click(); },
            { { 8, 1 } } },
        { "hatching colour into red, green, blue", KindHatching, { { 8, 0 }, { 9, 0 }, { 10, 0 } },
            [this](TSymbolForm& f) {
                // The colour answer's low byte goes to byte 8, the next to 9, the third to 10. It
                // is reset so later dialogs do not get it.
                ColourAnswer = 0x00332211;
                f.BFarbe->click();
                ColourAnswer.reset();
            },
            { { 8, 0x11 }, { 9, 0x22 }, { 10, 0x33 } } },
    };
    // Each case works on a single fresh element in bar 0.
    for (const TFieldCase& c : cases) {
        Selection.Entries.clear();
        TScoreElement* e = AddSymbol(0, c.kind);
        // A metre change is set to 4/4 first so the metre check passes; a case's own bytes are
        // applied after and can override it.
        if (c.kind == KindTimeSignatureChange) {
            SetElementByte(e, 6, 4);
            SetElementByte(e, 7, 4);
        }
        for (auto [n, v] : c.before)
            SetElementByte(e, n, static_cast<uint8_t>(v));
        auto form = Open(c.kind);
        c.act(*form);
        // Every row expects OK to close the dialog; the row's name is printed with any failing
        // byte.
        EXPECT_TRUE(Ok(*form)) << c.name;
        for (auto [n, v] : c.after)
            EXPECT_EQ(GetElementByte(e, n), v) << c.name << ", byte " << n;
        if (c.reopened) {
            SCOPED_TRACE(c.name);
            // The form is opened again on the same selection after OK, to check what the written
            // bytes read back as.
            c.reopened(*Open(c.kind));
        }
    }
}

// The same over several elements whose fields differ: each keeps what the
// user did not change.
struct TFieldsCase {
    const char* name;
    int kind;
    // One list of byte values per element, placed in bar i for element i.
    std::vector<std::vector<std::pair<int, int>>> before; // per element
    std::function<void(TSymbolForm&)> act;
    std::vector<std::vector<std::pair<int, int>>> after;
};

TEST_F(SymbolFormTest, FieldsOverElementsThatDiffer)
{
    auto setEdit = [](QLineEdit* edit, const char* text) { TypeAndLeave(edit, QString::fromLatin1(text)); };
    const TFieldsCase cases[] = {
        { "bracket jaw 12 keeps each style", KindBracketStart, { { { 8, 0 } }, { { 8, 1 } }, { { 8, 2 | 40 } } },
            [&](TSymbolForm& f) {
                // Different styles leave every style radio unchecked, and the later jaw edit still
                // keeps each element's own style bits.
                EXPECT_FALSE(f.KlammerNormal->isChecked() || f.KlammerFett->isChecked()
                    || f.KlammerGestrichelt->isChecked());
                setEdit(f.backenlaenge, "12");
            },
            { { { 8, 96 } }, { { 8, 96 | 1 } }, { { 8, 96 | 2 } } } },
        { "upper width 20 on two square brackets", KindSquareBracket, { { { 8, 128 } }, { { 8, 100 } } },
            [&](TSymbolForm& f) {
                // Widths differ (128 and 100), so the field opens empty until typed, then writes
                // 108 to both.
                EXPECT_TRUE(f.KlammerBreiteO->text().isEmpty());
                setEdit(f.KlammerBreiteO, "20");
            },
            { { { 8, 108 } }, { { 8, 108 } } } },
        { "arrow angles that differ stay", KindArrow, { { { 8, 44 }, { 9, 1 } }, { { 8, 44 }, { 9, 0 } } },
            [](TSymbolForm& f) { EXPECT_TRUE(f.PfeilWinkel->text().isEmpty()); },
            { { { 8, 44 }, { 9, 1 } }, { { 8, 44 }, { 9, 0 } } } },
        { "words with different texts keep them", KindWord, { { { 7, 0 } }, { { 7, 1 } } },
            [](TSymbolForm& f) { EXPECT_TRUE(f.WortAuswahl->currentText().isEmpty()); },
            { { { 7, 0 } }, { { 7, 1 } } } },
        { "dynamics that differ stay", KindDynamics, { { { 6, 'p' }, { 7, 0 } }, { { 6, 'f' }, { 7, 0 } } },
            [](TSymbolForm& f) { EXPECT_TRUE(f.Eingabe->text().isEmpty()); },
            { { { 6, 'p' } }, { { 6, 'f' } } } },
    };
    for (const TFieldsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Selection.Entries.clear();
        // The bars get text lines, and these are checked after OK to show that untouched word and
        // bracket fields do not rewrite them.
        BarAt(0)->TextLines = { "dolce" };
        BarAt(1)->TextLines = { "x", "piano" };
        std::vector<TScoreElement*> elements;
        for (size_t i = 0; i < c.before.size(); ++i) {
            elements.push_back(AddSymbol(static_cast<int>(i), c.kind));
            for (auto [n, v] : c.before[i])
                SetElementByte(elements.back(), n, static_cast<uint8_t>(v));
        }
        auto form = Open(c.kind);
        c.act(*form);
        EXPECT_TRUE(Ok(*form));
        for (size_t i = 0; i < c.after.size(); ++i)
            for (auto [n, v] : c.after[i])
                EXPECT_EQ(GetElementByte(elements[i], n), v) << "element " << i << ", byte " << n;
        EXPECT_EQ(BarAt(0)->TextLines, (std::vector<std::string> { "dolce" }));
        EXPECT_EQ(BarAt(1)->TextLines, (std::vector<std::string> { "x", "piano" }));
    }
}

TEST_F(SymbolFormTest, SlurHeightSignFollowsAboveAndBelow)
{
    TScoreElement* e = AddSymbol(0, KindSlurStart);
    // The sign of the word carries the direction: -35 shows as 35 with "above" checked, and
    // "below" writes +35.
    SetSymbolWordB(e, -35);
    auto form = Open(KindSlurStart);
    EXPECT_EQ(form->BogenStuetzY->text(), QStringLiteral("35"));
    EXPECT_TRUE(form->BogenOben->isChecked());
    form->BogenUnten->setChecked(true);
    ASSERT_TRUE(Ok(*form));
    EXPECT_EQ(GetSymbolWordB(e), 35);
}

TEST_F(SymbolFormTest, LetterCodeShowsItsCell)
{
    TScoreElement* e = AddSymbol(0, KindLetter);
    SetElementByte(e, 7, 65);
    auto form = Open(KindLetter);
    EXPECT_EQ(form->BuchstabeZ->text(), QStringLiteral("A"));
    EXPECT_EQ(form->Buchstaben->currentRow(), 3);
    EXPECT_EQ(form->Buchstaben->currentColumn(), 5);
}

// Two slurs of different heights: "Höhe:" stays empty and OK writes the new
// colour to both and neither height.
TEST_F(SymbolFormTest, MixedHeightsStayWhileColourChanges)
{
    TScoreElement* a = AddSymbol(0, KindSlurStart);
    TScoreElement* b = AddSymbol(1, KindSlurStart);
    SetSymbolVerticalPosition(a, 30);
    SetSymbolVerticalPosition(b, 34);
    SetSymbolWordB(a, -10);
    SetSymbolWordB(b, 12);
    auto form = Open(KindSlurStart);
    // Different heights leave both height fields empty and neither direction radio checked, so OK
    // writes only the colour.
    EXPECT_TRUE(form->Hoehe2->text().isEmpty());
    EXPECT_TRUE(form->BogenStuetzY->text().isEmpty());
    EXPECT_FALSE(form->BogenOben->isChecked() || form->BogenUnten->isChecked());
    form->Cfarbbox->setCurrentIndex(3);
    ASSERT_TRUE(Ok(*form));
    EXPECT_EQ(GetColorIndex(a), 3);
    EXPECT_EQ(GetColorIndex(b), 3);
    EXPECT_DOUBLE_EQ(GetSymbolVerticalPosition(a, -1), 30);
    EXPECT_DOUBLE_EQ(GetSymbolVerticalPosition(b, -1), 34);
    EXPECT_EQ(GetSymbolWordB(a), -10);
    EXPECT_EQ(GetSymbolWordB(b), 12);
}

// Brackets with different labels keep them; typing a label writes it to
// both.
TEST_F(SymbolFormTest, BracketLabelsWriteOnlyWhenCommonOrTyped)
{
    TScoreElement* a = AddSymbol(0, KindBracketStart);
    TScoreElement* b = AddSymbol(1, KindBracketStart);
    BarAt(0)->TextLines = { "1." };
    BarAt(1)->TextLines = { "2." };
    SetElementByte(a, 6, 0x40);
    SetElementByte(b, 6, 0x40);
    SetElementByte(a, 9, 0);
    SetElementByte(b, 9, 0);
    {
        auto form = Open(KindBracketStart);
        EXPECT_TRUE(form->KlammerBeschriftung->text().isEmpty());
        ASSERT_TRUE(Ok(*form));
    }
    // With the label field empty, OK keeps each bar's own label and byte 9.
    EXPECT_EQ(GetElementByte(a, 9), 0);
    EXPECT_EQ(BarAt(0)->TextLines.at(0), "1.");
    EXPECT_EQ(BarAt(1)->TextLines.at(0), "2.");
    auto form = Open(KindBracketStart);
    form->KlammerBeschriftung->setText(QStringLiteral("3."));
    ASSERT_TRUE(Ok(*form));
    for (TBar* bar : { BarAt(0), BarAt(1) }) {
        const TScoreElement* e = bar == BarAt(0) ? a : b;
        // After typing, each element's byte 9 must name a line of its own bar, and that line holds
        // the typed label.
        const int line = GetElementByte(const_cast<TScoreElement*>(e), 9);
        ASSERT_LT(line, static_cast<int>(bar->TextLines.size()));
        EXPECT_EQ(bar->TextLines[static_cast<size_t>(line)], "3.");
    }
}

// With "Wortliste aktiv" down a listed word shows its own font at once,
// every part of it, and writes its id; another listed word switches to
// its font; an unlisted word brings back the font shown at opening.
TEST_F(SymbolFormTest, ListedWordsSwitchTheFont)
{
    const TFontRec opening = MakeFontRec("Arial", -10, 0);
    const TFontRec dolce = MakeFontRec("Times New Roman", -14, 0x0000FF, true);
    const TFontRec forte = MakeFontRec("Times New Roman", -14, 0x00FF00, false, true);
    TRecordList words;
    words.push_back(EncodeWordRecord({ dolce, "dolce" }));
    words.push_back(EncodeWordRecord({ forte, "forte" }));
    // The opening font is put in the work's font table, and its id is stored in byte 8, so the
    // dialog opens showing it.
    const int openingId = FindFontInWork(CurrentWork().Header, opening, 5, 6);
    TScoreElement* e = AddSymbol(0, KindWord);
    BarAt(0)->TextLines = { "leggiero" };
    SetElementByte(e, 7, 0);
    SetElementByte(e, 8, static_cast<uint8_t>(openingId));
    auto form = Open(KindWord);
    // The word list is handed over before the list button is pressed so the switch has words to
    // match.
    form->WordList = &words;
    form->SWortliste->click();
    ASSERT_TRUE(form->SWortliste->isChecked());
    EXPECT_TRUE(SameFontRec(form->WortSchriftAendern->Font(), opening));
    struct TStep {
        const char* typed;
        TFontRec shown;
    } steps[] = { { "dolce", dolce }, { "forte", forte }, { "fort", opening }, { "dolce", dolce }, { "x", opening } };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.typed);
        // Each typed text is checked before OK: the element's byte 8 already names a font table
        // entry whose font is the one shown.
        form->WortAuswahl->setEditText(QString::fromLatin1(step.typed));
        EXPECT_TRUE(SameFontRec(form->WortSchriftAendern->Font(), step.shown));
        EXPECT_EQ(form->WortSchrift1->text(), ToQString(DescribeFontRec(step.shown)));
        const TWorkHeader& header = CurrentWork().Header;
        const int index = FindFontEntryById(header, GetElementByte(e, 8));
        ASSERT_LT(static_cast<size_t>(index), header.FontTable.size());
        EXPECT_EQ(header.FontTable[static_cast<size_t>(index)].Id, GetElementByte(e, 8));
        EXPECT_TRUE(SameFontRec(header.FontTable[static_cast<size_t>(index)].Font, step.shown));
    }
}

// Register boxes whose bit differs show grayed and keep each register's
// stops; a box the user sets writes its bit alone.
TEST_F(SymbolFormTest, MixedRegisterStopsAreKept)
{
    TScoreElement* a = AddSymbol(0, KindAccordionRegister);
    TScoreElement* b = AddSymbol(1, KindAccordionRegister);
    SetElementByte(a, 6, 1);
    SetElementByte(b, 6, 1);
    // Bit 0 is set in both and shows checked; bits 1 and 2 differ between 0x05 and 0x03 and show
    // partly checked; bit 3 is clear in both and shows unchecked.
    SetElementByte(a, 7, 0x05);
    SetElementByte(b, 7, 0x03);
    auto form = Open(KindAccordionRegister);
    const std::vector<QCheckBox*>& boxes = form->RegisterBoxes[1];
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_TRUE(boxes[0]->isVisibleTo(form.get()));
    EXPECT_EQ(boxes[0]->checkState(), Qt::Checked);
    EXPECT_EQ(boxes[1]->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(boxes[2]->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(boxes[3]->checkState(), Qt::Unchecked);
    // OK without touching the boxes keeps each element's byte.
    ASSERT_TRUE(Ok(*form));
    EXPECT_EQ(GetElementByte(a, 7), 0x05);
    EXPECT_EQ(GetElementByte(b, 7), 0x03);
}

// Key changes with different keys keep them; a moved slider shows its
// ticks again and writes its key to both.
TEST_F(SymbolFormTest, KeySliderWritesOnlyOnceMoved)
{
    TScoreElement* a = AddSymbol(0, KindKeyChange);
    TScoreElement* b = AddSymbol(1, KindKeyChange);
    SetElementByte(a, 7, 9);
    SetElementByte(b, 7, 6);
    SetElementByte(a, 6, 8);
    SetElementByte(b, 6, 8);
    {
        auto form = Open(KindKeyChange);
        // Bytes 9 and 6 differ, so the slider shows the mixed state, and OK keeps both.
        EXPECT_TRUE(IsMixed(form->ZVorzeichen));
        ASSERT_TRUE(Ok(*form));
    }
    EXPECT_EQ(GetElementByte(a, 7), 9);
    EXPECT_EQ(GetElementByte(b, 7), 6);
    auto form = Open(KindKeyChange);
    // Moving the slider to 3 leaves the mixed state, and OK writes byte 7 as 11 to both elements.
    form->ZVorzeichen->setValue(3);
    EXPECT_FALSE(IsMixed(form->ZVorzeichen));
    ASSERT_TRUE(Ok(*form));
    EXPECT_EQ(GetElementByte(a, 7), 11);
    EXPECT_EQ(GetElementByte(b, 7), 11);
}

// Three sharps to one flat in the treble clef: three naturals, then the
// flat.
TEST(KeyPreviewTest, CancelsThenDraws)
{
    // Three sharps go to one flat: three naturals are followed by the flat, and each sign stands
    // right of the one before.
    const std::vector<TPreviewSign> signs = KeyPreviewSigns(0, 3, -1);
    ASSERT_EQ(signs.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(signs[i].Sign, PreviewNatural) << i;
    EXPECT_EQ(signs[3].Sign, PreviewFlat);
    for (size_t i = 1; i < signs.size(); ++i)
        EXPECT_GT(signs[i].X, signs[i - 1].X);
    // A clef byte with octave bits draws as its clef; numbers the table
    // lacks still give every sign.
    EXPECT_EQ(KeyPreviewSigns(0x40, 0, 3), KeyPreviewSigns(0, 0, 3));
    EXPECT_EQ(KeyPreviewSigns(0xA1, 0, 3), KeyPreviewSigns(1, 0, 3));
    // Going from 0 to 3 draws three signs with nothing to cancel. From -7 to 7 draws seven
    // naturals and seven sharps, 14 in all.
    EXPECT_EQ(KeyPreviewSigns(30, 0, 3).size(), 3u);
    EXPECT_EQ(KeyPreviewSigns(255, -7, 7).size(), 14u);
}

// Metre limits: 63/4 passes, 64/4 and a stored 0 are refused with their
// messages, the dialog stays open and nothing is written.
TEST_F(SymbolFormTest, MetreCheck)
{
    struct Case {
        int numerator, denominator;
        const char* typedNumerator;
        bool passes;
        const char* message;
    } cases[] = {
        { 4, 4, "63", true, nullptr },
        { 4, 4, "64", false, "Metrum zu gro\xDF! Takte werden zu lang!" },
        { 4, 4, "7", true, nullptr },
        { 3, 0, nullptr, false, "Z\xE4hler und Nenner des Metrums m\xFCssen gr\xF6\xDF" "er als 0 sein!" },
    };
    for (const Case& c : cases) {
        Selection.Entries.clear();
        Messages.clear();
        TScoreElement* e = AddSymbol(0, KindTimeSignatureChange);
        SetElementByte(e, 6, static_cast<uint8_t>(c.numerator));
        SetElementByte(e, 7, static_cast<uint8_t>(c.denominator));
        SetColorIndex(e, 0);
        auto form = Open(KindTimeSignatureChange);
        form->Cfarbbox->setCurrentIndex(2);
        if (c.typedNumerator)
            TypeAndLeave(form->EMetrumZaehler, QString::fromLatin1(c.typedNumerator));
        EXPECT_EQ(Ok(*form), c.passes) << c.typedNumerator;
        if (c.passes) {
            EXPECT_TRUE(Messages.empty());
            EXPECT_EQ(GetElementByte(e, 6), std::atoi(c.typedNumerator));
            EXPECT_EQ(GetColorIndex(e), 2);
        } else {
            // Exactly one message is expected, and it is compared as written.
            EXPECT_EQ(Messages, std::vector<std::string> { c.message });
            EXPECT_EQ(GetElementByte(e, 6), c.numerator);
            EXPECT_EQ(GetColorIndex(e), 0);
        }
    }
}

// "am Taktende" moves at once and stays after Cancel.
TEST_F(SymbolFormTest, BarEndButtonActsAtOnce)
{
    // The element starts at position 33, so moving to the bar end is a visible change.
    TScoreElement* e = AddSymbol(0, KindJumpSign, 33);
    auto form = Open(KindJumpSign);
    form->open();
    form->RTaktende->click();
    // Cancel does not undo the move, because the button wrote the position when clicked.
    form->cancelbtn->click();
    EXPECT_EQ(GetElementPosition(e), EndOfBarPosition);
}

// Reference-only mode keeps placement and colour editable and the look
// disabled.
TEST_F(SymbolFormTest, ReferenceOnlyModeDisablesTheLook)
{
    AddSymbol(0, KindSlurStart);
    // The form is built without Open, so no cursor bar or glyph codes are set before
    // reference-only mode is shown.
    auto form = std::make_unique<TSymbolForm>();
    form->Selection = &Selection;
    form->SymbolKind = KindSlurStart;
    form->CursorVoice = voice;
    form->EditReferenceOnly = true;
    form->FormShow();
    for (QWidget* w : std::initializer_list<QWidget*> { form->Hoehe2, form->RAktuelleZeile, form->EAusrichtung2,
             form->Cfarbbox, form->CEbene, form->BogenStuetzX, form->BogenStuetzY, form->bogennummer })
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*> { form->BogenKlein, form->BogenGestrichelt, form->RTaktende,
             form->hoehenversatz })
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

// Random blocks of every kind, two elements each: the dialog opens and
// confirms without reading outside a table; a second untouched OK changes
// nothing more.
TEST_F(SymbolFormTest, RandomBlocksOpenAndConfirm)
{
    // A fixed seed makes the random bytes the same in every run, so a failing kind and element can
    // be reproduced.
    std::mt19937 random(38);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 3; ++round)
        for (int kind : DialogKinds()) {
            Selection.Entries.clear();
            for (int i = 0; i < 2; ++i) {
                TScoreElement* e = AddSymbol(i, kind);
                // Bytes 6 to 20 of both elements are random, so field readers meet values outside
                // their usual ranges.
                for (int n = 6; n <= 20; ++n)
                    SetElementByte(e, n, static_cast<uint8_t>(byte(random)));
            }
            BarAt(0)->TextLines = { "a", "b" };
            {
                auto form = Open(kind);
                // The result is not checked, since a random metre can be refused; the first OK may
                // also rewrite bytes.
                Ok(*form);
            }
            std::vector<std::array<uint8_t, 20>> once;
            for (const TSelectionEntry& entry : Selection.Entries)
                once.push_back(entry.Element->Packed);
            {
                auto form = Open(kind);
                Ok(*form);
            }
            for (size_t i = 0; i < once.size(); ++i)
                EXPECT_EQ(Selection.Entries[i].Element->Packed, once[i]) << "kind " << kind << " element " << i;
        }
}

// A fresh symbol of each kind comes back byte-identical from an untouched
// OK.
TEST_F(SymbolFormTest, UntouchedOkKeepsEveryByte)
{
    for (int kind : DialogKinds()) {
        Selection.Entries.clear();
        // Metre changes stand at the bar start or end.
        TScoreElement* e = AddSymbol(0, kind, kind == KindTimeSignatureChange ? 0 : 1);
        if (kind == KindTimeSignatureChange) {
            // The metre and key bytes get fixed values, so the untouched OK is not refused by the
            // metre check.
            SetElementByte(e, 6, 3);
            SetElementByte(e, 7, 4);
        }
        if (kind == KindKeyChange) {
            SetElementByte(e, 6, 8);
            SetElementByte(e, 7, 10);
        }
        const auto before = e->Packed;
        auto form = Open(kind);
        EXPECT_TRUE(Ok(*form)) << kind;
        // The whole packed block is compared, so any byte OK rewrites without being touched fails
        // the kind.
        EXPECT_EQ(e->Packed, before) << kind;
    }
}

} // namespace
} // namespace mvd::test
