// The handlers of the change-symbol command, the keys of the text modes and
// the space key. What changes the work lives in editing/ (ChangeSymbol.h,
// TextEntryKeys.h); the handlers add the refresh every key ends with.
#include "MainWindow.h"

#include "ChangeSymbol.h"
#include "ScoreArea.h"
#include "TextEntryKeys.h"

namespace mvd {

namespace {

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
    if (Modes.CommandBusy)
        return;
    const int mode = Modes.InputMode;
    if (mode == 0 || mode == 5 || mode == 8) {
        TogglePartsPerBar();
        anzeige_aktualisieren();
        return;
    }
    // The marks follow with the refresh after the key's release.
    WidenSelection();
}

void Tgrundwindow::EditPLUSActnExecute()
{
    TAction none;
    SPACE_key(none);
    DrawSelectionMarks();
    if (notenscroll)
        notenscroll->viewport()->update();
}

} // namespace mvd
