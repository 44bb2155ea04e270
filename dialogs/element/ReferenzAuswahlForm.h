// "Referenz": what to do with a reference element before its parameters
// are edited. A question with four answers, so that it is answered as
// every other question of the program is.
#pragma once

#include <QMessageBox>

namespace mvd {

class TReferenzAuswahlForm : public QMessageBox {
    Q_OBJECT

public:
    // Results of the buttons, as the opener tests them.
    enum TChoice : int { EditSource = 1, Cancel = 2, EditReference = 4, DissolveReference = 6 };

    explicit TReferenzAuswahlForm(QWidget* parent = nullptr);
    // Shows the question modally: 1, 4, 6, or 2 for "Abbrechen" and for
    // closing the window.
    int Ask();

    QPushButton* Quellebtn = nullptr;
    QPushButton* Referenzbtn = nullptr;
    QPushButton* Aufloesenbtn = nullptr;
    QPushButton* cancelbtn = nullptr;
};

} // namespace mvd
