// The window behind the single-bar frame's button: one bar chosen by its
// kind of count, a movement and a number, like one side of the range
// chooser.
#pragma once

#include <QDialog>

#include <cstdint>

class QButtonGroup;
class QLabel;

namespace mvd {

class TSpinEditEx;

class TTaktAuswaehlenForm : public QDialog {
    Q_OBJECT

public:
    explicit TTaktAuswaehlenForm(QWidget* parent = nullptr);

    // Running number counted from 1, and the voice index.
    int32_t VonTakt = 1;
    int32_t AuswahlStimme = 0;

    QButtonGroup* RZaehlungsartVon = nullptr;
    TSpinEditEx* SVonNr = nullptr;
    TSpinEditEx* SSatzVonNr = nullptr;
    QLabel* Kurzschrift = nullptr;

    void FormShow();
    void UpdateFromBar();
    // Typing recomputes quietly: no message for a missing outline mark.
    void UpdateFromBarQuietly();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Update(bool quiet);

    bool m_updating = false;
};

} // namespace mvd
