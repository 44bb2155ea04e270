#include "ScoreArea.h"

#include "ProcessState.h"
#include "Work.h"

#include <QPaintEvent>
#include <QPainter>

namespace mvd {

TScoreViewHooks& ScoreViewHooks()
{
    static TScoreViewHooks hooks;
    return hooks;
}

Tnotenwindow::Tnotenwindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("notenwindow"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Tnotenwindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    if (!m_painted) {
        m_painted = true;
        if (FirstPaint)
            FirstPaint();
    }
    if (Modes.NoUpdate)
        return;
    ScoreViewHooks().PaintScoreWindow(painter, event->rect(), ZoomNum, ZoomDen);
}

Tnotenscroll::Tnotenscroll(QWidget* parent)
    : QScrollArea(parent)
    , notenwindow(new Tnotenwindow(this))
{
    setObjectName(QStringLiteral("notenscroll"));
    setWidget(notenwindow);
    setWidgetResizable(false);
    setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);
}

void Tnotenscroll::notenscrollResize()
{
    if (Modes.NoUpdate || CurrentWork().VoiceList.Empty())
        return;
    const QSize size
        = ScoreViewHooks().LayoutConceptView(viewport()->size(), notenwindow->ZoomNum, notenwindow->ZoomDen);
    notenwindow->resize(size.expandedTo(viewport()->size()));
    notenwindow->update();
}

void Tnotenscroll::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    notenscrollResize();
}

} // namespace mvd
