// The handlers of the change-symbol command, the keys of the text modes and
// the space key. What changes the work lives in editing/ (ChangeSymbol.h,
// TextEntryKeys.h); the handlers add the refresh every key ends with.
#include "MainWindow.h"

#include "ChangeSymbol.h"
#include "Cp1252.h"
#include "KeyTranslation.h"
#include "ScoreArea.h"
#include "TextEntryKeys.h"

namespace mvd {

namespace {

// Bundles the symbol layout with pointers to the window's word list and figured-bass line number,
// so the editing functions can read and change them.
TTextKeyContext ContextOf(Tgrundwindow& w, int layout)
{
    TTextKeyContext context;
    context.Layout = layout;
    context.WordList = &w.WordList;
    context.FiguredBassLineNumber = &w.FiguredBassLineNumber;
    return context;
}

} // namespace

void Tgrundwindow::Key_ChangeSymbol_execute(TAction& sender)
{
    const int32_t tag = sender.Tag;
    RunKeyCommand([tag] { return ChangeSymbol(tag); });
}

void Tgrundwindow::Akkordkey_Execute(TAction& sender)
{
    const int32_t tag = sender.Tag;
    const TTextKeyContext context = ContextOf(*this, SymbolLayoutIndex());
    RunKeyCommand([tag, &context] { return ChordSymbolKey(tag, context); });
}

void Tgrundwindow::Fingersatzkey_Execute(TAction& sender)
{
    const int32_t tag = sender.Tag;
    RunKeyCommand([tag] { return NumberKey(tag); });
}

void Tgrundwindow::generalbasskey_Execute(TAction& sender)
{
    const int32_t tag = sender.Tag;
    const TTextKeyContext context = ContextOf(*this, SymbolLayoutIndex());
    RunKeyCommand([tag, &context] { return FiguredBassKey(tag, context); });
}

void Tgrundwindow::Liedtextkey_Execute(TAction& sender)
{
    const int32_t tag = sender.Tag;
    const TTextKeyContext context = ContextOf(*this, SymbolLayoutIndex());
    RunKeyCommand([tag, &context] { return LyricsKey(tag, context); });
}

void Tgrundwindow::Weiterruckkey_Execute(TAction& sender)
{
    const int32_t tag = sender.Tag;
    const TTextKeyContext context = ContextOf(*this, SymbolLayoutIndex());
    RunKeyCommand([tag, &context] { return StepKey(tag, context); });
}

void Tgrundwindow::SPACE_key(TAction&)
{
    // Ignored while a command is running.
    if (Modes.CommandBusy)
        return;
    const int mode = Modes.InputMode;
    // Modes 0, 5 and 8 use space as the parts-per-bar toggle and refresh at once; every other mode
    // widens the selection.
    if (mode == 0 || mode == 5 || mode == 8) {
        TogglePartsPerBar();
        anzeige_aktualisieren();
        return;
    }
    // The marks follow with the refresh after the key's release.
    WidenSelection();
}

// Runs the space key with an empty action, then draws the selection marks and repaints the score
// viewport itself.
void Tgrundwindow::EditPLUSActnExecute()
{
    TAction none;
    SPACE_key(none);
    DrawSelectionMarks();
    if (notenscroll)
        notenscroll->viewport()->update();
}

// Returns the first list, in the fixed order chords, figured bass, lyrics, numbers, that is not
// suspended and has actions; returns -1 when none is live.
int Tgrundwindow::LiveTextList() const
{
    for (int list : { AkkordList, GeneralbassList, LiedtextList, FingersatzList })
        if (!KeyActions.Lists[list].Suspended && !KeyActions.Lists[list].Actions.empty())
            return list;
    return -1;
}

void Tgrundwindow::SyncTextInput()
{
    // With no text mode live, a pending dead key is dropped.
    if (LiveTextList() < 0)
        m_deadKey = 0;
    if (notenscroll)
        notenscroll->TextInputChanged();
}

namespace {

// The status text for characters a text mode does not take.
QString RefusedText(int list, const QString& characters)
{
    const QString quoted = QStringLiteral("\u201E") + characters + QStringLiteral("\u201C");
    switch (list) {
    case LiedtextList:
        return quoted
            + QStringLiteral(" kann nicht in den Liedtext: ein Werk speichert nur Zeichen des westeurop\u00E4ischen "
                             "Zeichensatzes (Windows-1252).");
    case AkkordList:
        return quoted + QStringLiteral(" hat bei der Akkordsymboleingabe keine Bedeutung.");
    case GeneralbassList:
        return quoted + QStringLiteral(" hat bei der Generalbasseingabe keine Bedeutung.");
    default:
        return quoted + QStringLiteral(" hat bei der Zifferneingabe keine Bedeutung.");
    }
}

} // namespace

// Returns false when no text mode is live and leaves the text to the caller. Lyrics characters
// collect in run as Windows-1252 bytes and go in as one TypeLyricsText call. The run is flushed
// before every action and at the end, so the work receives the characters in typed order.
bool Tgrundwindow::TypeText(const QString& text)
{
    const int list = LiveTextList();
    if (list < 0)
        return false;
    std::string run; // lyrics text not yet added, Windows-1252
    QString refused;
    const auto addRun = [this, &run] {
        if (run.empty())
            return;
        const std::string typed = std::exchange(run, std::string());
        const TTextKeyContext context = ContextOf(*this, SymbolLayoutIndex());
        RunKeyCommand([&typed, &context] { return TypeLyricsText(typed, context); });
    };
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        // Covers the C0 controls, DEL and the C1 range up to 0x9F.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            continue; // control characters are no text
        // Blank, "-" and "_" step on in lyrics; the other characters of
        // the lyrics keys just add themselves.
        const bool lyricsCommand = c == U' ' || c == U'-' || c == U'_';
        // In lyrics, only blank, "-" and "_" are looked up as keys; in the other modes, every
        // character is.
        const TShortCut key = list != LiedtextList || lyricsCommand ? GermanKeyOfCharacter(c) : 0;
        TAction* action = key ? ActionTakingKey(key) : nullptr;
        // A key whose action belongs to another list counts as not taken.
        if (action && action->List == list) {
            addRun();
            ExecuteAction(*action);
            continue;
        }
        const int byte = UnicodeToCp1252(c);
        // Only lyrics take plain characters, and a result below 0x20 is not added to the run;
        // outside lyrics, every character that reaches here is refused.
        if (list == LiedtextList && byte >= 0x20) {
            run.push_back(static_cast<char>(byte));
            continue;
        }
        // Each refused character is listed once: refusing "qzq" reports "qz".
        if (!refused.contains(one))
            refused += one;
    }
    addRun();
    if (!refused.isEmpty())
        warnung(RefusedText(list, refused));
    // True even when characters were refused, since the text mode dealt with the text.
    return true;
}

} // namespace mvd
