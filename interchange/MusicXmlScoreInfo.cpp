#include "MusicXmlScoreInfo.h"

#include "Cp1252.h"
#include "ImportLosses.h"
#include "MusicXmlMarks.h"
#include "ProcessState.h"
#include "SystemDef.h"
#include "Voice.h"
#include "Work.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace mvd {

namespace {

constexpr size_t MaxHeaderText = 40;

enum TStaffCode : uint8_t { CodeNone = 0, CodeStarts = 1, CodeEnds = 2, CodeAlone = 3 };

// A text's words in one line: the file may break them over lines.
std::string OneLine(const std::string& text)
{
    std::string line;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (!blank)
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

// An enumerated value of the file, in one line.
std::string ValueLine(const char* utf8) { return OneLine(Utf8ToCp1252(utf8 ? utf8 : "")); }

// A text the work shows, in one line; characters the work cannot hold are
// counted in the report (cuts are counted where the text is placed).
std::string TextLine(const char* utf8) { return OneLine(ImportedText(utf8, std::string::npos)); }

// Capacities of the voice header's instrument name and short name.
constexpr size_t MaxInstrumentName = 37;
constexpr size_t MaxShortName = 13;

std::string Cut(std::string text, size_t length)
{
    if (text.size() > length)
        text.resize(length);
    return text;
}

// The same for a text the file gives once: a cut is counted.
std::string CutCounted(std::string text, size_t length)
{
    if (text.size() > length)
        ImportLosses().Add(TImportLoss::TextTooLong);
    return Cut(std::move(text), length);
}

// The work's own title names it; a file of one movement may give only that.
void ReadHeader(const pugi::xml_node& root, TWorkHeader& header)
{
    std::string title = TextLine(root.child("work").child_value("work-title"));
    if (title.empty())
        title = TextLine(root.child_value("movement-title"));
    std::string composer;
    for (pugi::xml_node creator : root.child("identification").children("creator"))
        if (std::strcmp(creator.attribute("type").value(), "composer") == 0) {
            composer = TextLine(creator.child_value());
            break;
        }
    header.Title = CutCounted(title, MaxHeaderText);
    header.Composer = CutCounted(composer, MaxHeaderText);
}

// The voices of one score-part: its first voice and the staff voices after it.
struct TPartRange {
    int First = 0;
    int Count = 0;
};

std::vector<TPartRange> PartRanges(const std::vector<TVoice*>& partVoices)
{
    const TStimmenListe& voices = VoiceList();
    std::vector<int> starts;
    for (TVoice* v : partVoices)
        starts.push_back(voices.IndexOf(v));
    std::vector<int> sorted = starts;
    std::sort(sorted.begin(), sorted.end());
    std::vector<TPartRange> ranges;
    for (int start : starts) {
        const auto next = std::upper_bound(sorted.begin(), sorted.end(), start);
        const int end = next == sorted.end() ? voices.Count() : *next;
        ranges.push_back({ start, start >= 0 ? end - start : 0 });
    }
    return ranges;
}

// A part of several staves names its voices "Name 1", "Name 2", ...
void NameVoices(const TPartRange& range, const std::string& name)
{
    if (name.empty() || range.First < 0)
        return;
    for (int s = 0; s < range.Count; ++s) {
        std::string voiceName = name;
        if (range.Count > 1) {
            const std::string number = " " + std::to_string(s + 1);
            voiceName = Cut(voiceName, MaxVoiceNameLength - number.size()) + number;
        }
        VoiceList()[range.First + s]->Header.Name = Cut(voiceName, MaxVoiceNameLength);
    }
}

struct TGroup {
    int FirstPart = 0;
    int LastPart = -1;
    int Opened = 0; // order of the start in the part list
    std::string Symbol;
    bool BarlineThrough = false;
};

// Part groups in the order they open; a group never stopped runs to the last part.
std::vector<TGroup> ReadGroups(const pugi::xml_node& partList, int partCount)
{
    std::vector<TGroup> done;
    std::vector<std::pair<std::string, TGroup>> open;
    int part = 0;
    int opened = 0;
    for (pugi::xml_node child : partList.children()) {
        if (std::strcmp(child.name(), "score-part") == 0) {
            ++part;
            continue;
        }
        if (std::strcmp(child.name(), "part-group") != 0)
            continue;
        const std::string number = child.attribute("number").as_string("1");
        const std::string type = child.attribute("type").value();
        if (type == "start") {
            TGroup g;
            g.FirstPart = part;
            g.Opened = opened++;
            g.Symbol = ValueLine(child.child_value("group-symbol"));
            g.BarlineThrough = ValueLine(child.child_value("group-barline")) == "yes";
            open.emplace_back(number, g);
        } else if (type == "stop") {
            const auto it = std::find_if(open.rbegin(), open.rend(), [&](const auto& o) { return o.first == number; });
            if (it == open.rend())
                continue;
            it->second.LastPart = part - 1;
            done.push_back(it->second);
            open.erase(std::next(it).base());
        }
    }
    for (auto& [number, g] : open) {
        g.LastPart = partCount - 1;
        done.push_back(g);
    }
    std::sort(done.begin(), done.end(), [](const TGroup& a, const TGroup& b) { return a.Opened < b.Opened; });
    return done;
}

// Marks staves first..last with a bracket or brace unless one already
// stands on any of them: a staff holds one of each, so the wider group wins.
void MarkGroup(TSystemZeilenListe& staves, std::vector<bool>& taken, int field, int first, int last)
{
    for (int i = first; i <= last; ++i)
        if (taken[static_cast<size_t>(i)])
            return;
    for (int i = first; i <= last; ++i)
        taken[static_cast<size_t>(i)] = true;
    if (first == last) {
        staves[first]->Flags[static_cast<size_t>(field)] = CodeAlone;
        return;
    }
    staves[first]->Flags[static_cast<size_t>(field)] = CodeStarts;
    staves[last]->Flags[static_cast<size_t>(field)] = CodeEnds;
}

void GroupStaves(const pugi::xml_node& partList, const std::vector<TPartRange>& parts)
{
    TSystemZeilenListe& staves = ActiveWork().ConceptSystemDef.Staves;
    const int count = staves.Count();
    std::vector<bool> bracketTaken(static_cast<size_t>(count), false);
    std::vector<bool> braceTaken(static_cast<size_t>(count), false);
    constexpr int BracketField = 0;
    constexpr int BraceField = 1;
    constexpr int StartLineField = 2;

    // Each part draws its own bar lines; the staves of one part are one
    // instrument: braced, and barred through.
    for (int i = 0; i < count; ++i) {
        staves[i]->Flags[BracketField] = CodeNone;
        staves[i]->Flags[BraceField] = CodeNone;
        // Every staff of a system of several is joined by the line at its start.
        staves[i]->Flags[StartLineField] = i > 0 ? 1 : 0;
    }
    for (const TPartRange& part : parts) {
        if (part.First < 0 || part.First + part.Count > count)
            continue;
        for (int s = 0; s < part.Count; ++s)
            staves[part.First + s]->Setting2 = s > 0 ? 1 : 0;
        if (part.Count > 1)
            MarkGroup(staves, braceTaken, BraceField, part.First, part.First + part.Count - 1);
    }

    // Wider groups first, so that a group inside another gives way to it.
    std::vector<TGroup> groups = ReadGroups(partList, static_cast<int>(parts.size()));
    std::stable_sort(groups.begin(), groups.end(),
        [](const TGroup& a, const TGroup& b) { return a.LastPart - a.FirstPart > b.LastPart - b.FirstPart; });
    for (const TGroup& g : groups) {
        if (g.FirstPart > g.LastPart || g.LastPart >= static_cast<int>(parts.size()))
            continue;
        const TPartRange& from = parts[static_cast<size_t>(g.FirstPart)];
        const TPartRange& to = parts[static_cast<size_t>(g.LastPart)];
        if (from.First < 0 || to.First < 0 || to.Count < 1)
            continue;
        const int first = from.First;
        const int last = std::min(count - 1, to.First + to.Count - 1);
        if (first > last)
            continue;
        if (g.Symbol == "bracket")
            MarkGroup(staves, bracketTaken, BracketField, first, last);
        else if (g.Symbol == "brace")
            MarkGroup(staves, braceTaken, BraceField, first, last);
        if (g.BarlineThrough)
            for (int i = first + 1; i <= last; ++i)
                staves[i]->Setting2 = 1;
    }
}

bool Printed(const pugi::xml_node& node)
{
    return std::string_view(node.attribute("print-object").as_string("yes")) != "no";
}

} // namespace

void ApplyMusicXmlScoreInfo(const pugi::xml_node& root, const std::vector<TVoice*>& partVoices)
{
    ReadHeader(root, ActiveWork().Header);
    const pugi::xml_node partList = root.child("part-list");
    const std::vector<TPartRange> parts = PartRanges(partVoices);
    size_t k = 0;
    for (pugi::xml_node scorePart : partList.children("score-part")) {
        if (k >= parts.size())
            break;
        const TPartRange& range = parts[k++];
        const std::string name = TextLine(scorePart.child_value("part-name"));
        NameVoices(range, name);
        // The staff names of a layout: the part's name and abbreviation
        // stand once, at its first staff. The name is counted as cut when
        // the shorter of its places cuts it.
        // A name the file marks as not printed names the voice only.
        if (range.First >= 0 && range.Count > 0) {
            TVoiceHeader& first = VoiceList()[range.First]->Header;
            const pugi::xml_node partName = scorePart.child("part-name");
            const pugi::xml_node abbreviation = scorePart.child("part-abbreviation");
            first.InstrumentName = Printed(partName) ? CutCounted(name, MaxInstrumentName) : std::string();
            first.ShortName = Printed(abbreviation)
                ? CutCounted(TextLine(abbreviation.child_value()), MaxShortName)
                : std::string();
        }
    }
    GroupStaves(partList, parts);
}

} // namespace mvd
