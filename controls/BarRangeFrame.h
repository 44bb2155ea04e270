// The frame that takes a range of bars of a voice in the shorthand.
#pragma once

#include "BarReferenceFrame.h"

namespace mvd {

class Ttberframe : public TBarReferenceFrame {
    Q_OBJECT

public:
    explicit Ttberframe(QWidget* parent = nullptr);

    // Running numbers counted from 1.
    void SetBarRange(int first, int last, int voice);
    int GetFirstBar(int voice) const;
    int GetLastBar(int voice) const;
    bool IsRangeValid() const { return true; }
    // Opens the range chooser on the voice of the last SetBarRange.
    void AuswaehlenClick();

private:
    int m_voice = 0;
};

} // namespace mvd
