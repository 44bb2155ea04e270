/*
 * Implements the number edit as a QLineEdit whose every change of text passes through the free
 * editing functions of NumberText. Each input path (typed keys, input-method text, paste,
 * middle-click selection, cut, clear, Backspace and Delete) reads the text and selection into a
 * TNumberEditState, lets those functions change it, and writes it back once with ApplyState.
 * m_textDecimal and m_textThousands record which separators the shown text uses, so that a locale
 * change can be mapped onto it. Losing the focus reformats the text and checks the range, and the
 * colors follow either explicit settings or the parent's window color.
 */
#include "EditZahl.h"

#include "ControlsHooks.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPalette>
#include <QTimer>

namespace mvd {

namespace {

// QString holds UTF-16, so each index of the copy equals a cursor position of the line edit.
std::u16string ToU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

QString FromU16(const std::u16string& text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// QLocale gives each separator as a string; only its first UTF-16 unit is used, and an empty
// string gives the fallback.
char16_t FirstUnit(const QString& text, char16_t fallback)
{
    return text.isEmpty() ? fallback : text.at(0).unicode();
}

// Keys that move the cursor or the focus, or are bare modifiers, go to QLineEdit unfiltered
// because they change no text.
bool IsNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return true;
    default:
        return false;
    }
}

} // namespace

char16_t CurrentDecimalSeparator()
{
    return FirstUnit(QLocale().decimalPoint(), u'.');
}

char16_t CurrentThousandsSeparator()
{
    return FirstUnit(QLocale().groupSeparator(), u',');
}

void UseGermanNumbers()
{
    QLocale german(QLocale::German, QLocale::Germany);
    german.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(german);
}

// Takes the application palette's button color for the disabled state and its base color
// otherwise, and starts with a formatted zero, so the text is a number from the start.
TEditZahl::TEditZahl(QWidget* parent)
    : QLineEdit(parent)
    , m_disabledColor(QApplication::palette().color(QPalette::Active, QPalette::Button))
    , m_color(QApplication::palette().color(QPalette::Active, QPalette::Base))
    , m_textDecimal(CurrentDecimalSeparator())
    , m_textThousands(CurrentThousandsSeparator())
{
    resize(100, sizeHint().height());
    setAlignment(Qt::AlignRight);
    // Drops would bypass the key filter.
    setAcceptDrops(false);
    setDragEnabled(false);
    WriteFormatted(0);
    ApplyColors();
}

// The separators come from the locale at each call, not from m_textDecimal, so a text written
// under another locale must be remapped before these rules can read it.
TNumberRules TEditZahl::Rules() const
{
    TNumberRules rules;
    rules.Decimals = m_decimals;
    rules.Format = m_format;
    rules.NilAllowed = m_nilAllowed;
    rules.DecimalSeparator = CurrentDecimalSeparator();
    rules.ThousandsSeparator = CurrentThousandsSeparator();
    return rules;
}

// Without a selection only the cursor is kept; with one, its start and length, and ApplyState then
// puts the cursor at the selection's end.
TNumberEditState TEditZahl::State() const
{
    TNumberEditState s;
    s.Text = ToU16(text());
    if (hasSelectedText()) {
        s.SelStart = selectionStart();
        s.SelLength = static_cast<int>(selectedText().size());
    } else {
        s.SelStart = cursorPosition();
    }
    return s;
}

// setText also clears the line edit's selection and undo history, so it runs only when the text
// really changed, and the selection is set after it.
void TEditZahl::ApplyState(const TNumberEditState& s)
{
    const QString fresh = FromU16(s.Text);
    if (fresh != text())
        setText(fresh);
    if (s.SelLength > 0)
        setSelection(s.SelStart, s.SelLength);
    else
        setCursorPosition(s.SelStart);
}

// The separators are recorded before formatting, because Rules() takes them from the same locale
// the new text is written with.
void TEditZahl::WriteFormatted(long double value)
{
    m_textDecimal = CurrentDecimalSeparator();
    m_textThousands = CurrentThousandsSeparator();
    const QString fresh = FromU16(FormatNumber(value, Rules()));
    if (fresh != text())
        setText(fresh);
}

// A text still holding the previous locale's separators is remapped first; otherwise its old
// thousands separators would stay and its old decimal separator would not be read.
QString TEditZahl::CleanNumberText()
{
    if (m_textDecimal != CurrentDecimalSeparator() || m_textThousands != CurrentThousandsSeparator())
        RemapSeparators();
    return FromU16(mvd::CleanNumberText(ToU16(text()), Rules()));
}

