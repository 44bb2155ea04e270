// Stand-ins for view switching, the layout tab bar and the score mouse
// until their own work is merged; the merge removes this file.
#include "LayoutTabFactory.h"
#include "ScoreMouse.h"
#include "ViewSwitching.h"

#include "ProcessState.h"

#include <QTabBar>

namespace mvd {

namespace {

// Adapts a QTabBar to the layout tab set interface: each tab's text is its caption and its tab
// data holds the layout number.
class TStubTabSet : public TLayoutTabSet {
public:
    explicit TStubTabSet(QTabBar* bar)
        : m_bar(bar)
    {
    }
    int Count() const override { return m_bar->count(); }
    std::string Caption(int tab) const override { return m_bar->tabText(tab).toStdString(); }
    // A tab whose data is missing or not an integer reads as layout 0, as QVariant::toInt gives.
    int LayoutOf(int tab) const override { return m_bar->tabData(tab).toInt(); }
    void Insert(int tab, const std::string& caption, int layout) override
    {
        // The caption goes in first, and the layout number is then stored as data on the same
        // index.
        m_bar->insertTab(tab, QString::fromStdString(caption));
        m_bar->setTabData(tab, layout);
    }
    void Rename(int tab, const std::string& caption) override { m_bar->setTabText(tab, QString::fromStdString(caption)); }
    void Remove(int tab) override { m_bar->removeTab(tab); }
    int Current() const override { return m_bar->currentIndex(); }
    void SetCurrent(int tab) override { m_bar->setCurrentIndex(tab); }

private:
    QTabBar* m_bar;
};

} // namespace

// The parent widget owns the new bar; the tab set holds only a pointer, so it must not outlive the
// bar.
TLayoutTabWidgets CreateLayoutTabBar(QWidget* parent)
{
    TLayoutTabWidgets widgets;
    widgets.Bar = new QTabBar(parent);
    widgets.TabSet = std::make_unique<TStubTabSet>(widgets.Bar);
    return widgets;
}

void SwitchScoreView(int index)
{
    // Any negative index becomes -1, the concept view; for example -5 gives -1.
    Cursor.CurrentLayout = index < 0 ? -1 : index;
}

// The first argument is ignored. Only an empty tab set gets a tab, captioned "Konzept" with layout
// -1; existing tabs stay as they are.
void FillLayoutTabSet(int, TLayoutTabSet& tabSet)
{
    if (tabSet.Count() == 0)
        tabSet.Insert(0, "Konzept", -1);
}

// Mouse presses, drags and drag ends in the score do nothing.
void ScoreMouseDown(TScoreViewContext&, int32_t, int32_t, TMouseShiftState) { }
void TrackScoreDrag(TScoreViewContext&, TMouseShiftState, int32_t, int32_t) { }
void FinishScoreDrag(TScoreViewContext&, int32_t, int32_t, TMouseShiftState) { }

} // namespace mvd
