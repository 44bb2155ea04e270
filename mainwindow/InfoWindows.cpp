// The developer menu "SUPER": internal state in a plain text window, test
// undo steps, and the internal clipboard written to a file and read back.

#include "MainWindow.h"

#include "ClefCode.h"
#include "ElementIds.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutItem.h"
#include "MemoryStream.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "Selection.h"
#include "SpacingTable.h"
#include "SystemDef.h"
#include "TextCodec.h"
#include "Voice.h"
#include "Work.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>

namespace mvd {

namespace {

// The shortest text that reads back as the same value.
QString Real(double value)
{
    // With no format given, to_chars writes the shortest text that reads back as the same double,
    // and 64 bytes hold any double. It writes no terminator, so the length comes from result.ptr.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

QString N(long long value)
{
    return QString::number(value);
}

// Writes one head line per entry, with a row count that depends on its kind: snapshots for element
// entries, bar copies for bar entries, voices otherwise. Whole-work and layout entries get their
// own heads, and entries of any other kind get no line.
void ListBufferEntries(QStringList& lines, const TBufferList& list)
{
    for (int i = 0; i < list.Count(); ++i) {
        const TBufferEntry& entry = *list[i];
        const QString head = N(i) + QStringLiteral(": Aktion: ") + ToQString(entry.Caption);
        if (entry.Kind >= BufferElements && entry.Kind <= BufferVoice) {
            const int rows = entry.Kind == BufferElements ? entry.Snapshots.Count()
                : entry.Kind == BufferBars                ? entry.Bars.Count()
                                                          : entry.Voices.Count();
            lines << head + QStringLiteral(" Typ: ") + N(entry.Kind) + QStringLiteral(" Anzahl der Elemente: ") + N(rows);
        } else if (entry.Kind == BufferWholeWork) {
            lines << head + QStringLiteral(" Typ: WERK");
        } else if (entry.Kind == BufferLayoutItems) {
            lines << head + QStringLiteral(" Typ: LAYOUT Nr. ") + N(entry.LayoutIndex) + QStringLiteral("  Zeilenzahl: ")
                    + N(entry.ItemCount);
        }
        // Element entries also list each snapshot's voice, bar and element index, indented under
        // their head.
        if (entry.Kind == BufferElements)
            for (const auto& s : entry.Snapshots)
                lines << QStringLiteral("  Stinr: ") + N(s->VoiceIndex) + QStringLiteral("  Taktnr: ") + N(s->BarIndex)
                        + QStringLiteral("  Elak: ") + N(s->ElementIndex);
    }
}

const char* const ModeNames[] = { "Noteneingabe", "Sichten", "Akkordeingabe", "Liedtexteingabe",
    "Zifferneingabe / Fingersatz", "Vorschlagnoten", "???", "Generalbasseingabe", "Nachschlagnoten" };
// Indexed by Modes.KeyLayout, 0..12.
const char* const KeyLayoutNames[] = { "tastlayout_bleibt", "tastlayout_schluesselrichtig", "tastlayout_posrichtig",
    "tastlayout_symbole", "tastlayout_schlagzeug", "tastlayout_akkorde", "tastlayout_generalbass",
    "tastlayout_liedtext", "tastlayout_fingersatz", "tastlayout_altemusik", "tastlayout_tabulatur",
    "tastlayout_cursor", "tastlayout_indiv" };

// Appends the lines for one layout item. Page setups and kinds 2 and 13 get detail lines when the
// item yields that type; any other kind gets a word from the table. The returned string is always
// empty, and the caller ignores it.
QString ItemLines(const TLayoutItem& item, QStringList& lines)
{
    switch (item.Kind) {
    case ItemPageSetup:
        // When the item gives no page setup, nothing is listed for it.
        if (const auto* page = item.As<TPageSetup>())
            lines << QStringLiteral("Bereich: Seitenbreite: ") + N(page->PageWidth) + QStringLiteral("  ")
                    + QStringLiteral("         Seitenlänge: ") + N(page->PageHeight);
        return {};
    case 2:
        lines << QStringLiteral("Noten:");
        if (const auto* line = item.As<TSystemLine>()) {
            lines << QStringLiteral("  Takte: ") + N(static_cast<long long>(line->BarEntries.size()));
            for (const TBarEntry& b : line->BarEntries)
                lines << QStringLiteral("    Takt §") + N(b.Bar) + QStringLiteral(" Länge ") + N(b.NaturalWidth)
                        + QStringLiteral(" Pausentakte ") + N(b.BarsCovered);
            lines << QStringLiteral("  Zeilenausblendung: ") + N(static_cast<long long>(line->StaffEntries.size()));
        }
        return {};
    case 13:
        // An item with no sheet adds no lines.
        if (const TSystemDef* sheet = item.Sheet()) {
            lines << QStringLiteral("Layoutbogen: Nr. ") + N(sheet->Id) + QStringLiteral("Stimmenzahl: ")
                    + N(sheet->Staves.Count());
            for (int s = 0; s < sheet->Staves.Count(); ++s)
                lines << QStringLiteral("  Stimme ") + N(s + 1) + QStringLiteral(": ") + N(sheet->Staves[s]->Voice);
        }
        return {};
    default:
        break;
    }
    static const char* const words[] = { "", "Textzeile (alt)", "", "Textabsatzformat", "Notenabsatzformat",
        "Zeichen", "Schablonenmarke", "Tabulatoren", "Randzeile", "Umbruchzeile", "Marke", "Yset", "Yabst", "",
        "Schriftblock", "Schriftblock" };
    lines << QString::fromUtf8(item.Kind < 16 ? words[item.Kind] : "UNBEKANNT - ??");
    return {};
}

// Records the test undo entry of the developer menu.
void RecordTestEntry(const std::string& caption, int kind, int image)
{
    // A voice copy is attached only to voice entries, and only when the cursor voice exists. The
    // entry goes to the undo list at the cursor's voice, bar and element.
    TBufferSource source;
    if (kind == BufferVoice && Cursor.Stiak >= 0 && Cursor.Stiak < VoiceList().Count())
        source.Voice = VoiceList()[Cursor.Stiak];
    RecordBufferEntry(caption, kind, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak, source, UndoList(), image);
}

} // namespace

// Holds the clipboard dump of Clipboard2stream1Click and the file that Ladenneu1Click reads.
std::string Tgrundwindow::InternalTempFolder() const
{
    return Paths().UserDataFolder + "/temp";
}

void Tgrundwindow::ShowInternInfo(const QStringList& lines)
{
    // When a handler is set, it takes the lines and no window opens.
    if (OnInternInfo) {
        OnInternInfo(lines);
        return;
    }
    // A modal dialog on the stack; the layout, memo and buttons are parented to it, so they go
    // when it does.
    QDialog window(this);
    window.setObjectName(QStringLiteral("InternInfoForm"));
    window.setWindowTitle(QStringLiteral("INFO   nur für den internen Gebrauch"));
    window.resize(661, 507);
    auto* layout = new QVBoxLayout(&window);
    auto* memo = new QPlainTextEdit(&window);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    layout->addWidget(memo, 1);
    auto* buttons = new QDialogButtonBox(&window);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    // OK accepts the dialog, which ends exec below.
    connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    layout->addWidget(buttons);
    window.exec();
}

void Tgrundwindow::INFOAktuellerTakt1Click()
{
    // Without a valid cursor voice nothing is shown.
    if (Cursor.Stiak < 0 || Cursor.Stiak >= VoiceList().Count())
        return;
    TVoice* voice = VoiceList()[Cursor.Stiak];
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    QStringList lines;
    lines << QStringLiteral("TAKTINFO: ") << QString();
    // The cursor voice index is printed twice, as stiak and as the number.
    lines << QStringLiteral("Aus Stimme (stiak=") + N(Cursor.Stiak) + QStringLiteral(") Nr. ") + N(Cursor.Stiak)
            + QStringLiteral(": ") + ToQString(voice->Header.Name);
    lines << QStringLiteral("Stimm_nummer=") + N(voice->Header.OwnIndex);
    lines << QStringLiteral("Anzahl der Takte taktliste.count=") + N(voice->Bars.Count());
    lines << QStringLiteral("Takt Nummer (taak=") + N(Cursor.Taak) + QStringLiteral(") :  §") + N(bar->BarIndex)
            + QStringLiteral("  #") + N(bar->Header.BarNumber);
    lines << QString();
    lines << QStringLiteral("Anzahl der Symbole: ") + N(bar->Elements.Count());
    for (int i = 0; i < bar->Elements.Count(); ++i) {
        TScoreElement* e = bar->Elements[i];
        const int k = GetElementKind(e);
        const QString common = N(i) + QStringLiteral(":  ID ") + N(e->Id) + QStringLiteral("   Code ") + N(k)
            + QStringLiteral("   Zählzeit ") + Real(GetElementPosition(e));
        const QString layer = QStringLiteral("   Ebene ") + N(GetElementLayer(e));
        // Kinds 1..65 are listed as notes with their head form. A chord symbol shows bit 1 of its
        // byte 5 as the placeholder flag: a byte of 6 gives (6>>1)&1 = 1.
        if (k >= 1 && k <= 65)
            lines << QStringLiteral("Note ") + common + QStringLiteral("   Kopfform (=Notenwert) ") + N(GetNoteValue(e)) + layer;
        else if (k == KindChordSymbol)
            lines << QStringLiteral("Akkordsymbol ") + common + QStringLiteral("   Platzhalter ")
                    + N((GetElementByte(e, 5) >> 1) & 1) + layer;
        else
            lines << QStringLiteral("Symbol ") + common + layer;
    }
    ShowInternInfo(lines);
}

void Tgrundwindow::INFOLayouts1Click()
{
    QStringList lines;
    // Each layout name is cut to 88 characters and followed by its items' lines; an empty line
    // separates the layouts.
    for (const auto& layout : LayoutList()) {
        lines << QStringLiteral("Layout: ") + ToQString(layout->LayoutName.substr(0, 88)) + QStringLiteral("   Icon: ")
                + N(layout->TabImage()) + QStringLiteral("Zeilenzahl: ") + N(layout->Items.Count());
        for (const auto& item : layout->Items)
            ItemLines(*item, lines);
        lines << QString();
    }
    ShowInternInfo(lines);
}

void Tgrundwindow::Action11Click()
{
    QStringList lines;
    int i = 0;
    for (const TSelectionEntry& s : ActiveBuffer().Entries) {
        // The element index is looked up in the entry's bar; it is -1 without a bar, and the
        // symbol code is 0 without an element.
        const int index = s.Bar ? s.Bar->Elements.IndexOf(s.Element) : -1;
        lines << N(i++) + QStringLiteral(": Stimme: ") + N(s.Voice) + QStringLiteral("  Takt: ")
                + N(s.Bar ? s.Bar->BarIndex : -1) + QStringLiteral("  Elak: ") + N(index) + QStringLiteral("  Symbcode: ")
                + N(s.Element ? GetElementKind(s.Element) : 0) + QStringLiteral("  Syzeizeiger: ") + N(s.Line);
    }
    ShowInternInfo(lines);
}

void Tgrundwindow::INFOUNDOBuffer1Click()
{
    QStringList lines { QStringLiteral("UNDO-BUFFER-ELEMENTE:") };
    // Undo entries come first, then the redo entries under their own heading.
    ListBufferEntries(lines, UndoList());
    lines << QString() << QStringLiteral("REDO-BUFFER-ELEMENTE:");
    ListBufferEntries(lines, RedoList());
    ShowInternInfo(lines);
}

void Tgrundwindow::INFOZwischenablage1Click()
{
    QStringList lines { QStringLiteral("zwischenablage-BUFFER-ELEMENTE:") };
    ListBufferEntries(lines, ClipboardList());
    ShowInternInfo(lines);
}

void Tgrundwindow::INFOAllgVariablen1Click()
{
    QStringList lines;
    lines << QStringLiteral("Stiak: ") + N(Cursor.Stiak) << QStringLiteral("Taak: ") + N(Cursor.Taak)
          << QStringLiteral("Elak: ") + N(Cursor.Elak) << QStringLiteral("aktzeile: ") + N(Cursor.aktzeile)
          << QStringLiteral("Syzeizeiger: ") + N(Cursor.Syzeizeiger)
          << QStringLiteral("LO_taktzeiger: ") + N(Cursor.LO_taktzeiger)
          << QStringLiteral("No Update: ") + N(Modes.NoUpdate ? 1 : 0) << QString();
    const int mode = Modes.InputMode;
    lines << QStringLiteral("Modus: ") + QString::fromUtf8(mode <= 8 ? ModeNames[mode] : "???");
    const int layout = Modes.KeyLayout;
    lines << QStringLiteral("Tastlayout: ") + QString::fromLatin1(layout <= 12 ? KeyLayoutNames[layout] : "???");
    lines << QString() << QStringLiteral("Anzahl der Actions: ") + N(static_cast<long long>(KeyActions.KeyActionList.size()));
    ShowInternInfo(lines);
}

void Tgrundwindow::INFOLOB1Click()
{
    // The concept view's system sheet: its name cut to 58 characters, then each staff's voice,
    // layer field and first flag.
    const TSystemDef& sheet = ConceptSystemDef();
    QStringList lines;
    lines << QStringLiteral("Anz-System-Blatt: ") + ToQString(sheet.Name.substr(0, 58));
    lines << QStringLiteral("Abstand oben: ") + N(sheet.DistanceAbove);
    lines << QStringLiteral("Anzahl Zeilen: ") + N(sheet.Staves.Count());
    for (int i = 0; i < sheet.Staves.Count(); ++i) {
        const TStaffEntry& staff = *sheet.Staves[i];
        lines << QStringLiteral("  ") + N(i) + QStringLiteral(" Stimme: ") + N(staff.Voice) + QStringLiteral("    Ebene: ")
                + N(staff.Field16) + QStringLiteral("    Taktstrich: ") + N(staff.Flags[0]);
    }
    ShowInternInfo(lines);
}

void Tgrundwindow::INFOUmbruchAsugleich1Click()
{
    const TSystemDef& sheet = ConceptSystemDef();
    // Builds the spacing table for the cursor bar across every staff of the concept sheet,
    // computes the spacing and lists it; rows and events count from 1.
    std::unique_ptr<TSpacingTable> table = CreateSpacingTable();
    ClearSpacingTable(*table);
    for (int s = 0; s < sheet.Staves.Count(); ++s)
        AddBarToSpacing(*table, GetBar(sheet.Staves[s]->Voice, Cursor.Taak), sheet, s);
    ComputeSpacing(*table, sheet, 0);
    QStringList lines;
    lines << QStringLiteral("Umbruchfeld für taktnr: ") + N(table->BarIndex);
    lines << QStringLiteral("Zaezmax: ") + N(table->NominalLength) + QStringLiteral("    (Breite des Taktes in Zählzeiten)");
    lines << QStringLiteral("ges zaez ende: ") + N(table->EndTime)
            + QStringLiteral("   (Letzte Zählzeit, bis zu der klingt - wird gebraucht für mehrstim Ausgleich)");
    lines << QStringLiteral("Ausgleichfaktor: ") + Real(table->BalanceFactor);
    lines << QStringLiteral("Belegte Ausgleichzeilen: ") + N(table->RowCount);
    lines << QStringLiteral("Belegte Zeilen: ") + N(table->StaffCount);
    // Bounded by both RowCount and the size of Rows: RowCount 5 with four rows lists rows 1..3.
    for (int n = 1; n <= table->RowCount && n < static_cast<int>(table->Rows.size()); ++n)
        lines << QStringLiteral("  ") + N(n) + QStringLiteral("   Stinr/Zaez_ende: ") + N(table->Rows[n].Staff)
                + QStringLiteral(" / ") + N(table->Rows[n].EndTime);
    lines << QStringLiteral("Belegte Zählzeiten: ") + N(table->EventCount);
    for (int n = 1; n <= table->EventCount; ++n)
        lines << QStringLiteral("  ") + N(n) + QStringLiteral("   Register : ") + Real(table->EventTime(n));
    lines << QStringLiteral("Errechneter Ausgleich: ");
    for (int n = 1; n <= table->EventCount; ++n) {
        const TSpacingSlot slot = table->Column(n);
        lines << QStringLiteral("  ") + N(n) + QStringLiteral("   Ausgleich : ") + N(slot.Before) + QLatin1Char('/')
                + N(slot.Width) + QLatin1Char('/') + N(slot.After) + QLatin1Char('/') + N(slot.Shortest);
    }
    // The table's lists are freed before the window opens; only the copied text is shown.
    FreeSpacingLists(*table);
    // Screen updates stay off while the window is open.
    Modes.NoUpdate = true;
    ShowInternInfo(lines);
    Modes.NoUpdate = false;
}

void Tgrundwindow::About1Click()
{
    QStringList lines { QStringLiteral("Stiak: ") + N(Cursor.Stiak) };
    // The layout offsets of the cursor voice are listed only when that voice exists; otherwise
    // just the index line shows.
    if (Cursor.Stiak >= 0 && Cursor.Stiak < VoiceList().Count())
        for (const TLayoutOffset& o : VoiceList()[Cursor.Stiak]->Offsets)
            lines << QStringLiteral(" ID=") + N(o.ElementId) + QStringLiteral(" layout=") + N(o.LayoutIndex)
                    + QStringLiteral(" typ=") + N(o.Kind) + QStringLiteral(" wert1=") + N(o.Offset)
                    + QStringLiteral(" wert2=") + N(o.Reserved[0]);
    ShowInternInfo(lines);
}

void Tgrundwindow::INFO1Click()
{
    QStringList lines { QStringLiteral("Action für Schlagzeugeingabe:") };
    // Lists the caption of every action in the drum-entry list.
    for (const TAction* a : KeyActions.Lists[SchlagzeugList].Actions)
        lines << QStringLiteral("  Name: ") + QString::fromStdString(a->Caption);
    ShowInternInfo(lines);
}

void Tgrundwindow::Clipboard2stream1Click()
{
    TMemoryStream stream;
    // Serialises the internal clipboard into memory, creates the temp folder and writes the bytes
    // to clipboard.weg. A failed open and a short write both end in the same message.
    WriteBufferList(ClipboardList(), stream);
    QDir().mkpath(QString::fromStdString(InternalTempFolder()));
    QFile file(QString::fromStdString(InternalTempFolder() + "/clipboard.weg"));
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(stream.Data.data()), static_cast<qint64>(stream.Data.size()))
            != static_cast<qint64>(stream.Data.size()))
        MainWindowHooks().ShowMessage("Zwischenablage konnte nicht gespeichert werden: " + FromQString(file.fileName()));
}