// Each separator is swapped for its counterpart in one pass, so the length and the selection stay
// valid: decimal ',' and thousands '.' changed to '.' and ',' turn "1.234,5" into "1,234.5".
void TEditZahl::RemapSeparators()
{
    const char16_t decimal = CurrentDecimalSeparator();
    const char16_t thousands = CurrentThousandsSeparator();
    const TNumberEditState before = State();
    TNumberEditState after = before;
    after.Text = RemapNumberSeparators(before.Text, m_textDecimal, m_textThousands, decimal, thousands);
    m_textDecimal = decimal;
    m_textThousands = thousands;
    if (after.Text != before.Text)
        ApplyState(after);
}

// An empty text reads as 0 even when NilAllowed lets it stay empty; Empty() tells the two apart.
long double TEditZahl::GetValue()
{
    if (text().isEmpty())
        return 0;
    return ReadNumberText(ToU16(CleanNumberText()), CurrentDecimalSeparator());
}

long double TEditZahl::GetAsFloat()
{
    return GetValue();
}

// Truncates toward zero and saturates: 3.9 gives 3, -3.9 gives -3, and 1E12 gives 2147483647.
int32_t TEditZahl::GetIntValue()
{
    return SaturateToInt32(GetValue());
}

void TEditZahl::SetValue(long double value)
{
    WriteFormatted(value);
}

// Emptying is ignored unless NilAllowed; un-emptying writes a formatted zero into an empty text.
void TEditZahl::SetEmpty(bool empty)
{
    if (empty) {
        if (!m_nilAllowed)
            return;
        if (!text().isEmpty())
            setText(QString());
        m_empty = true;
        return;
    }
    if (text().isEmpty())
        WriteFormatted(0);
    m_empty = false;
}

// With both bounds at 0 (no range), SetMinValue(5) is refused since 5 passes the maximum 0;
// setting the maximum to 10 first lets it through.
void TEditZahl::SetMinValue(long double value)
{
    if (value != m_minValue && value <= m_maxValue)
        m_minValue = value;
}

void TEditZahl::SetMaxValue(long double value)
{
    if (value != m_maxValue && value >= m_minValue)
        m_maxValue = value;
}

// The count is clamped to -1..14 and, with a maxLength, to maxLength - 2. The value is read under
// the old count before the text is rewritten: with a decimal comma, "1,25" changed from 2 decimals
// to 1 becomes "1,3", rounded half away from zero.
void TEditZahl::SetDecimals(int decimals)
{
    if (decimals == m_decimals)
        return;
    decimals = std::clamp(decimals, -1, 14);
    if (maxLength() > 0 && decimals > maxLength() - 2)
        decimals = maxLength() - 2;
    const long double value = GetValue();
    m_decimals = decimals;
    WriteFormatted(value);
}

// Reads the value under the old format so the rewritten text keeps it.
void TEditZahl::SetNumberFormat(TNumberFormat format)
{
    const long double value = GetValue();
    m_format = format;
    WriteFormatted(value);
}

// An explicit color that differs from the parent's window color ends following the parent; one
// that equals it leaves that setting as it is.
void TEditZahl::SetColor(const QColor& color)
{
    m_color = color;
    if (parentWidget() != nullptr && parentWidget()->palette().color(QPalette::Window) != color)
        m_parentColor = false;
    ApplyColors();
}

void TEditZahl::SetDisabledColor(const QColor& color)
{
    m_disabledColor = color;
    ApplyColors();
}

// Switching on takes the parent's window color at once; later palette and parent changes keep it
// in step through changeEvent.
void TEditZahl::SetParentColor(bool on)
{
    if (on == m_parentColor)
        return;
    m_parentColor = on;
    if (on && parentWidget() != nullptr)
        m_color = parentWidget()->palette().color(QPalette::Window);
    ApplyColors();
}

// setPalette delivers a PaletteChange to changeEvent while it runs; the flag keeps that handler
// from reapplying the parent color in the middle of this one.
void TEditZahl::ApplyColors()
{
    m_applyingColors = true;
    QPalette p = palette();
    p.setColor(QPalette::Active, QPalette::Base, m_color);
    p.setColor(QPalette::Inactive, QPalette::Base, m_color);
    p.setColor(QPalette::Disabled, QPalette::Base, m_disabledColor);
    setPalette(p);
    m_applyingColors = false;
}

// The owner's handler replaces all of the default. The default moves an out-of-range value to the
// nearer bound (12 with range 1..10 becomes 10) and takes the focus back through a zero-delay
// timer, after the focus change that reached it through Leave has finished.
void TEditZahl::InvalidEntry()
{
    if (OnInvalidEntry) {
        OnInvalidEntry(this);
        return;
    }
    const long double value = GetValue();
    if (value < m_minValue)
        SetValue(m_minValue);
    else if (value > m_maxValue)
        SetValue(m_maxValue);
    ControlsBeep();
    if (isEnabled() && isVisible())
        QTimer::singleShot(0, this, [this] { setFocus(); });
}

bool TEditZahl::CanType() const
{
    return true;
}

