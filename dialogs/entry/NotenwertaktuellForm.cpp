/*
 * A dialog for the note value, tuplet and dots of the next note, working only on its four public
 * fields. FormShow maps the fields onto the combo, the tuplet chooser and the radio buttons. The
 * chooser and the tuplet button update the tuplet fields at once, and StoreValues writes the rest
 * back on OK. The hook builds the form over the active window, loads a request into it and copies
 * the fields back only when the result is mrOk.
 */
#include "NotenwertaktuellForm.h"

#include "Hooks.h"
#include "MixedControls.h"
#include "NoteRestControls.h"
#include "TextCodec.h"
#include "TupletChooser.h"
#include "WithName.h"
#include "XoleForm.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace mvd {

namespace {

// Dot fields carry the count in bits 0 and 1 and "above the line" in
// bit 2; anything higher is no dot field this dialog can show.
constexpr int DotsAboveLine = 4;

} // namespace

TnotenwertkatuellForm::TnotenwertkatuellForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("notenwertkatuellForm"));
    setWindowTitle(QStringLiteral("Notenwert f\u00FCr n\u00E4chste zu schreibende Note"));
    auto* grid = new QGridLayout;
    Body()->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("Notenwert:"), this), 0, 0);
    CNotenwert = WithName(new QComboBox(this), "CNotenwert");
    CNotenwert->addItems(NoteValueNames());
    grid->addWidget(CNotenwert, 0, 1);
    CXole = WithName(new TTupletChooser(this), "CXole");
    grid->addWidget(CXole, 1, 1);
    XOlebtn = WithName(new QPushButton(QStringLiteral("&Xole"), this), "XOlebtn");
    grid->addWidget(XOlebtn, 1, 2);
    auto* dots = new QGroupBox(QStringLiteral("Punktierung:"), this);
    auto* dotRow = new QHBoxLayout(dots);
    const char* captions[] = { "keine", "1fach", "2fach", "3fach" };
    // A button's index equals the dot count it stands for.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(captions[i]), dots);
        b->setObjectName(QStringLiteral("RPunkt%1").arg(i));
        Punktierung.push_back(b);
        dotRow->addWidget(b);
    }
    grid->addWidget(dots, 2, 0, 1, 3);
    connect(CXole, &QComboBox::currentIndexChanged, this, [this] { CXoleChange(); });
    connect(XOlebtn, &QPushButton::clicked, this, [this] { XOlebtnClick(); });
}

void TnotenwertkatuellForm::FormShow()
{
    // Value -1 to 9 maps to index Value + 1; anything else selects nothing.
    CNotenwert->setCurrentIndex(Value >= -1 && Value <= 9 ? Value + 1 : -1);
    ShowTuplet();
    // Dots 0 to 7 check button Dots % 4, so 6 (two dots above the line) checks "2fach"; larger
    // values check none.
    CheckIndex(Punktierung, Dots >= 0 && Dots < 2 * DotsAboveLine ? Dots % DotsAboveLine : -1);
}

void TnotenwertkatuellForm::ShowTuplet()
{
    // A damaged template (0:0) shows no entry rather than "normal", so OK
    // does not turn it into a plain note unasked.
    CXole->ShowNoteTuplet(TupletNumber >= 1 && TupletBase >= 1, TupletNumber, TupletBase);
}

void TnotenwertkatuellForm::CXoleChange()
{
    const int key = CXole->Key();
    // Keys from 1001 up carry number * 1000 + base, so 3002 gives 3 in the time of 2. Smaller keys
    // leave both fields alone.
    if (key >= 1001) {
        TupletNumber = key / 1000;
        TupletBase = key % 1000;
    }
}

void TnotenwertkatuellForm::XOlebtnClick()
{
    TXoleForm form(this);
    form.Number = TupletNumber;
    form.Base = TupletBase;
    if (form.exec() != mrOk)
        return;
    TupletNumber = form.Number;
    TupletBase = form.Base;
    ShowTuplet();
}

bool TnotenwertkatuellForm::StoreValues()
{
    if (CNotenwert->currentIndex() >= 0)
        Value = CNotenwert->currentIndex() - 1;
    // The chooser's first entry resets the number to 1 but keeps the base.
    if (CXole->currentIndex() == 0)
        TupletNumber = 1;
    // Only a checked button is stored, so the above-the-line bit is dropped and 6 comes back as 2.
    if (const int dots = CheckedIndex(Punktierung); dots >= 0)
        Dots = dots;
    return true;
}

void InstallNoteValueDialogHook()
{
    DialogHooks().NotenwertAktuell = [](TNoteValueRequest& request) {
        TnotenwertkatuellForm form(QApplication::activeWindow());
        form.setWindowTitle(ToQString(request.Caption));
        form.Value = request.Value;
        form.TupletNumber = request.TupletNumber;
        form.TupletBase = request.TupletBase;
        form.Dots = request.Dots;
        // Filled before exec so the dialog opens on the request's values.
        form.FormShow();
        const int result = form.exec();
        if (result == mrOk) {
            request.Value = form.Value;
            request.TupletNumber = form.TupletNumber;
            request.TupletBase = form.TupletBase;
            request.Dots = form.Dots;
        }
        return result;
    };
}

} // namespace mvd
