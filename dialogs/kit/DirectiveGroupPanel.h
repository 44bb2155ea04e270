// The playback directives that all selected elements share, as groups of
// matching directives, and the page that lists them and creates, copies,
// changes and deletes them on every selected element at once. Its changes
// act on the bars at once.
#pragma once

#include "Bar.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace mvd {

class TActiveBuffer;

// A directive named by where it lies, never by address: appending to a
// bar's directive list moves its records.
struct TDirectiveRef {
    TBar* Bar = nullptr;
    int32_t ElementId = 0;
    int Index = 0; // in Bar->Directives
};

// One directive of each selected element, all of equal kind and
// parameters; the first is the first element's.
struct TDirectiveGroup {
    std::vector<TDirectiveRef> Matches;
};

struct TDirectiveGroups {
    std::vector<TDirectiveGroup> Groups;
    // A directive of the first element had no match on some element.
    bool Dropped = false;
};

bool DirectivesMatch(const TPlaybackDirective& a, const TPlaybackDirective& b);
TDirectiveGroups BuildDirectiveGroups(const TActiveBuffer& selection);
const TPlaybackDirective& DirectiveOf(const TDirectiveRef& ref);
// Appends a copy of the directive to every selected element, in selection
// order, each naming its element.
void AppendDirectiveToSelection(const TActiveBuffer& selection, const TPlaybackDirective& directive);
// Every directive of the group takes the kind and parameters.
void ChangeDirectiveGroup(const TDirectiveGroup& group, const TPlaybackDirective& edited);
void DeleteDirectiveGroup(const TDirectiveGroup& group);

class TDirectiveGroupPanel : public QWidget {
    Q_OBJECT

public:
    explicit TDirectiveGroupPanel(QWidget* parent = nullptr);
    // The selection and the option mask offered to the playback-option
    // dialog; rebuilds the groups.
    void SetSelection(TActiveBuffer* selection, int optionMask);
    void Rebuild();
    const TDirectiveGroups& Groups() const { return m_groups; }

    QTreeWidget* MIDIListView = nullptr;
    QPushButton* Neubtn = nullptr;
    QPushButton* midicopybtn = nullptr;
    QPushButton* MIDIeditbtn = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QLabel* LMIDIachtung = nullptr;
    QLabel* Iachtung = nullptr;

    void NeubtnClick();
    void midicopybtnClick();
    void MIDIeditbtnClick();
    void BitBtn5Click();

private:
    int SelectedGroup() const;
    void NewFrom(const TPlaybackDirective& start);

    TActiveBuffer* m_selection = nullptr;
    int m_optionMask = 0;
    TDirectiveGroups m_groups;
};

} // namespace mvd
