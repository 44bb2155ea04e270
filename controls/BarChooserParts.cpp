/*
 * Supplies the widgets and lookups that both bar choosers share. One builder makes the four
 * count-kind radio buttons and another the OK and cancel buttons. The lookups turn one side's
 * count kind and its movement and number frames into a bar, using ChooserBar, or into a reference
 * text, using ChooserReference. LookUpChooserBar can silence the main window's message hook for
 * the length of a single lookup.
 */
#include "BarChooserParts.h"

#include "BarReference.h"
#include "Hooks.h"
#include "SpinEditFrame.h"
#include "TextCodec.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>

namespace mvd {

QButtonGroup* BuildCountKindGroup(QWidget* parent, QGridLayout* grid, int firstRow, const QString& name)
{
    static const std::array<QString, 4> Items = {
        QStringLiteral("durchlaufende Taktzählung (§)"),
        QStringLiteral("musikalische Taktzählung (#)"),
        QStringLiteral("Gliederungszeichen (G)"),
        QStringLiteral("Marker (M)"),
    };
    auto* group = new QButtonGroup(parent);
    group->setObjectName(name);
    // Each button's group id is its index, so checkedId() can be handed on directly as the count
    // kind, and CountRunning must be one of 0 to 3.
    for (int i = 0; i < static_cast<int>(Items.size()); ++i) {
        auto* button = new QRadioButton(Items[static_cast<size_t>(i)], parent);
        button->setObjectName(name + QString::number(i));
        group->addButton(button, i);
        grid->addWidget(button, firstRow + i, 0, 1, 3);
    }
    group->button(0)->setChecked(true);
    return group;
}

QWidget* BuildOkCancel(QDialog* dialog)
{
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* ok = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKbtn"));
    box->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelbtn"));
    // As the default button, OK is the one that Enter triggers in the dialog.
    ok->setDefault(true);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

void SetSpinFrame(TSpinEdit_frame* frame, int minimum, int maximum, int value)
{
    frame->MinWert = minimum;
    frame->MaxWert = maximum;
    frame->Wert = value;
    frame->UpDown->SetPosition(value);
    frame->EWert->setText(QString::number(value));
}

int LookUpChooserBar(int kind, int section, int number, int voice, int previous, bool quiet)
{
    if (!quiet)
        return ChooserBar(kind, section, number, voice, previous);
    // The hook is swapped by reference, so ChooserBar sees the no-op while it runs, and the saved
    // handler is moved back as soon as the bar is known.
    auto& show = MainWindowHooks().ShowMessage;
    auto saved = std::move(show);
    show = [](const std::string&) {};
    const int bar = ChooserBar(kind, section, number, voice, previous);
    show = std::move(saved);
    return bar;
}

int UpdateSideBar(int kind, TSpinEdit_frame* section, TSpinEdit_frame* number, int voice, int previous, bool quiet)
{
    const int bar = LookUpChooserBar(kind, section->Wert, number->Wert, voice, previous, quiet);
    // The movement edit shows the movement of the bar, so that a switch to
    // the musical count starts from what the user sees.
    if (kind == CountRunning)
        SetSpinFrame(section, section->MinWert, section->MaxWert, SectionOfRunningBar(voice, bar));
    return bar;
}

QString SideReference(int kind, TSpinEdit_frame* section, TSpinEdit_frame* number)
{
    // The number is taken from the edit's text, not from Wert, so the reference follows what the
    // user has typed so far.
    return ToQString(ChooserReference(kind, section->Wert, FromQString(number->EWert->text())));
}

} // namespace mvd
