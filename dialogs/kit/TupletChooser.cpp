/*
 * Fills the combo box from the dialog rules' tuplet table, each entry carrying its key as item
 * data; index -1 means no entry, which reads back as key -1.
 */
#include "TupletChooser.h"

#include "ElementDialogRules.h"

namespace mvd {

TTupletChooser::TTupletChooser(QWidget* parent)
    : QComboBox(parent)
{
    for (int i = 0; i < TupletChooserCount; ++i)
        addItem(QString::fromUtf8(TupletChooserText(i)), TupletChooserKey(i));
    setCurrentIndex(-1);
}

int TTupletChooser::Key() const
{
    return currentIndex() < 0 ? -1 : currentData().toInt();
}

void TTupletChooser::ShowNoteTuplet(bool common, int number, int base)
{
    // When the notes differ (common false), the choice is cleared.
    setCurrentIndex(common ? TupletIndexForNote(number, base) : -1);
}

void TTupletChooser::ShowRestTuplet(bool common, int number)
{
    setCurrentIndex(common ? TupletIndexForRest(number) : -1);
}

} // namespace mvd
