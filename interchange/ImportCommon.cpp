#include "ImportCommon.h"

#include "Bar.h"
#include "ClefAtPosition.h"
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
    for (const TPendingAccidental& p : pending)
        if (walk.AlterationBefore(GetPitchStep(p.Note), GetElementPosition(p.Note)) != p.Alter)
            SetAccidental(p.Note, AccidentalForAlteration(p.Alter));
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

} // namespace mvd
