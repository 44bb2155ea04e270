// The layout tab set of the main window over a QTabBar: tab 0 is the concept
// view ("Konzept"), every other tab carries its layout index as tab data.
// Choosing a tab reports the view to show, except while the tabs are being
// refilled.
#pragma once

#include "ViewSwitching.h"

#include <functional>

class QTabBar;

namespace mvd {

class TLayoutTabBar : public TLayoutTabSet {
public:
    // The bar stays the caller's; its tab 0 is made the concept tab.
    explicit TLayoutTabBar(QTabBar* bar);

    int Count() const override;
    std::string Caption(int tab) const override;
    int LayoutOf(int tab) const override;
    void Insert(int tab, const std::string& caption, int layout) override;
    void Rename(int tab, const std::string& caption) override;
    void Remove(int tab) override;
    int Current() const override;
    void SetCurrent(int tab) override;

    QTabBar* Bar() const { return m_bar; }
    // The user chose a tab: -1 the concept view, else a layout index.
    std::function<void(int layout)> OnViewChosen;

private:
    QTabBar* m_bar;
};

} // namespace mvd
