// The clef frame of the bar, symbol, transposition and MIDI-import windows:
// the clef list, the octave boxes and a picture of the chosen clef. It
// exchanges the clef as an int: -1 "bleibt", else the clef byte.
#pragma once

#include <QGroupBox>
#include <QImage>

class QCheckBox;
class QComboBox;
class QLabel;

namespace mvd {

class TschluesselFrame : public QGroupBox {
    Q_OBJECT

public:
    explicit TschluesselFrame(QWidget* parent = nullptr);

    QComboBox* schluesselBox = nullptr;
    QCheckBox* Nach_oben_oktaviert = nullptr;
    QCheckBox* nach_unten_oktaviert = nullptr;
    QLabel* schluesselimage = nullptr;

    void FillClefBox(bool withBleibt);
    void SetClefCode(int code);
    int GetClefCode() const;
    // Refreshes the picture and the octave boxes.
    void schluesselBoxChange();
    void Nach_oben_oktaviertClick();
    void nach_unten_oktaviertClick();
};

// The picture of a clef (number 0-15; others give a bare staff) with its
// octave marks, 24 x 57 pixels on the given background.
QImage DrawClefPicture(int clefNumber, bool octaveUp, bool octaveDown, const QColor& background);

} // namespace mvd