void Tgrundwindow::Stream2Clipboard1Click()
{
    QFile file(QString::fromStdString(InternalTempFolder() + "/clipboard.weg"));
    // A missing file leaves the clipboard as it was.
    if (!file.open(QIODevice::ReadOnly)) {
        MainWindowHooks().ShowMessage("Datei nicht gefunden: " + FromQString(file.fileName()));
        return;
    }
    const QByteArray bytes = file.readAll();
    TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    TBufferList read;
    try {
        // Parsing goes into a separate list first, so a file that is not a clipboard leaves the
        // current clipboard untouched.
        ReadBufferList(read, stream);
    } catch (const EReadError&) {
        MainWindowHooks().ShowMessage("Datei ist keine Zwischenablage: " + FromQString(file.fileName()));
        return;
    }
    // Only after a full read is the clipboard emptied; Extract(0) then moves the read entries over
    // in their order.
    ClearBufferList(ClipboardList(), true);
    while (!read.Empty())
        ClipboardList().Add(read.Extract(0));
    UpdateActionStates();
}

void Tgrundwindow::UNDOSetSymbol1Click()
{
    // Test undo entries from the developer menu, each with its own caption, kind and image number.
    RecordTestEntry("Symbol", BufferElements, 305);
}

void Tgrundwindow::UNDOSetTakt1Click()
{
    RecordTestEntry("Takt", BufferBars, 652);
}

