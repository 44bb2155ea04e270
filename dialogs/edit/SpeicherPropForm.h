// "Eigenschaft Speicher": a memory slot's description, its tool-bar
// picture and what recalling it does (the paste dialog, or pasting at once
// in one of the ways its content allows).
#pragma once

#include "MvdDialog.h"
#include "SlotPasteOptions.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;

namespace mvd {

struct TSpeicherstruk;

// The pictures a slot may carry, by their image numbers, in the order the
// picker offers them.
const std::array<int, 20>& MemorySlotImages();
// The picture of one of those numbers; a null icon for any other.
QIcon MemorySlotIcon(int imageIndex);

class TSpeicherPropForm : public TMvdDialog {
    Q_OBJECT

public:
    TSpeicherPropForm(TSpeicherstruk& slot, int slotNumber, QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QLineEdit* Ebeschreibung = nullptr;
    QListWidget* Bildauswahl = nullptr; // "Icon auf Taste"
    QLabel* Lzwischenablage = nullptr;
    QLabel* Lshortcut = nullptr;
    QRadioButton* Rnoaktion = nullptr;
    std::array<QRadioButton*, 4> Ropt {};
    QCheckBox* Creferenz = nullptr;

    void FormShow();

protected:
    // Writes caption, picture and code into the slot.
    bool StoreValues() override;

private:
    TSpeicherstruk& m_slot;
    int m_number;
    TSlotPasteOptions m_options;
};

// Fills the memory-slot hook.
void InstallMemorySlotDialogHook();

} // namespace mvd
