/*
 * Shows and edits the playback directives that all selected elements have in common.
 * BuildDirectiveGroups pairs each directive of the first selected element with one equal
 * directive, of the same kind and parameters, on every other selected element. The panel lists one
 * row per group and shows a warning when some directives found no partners. New, copy, change and
 * delete work through the free functions on the whole selection or group. The list is then rebuilt
 * from the bars, so the group indexes stored in the rows match the new m_groups.
 */
#include "DirectiveGroupPanel.h"

#include "DirectiveTexts.h"
#include "Hooks.h"
#include "KitWidgets.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "TextCodec.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <map>
#include <unordered_map>

namespace mvd {

// The element and its id are not compared, so equal directives on different elements match.
bool DirectivesMatch(const TPlaybackDirective& a, const TPlaybackDirective& b)
{
    return a.Kind == b.Kind && a.Params == b.Params;
}

const TPlaybackDirective& DirectiveOf(const TDirectiveRef& ref)
{
    // The index is only valid until the bar's directive list changes. Refs from an older build
    // must not be used after an insert or erase.
    return ref.Bar->Directives[static_cast<size_t>(ref.Index)];
}

TDirectiveGroups BuildDirectiveGroups(const TActiveBuffer& selection)
{
    TDirectiveGroups result;
    const std::vector<TSelectionEntry>& entries = selection.Entries;
    // With no usable first entry the result has no groups and Dropped stays false, so no warning
    // appears.
    if (entries.empty() || !entries.front().Bar || !entries.front().Element)
        return result;
    // Each bar's directives by element id, made once per bar, so the
    // grouping stays linear in the selection and the directives.
    std::unordered_map<const TBar*, std::unordered_map<int32_t, std::vector<int>>> byBar;
    // For each bar, a map from element id to that element's directive indexes, in bar order, built
    // the first time the bar is asked for.
    auto directivesOf = [&byBar](TBar* bar, int32_t id) -> std::vector<int>& {
        auto [it, made] = byBar.try_emplace(bar);
        if (made)
            for (size_t i = 0; i < bar->Directives.size(); ++i)
                it->second[bar->Directives[i].ElementId].push_back(static_cast<int>(i));
        return it->second[id];
    };
    TBar* firstBar = entries.front().Bar;
    const int32_t firstId = entries.front().Element->Id;
    // Directives already taken by a group, so that two equal directives of
    // the first element find two partners.
    std::map<std::pair<const TBar*, int>, bool> taken;
    for (int index : std::vector<int>(directivesOf(firstBar, firstId))) {
        const TPlaybackDirective& d = firstBar->Directives[static_cast<size_t>(index)];
        TDirectiveGroup group;
        group.Matches.push_back({ firstBar, firstId, index });
        bool complete = true;
        // Entries are checked in selection order. An entry without bar or element, or with no free
        // equal directive, makes the group incomplete.
        for (size_t k = 1; k < entries.size() && complete; ++k) {
            const TSelectionEntry& entry = entries[k];
            if (!entry.Bar || !entry.Element) {
                complete = false;
                break;
            }
            const int32_t id = entry.Element->Id;
            bool found = false;
            for (int candidate : directivesOf(entry.Bar, id)) {
                // Skips the first element's own directive when that element appears again in the
                // selection. The inGroup check below likewise keeps one directive from filling two
                // places in a group.
                if (candidate == index && entry.Bar == firstBar)
                    continue;
                // taken holds directives claimed by earlier complete groups. Suppose the first
                // element has two equal directives and another element has equal ones at indexes 3
                // and 5. The first group takes 3; the second must then take 5.
                if (taken.count({ entry.Bar, candidate })
                    || !DirectivesMatch(entry.Bar->Directives[static_cast<size_t>(candidate)], d))
                    continue;
                bool inGroup = false;
                for (const TDirectiveRef& ref : group.Matches)
                    inGroup = inGroup || (ref.Bar == entry.Bar && ref.Index == candidate);
                if (inGroup)
                    continue;
                group.Matches.push_back({ entry.Bar, id, candidate });
                found = true;
                break;
            }
            complete = found;
        }
        // An incomplete group sets Dropped and claims nothing, so its partners stay free for later
        // groups.
        if (!complete) {
            result.Dropped = true;
            continue;
        }
        for (const TDirectiveRef& ref : group.Matches)
            taken[{ ref.Bar, ref.Index }] = true;
        result.Groups.push_back(std::move(group));
    }
    return result;
}

// Each entry's bar gets its own copy, bound to that entry's element. Entries without bar or
// element are skipped.
void AppendDirectiveToSelection(const TActiveBuffer& selection, const TPlaybackDirective& directive)
{
    for (const TSelectionEntry& entry : selection.Entries) {
        if (!entry.Bar || !entry.Element)
            continue;
        TPlaybackDirective d = directive;
        d.Element = entry.Element;
        d.ElementId = entry.Element->Id;
        entry.Bar->Directives.push_back(d);
    }
}

// Only kind and parameters change; each directive keeps its element and its place in the bar.
void ChangeDirectiveGroup(const TDirectiveGroup& group, const TPlaybackDirective& edited)
{
    for (const TDirectiveRef& ref : group.Matches) {
        TPlaybackDirective& d = ref.Bar->Directives[static_cast<size_t>(ref.Index)];
        d.Kind = edited.Kind;
        d.Params = edited.Params;
    }
}

// Indexes are grouped by bar and erased from the highest down, so an erase never shifts one still
// to come. Indexes 2 and 5 in one bar: 5 goes first, then 2. Indexes out of range are skipped.
void DeleteDirectiveGroup(const TDirectiveGroup& group)
{
    std::map<TBar*, std::vector<int>> byBar;
    for (const TDirectiveRef& ref : group.Matches)
        byBar[ref.Bar].push_back(ref.Index);
    for (auto& [bar, indexes] : byBar) {
        std::sort(indexes.begin(), indexes.end(), std::greater<int>());
        for (int index : indexes)
            if (index >= 0 && index < static_cast<int>(bar->Directives.size()))
                bar->Directives.erase(bar->Directives.begin() + index);
    }
}

// The list fills rows 1 to 5 of the left column and the buttons sit beside it. The warning row
// below stays hidden until a build drops a group.
TDirectiveGroupPanel::TDirectiveGroupPanel(QWidget* parent)
    : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    auto* note = new QLabel(QStringLiteral("Die Einstlelungen beeinflussen die Wiedergabe - nicht das Notenbild"), this);
    note->setWordWrap(true);
    grid->addWidget(note, 0, 0, 1, 2);
    MIDIListView = new QTreeWidget(this);
    MIDIListView->setObjectName(QStringLiteral("MIDIListView"));
    MIDIListView->setColumnCount(2);
    MIDIListView->setHeaderLabels({ QStringLiteral("Typ"), QStringLiteral("Inhalt") });
    MIDIListView->setRootIsDecorated(false);
    MIDIListView->header()->setStretchLastSection(true);
    MIDIListView->setColumnWidth(0, 150);
    grid->addWidget(MIDIListView, 1, 0, 5, 1);
    Neubtn = new QPushButton(QStringLiteral("Neu"), this);
    Neubtn->setObjectName(QStringLiteral("Neubtn"));
    midicopybtn = new QPushButton(QStringLiteral("Kopieren"), this);
    midicopybtn->setObjectName(QStringLiteral("midicopybtn"));
    MIDIeditbtn = new QPushButton(QStringLiteral("\u00c4ndern"), this);
    MIDIeditbtn->setObjectName(QStringLiteral("MIDIeditbtn"));
    BitBtn5 = new QPushButton(QStringLiteral("L\u00f6schen"), this);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    grid->addWidget(Neubtn, 1, 1);
    grid->addWidget(midicopybtn, 2, 1);
    grid->addWidget(MIDIeditbtn, 3, 1);
    grid->addWidget(BitBtn5, 4, 1);
    auto* warning = new QHBoxLayout;
    Iachtung = new QLabel(this);
    Iachtung->setObjectName(QStringLiteral("Iachtung"));
    Iachtung->setPixmap(WarningIcon(20));
    LMIDIachtung = new QLabel(QStringLiteral("Es werden nur \u00fcbereinstimmende Elemente angezeigt"), this);
    LMIDIachtung->setObjectName(QStringLiteral("LMIDIachtung"));
    warning->addWidget(Iachtung);
    warning->addWidget(LMIDIachtung, 1);
    grid->addLayout(warning, 6, 0, 1, 2);
    Iachtung->hide();
    LMIDIachtung->hide();
    grid->setRowStretch(5, 1);
    connect(Neubtn, &QPushButton::clicked, this, [this] { NeubtnClick(); });
    connect(midicopybtn, &QPushButton::clicked, this, [this] { midicopybtnClick(); });
    connect(MIDIeditbtn, &QPushButton::clicked, this, [this] { MIDIeditbtnClick(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
}

// Rebuild only ever shows the warning, so it is hidden here whenever a new selection arrives.
void TDirectiveGroupPanel::SetSelection(TActiveBuffer* selection, int optionMask)
{
    m_selection = selection;
    m_optionMask = optionMask;
    Iachtung->hide();
    LMIDIachtung->hide();
    Rebuild();
}

void TDirectiveGroupPanel::Rebuild()
{
    MIDIListView->clear();
    // Without a selection the groups are empty and the list stays blank.
    m_groups = m_selection ? BuildDirectiveGroups(*m_selection) : TDirectiveGroups();
    if (m_groups.Dropped) {
        Iachtung->show();
        LMIDIachtung->show();
    }
    std::vector<TPlaybackDirective> shown;
    shown.reserve(m_groups.Groups.size());
    for (const TDirectiveGroup& g : m_groups.Groups)
        shown.push_back(DirectiveOf(g.Matches.front()));
    for (const TPlaybackDirectiveRow& row : PlaybackDirectiveRows(shown, -1)) {
        auto* item = new QTreeWidgetItem(MIDIListView, { ToQString(row.Caption), ToQString(row.Content) });
        // SelectedGroup reads this back as an index into m_groups.Groups.
        item->setData(0, Qt::UserRole, row.Index);
    }
    // The first row is made current, so the buttons act on a group without a click.
    if (MIDIListView->topLevelItemCount() > 0)
        MIDIListView->setCurrentItem(MIDIListView->topLevelItem(0));
}

int TDirectiveGroupPanel::SelectedGroup() const
{
    const QTreeWidgetItem* item = MIDIListView->currentItem();
    if (!item)
        return -1;
    const int index = item->data(0, Qt::UserRole).toInt();
    // Returns -1 with no current row or an index outside the groups; every button then does
    // nothing.
    return index >= 0 && index < static_cast<int>(m_groups.Groups.size()) ? index : -1;
}

// The editor sees the directive bound to the first element. When it is confirmed, every selected
// element gets a copy; when it is cancelled, nothing changes.
void TDirectiveGroupPanel::NewFrom(const TPlaybackDirective& start)
{
    if (!m_selection || m_selection->Entries.empty() || !m_selection->Entries.front().Element)
        return;
    TPlaybackDirective d = start;
    d.Element = m_selection->Entries.front().Element;
    d.ElementId = d.Element->Id;
    if (!DialogHooks().EditPlaybackDirective(d, m_optionMask))
        return;
    AppendDirectiveToSelection(*m_selection, d);
    Rebuild();
}

void TDirectiveGroupPanel::NeubtnClick()
{
    NewFrom(TPlaybackDirective());
}

void TDirectiveGroupPanel::midicopybtnClick()
{
    const int g = SelectedGroup();
    if (g < 0)
        return;
    // Copy starts the editor from the chosen group's first directive.
    NewFrom(DirectiveOf(m_groups.Groups[static_cast<size_t>(g)].Matches.front()));
}

void TDirectiveGroupPanel::MIDIeditbtnClick()
{
    const int g = SelectedGroup();
    if (g < 0)
        return;
    const TDirectiveGroup& group = m_groups.Groups[static_cast<size_t>(g)];
    // Edits a copy of the group's first match. Only on confirm do all matches take its kind and
    // parameters.
    TPlaybackDirective d = DirectiveOf(group.Matches.front());
    if (!DialogHooks().EditPlaybackDirective(d, m_optionMask))
        return;
    ChangeDirectiveGroup(group, d);
    Rebuild();
}

void TDirectiveGroupPanel::BitBtn5Click()
{
    const int g = SelectedGroup();
    if (g < 0)
        return;
    DeleteDirectiveGroup(m_groups.Groups[static_cast<size_t>(g)]);
    Rebuild();
}

} // namespace mvd
