// The text-block editor as its openers call it, and the question it asks
// with three answers.
#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace mvd {

struct TTextBlockPlacement;

enum class TTextBlockEditorMode {
    Change, // a block of the layout
    Insert, // the two insert buttons shown, "&OK" disabled at first
    MarginLine, // "im Notenumbruch" disabled
};

// Edits the block: a closing button returns its Tag (-1 before the current
// line, 1 after it, 0 "&OK") with the block holding the new placement and
// document (the reserved position 0, the insert mode untouched); cancel
// returns nothing and leaves the block as it was.
std::optional<int> RunTextBlockEditor(QWidget* owner, TTextBlockPlacement& block, TTextBlockEditorMode mode);

// "Ja", "Nein", "Abbrechen" on a Windows-1252 text: 6 yes, 7 no, 2 cancel
// (the modal results). Starts answering cancel; the program fills it with
// its message service, tests with their answers.
std::function<int(const std::string& text)>& AskYesNoCancelHook();

// Fills the model's text-block dialog hook ("&Parameter..." on a text
// block) with the editor.
void InstallTextBlockEditorHook();

} // namespace mvd
