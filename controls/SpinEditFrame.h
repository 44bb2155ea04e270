// The whole-number frame: a plain edit and an up/down control with the
// value and its bounds in public fields that the owner sets and reads.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QLineEdit;
class QToolButton;

namespace mvd {

// Two arrow buttons that ask before they move their position.
class TUpDown : public QWidget {
    Q_OBJECT

public:
    explicit TUpDown(QWidget* parent = nullptr);

    int Position() const { return m_position; }
    void SetPosition(int position) { m_position = position; }
    // One step up (+1) or down (-1), when the handler allows it.
    void Click(int direction);

    // Asked before each step with the position it would move to.
    std::function<void(bool& allowChange, int newPosition)> OnChangingEx;

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

private:
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    int m_position = 0;
};

class TSpinEdit_frame : public QWidget {
    Q_OBJECT

public:
    explicit TSpinEdit_frame(QWidget* parent = nullptr);

    int32_t Wert = 0;
    int32_t MinWert = 0;
    int32_t MaxWert = 0;
    // Flips at every change of the text and every accepted step.
    bool Umschalter = false;

    QLineEdit* EWert = nullptr;
    TUpDown* UpDown = nullptr;

    // Drops every character but the digits, Backspace and character 12.
    void EWertKeyPress(QChar& key);
    void EWertChange();
    void UpDownChangingEx(bool& allowChange, int newPosition);
    void FrameEnter();

    // Names the frame and its parts after it: NAME, NAMEEWert, NAMEUpDown
    // with its arrows NAMEUp and NAMEDown, so that a form holding several
    // frames reaches each part by a name of its own.
    void SetNames(const QString& name);

    // Called after the frame's own handlers, so that an owner can react.
    std::function<void()> OnEWertChange;
    std::function<void()> OnUpDownChanged;
    std::function<void()> OnEWertClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace mvd