// A minus refused by PositivOnly, or a character the owner's handler cleared, is dropped without a
// beep; only a refused CanType beeps here.
bool TEditZahl::PassesOwner(QChar& ch)
{
    if (!CanType()) {
        ControlsBeep();
        return false;
    }
    if (m_positivOnly && ch == u'-')
        return false;
    if (OnKeyPress) {
        OnKeyPress(this, ch);
        if (ch.isNull())
            return false;
    }
    // The clipboard characters are commands, not text.
    return !isReadOnly() && ch != QChar(3) && ch != QChar(22) && ch != QChar(24);
}

// A copy of the state is made only when the text is already at maxLength or beyond; a character
// that then makes it longer than maxLength is undone. A character the filter refuses beeps.
void TEditZahl::TypeInto(TNumberEditState& s, QChar ch, const TNumberRules& rules)
{
    if (!PassesOwner(ch))
        return;
    const TNumberEditState before = static_cast<int>(s.Text.size()) < maxLength() ? TNumberEditState() : s;
    if (!TypeNumberChar(s, ch.unicode(), rules)) {
        ControlsBeep();
        return;
    }
    // A full edit takes no further character.
    if (static_cast<int>(s.Text.size()) > maxLength())
        s = before;
}

void TEditZahl::KeyPress(QChar ch)
{
    TNumberEditState s = State();
    TypeInto(s, ch, Rules());
    ApplyState(s);
}

// All characters work on one state, so the edit shows only the final text.
void TEditZahl::PasteLikeTyping(const QString& typed)
{
    const TNumberRules rules = Rules();
    TNumberEditState s = State();
    for (QChar ch : typed)
        TypeInto(s, ch, rules);
    ApplyState(s);
}

bool TEditZahl::CanChangeByClipboard() const
{
    return !isReadOnly();
}

// Copies the selection without thousands separators, so "1.234" with a '.' separator is copied as
// "1234"; a selection of separators only becomes "0" unless NilAllowed.
void TEditZahl::CopyToClipboard()
{
    if (!hasSelectedText())
        return;
    const QString selected = selectedText();
    const QString cleaned = FromU16(mvd::CleanNumberText(ToU16(selected), Rules()));
    QGuiApplication::clipboard()->setText(cleaned);
}

// Copies first, then deletes through DeleteNumberSelection so the remaining text is still a
// number.
void TEditZahl::CutToClipboard()
{
    if (!CanChangeByClipboard())
        return;
    CopyToClipboard();
    TNumberEditState s = State();
    DeleteNumberSelection(s, Rules());
    ApplyState(s);
}

void TEditZahl::PasteFromClipboard()
{
    PasteText(QGuiApplication::clipboard()->text());
}

// The selection is deleted first so the pasted characters replace it; the loop also stops once the
// text reaches maxLength.
void TEditZahl::PasteText(const QString& pasted)
{
    if (!CanChangeByClipboard())
        return;
    const TNumberRules rules = Rules();
    TNumberEditState s = State();
    DeleteNumberSelection(s, rules);
    // The characters go through the filter on the text itself and the edit
    // shows the result once. Each costs time in the length of the text, so
    // a paste is read no further than the longest text the control writes
    // (the largest value in full, grouped: about 6600 characters).
    constexpr qsizetype MaxPastedCharacters = 8192;
    const qsizetype count = std::min(pasted.size(), MaxPastedCharacters);
    for (qsizetype i = 0; i < count && static_cast<int>(s.Text.size()) < maxLength(); ++i)
        TypeInto(s, pasted.at(i), rules);
    ApplyState(s);
}

// The owner's handler replaces the default, which deletes the selection like a cut without
// copying.
void TEditZahl::ClearCommand()
{
    if (OnClear) {
        OnClear(this);
        return;
    }
    TNumberEditState s = State();
    DeleteNumberSelection(s, Rules());
    ApplyState(s);
}

// Checked before the navigation keys so that the clipboard shortcuts reach the filtered commands,
// not QLineEdit's own. In a read-only edit Backspace and Delete are swallowed; otherwise they
// remove the selection or one character, jumping over separators and the "E".
bool TEditZahl::HandleEditKey(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        CopyToClipboard();
        return true;
    }
    if (event->matches(QKeySequence::Cut)) {
        CutToClipboard();
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        PasteFromClipboard();
        return true;
    }
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        if (isReadOnly())
            return true;
        TNumberEditState s = State();
        if (s.SelLength > 0)
            DeleteNumberSelection(s, Rules());
        else
            DeleteNumberChar(s, event->key() == Qt::Key_Delete, Rules());
        ApplyState(s);
        return true;
    }
    return false;
}

