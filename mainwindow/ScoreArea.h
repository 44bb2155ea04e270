// The score area of the main window: the scroll area notenscroll whose
// viewport is the paint widget notenwindow. The content size (what the
// view would need unscrolled) sets the scroll ranges; the view paints only
// the viewport, placed by the scroll offset. Painting and input go to the
// owner through the handlers; the area itself knows no model.
#pragma once

#include <QAbstractScrollArea>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QPainter;

namespace mvd {

// Zoom percent from a zoom selector text: its leading digits, clamped to
// 20..700; false when the text starts with no digit.
bool ParseZoomText(const std::string& text, int& percent);
// The one scale of the score window: multiplier over ScoreZoomDen, the
// percent (clamped to 20..700) halved with halves to the even neighbour.
inline constexpr int ScoreZoomDen = 250;
int ScoreZoomNum(int percent);
// A wheel delta as a scroll step: delta / 3, truncated toward zero.
inline int WheelScrollStep(int delta) { return delta / 3; }

class Tnotenwindow : public QWidget {
public:
    explicit Tnotenwindow(QWidget* parent);
    std::function<void()> FirstPaint; // runs once, at the first paint
    int ZoomNum = 50;
    int ZoomDen = ScoreZoomDen;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class Tnotenscroll;
    bool m_painted = false;
};

class Tnotenscroll : public QAbstractScrollArea {
public:
    explicit Tnotenscroll(QWidget* parent);
    Tnotenwindow* notenwindow;

    // Owner's handlers; positions are content pixels (viewport + scroll).
    // The region in content pixels: a cursor step repaints two small marks.
    std::function<void(QPainter&, const QRegion& clip)> OnPaint;
    std::function<void()> OnResize;
    std::function<void()> OnScroll;
    // The viewport took another size (a scroll bar came or went).
    std::function<void()> OnViewportResize;
    std::function<void(QPoint, Qt::KeyboardModifiers)> OnMousePress;
    std::function<void(QPoint, Qt::MouseButtons, Qt::KeyboardModifiers)> OnMouseMove;
    std::function<void(QPoint, Qt::KeyboardModifiers)> OnMouseRelease;
    // Whether the area takes text from input methods now (the text modes),
    // and the text an input method commits.
    std::function<bool()> TakesText;
    std::function<void(const QString&)> OnTextCommitted;
    // Tells the input method that TakesText may answer otherwise now; a
    // composition begun is dropped when the area stops taking text.
    void TextInputChanged();

    void SetContentSize(QSize size);
    QSize ContentSize() const { return m_content; }
    QPoint ScrollOffset() const;
    // The re-layout entry of the owner (kept for callers of the old area).
    void notenscrollResize()
    {
        if (OnResize)
            OnResize();
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void UpdateRanges();
    QSize m_content;
    bool m_painting = false;
    bool m_takesText = false;
};

} // namespace mvd
