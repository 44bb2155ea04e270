// The frame that takes one bar of a voice in the shorthand.
#pragma once

#include "BarReferenceFrame.h"

namespace mvd {

class Ttndframe : public TBarReferenceFrame {
    Q_OBJECT

public:
    explicit Ttndframe(QWidget* parent = nullptr);

    // Running numbers counted from 1.
    void SetBar(int bar, int voice);
    int GetBar(int voice) const;
    bool IsBarValid() const { return true; }
    // Opens the single-bar chooser on the voice of the last SetBar.
    void AuswaehlenClick();

private:
    int m_voice = 0;
};

} // namespace mvd
