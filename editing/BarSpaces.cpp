/*
 * Bar-level upkeep for formatting and note entry: default element widths and the end-barline space
 * come from the parameter set's space table, and bars of the voice list are inserted or brought in
 * step with a template voice. Text lines are named by a byte in the bar header, so volta texts are
 * copied as strings and appended to the target bar's own lines rather than by index. Key bytes run
 * from 1 to 15, and every shift of a key is clamped to that range.
 */
#include "BarSpaces.h"

#include "Bar.h"
#include "Delphi.h"
#include "FormatHelpers.h"
#include "ParameterSet.h"
#include "ProcessState.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mvd {

using namespace fmt;

namespace {

constexpr int LowestKeyByte = 1;  // seven flats
constexpr int HighestKeyByte = 15; // seven sharps
constexpr size_t NoVoltaText = 255;

// The volta's text shows only when bits 3 and 4 are both set.
bool VoltaShowsText(uint32_t volta) { return ((volta >> 3) & 3) == 3; }

// An element counts as present when kind, position and packed data all match, so copying a bar's
// elements twice adds no duplicates.
bool SameElementIn(const TBar* bar, const TScoreElement* e)
{
    return std::any_of(bar->Elements.begin(), bar->Elements.end(), [&](const TElementPtr& t) {
        return GetElementKind(t.get()) == GetElementKind(e) && SamePos(t.get(), e) && t->Packed == e->Packed;
    });
}

// Moves a key byte down by delta and clamps it to the seven-flats..seven-sharps range; for example
// key 14 with delta -3 gives 17, clamped to 15.
int ShiftedKeyByte(int key, int delta) { return std::clamp(key - delta, LowestKeyByte, HighestKeyByte); }

// Appends a text line and answers its index, or NoVoltaText when the
// stored index byte could not name it.
size_t AppendTextLine(TBar* bar, const std::string& line)
{
    if (bar->TextLines.size() >= NoVoltaText)
        return NoVoltaText;
    bar->TextLines.push_back(line);
    return bar->TextLines.size() - 1;
}

} // namespace

int DefaultElementSpace(TScoreElement* e)
{
    const TParameterSet& p = ParameterSet();
    // The row is the dot count modulo 4 and the column is the value code plus 2; for example value
    // 4 with one dot reads row 1, column 6.
    const int dots = GetDots(e) % 4;
    const int value = GetNoteValue(e);
    // Value code -3 lies before the table's first column; it reads that one.
    const int column = std::clamp(value + 2, 0, 55);
    // Tuplets scale by the square root of their factor, so a factor of 0.25 halves the width.
    const double width = p.SpaceTable(dots, column) * std::sqrt(GetTupletFactor(e));
    // Rests take the percentage held in row 0, column 55 of the table.
    const double scaled = GetElementKind(e) == KindRest ? width * p.SpaceTable(0, 55) / 100 : width;
    return static_cast<int>(std::clamp<int64_t>(Round(scaled), 0, 255));
}

