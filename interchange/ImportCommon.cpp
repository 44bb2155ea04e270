#include "ImportCommon.h"

#include "Bar.h"
#include "ClefAtPosition.h"
#include "Cp1252.h"
#include "ParameterSet.h"
#include "PitchArithmetic.h"
#include "ScoreElement.h"
#include "Voice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace mvd {

int AccidentalForAlteration(int alter)
{
    switch (alter) {
    case 2: return 1;
    case 1: return 2;
    case -1: return 4;
    case -2: return 5;
    default: return 3;
    }
}

namespace {

// Two element positions closer than this are the same position, as the
// reading of a bar's accidentals takes them.
constexpr double SamePositionDistance = 0.1 - 1e-6;

// Each position is read once: most bars are read in time order, and a sort
// would only copy them.
void SortByPosition(TBar* bar)
{
    const int count = bar->Elements.Count();
    double last = 0;
    for (int i = 0; i < count; ++i) {
        const double at = GetElementPosition(bar->Elements[i]);
        if (i > 0 && at < last) {
            std::vector<double> positions(static_cast<size_t>(count));
            for (int k = 0; k < count; ++k)
                positions[static_cast<size_t>(k)] = GetElementPosition(bar->Elements[k]);
            bar->Elements.SortByKeys(positions);
            return;
        }
        last = at;
    }
}

} // namespace

void SettleBarAccidentals(TBar* bar, std::vector<TPendingAccidental> pending)
{
    SettleBarAccidentalsInPlace(bar, pending);
}

