/*
 * Adds stepping to the number edit with two auto-repeating arrow buttons inside the right edge and
 * the Up and Down keys. Each step first calls Accelerate, which compares Clock with the time of
 * the previous step to decide whether m_step grows. StepUp and StepDown then apply the step, wrap,
 * or fall back to a single increment, and may snap the result to the increment grid. Releasing a
 * key resets the acceleration.
 */
#include "SpinEditEx.h"

#include "ControlsHooks.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

#include <cmath>

namespace mvd {

namespace {

constexpr int64_t QuickClickMs = 200;

int64_t MonotonicMs()
{
    // Started on first use, so the values are milliseconds since then and only their differences
    // matter.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

QToolButton* MakeSpinButton(QWidget* parent, Qt::ArrowType arrow)
{
    auto* b = new QToolButton(parent);
    b->setArrowType(arrow);
    // Each auto-repeat emits clicked again, first after 400 ms and then every 100 ms, so holding a
    // button acts as a run of quick clicks and the step accelerates.
    b->setAutoRepeat(true);
    b->setAutoRepeatDelay(400);
    b->setAutoRepeatInterval(100);
    // NoFocus keeps the keyboard focus in the edit while the buttons are clicked.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
    b->setAutoRaise(false);
    return b;
}

} // namespace

TSpinEditEx::TSpinEditEx(QWidget* parent)
    : TEditZahl(parent)
    , Clock(MonotonicMs)
{
    m_up = MakeSpinButton(this, Qt::UpArrow);
    m_down = MakeSpinButton(this, Qt::DownArrow);
    // The button itself is passed as the sender, so the read-only beep applies to clicks. Calls
    // from code pass nullptr and still step.
    connect(m_up, &QToolButton::clicked, this, [this] { StepUp(m_up); });
    connect(m_down, &QToolButton::clicked, this, [this] { StepDown(m_down); });
    PlaceButtons();
}

int TSpinEditEx::ButtonWidth() const
{
    return 15;
}

QSize TSpinEditEx::sizeHint() const
{
    const QSize hint = TEditZahl::sizeHint();
    return {hint.width(), std::max(hint.height(), 22)};
}

QSize TSpinEditEx::minimumSizeHint() const
{
    const QSize hint = TEditZahl::minimumSizeHint();
    return {hint.width() + ButtonWidth(), std::max(hint.height(), 22)};
}

void TSpinEditEx::PlaceButtons()
{
    // Two half-height buttons inside the frame; the text margin keeps the
    // text clear of them.
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int w = ButtonWidth();
    const int x = width() - w - frame;
    // At least 2 pixels, so both halves get at least 1. For example, h 19 splits into an upper
    // half of 9 and a lower half of 10.
    const int h = std::max(height() - 2 * frame, 2);
    const int upHeight = h / 2;
    m_up->setGeometry(x, frame, w, upHeight);
    m_down->setGeometry(x, frame + upHeight, w, h - upHeight);
    setTextMargins(0, 0, w, 0);
}

void TSpinEditEx::resizeEvent(QResizeEvent* event)
{
    TEditZahl::resizeEvent(event);
    PlaceButtons();
}

void TSpinEditEx::Accelerate()
{
    // An emptied Clock falls back to the built-in timer.
    const int64_t now = Clock ? Clock() : MonotonicMs();
    // The first step, or a gap over 200 ms, resets the step to one increment. With increment 1,
    // quick clicks 6, 8 and 10 raise the step to 2, 3 and 4. Growth stops once the step reaches a
    // fifth of the range, which is 20 for a range of 0..100.
    if (!m_lastStep || now - *m_lastStep > QuickClickMs) {
        m_step = m_increment;
        m_quickClicks = 0;
    } else if (m_step < (MaxValue() - MinValue()) / 5) {
        ++m_quickClicks;
        if (m_quickClicks > 4 && m_quickClicks % 2 == 0)
            m_step += m_increment;
    }
    m_lastStep = now;
}

void TSpinEditEx::StepUp(QObject* sender)
{
    if (isReadOnly() && (sender == m_up || sender == m_down)) {
        ControlsBeep();
        return;
    }
    Accelerate();
    const long double v = GetValue();
    // A value already below the range does not step. Otherwise the full step is tried, then a
    // wrap, then a single increment. For example, with a range of 0..10, value 9 and step 3: 12
    // exceeds the maximum, so without wrap the result is 10 and the step drops back to 1.
    if (HasRange() && v < MinValue()) {
        InvalidEntry();
    } else if (v + m_step <= MaxValue() || !HasRange()) {
        SetValue(v + m_step);
    } else if (m_wrap) {
        SetValue(MinValue());
    } else if (v + m_increment <= MaxValue()) {
        m_step = m_increment;
        SetValue(v + m_increment);
    } else {
        InvalidEntry();
    }
    // Rounding runs after every branch, including a refused step.
    if (m_roundValues)
        RoundToIncrement();
}

void TSpinEditEx::StepDown(QObject* sender)
{
    if (isReadOnly() && (sender == m_up || sender == m_down)) {
        ControlsBeep();
        return;
    }
    Accelerate();
    const long double v = GetValue();
    if (HasRange() && v > MaxValue()) {
        InvalidEntry();
    } else if (v - m_step >= MinValue() || !HasRange()) {
        SetValue(v - m_step);
    } else if (m_wrap) {
        SetValue(MaxValue());
    } else if (v - m_increment >= MinValue()) {
        m_step = m_increment;
        SetValue(v - m_increment);
    } else {
        InvalidEntry();
    }
    if (m_roundValues)
        RoundToIncrement();
}

void TSpinEditEx::SetIncrement(long double value)
{
    if (value == m_increment)
        return;
    // An increment wider than the whole range is ignored. An accepted one also restarts the step
    // at its size.
    if (HasRange() && value > MaxValue() - MinValue())
        return;
    m_increment = value;
    m_step = value;
    if (m_roundValues)
        RoundToIncrement();
}

void TSpinEditEx::RoundToIncrement()
{
    // An increment of 0 has no grid to round to.
    if (m_increment == 0)
        return;
    // The grid is anchored at MinValue. With min 0, max 11, increment 4 and value 11: 11 / 4 =
    // 2.75 rounds to 3, giving 12, which is above the maximum, so the value becomes 8.
    long double value = MinValue() + m_increment * std::nearbyint((GetValue() - MinValue()) / m_increment);
    if (HasRange() && value > MaxValue())
        value -= m_increment;
    SetValue(value);
}

bool TSpinEditEx::CanType() const
{
    // With the editor disabled, typing and pasting are refused while the buttons still step.
    return m_editorEnabled;
}

bool TSpinEditEx::CanChangeByClipboard() const
{
    return m_editorEnabled && TEditZahl::CanChangeByClipboard();
}

void TSpinEditEx::Leave()
{
    const long double v = GetValue();
    const bool inRange = v >= MinValue() && v <= MaxValue();
    // Without a range, Leave always rounds, whatever m_roundValues is. With a range, a value
    // outside it is left unrounded for the base class.
    if ((m_roundValues && inRange) || !HasRange())
        RoundToIncrement();
    TEditZahl::Leave();
}

void TSpinEditEx::keyPressEvent(QKeyEvent* event)
{
    // Up and Down also beep here, so a read-only edit never steps from keys.
    if (isReadOnly()) {
        // Copying and moving the caret stay possible in a read-only edit.
        if (event->matches(QKeySequence::Copy) || event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
            TEditZahl::keyPressEvent(event);
            return;
        }
        ControlsBeep();
        return;
    }
    if (event->key() == Qt::Key_Up)
        StepUp(this);
    else if (event->key() == Qt::Key_Down)
        StepDown(this);
    else
        TEditZahl::keyPressEvent(event);
}

void TSpinEditEx::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeated releases are ignored, so holding an arrow key keeps accelerating. Only the
    // real release resets the step.
    if (event->isAutoRepeat())
        return;
    m_step = m_increment;
    m_quickClicks = 0;
    if (isReadOnly())
        return;
    TEditZahl::keyReleaseEvent(event);
}

} // namespace mvd