void RecalcBarEndSpace(TBar* bar)
{
    if (!bar || bar == EmptyBar)
        return;
    const TParameterSet& p = ParameterSet();
    TScoreElement* keyChange = nullptr;
    bool endTimeChange = false;
    bool endClefChange = false;
    for (const TElementPtr& ptr : bar->Elements) {
        const int kind = GetElementKind(ptr.get());
        // Only changes at or after EndOfBarPosition count; with several key changes there, the
        // last one in element order is used.
        if (kind == KindKeyChange && Pos(ptr.get()) >= EndOfBarPosition)
            keyChange = ptr.get();
        if (kind == KindTimeSignatureChange && Pos(ptr.get()) >= EndOfBarPosition)
            endTimeChange = true;
        if (kind == KindClefChange && Pos(ptr.get()) >= EndOfBarPosition)
            endClefChange = true;
    }
    const int type = bar->Header.EndBarline;
    // The base space is read from row 2 at column 16 plus the barline type; types that reach past
    // column 55 start from 0.
    int space = 16 + type < 56 ? p.SpaceTable(2, 16 + type) : 0;
    int w = 0;
    if (keyChange) {
        // Bytes 6 and 7 minus 8 give signed accidental counts, for example -3 for three flats and
        // 2 for two sharps.
        const int from = GetElementByte(keyChange, 6) - 8;
        const int to = GetElementByte(keyChange, 7) - 8;
        // The width is the larger count on one side of the key, or the sum when the change crosses
        // sides: -3 to 2 gives 5, adding 30 to the space.
        if (from == 0)
            w = std::abs(to - from);
        else if (from * to < 0)
            w = std::abs(from) + std::abs(to);
        else
            w = std::max(std::abs(from), std::abs(to));
        space += 5 + 5 * w;
    }
    const int layout = Cursor.CurrentLayout;
    // A time-signature change at the same position as a key change is moved 35 units plus 20 per
    // accidental beyond the key change's offset in the current layout, so the two stand side by
    // side.
    for (const TElementPtr& t : bar->Elements) {
        if (GetElementKind(t.get()) != KindTimeSignatureChange)
            continue;
        for (const TElementPtr& c : bar->Elements)
            if (GetElementKind(c.get()) == KindKeyChange && SamePos(c.get(), t.get()))
                SetHorizontalOffset(t.get(), GetHorizontalOffset(c.get(), layout) + 20 * w + 35);
    }
    if (endTimeChange)
        space += 12;
    // A clef for the next bar stands before the barline, in the same room.
    if (endClefChange)
        space += 10;
    // The space is stored in a byte, so anything above 255 is cut to 255.
    bar->Header.EndBarlineSpacing[1] = static_cast<uint8_t>(std::min(space, 255));
}

void InsertEmptyBar(int voiceIndex, int barIndex)
{
    TStimmenListe& voices = VoiceList();
    if (voiceIndex < 0 || voiceIndex >= voices.Count() || !voices[voiceIndex])
        return;
    TVoice* voice = voices[voiceIndex];
    // Indices past the end append the bar.
    const int index = std::clamp(barIndex, 0, voice->Bars.Count());
    std::unique_ptr<TBar> created = CreateBar();
    ClearBar(created.get());
    TBar* bar = voice->Bars.Insert(index, std::move(created));
    // Inserting shifts the later bars, so every bar's stored index and voice index is rewritten.
    for (int k = 0; k < voice->Bars.Count(); ++k) {
        voice->Bars[k]->BarIndex = k;
        voice->Bars[k]->VoiceIndex = voiceIndex;
    }
    bar->Header.BarNumber = NextBarNumber(voiceIndex, index, 0);
    RenumberBarsFrom(voice, index + 1, 0);
}

