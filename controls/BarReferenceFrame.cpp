/*
 * Builds the edit and button of a bar-reference frame and routes their keys. The event filter
 * sends Delete and plain printable characters to the shorthand rewrites, and lets other keys reach
 * the edit. Each rewrite converts the edit's text to one byte per character, takes its caret or
 * selection into a TBarTextState, runs the rewrite, and writes text and selection back. The
 * one-byte conversion keeps byte positions equal to the edit's cursor positions.
 */
#include "BarReferenceFrame.h"

#include "BarReference.h"
#include "Cp1252.h"
#include "TextCodec.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace mvd {

namespace {

void ApplyBarState(QLineEdit* edit, const TBarTextState& s)
{
    const QString fresh = ToQString(s.Text);
    // Only a changed text is written back. The selection, or a bare caret when its length is 0, is
    // set either way.
    if (fresh != edit->text())
        edit->setText(fresh);
    if (s.SelLength > 0)
        edit->setSelection(s.SelStart, s.SelLength);
    else
        edit->setCursorPosition(s.SelStart);
}

TBarTextState BarState(const QLineEdit* edit, const std::string& bytes)
{
    TBarTextState s;
    s.Text = bytes;
    if (edit->hasSelectedText()) {
        s.SelStart = edit->selectionStart();
        // Selection sizes count UTF-16 units, which match the one-byte-per-unit text of TextBytes.
        s.SelLength = static_cast<int>(edit->selectedText().size());
    } else {
        s.SelStart = edit->cursorPosition();
    }
    return s;
}

} // namespace

QString ShorthandHintText()
{
    return QStringLiteral("Kurzschrift:\n§ durchlaufende Zählung\n# satzbezogene Zählung\nM Marker\n"
                          "G Gliederungszeichen\nS Satz\nz.B. S1#3-S2,3");
}

TBarReferenceFrame::TBarReferenceFrame(const QString& initialText, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    ETaktbereich = new QLineEdit(initialText, this);
    // The filter sees each key before the edit, so eventFilter can consume it.
    ETaktbereich->installEventFilter(this);
    Auswaehlen = new QToolButton(this);
    Auswaehlen->setText(QStringLiteral("…"));
    Auswaehlen->setToolTip(QStringLiteral("Takt auswählen"));
    layout->addWidget(ETaktbereich, 1);
    layout->addWidget(Auswaehlen);
    // Focus given to the frame goes on to the edit.
    setFocusProxy(ETaktbereich);
    connect(ETaktbereich, &QLineEdit::textChanged, this, &TBarReferenceFrame::ETaktbereichChange);
}

void TBarReferenceFrame::SetShorthandHint()
{
    ETaktbereich->setToolTip(ShorthandHintText());
}

void TBarReferenceFrame::SetNames(const QString& name)
{
    setObjectName(name);
    ETaktbereich->setObjectName(name + QStringLiteral("ETaktbereich"));
    Auswaehlen->setObjectName(name + QStringLiteral("Auswaehlen"));
}

std::string TBarReferenceFrame::TextBytes() const
{
    // One byte per UTF-16 unit, so that positions stay those of the edit.
    const QString text = ETaktbereich->text();
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        const int b = UnicodeToCp1252(c.unicode());
        // Surrogate units and unmappable characters still take one byte each, so positions do not
        // shift.
        bytes += b < 0 || c.isSurrogate() ? '?' : static_cast<char>(b);
    }
    return bytes;
}

void TBarReferenceFrame::SetTextBytes(const std::string& text)
{
    ETaktbereich->setText(ToQString(text));
}

bool TBarReferenceFrame::ETaktbereichKeyPress(QChar key)
{
    const int byte = key.isSurrogate() ? -1 : UnicodeToCp1252(key.unicode());
    // A character the code page lacks can be no part of a reference.
    if (byte < 0)
        return true;
    TBarTextState s = BarState(ETaktbereich, TextBytes());
    // False leaves the key to the edit, which inserts it itself.
    if (!TypeBarReferenceChar(s, static_cast<char>(byte)))
        return false;
    ApplyBarState(ETaktbereich, s);
    return true;
}

void TBarReferenceFrame::ETaktbereichKeyDown()
{
    TBarTextState s = BarState(ETaktbereich, TextBytes());
    DeleteBarReferenceChar(s);
    ApplyBarState(ETaktbereich, s);
}

bool TBarReferenceFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ETaktbereich && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            ETaktbereichKeyDown();
            // Delete is always consumed here. Backspace, arrows and shortcuts pass through to the
            // edit.
            return true;
        }
        const QString typed = key->text();
        const bool command = (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
        // Only the first character of the key's text is used, and Ctrl or Meta chords go to the
        // edit as commands.
        if (!typed.isEmpty() && !command && typed.at(0).isPrint())
            return ETaktbereichKeyPress(typed.at(0));
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mvd