void Tgrundwindow::UNDOSetStimme1Click()
{
    RecordTestEntry("Stimme", BufferVoice, 651);
}

void Tgrundwindow::UNDOSetWerk1Click()
{
    RecordTestEntry("Werk", BufferWholeWork, 118);
}

void Tgrundwindow::Action12Click()
{
    // The caption carries the current layout number, e.g. "Layout 3".
    RecordTestEntry("Layout " + std::to_string(Cursor.CurrentLayout), BufferLayoutItems, 81);
}

void Tgrundwindow::Ladenneu1Click()
{
    QFile file(QString::fromStdString(InternalTempFolder() + "/egal.mvb"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A missing file, or one shorter than 123 bytes (three fields of 41), leaves the work header
    // untouched.
    const QByteArray bytes = file.read(123);
    if (bytes.size() < 123)
        return;
    // Three length-prefixed texts of 41 bytes: title, composer, arranger.
    std::string* fields[] = { &WorkHeader().Title, &WorkHeader().Composer, &WorkHeader().Arranger };
    for (int f = 0; f < 3; ++f) {
        const int at = f * 41;
        // Each field starts with a length byte capped at 40: a byte of 12 at offset 41 makes the
        // composer the 12 bytes from offset 42.
        const int length = std::min(40, static_cast<int>(static_cast<uint8_t>(bytes[at])));
        *fields[f] = std::string(bytes.constData() + at + 1, static_cast<size_t>(length));
    }
}

void Tgrundwindow::ransNoteTest1Click()
{
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    TScoreElement* e = GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak);
    const int kind = GetElementKind(e);
    // Acts only on a real element of kind 6..60 at the cursor.
    if (e == DummyElement || kind < 6 || kind > 60)
        return;
    const TBarHeader& h = bar->Header;
    int accidental = 0, step = 0;
    // Transposes with source and target set the same except for the transposition key, which goes
    // up by 2; the result's step and accidental replace the element's own.
    TransposeKeyAndInterval(GetPitchStep(e), GetAccidental(e), h.Clef, h.Key, h.TranspositionKey,
        h.TranspositionFlags, h.Clef, h.Key, h.TranspositionKey + 2, h.TranspositionFlags, accidental, step);
    SetPitchStep(e, step);
    SetAccidental(e, accidental);
}

} // namespace mvd
