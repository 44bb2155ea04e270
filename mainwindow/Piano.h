// The on-screen piano under the score: its keys with note numbers and
// places, and the widget that draws them and reports presses.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace mvd {

// One key as the piano keeps it: Tag is the note number.
struct TPianoKey {
    int Tag = 0;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Black = false;
};

inline constexpr int PianoWhiteWidth = 17;
inline constexpr int PianoWhiteHeight = 80;
inline constexpr int PianoBlackWidth = 12;
inline constexpr int PianoBlackHeight = 50;

// The keys of the range: the octave byte gives the number of octaves (at
// least one), the first octave is 10 - lowestEntry + octaveShift (+1 high,
// -1 low). Only notes 0 to 127 are made, white keys first, each kind in
// rising order; white keys follow each other from left 0.
std::vector<TPianoKey> PianoKeyShapes(uint8_t octaveByte, uint8_t lowestEntry, int octaveShift);

inline bool IsBlackPianoNote(int note)
{
    const int s = note % 12;
    return s == 1 || s == 3 || s == 6 || s == 8 || s == 10;
}

// The keys of the piano in one widget; black keys lie over white ones and
// take a press first.
class TKlaviatur : public QWidget {
public:
    explicit TKlaviatur(QWidget* parent);

    void SetKeys(std::vector<TPianoKey> keys);
    void ClearKeys() { SetKeys({}); }
    const std::vector<TPianoKey>& Keys() const { return m_keys; }
    // The key under a point of the widget, nullptr for none.
    const TPianoKey* KeyAt(QPoint point) const;
    const TPianoKey* KeyOf(int tag) const;
    // Colour of c1 as the parameter set keeps it (0x00BBGGRR).
    void SetMiddleCColour(uint32_t colour);
    // Keys drawn in the button face and taking no press.
    void SetKeysEnabled(bool enabled);
    bool KeysEnabled() const { return m_enabled; }
    int PressedKey() const { return m_pressed; }

    std::function<void(int tag)> OnKeyDown;
    std::function<void(int tag)> OnKeyUp;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<TPianoKey> m_keys;
    QColor m_middleC;
    bool m_enabled = true;
    int m_pressed = -1;
};

} // namespace mvd
