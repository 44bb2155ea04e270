// The number edit of nearly every window: its text always holds a number
// formatted by the control's rules, typing is filtered character by
// character, and leaving checks an optional range. The separators are those
// of the application's locale and follow it when it changes.
#pragma once

#include "NumberText.h"

#include <QColor>
#include <QLineEdit>

#include <cstdint>
#include <functional>

namespace mvd {

class TEditZahl : public QLineEdit {
    Q_OBJECT

public:
    explicit TEditZahl(QWidget* parent = nullptr);

    long double GetValue();
    long double GetAsFloat();
    int32_t GetIntValue();
    void SetValue(long double value);

    void SetEmpty(bool empty);
    bool Empty() const { return m_empty; }
    // Each bound is refused when it would pass the other one, so the order
    // of setting matters.
    void SetMinValue(long double value);
    void SetMaxValue(long double value);
    long double MinValue() const { return m_minValue; }
    long double MaxValue() const { return m_maxValue; }
    void SetDecimals(int decimals);
    int Decimals() const { return m_decimals; }
    void SetNumberFormat(TNumberFormat format);
    TNumberFormat NumberFormat() const { return m_format; }
    void SetPositivOnly(bool on) { m_positivOnly = on; }
    bool PositivOnly() const { return m_positivOnly; }
    void SetNilAllowed(bool on) { m_nilAllowed = on; }
    bool NilAllowed() const { return m_nilAllowed; }
    void SetAutoSelect(bool on) { m_autoSelect = on; }
    void SetColor(const QColor& color);
    QColor Color() const { return m_color; }
    void SetDisabledColor(const QColor& color);
    QColor DisabledColor() const { return m_disabledColor; }
    void SetParentColor(bool on);
    bool ParentColor() const { return m_parentColor; }

    // A value outside the range: the owner's handler, or the nearer bound
    // with a beep and the focus back.
    void InvalidEntry();
    QString CleanNumberText();
    // Rewrites the text for the separators now in force.
    void RemapSeparators();

    // The clipboard and clear commands of the control.
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // Feeds the characters one by one through the key filter.
    void PasteText(const QString& text);
    void ClearCommand();

    std::function<void(TEditZahl* sender)> OnInvalidEntry;
    std::function<void(TEditZahl* sender)> OnClear;
    std::function<void(TEditZahl* sender)> OnEnter;
    std::function<void(TEditZahl* sender)> OnExit;
    std::function<void(TEditZahl* sender)> OnKeyUp;
    // May change the character or drop it (a null character).
    std::function<void(TEditZahl* sender, QChar& key)> OnKeyPress;

protected:
    // One typed character through the owner's handler and the filter.
    void KeyPress(QChar ch);
    // Characters may be typed (the spin edit can refuse them with a beep).
    virtual bool CanType() const;
    // Cut and paste are allowed (the spin edit can refuse them).
    virtual bool CanChangeByClipboard() const;
    // What leaving the control does after the focus went elsewhere.
    virtual void Leave();
    // Key-down of Backspace and Delete and the clipboard keys; true when
    // the key was handled.
    bool HandleEditKey(QKeyEvent* event);

    TNumberRules Rules() const;
    TNumberEditState State() const;
    void ApplyState(const TNumberEditState& state);
    // Writes a formatted value; the text then uses the current separators.
    void WriteFormatted(long double value);
    bool HasRange() const { return m_minValue != 0 || m_maxValue != 0; }

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void ApplyColors();
    // PositivOnly, the owner's handler and the read-only check; false when
    // the character goes no further.
    bool PassesOwner(QChar& ch);
    void TypeInto(TNumberEditState& state, QChar ch, const TNumberRules& rules);
    // Typed text from a key or an input method.
    void PasteLikeTyping(const QString& typed);

    bool m_positivOnly = false;
    bool m_nilAllowed = false;
    bool m_empty = false;
    bool m_autoSelect = true;
    int m_decimals = -1;
    bool m_clickSelect = false;
    bool m_parentColor = false;
    bool m_applyingColors = false;
    long double m_maxValue = 0;
    long double m_minValue = 0;
    TNumberFormat m_format = TNumberFormat::Standard;
    QColor m_disabledColor;
    QColor m_color;
    char16_t m_textDecimal = u',';
    char16_t m_textThousands = u'.';
};

// The separators of the application's locale.
char16_t CurrentDecimalSeparator();
char16_t CurrentThousandsSeparator();

// Makes the application's locale German, so that every control reads and
// writes numbers with the decimal comma the texts of the work use, whatever
// language the desktop speaks. Numbers are shown without thousands
// separators unless a control asks for them.
void UseGermanNumbers();

} // namespace mvd
