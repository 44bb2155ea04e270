/*
 * Adapts a QTabBar to the layout tab set that view switching fills. Tab 0 is made the concept tab
 * with data -1, each inserted tab stores its layout index as tab data, and a change of the current
 * tab reports that layout through OnViewChosen unless the tab set is being refilled.
 */
#include "LayoutTabBar.h"

#include "LayoutDialogParts.h"
#include "TextCodec.h"
#include "Work.h"

#include <QTabBar>
#include <QVariant>

namespace mvd {

TLayoutTabBar::TLayoutTabBar(QTabBar* bar)
    : m_bar(bar)
{
    // Renaming an existing first tab rather than adding one keeps tab 0 as the concept tab.
    if (m_bar->count() == 0)
        m_bar->addTab(QStringLiteral("Konzept"));
    else
        m_bar->setTabText(0, QStringLiteral("Konzept"));
    m_bar->setTabData(0, -1);
    QObject::connect(m_bar, &QTabBar::currentChanged, m_bar, [this](int tab) {
        // Qt reports -1 when no tab is current, which chooses nothing.
        if (tab >= 0 && !IsFillingLayoutTabSet() && OnViewChosen)
            OnViewChosen(LayoutOf(tab));
    });
}

int TLayoutTabBar::Count() const
{
    return m_bar->count();
}

std::string TLayoutTabBar::Caption(int tab) const
{
    return FromQString(m_bar->tabText(tab));
}

int TLayoutTabBar::LayoutOf(int tab) const
{
    const QVariant data = m_bar->tabData(tab);
    // A tab without data maps to -1, the concept view.
    return data.isValid() ? data.toInt() : -1;
}

void TLayoutTabBar::Insert(int tab, const std::string& caption, int layout)
{
    // The data goes to the index insertTab returns, which can differ from the one asked for.
    const int at = m_bar->insertTab(tab, ToQString(caption));
    m_bar->setTabData(at, layout);
    // The layout's list symbol; a tab of a layout that is not there has none.
    if (const TLayout* shown = LayoutList().Get(layout))
        m_bar->setTabIcon(at, ListSymbolIcon(shown->TabImage()));
}

void TLayoutTabBar::Rename(int tab, const std::string& caption)
{
    m_bar->setTabText(tab, ToQString(caption));
}

void TLayoutTabBar::Remove(int tab)
{
    m_bar->removeTab(tab);
}

int TLayoutTabBar::Current() const
{
    return m_bar->currentIndex();
}

void TLayoutTabBar::SetCurrent(int tab)
{
    m_bar->setCurrentIndex(tab);
}

} // namespace mvd
