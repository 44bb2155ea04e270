// The score area of the main window: the scroll area notenscroll with the
// paint widget notenwindow. What is drawn comes through ScoreViewHooks(), so
// the concept view plugs in without touching the main window; until then the
// area is a white page.
#pragma once

#include <QScrollArea>
#include <QWidget>

#include <functional>

class QPainter;

namespace mvd {

struct TScoreViewHooks {
    // Lays the concept view out for the visible size (device pixels) at the
    // zoom fraction; returns the size the paint widget needs.
    std::function<QSize(const QSize& visible, int zoomNum, int zoomDen)> LayoutConceptView
        = [](const QSize& visible, int, int) { return visible; };
    // Paints the clip rectangle of the paint widget.
    std::function<void(QPainter&, const QRect& clip, int zoomNum, int zoomDen)> PaintScoreWindow
        = [](QPainter&, const QRect&, int, int) {};
};

TScoreViewHooks& ScoreViewHooks();

class Tnotenwindow : public QWidget {
public:
    explicit Tnotenwindow(QWidget* parent);
    std::function<void()> FirstPaint; // runs once, at the first paint
    int ZoomNum = 50;
    int ZoomDen = 250;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_painted = false;
};

class Tnotenscroll : public QScrollArea {
public:
    explicit Tnotenscroll(QWidget* parent);
    Tnotenwindow* notenwindow;
    // The re-layout entry: does nothing while NoUpdate is set or the work
    // has no voice.
    void notenscrollResize();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace mvd