void CopyBarAttributes(TBar* target, int voiceIndex, int barIndex)
{
    const TStimmenListe& voices = VoiceList();
    if (!target || target == EmptyBar || voiceIndex < 0 || voiceIndex >= voices.Count() || !voices[voiceIndex])
        return;
    const TVoice* voice = voices[voiceIndex];
    if (barIndex < 0 || barIndex >= voice->Bars.Count())
        return;
    const TBar* source = voice->Bars[barIndex];
    if (source == target)
        return;
    TBarHeader& t = target->Header;
    const TBarHeader& s = source->Header;

    t.StartBarlineSpacing = s.StartBarlineSpacing;
    t.StartBarline = s.StartBarline;
    t.Volta = s.Volta;
    t.VoltaHeight = s.VoltaHeight;
    t.TextFont = s.TextFont;
    // When the target has no room for another text line, its volta text index is left as it was.
    if (VoltaShowsText(t.Volta) && s.VoltaText < source->TextLines.size()) {
        const size_t line = AppendTextLine(target, source->TextLines[s.VoltaText]);
        if (line != NoVoltaText)
            t.VoltaText = static_cast<uint8_t>(line);
    }

    t.Numerator = s.Numerator;
    t.Denominator = s.Denominator;
    t.MetreDisplay = s.MetreDisplay;
    t.EndBarline = s.EndBarline;
    t.EndBarlineSpacing = s.EndBarlineSpacing;
    t.BarNumber = s.BarNumber;
    t.SectionFlags = s.SectionFlags;
    t.Incomplete = s.Incomplete;
    t.NominalLength = s.NominalLength;
    t.OutlineMark = s.OutlineMark;
    t.Conditions = s.Conditions;
    t.RepeatHandling = s.RepeatHandling;
    t.JumpTargets = s.JumpTargets;

    // Only jump signs, tempo marks and time-signature changes are copied, each as a new element
    // carrying the same packed data.
    const int sourceCount = source->Elements.Count();
    for (int i = 0; i < sourceCount; ++i) {
        TScoreElement* e = source->Elements[i];
        const int kind = GetElementKind(e);
        if (kind != KindJumpSign && kind != KindTempo && kind != KindTimeSignatureChange)
            continue;
        if (SameElementIn(target, e))
            continue;
        TElementPtr copy = NewElement();
        copy->Packed = e->Packed;
        target->Elements.Add(std::move(copy));
    }

    // The first bar has no predecessor to measure a move against, so it takes the source key as it
    // is.
    if (barIndex == 0) {
        t.Key = s.Key;
        return;
    }
    // The target moves by as many accidentals as its template did.
    const int previous = voice->Bars[barIndex - 1]->Header.Key;
    const int own = t.Key;
    const int delta = previous - own;
    // The key moves by as much as the template's key differs from its previous bar: previous 8,
    // source 10, own 9 gives 11.
    t.Key = static_cast<uint8_t>(std::clamp(own + s.Key - previous, LowestKeyByte, HighestKeyByte));
    for (const TElementPtr& k : target->Elements) {
        if (GetElementKind(k.get()) != KindKeyChange)
            continue;
        // Both key bytes of each key change in the target are shifted by the difference between
        // the previous source bar's key and the target's key before the copy, clamped to 1..15.
        SetElementByte(k.get(), 6, static_cast<uint8_t>(ShiftedKeyByte(GetElementByte(k.get(), 6), delta)));
        SetElementByte(k.get(), 7, static_cast<uint8_t>(ShiftedKeyByte(GetElementByte(k.get(), 7), delta)));
    }
}

void CopyVoiceSettingsToDependants(int voiceIndex, int barIndex)
{
    const TStimmenListe& voices = VoiceList();
    const TBar* source = GetBar(voiceIndex, barIndex);
    if (voiceIndex < 0 || source == EmptyBar)
        return;
    const TBarHeader& s = source->Header;
    for (int q = 0; q < voices.Count(); ++q) {
        TVoice* dependant = voices[q];
        // The source voice itself is skipped, and so is any dependant too short to hold the bar.
        if (q == voiceIndex || !dependant || dependant->Header.TemplateVoice != voiceIndex
            || barIndex >= dependant->Bars.Count())
            continue;
        TBar* target = dependant->Bars[barIndex];
        TBarHeader& d = target->Header;
        d.BarNumber = s.BarNumber;
        d.Incomplete = s.Incomplete;
        d.EndBarline = s.EndBarline;
        d.EndBarlineSpacing = s.EndBarlineSpacing;
        d.StartBarlineSpacing = s.StartBarlineSpacing;
        d.StartBarline = s.StartBarline;
        d.SectionFlags = s.SectionFlags;
        d.OutlineMark = s.OutlineMark;
        d.MetreDisplay = s.MetreDisplay;
        d.Numerator = s.Numerator;
        d.Denominator = s.Denominator;
        d.Volta = s.Volta;
        d.VoltaHeight = s.VoltaHeight;
        // Without a visible volta text or a valid source line, the volta text and font are left
        // unchanged.
        if (!VoltaShowsText(d.Volta) || s.VoltaText >= source->TextLines.size())
            continue;
        const std::string& line = source->TextLines[s.VoltaText];
        // A line the dependant already names is overwritten in place; otherwise a new line is
        // appended, and the text index is set only if that succeeds.
        if (d.VoltaText < target->TextLines.size()) {
            target->TextLines[d.VoltaText] = line;
        } else {
            const size_t index = AppendTextLine(target, line);
            if (index != NoVoltaText)
                d.VoltaText = static_cast<uint8_t>(index);
        }
        d.TextFont = s.TextFont;
    }
}

} // namespace mvd
