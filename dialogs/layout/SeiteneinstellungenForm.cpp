/*
 * Builds the page set-up dialog around a page-setup panel and puts two extra buttons at the front
 * of the button row. FormShow shows Page in the panel and StoreValues reads the panel back into
 * Page, so Page must be set before FormShow. "Standard" only refills the panel from the defaults;
 * "als Standard" reads the panel into a copy of the defaults and stores that copy.
 */
#include "SeiteneinstellungenForm.h"

#include "PageBreaking.h"
#include "PageSetupPanel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace mvd {

TSeiteneinstellungenForm::TSeiteneinstellungenForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("SeiteneinstellungenForm"));
    setWindowTitle(QStringLiteral("Seiteneinstellungen"));
    Panel = new TPageSetupPanel(this);
    Body()->addWidget(Panel);

    StandardBtn = new QPushButton(QStringLiteral("Standard"), this);
    StandardBtn->setObjectName(QStringLiteral("StandardBtn"));
    AlsStandardBtn = new QPushButton(QStringLiteral("als Standard"), this);
    AlsStandardBtn->setObjectName(QStringLiteral("AlsStandardBtn"));
    // Both buttons go in at position 0, so the second insert ends up first: StandardBtn, then
    // AlsStandardBtn, then the dialog's own buttons.
    ButtonRow()->insertWidget(0, AlsStandardBtn);
    ButtonRow()->insertWidget(0, StandardBtn);
    connect(StandardBtn, &QPushButton::clicked, this, [this] { StandardBtnClick(); });
    connect(AlsStandardBtn, &QPushButton::clicked, this, [this] { AlsStandardBtnClick(); });
}

void TSeiteneinstellungenForm::FormShow()
{
    Panel->ShowPage(Page);
}

void TSeiteneinstellungenForm::StandardBtnClick()
{
    // Only what the dialog shows is taken; the block's other bytes stay.
    Panel->ShowPage(DefaultPageSetup());
}

bool TSeiteneinstellungenForm::AlsStandardBtnClick()
{
    TPageSetup defaults = DefaultPageSetup();
    // Reading over a copy of the current defaults keeps the fields the panel does not show; when
    // the read fails, SetDefaultPageSetup is never reached.
    if (!Panel->ReadPage(defaults))
        return false;
    SetDefaultPageSetup(defaults);
    return true;
}

bool TSeiteneinstellungenForm::StoreValues()
{
    // The panel writes straight into Page, and its success is passed on as the result.
    return Panel->ReadPage(Page);
}

} // namespace mvd
