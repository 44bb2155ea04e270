// The number edit with up and down buttons inside its right edge: stepping
// by an increment that grows while the user clicks quickly, wrapping at the
// ends of the range and rounding to the increment grid.
#pragma once

#include "EditZahl.h"

#include <cstdint>
#include <functional>
#include <optional>

class QToolButton;

namespace mvd {

class TSpinEditEx : public TEditZahl {
    Q_OBJECT

public:
    explicit TSpinEditEx(QWidget* parent = nullptr);

    void StepUp(QObject* sender = nullptr);
    void StepDown(QObject* sender = nullptr);
    void SetIncrement(long double value);
    long double Increment() const { return m_increment; }
    void SetWrap(bool on) { m_wrap = on; }
    bool Wrap() const { return m_wrap; }
    void SetRoundValues(bool on) { m_roundValues = on; }
    bool RoundValues() const { return m_roundValues; }
    void SetEditorEnabled(bool on) { m_editorEnabled = on; }
    bool EditorEnabled() const { return m_editorEnabled; }
    void RoundToIncrement();

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

    // Milliseconds of a monotonic clock; tests replace it.
    std::function<int64_t()> Clock;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool CanType() const override;
    bool CanChangeByClipboard() const override;
    void Leave() override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Grows the step while clicks follow each other quickly.
    void Accelerate();
    void PlaceButtons();
    int ButtonWidth() const;

    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    long double m_increment = 1;
    long double m_step = 1;
    bool m_editorEnabled = true;
    bool m_wrap = false;
    bool m_roundValues = false;
    // No step yet: the first click counts as long after the last.
    std::optional<int64_t> m_lastStep;
    int32_t m_quickClicks = 0;
};

} // namespace mvd