void SettleBarAccidentalsInPlace(TBar* bar, std::vector<TPendingAccidental>& pending)
{
    SortByPosition(bar);
    std::erase_if(pending, [bar](const TPendingAccidental& p) { return p.Note->Place.Bar != bar; });
    if (pending.empty())
        return;
    bool inOrder = true;
    double last = 0;
    for (size_t i = 0; i < pending.size() && inOrder; ++i) {
        const double at = GetElementPosition(pending[i].Note);
        inOrder = i == 0 || !(at < last);
        last = at;
    }
    if (!inOrder)
        std::stable_sort(pending.begin(), pending.end(), [](const TPendingAccidental& a, const TPendingAccidental& b) {
            return GetElementPosition(a.Note) < GetElementPosition(b.Note);
        });
    TBarAlterationWalk walk(bar, ClefAtPosition);
    std::vector<std::pair<int, int>> meeting; // (step, alteration) of the notes at one position
    for (size_t first = 0; first < pending.size();) {
        const double at = GetElementPosition(pending[first].Note);
        size_t end = first + 1;
        while (end < pending.size() && GetElementPosition(pending[end].Note) - at < SamePositionDistance)
            ++end;
        meeting.clear();
        for (size_t i = first; i < end; ++i)
            meeting.emplace_back(GetPitchStep(pending[i].Note), pending[i].Alter);
        std::sort(meeting.begin(), meeting.end());
        for (size_t i = first; i < end; ++i) {
            const TPendingAccidental& p = pending[i];
            const int step = GetPitchStep(p.Note);
            // Notes of one step at one position hold their accidentals for
            // the rest of the bar in the order the bar keeps them, not by
            // position: where their alterations differ, a note without an
            // accidental of its own would sound the one of its neighbour.
            const auto [from, to] = std::equal_range(meeting.begin(), meeting.end(), std::make_pair(step, 0),
                [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
            const bool alterationsDiffer = from->second != std::prev(to)->second;
            const int before = walk.AlterationBefore(step, GetElementPosition(p.Note));
            if (alterationsDiffer && p.ContinuesTie) {
                // A tie's continuation sounds no key of its own; its sign
                // would stand over its neighbour's. Where the accidentals
                // held up to it in bar order give its alteration, the next
                // piece of its tie reads it the same without one.
                int held = before;
                for (size_t k = first; k < i; ++k)
                    if (GetPitchStep(pending[k].Note) == step && GetAccidental(pending[k].Note) != 0)
                        held = AlterationOfAccidental(GetAccidental(pending[k].Note));
                if (held == p.Alter)
                    continue;
            }
            if (alterationsDiffer || before != p.Alter)
                SetAccidental(p.Note, AccidentalForAlteration(p.Alter));
        }
        first = end;
    }
}

void AddClefChange(TBar* bar, double position, int code, int layer, const TParameterSet& params)
{
    TElementPtr owned = NewElement();
    TScoreElement* e = owned.get();
    SetElementKind(e, KindClefChange);
    SetElementPosition(e, position);
    SetElementByte(e, 6, static_cast<uint8_t>(code));
    SetSymbolVerticalPosition(e, 16);
    SetHorizontalOffset(e, static_cast<int8_t>(params.SymbolDefaultByte(KindClefChange, 2)));
    SetCueSize(e, true);
    SetStaffShift(e, 0);
    for (int b = 7; b <= 10; ++b)
        SetElementByte(e, b, 0);
    SetElementLayer(e, layer);
    bar->Elements.Add(std::move(owned));
}

TScoreElement* AddEndOfBarChange(TBar* bar, int kind, int layer, const TParameterSet& params)
{
    TElementPtr owned = NewElement();
    TScoreElement* e = owned.get();
    SetElementKind(e, kind);
    SetElementPosition(e, EndOfBarPosition);
    SetElementLayer(e, layer);
    SetHorizontalOffset(e, static_cast<int8_t>(params.SymbolDefaultByte(kind, 2)));
    SetSymbolVerticalPosition(e, 16);
    SetCueSize(e, false);
    SetStaffShift(e, 0);
    bar->Elements.Add(std::move(owned));
    return e;
}

namespace {

bool SoundingNote(const TScoreElement* e)
{
    const int kind = GetElementKind(e);
    return kind >= KindFirstNote && kind <= KindLastNote && !GetCueSize(e) && !IsInvisible(e);
}

} // namespace

void AddImportDirective(TScoreElement* sign, TVoice* voice, int bar, double position, int kind,
    const std::array<uint8_t, 5>& params)
{
    TImportDirectives().Add(sign, voice, bar, position, kind, params);
}

const TImportDirectives::TBarNotes& TImportDirectives::NotesOf(const TBar* bar)
{
    auto [it, made] = m_bars.try_emplace(bar);
    if (made) {
        TBarNotes& notes = it->second;
        for (int k = 0; k < bar->Elements.Count(); ++k)
            if (SoundingNote(bar->Elements[k])) {
                notes.Ids.push_back(bar->Elements[k]->Id);
                notes.ByPosition.emplace_back(GetElementPosition(bar->Elements[k]), k);
            }
        std::sort(notes.Ids.begin(), notes.Ids.end());
        std::sort(notes.ByPosition.begin(), notes.ByPosition.end());
    }
    return it->second;
}

void TImportDirectives::Add(TScoreElement* sign, TVoice* voice, int bar, double position, int kind,
    const std::array<uint8_t, 5>& params)
{
    TPlaybackDirective directive;
    directive.Kind = static_cast<uint8_t>(kind);
    directive.Params = params;
    if (sign && sign->Place.Bar) {
        TBar* own = sign->Place.Bar;
        const std::vector<int32_t>& ids = NotesOf(own).Ids;
        if (std::binary_search(ids.begin(), ids.end(), sign->PartnerId)) {
            directive.Element = sign;
            directive.ElementId = sign->Id;
            own->Directives.push_back(directive);
            return;
        }
    }
    if (!voice)
        return;
    for (int b = std::max(bar, 0); b < voice->Bars.Count(); ++b) {
        TBar* at = voice->Bars[b];
        // The earliest note from the position on (in the sign's own bar), the
        // first in bar order of those at one position.
        const std::vector<std::pair<double, int>>& notes = NotesOf(at).ByPosition;
        const auto first = b > bar
            ? notes.begin()
            : std::partition_point(notes.begin(), notes.end(),
                [&](const std::pair<double, int>& n) { return !(n.first > position - 0.05); });
        if (first != notes.end()) {
            TScoreElement* e = at->Elements[first->second];
            directive.Element = e;
            directive.ElementId = e->Id;
            at->Directives.push_back(directive);
            return;
        }
    }
}

double LyricDefaultHeight(const TParameterSet& params)
{
    float extra = 0;
    std::array<uint8_t, 4> raw{};
    for (int i = 0; i < 4; ++i)
        raw[i] = params.SymbolDefaultByte(KindWord, 14 + i);
    std::memcpy(&extra, raw.data(), sizeof extra);
    if (!std::isfinite(extra) || std::fabs(extra) > 1000)
        extra = 0;
    return params.SymbolDefaultByte(KindWord, 9) / 8.0 + extra;
}

namespace {

// A character the code page lacks that has a plain equivalent in it (UTF-8):
// the flat and sharp signs of note names ("Si" and a flat gives "Sib"), the
// quotes, dashes and spaces of typesetting; invisible joiners go. nullptr
// for the others.
const char* PlainEquivalent(char32_t cp)
{
    if ((cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F || cp == 0x3000)
        return " ";
    switch (cp) {
    case 0x266D: return "b";
    case 0x266F: return "#";
    case 0x2010: case 0x2011: case 0x2012: case 0x2043: case 0x2212: return "-";
    case 0x2015: return "\xE2\x80\x94";
    case 0x201B: case 0x2032: case 0x02BC: return "'";
    case 0x201F: case 0x2033: return "\"";
    case 0x200B: case 0x200C: case 0x200D: case 0x2060: case 0xFEFF: return "";
    default: return nullptr;
    }
}

// The text with the plain equivalents in place; everything else as it is.
std::string WithPlainEquivalents(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        const size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 1;
        const char* plain = nullptr;
        if (length > 1 && i + length <= utf8.size()) {
            char32_t cp = lead & (length == 2 ? 0x1F : 0x0F);
            bool valid = true;
            for (size_t k = 1; k < length && valid; ++k) {
                const auto cont = static_cast<uint8_t>(utf8[i + k]);
                valid = (cont & 0xC0) == 0x80;
                cp = (cp << 6) | (cont & 0x3F);
            }
            plain = valid ? PlainEquivalent(cp) : nullptr;
        }
        if (plain) {
            out += plain;
            i += length;
        } else {
            out += utf8[i++];
        }
    }
    return out;
}

} // namespace

std::string Utf8ToModelText(const std::string& utf8, int& replaced)
{
    const std::string source = WithPlainEquivalents(utf8);
    std::string text = Utf8ToCp1252(source);
    const auto marks = [](const std::string& s) { return std::count(s.begin(), s.end(), '?'); };
    replaced = static_cast<int>(marks(text) - marks(source));
    return text;
}

} // namespace mvd