// Typing clears m_clickSelect so a later click no longer selects all. Control or Meta combinations
// that nothing above matched are dropped.
void TEditZahl::keyPressEvent(QKeyEvent* event)
{
    m_clickSelect = false;
    if (HandleEditKey(event))
        return;
    if (IsNavigationKey(event->key()) || event->matches(QKeySequence::SelectAll)
        || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // event->text() may hold several characters; each one passes the filter.
    const QString typed = event->text();
    const bool command = (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
    if (!typed.isEmpty() && !command) {
        PasteLikeTyping(typed);
        return;
    }
    // The line edit's own editing commands (deleting a word or to the end
    // of the line) would bypass the filter.
    if (typed.isEmpty() && !command)
        QLineEdit::keyPressEvent(event);
}

// Auto-repeat releases are skipped so the work runs once per key. The empty flag follows the text,
// the owner hears of the key, then thousands are regrouped; Enter or Space forces the rewrite even
// when the separators stay in place.
void TEditZahl::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat())
        return;
    SetEmpty(text().isEmpty());
    if (OnKeyUp)
        OnKeyUp(this);
    TNumberEditState s = State();
    const bool enterOrSpace = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Space;
    if (RegroupThousands(s, Rules(), enterOrSpace))
        ApplyState(s);
}

// m_clickSelect marks focus gained by a left click: that click's press reaches mousePressEvent
// after this, where QLineEdit sets the cursor and drops the selection made here, so it selects all
// again.
void TEditZahl::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (OnEnter)
        OnEnter(this);
    if (m_autoSelect)
        selectAll();
    m_clickSelect = event->reason() == Qt::MouseFocusReason && (QApplication::mouseButtons() & Qt::LeftButton);
}

void TEditZahl::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu or another application taking the focus is not
    // leaving the control.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    Leave();
}

// An allowed empty text stays empty, reports the exit and skips formatting and the range check.
// Otherwise the text is rewritten formatted, and a value outside a set range goes to InvalidEntry
// instead of OnExit.
void TEditZahl::Leave()
{
    if (m_nilAllowed && text().isEmpty()) {
        m_empty = true;
        if (OnExit)
            OnExit(this);
        return;
    }
    WriteFormatted(GetValue());
    m_empty = false;
    const long double value = GetValue();
    if (HasRange() && (value < m_minValue || value > m_maxValue)) {
        InvalidEntry();
        return;
    }
    if (OnExit)
        OnExit(this);
}

void TEditZahl::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (m_clickSelect && event->button() == Qt::LeftButton) {
        m_clickSelect = false;
        if (m_autoSelect)
            selectAll();
    }
}

void TEditZahl::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button pastes the X11 selection; it must pass the filter.
    if (event->button() == Qt::MiddleButton) {
        if (QGuiApplication::clipboard()->supportsSelection())
            PasteText(QGuiApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

// Replaces QLineEdit's standard menu so that cut, copy, paste and delete run the filtered commands
// of this control.
void TEditZahl::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const bool selected = hasSelectedText();
    const bool editable = CanChangeByClipboard();
    menu.addAction(QStringLiteral("&Rückgängig"), this, &QLineEdit::undo)->setEnabled(isUndoAvailable() && !isReadOnly());
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Ausschneiden"), this, &TEditZahl::CutToClipboard)->setEnabled(selected && editable);
    menu.addAction(QStringLiteral("&Kopieren"), this, &TEditZahl::CopyToClipboard)->setEnabled(selected);
    menu.addAction(QStringLiteral("&Einfügen"), this, &TEditZahl::PasteFromClipboard)
        ->setEnabled(editable && !QGuiApplication::clipboard()->text().isEmpty());
    menu.addAction(QStringLiteral("&Löschen"), this, &TEditZahl::ClearCommand)->setEnabled(selected && !isReadOnly());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Alles &markieren"), this, &QLineEdit::selectAll)->setEnabled(!text().isEmpty());
    menu.exec(event->globalPos());
}

// A locale change is remapped through a queued call, after this event's handling has finished. In
// parent-color mode a changed parent window color is taken over, except while ApplyColors itself
// sets the palette.
void TEditZahl::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    switch (event->type()) {
    case QEvent::LocaleChange:
        QMetaObject::invokeMethod(this, &TEditZahl::RemapSeparators, Qt::QueuedConnection);
        break;
    case QEvent::PaletteChange:
    case QEvent::ParentChange:
        if (m_parentColor && !m_applyingColors && parentWidget() != nullptr) {
            const QColor parentColor = parentWidget()->palette().color(QPalette::Window);
            if (parentColor != m_color) {
                m_color = parentColor;
                ApplyColors();
            }
        }
        break;
    default:
        break;
    }
}

// The base handler is not called, so preedit text is never shown and only the committed string
// enters, through the filter.
void TEditZahl::inputMethodEvent(QInputMethodEvent* event)
{
    // Composed text arrives here instead of as key presses.
    event->accept();
    PasteLikeTyping(event->commitString());
}

} // namespace mvd
