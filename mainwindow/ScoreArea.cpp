/*
 * Painting and input are mapped between viewport and content pixels. The painter is shifted by the
 * scroll offset and the paint region is shifted the other way, so OnPaint draws in content
 * coordinates. Mouse positions get the same offset added before they reach the owner's handlers.
 * The scroll ranges are the content size less the viewport size. m_painting marks a paint in
 * progress, so that a scroll it sets off repaints instead of moving pixels. m_takesText remembers
 * the last TakesText answer, so the input method hears only of changes.
 */
#include "ScoreArea.h"

#include "Delphi.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cctype>

namespace mvd {

// Each step caps the value at 1000000, so a long run of digits cannot overflow. "150%" gives 150,
// "5" gives 20 and "9999" gives 700. "" or "%" returns false and leaves percent unchanged.
bool ParseZoomText(const std::string& text, int& percent)
{
    size_t i = 0;
    int64_t value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), 1000000);
        ++i;
    }
    if (i == 0)
        return false;
    percent = static_cast<int>(std::clamp<int64_t>(value, 20, 700));
    return true;
}

int ScoreZoomNum(int percent)
{
    // For example, 100 gives 50 (over 250) and 700 gives 350. 10 is clamped to 20 and gives 10.
    return static_cast<int>(Round(std::clamp(percent, 20, 700) / 2.0));
}

Tnotenwindow::Tnotenwindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("notenwindow"));
    // The paint handler covers the whole clip region itself, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void Tnotenwindow::paintEvent(QPaintEvent*)
{
    // The scroll area takes the viewport's paint events (paintEvent there).
}

void Tnotenscroll::paintEvent(QPaintEvent* event)
{
    // m_painted stays set for the widget's life, so FirstPaint runs at most once.
    if (!notenwindow->m_painted) {
        notenwindow->m_painted = true;
        if (notenwindow->FirstPaint)
            notenwindow->FirstPaint();
    }
    QPainter painter(viewport());
    const QPoint offset = ScrollOffset();
    // With scroll offset (0,300), a viewport region at y 0..100 becomes clip y 300..400, and
    // drawing there lands on screen at y 0..100.
    painter.translate(-offset);
    const QRegion clip = event->region().translated(offset);
    // scrollContentsBy reads this flag while OnPaint runs.
    m_painting = true;
    if (OnPaint)
        OnPaint(painter, clip);
    else
        painter.fillRect(clip.boundingRect(), Qt::white);
    m_painting = false;
}

Tnotenscroll::Tnotenscroll(QWidget* parent)
    : QAbstractScrollArea(parent)
    , notenwindow(new Tnotenwindow(this))
{
    setObjectName(QStringLiteral("notenscroll"));
    setViewport(notenwindow);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
    notenwindow->setMouseTracking(true);
    // Composed characters (dead keys, compose sequences, input methods of
    // other scripts) come as input-method text; the area answers whether it
    // takes them.
    setAttribute(Qt::WA_InputMethodEnabled);
}

QVariant Tnotenscroll::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        // This answers false while no TakesText handler is set.
        return TakesText && TakesText();
    case Qt::ImHints:
        return int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    case Qt::ImCursorRectangle:
        // The rectangle is a 1×20 strip at the viewport's bottom-left, where an input method may
        // place its composition window.
        return QRect(viewport()->geometry().bottomLeft() - QPoint(0, 20), QSize(1, 20));
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void Tnotenscroll::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text counts; what an input method shows while it
    // composes stays its own.
    if (!event->commitString().isEmpty() && OnTextCommitted)
        OnTextCommitted(event->commitString());
    event->accept();
}

void Tnotenscroll::TextInputChanged()
{
    const bool takes = TakesText && TakesText();
    // The input method is told nothing when the answer has not changed since the last call.
    if (takes == m_takesText)
        return;
    m_takesText = takes;
    if (hasFocus()) {
        // Resetting before the update drops a half-composed character rather than committing it.
        if (!takes)
            QGuiApplication::inputMethod()->reset();
        QGuiApplication::inputMethod()->update(Qt::ImEnabled);
    }
}

void Tnotenscroll::SetContentSize(QSize size)
{
    // A negative width or height becomes 0.
    m_content = size.expandedTo(QSize(0, 0));
    UpdateRanges();
}

QPoint Tnotenscroll::ScrollOffset() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void Tnotenscroll::UpdateRanges()
{
    const QSize visible = viewport()->size();
    // With content 1200 wide and viewport 800, the range is 0..400. The range is 0..0 when the
    // content fits. The page step is kept at least 1 for an empty viewport.
    horizontalScrollBar()->setRange(0, std::max(0, m_content.width() - visible.width()));
    horizontalScrollBar()->setPageStep(std::max(1, visible.width()));
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, m_content.height() - visible.height()));
    verticalScrollBar()->setPageStep(std::max(1, visible.height()));
    verticalScrollBar()->setSingleStep(20);
}

void Tnotenscroll::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateRanges();
    if (OnResize)
        OnResize();
}

void Tnotenscroll::scrollContentsBy(int dx, int dy)
{
    // Qt moves what the window shows and asks only for what came into view;
    // the owner's kept picture moves along (OnScroll).
    if (OnScroll)
        OnScroll();
    // A re-layout started by a paint sets the stored position: the window
    // is being painted, so it is painted anew.
    if (m_painting)
        viewport()->update();
    else
        viewport()->scroll(dx, dy);
}

bool Tnotenscroll::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A double click is one more press: the press handler's time rule
        // alone decides whether it opens the parameters.
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the left button reaches the handler. Returning true consumes every press, so the
        // base class never handles one.
        if (mouse->button() == Qt::LeftButton && OnMousePress)
            OnMousePress(mouse->position().toPoint() + ScrollOffset(), mouse->modifiers());
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (OnMouseMove)
            OnMouseMove(mouse->position().toPoint() + ScrollOffset(), mouse->buttons(), mouse->modifiers());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && OnMouseRelease)
            OnMouseRelease(mouse->position().toPoint() + ScrollOffset(), mouse->modifiers());
        return true;
    }
    case QEvent::Resize:
        if (OnViewportResize)
            OnViewportResize();
        // The owner hears of the resize before the base class updates its scroll state.
        return QAbstractScrollArea::viewportEvent(event);
    default:
        return QAbstractScrollArea::viewportEvent(event);
    }
}

void Tnotenscroll::wheelEvent(QWheelEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    // With nothing to scroll vertically, the base class handles the wheel.
    if (bar->maximum() <= 0) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // A delta of 120 (one wheel notch up) lowers the value by 40, which moves the view up.
    bar->setValue(bar->value() - WheelScrollStep(event->angleDelta().y()));
    event->accept();
}

} // namespace mvd
