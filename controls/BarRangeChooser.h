// The window behind the range frame's button: each end of the range is
// chosen by its kind of count, a movement and a number, and the label below
// shows the shorthand the frame takes on OK.
#pragma once

#include <QDialog>

#include <cstdint>

class QButtonGroup;
class QLabel;

namespace mvd {

class TSpinEdit_frame;

class TTaktBerAuswaehlenForm : public QDialog {
    Q_OBJECT

public:
    explicit TTaktBerAuswaehlenForm(QWidget* parent = nullptr);

    // Running numbers counted from 1, and the voice index.
    int32_t VonTakt = 1;
    int32_t BisTakt = 1;
    int32_t AuswahlStimme = 0;

    QButtonGroup* RZaehlungsartVon = nullptr;
    QButtonGroup* RZaehlungsartBis = nullptr;
    TSpinEdit_frame* FSatzVonNr = nullptr;
    TSpinEdit_frame* FvonNr = nullptr;
    TSpinEdit_frame* FSatzBisNr = nullptr;
    TSpinEdit_frame* FbisNr = nullptr;
    QLabel* LVonTaktNr = nullptr;
    QLabel* LBisTaktNr = nullptr;
    QLabel* LKurzschrift = nullptr;

    // Sets the controls from VonTakt, BisTakt and the voice.
    void FormShow();
    void UpdateFromBar();
    void UpdateToBar();
    void UpdateShorthand();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Typing recomputes quietly; the arrows and the radio groups may tell
    // the user of a missing outline mark.
    void UpdateSide(bool from, bool quiet);

    bool m_updating = false;
};

} // namespace mvd
