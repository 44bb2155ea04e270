// The tuplet list of the note, rest and next-note-value dialogs: "normal",
// the eight common tuplets (item data number x 1000 + base) and "spezial".
#pragma once

#include <QComboBox>

namespace mvd {

class TTupletChooser : public QComboBox {
    Q_OBJECT

public:
    explicit TTupletChooser(QWidget* parent = nullptr);
    // The key of the chosen entry, -1 for none.
    int Key() const;
    // The entry a note's tuplet shows; none when the notes differ.
    void ShowNoteTuplet(bool common, int number, int base);
    // The entry a rest's tuplet shows (by number alone).
    void ShowRestTuplet(bool common, int number);
};

} // namespace mvd
