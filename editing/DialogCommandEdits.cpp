/*
 * Applies the dialog edits to the work: bar parameters, bar renumbering, template bar attributes
 * and reformatting of the bars holding the selection, plus the conversion between tenths and text.
 * The bar-parameter, renumbering and reformatting edits check their input first and return false
 * without any undo entry when it fails. Otherwise they record an undo entry before changing
 * anything: for the whole work when other voices may change, else for the one voice. Shared bar
 * fields and numbering of a voice's bar pass on to the voices that name it as their template
 * voice.
 */
#include "DialogCommandEdits.h"

#include "Bar.h"
#include "BarFormatting.h"
#include "BarSpaces.h"
#include "BufferList.h"
#include "Delphi.h"
#include "EntryUndo.h"
#include "FormatSet.h"
#include "ProcessState.h"
#include "Selection.h"
#include "TextRoutines.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace mvd {

namespace {

constexpr int32_t ImageBarParameters = 652;
constexpr int32_t ImageReformat = 107;
// Marks a bar with no volta text line; it is also the limit on how many text lines
// FindOrAddTextLine lets a bar hold.
constexpr uint8_t NoText = 255;

bool ShowsVoltaText(uint32_t volta)
{
    // Volta text is shown only when bits 3 and 4 are both set; for example 0x18 gives true and
    // 0x08 gives false.
    return ((volta >> 3) & 3) == 3;
}

TVoice* VoiceAt(int index)
{
    const TStimmenListe& voices = VoiceList();
    return index >= 0 && index < voices.Count() ? voices[index] : nullptr;
}

// The voice itself and the voices that have it as their template voice, in
// voice-list order.
std::vector<int> VoiceAndFollowers(int voiceIndex)
{
    std::vector<int> result;
    const TStimmenListe& voices = VoiceList();
    // Only direct followers are included; a follower of a follower is not.
    for (int q = 0; q < voices.Count(); ++q)
        if (q == voiceIndex || voices[q]->Header.TemplateVoice == voiceIndex)
            result.push_back(q);
    return result;
}

void CopySharedBarFields(TBarHeader& d, const TBarHeader& s)
{
    // Fields not copied here, such as key, clef, transposition and the volta text index, stay the
    // follower's own.
    d.BarNumber = s.BarNumber;
    d.SectionFlags = s.SectionFlags;
    d.Incomplete = s.Incomplete;
    d.Volta = s.Volta;
    d.VoltaHeight = s.VoltaHeight;
    d.VoltaHookHeight = s.VoltaHookHeight;
    d.TextFont = s.TextFont;
    d.Numerator = s.Numerator;
    d.Denominator = s.Denominator;
    d.MetreDisplay = s.MetreDisplay;
    d.DenominatorDisplay = s.DenominatorDisplay;
    d.EndBarline = s.EndBarline;
    // The third byte of each spacing is the scaled space, which each voice
    // keeps.
    d.EndBarlineSpacing[0] = s.EndBarlineSpacing[0];
    d.EndBarlineSpacing[1] = s.EndBarlineSpacing[1];
    d.StartBarline = s.StartBarline;
    d.StartBarlineSpacing[0] = s.StartBarlineSpacing[0];
    d.StartBarlineSpacing[1] = s.StartBarlineSpacing[1];
    d.OutlineMark = s.OutlineMark;
    d.Conditions = s.Conditions;
    d.RepeatHandling = s.RepeatHandling;
    d.JumpTargets = s.JumpTargets;
}

// The index of the follower's text line equal to the text, appended when
// none is; NoText when the bar holds no more lines.
uint8_t FindOrAddTextLine(TBar* bar, const std::string& text)
{
    for (size_t i = 0; i < bar->TextLines.size() && i < NoText; ++i)
        if (bar->TextLines[i] == text)
            return static_cast<uint8_t>(i);
    if (bar->TextLines.size() >= NoText)
        return NoText;
    // Appended text is cut to MaxBarTextLineLength, while the search above compares the full text.
    bar->TextLines.push_back(text.substr(0, MaxBarTextLineLength));
    return static_cast<uint8_t>(bar->TextLines.size() - 1);
}

int NominalLengthOf(TBar* bar)
{
    // An incomplete bar's nominal length is its content length rather than the length from its
    // metre.
    if (bar->Header.Incomplete)
        return GetBarContentLength(bar);
    return NominalBarLength(bar->Header.Numerator, bar->Header.Denominator);
}

bool IsNumberText(const std::string& text)
{
    // True when a digit follows optional leading spaces and one optional sign, so " -3" and
    // "12abc" pass and "+" fails.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

} // namespace

void RecordVoiceUndo(const std::string& caption, int voiceIndex, int32_t image)
{
    TBufferSource source;
    source.Voice = VoiceAt(voiceIndex);
    // The entry records the voice together with the current cursor position.
    RecordBufferEntry(caption, BufferVoice, 1, voiceIndex, Cursor.Taak, Cursor.Elak, source, UndoList(), image);
}

bool ApplyBarParameters(int voiceIndex, int barIndex, const TBarHeader& header,
    const std::vector<std::string>& textLines)
{
    TVoice* current = VoiceAt(voiceIndex);
    if (!current || barIndex < 0 || barIndex >= current->Bars.Count())
        return false;
    // The caption carries the 1-based voice and bar numbers.
    const std::string caption
        = "Taktparameter " + std::to_string(voiceIndex + 1) + "/\xA7" + std::to_string(barIndex + 1);
    // The dialog wrote the volta text into its copy of the text lines; the
    // entry is taken before they reach the bar, so undo takes them back.
    if (IsVoiceReferencedByOthers(current))
        RecordWholeWorkUndo(caption, ImageBarParameters);
    else
        RecordVoiceUndo(caption, voiceIndex, ImageBarParameters);

    TBar* bar = current->Bars[barIndex];
    // What the file layout fills in when storing stays the bar's own.
    TBarHeader written = header;
    // These counts and the voice index are kept from the bar, not taken from the dialog's header.
    written.ElementCount = bar->Header.ElementCount;
    written.TextLineCount = bar->Header.TextLineCount;
    written.DirectiveCount = bar->Header.DirectiveCount;
    written.VoiceIndex = bar->Header.VoiceIndex;
    bar->Header = written;
    bar->TextLines = textLines;
    // A volta index past the new text lines is reset to NoText.
    if (bar->Header.VoltaText != NoText && bar->Header.VoltaText >= bar->TextLines.size())
        bar->Header.VoltaText = NoText;
    // Incomplete bars get their nominal length in the loop below, from their content.
    if (!bar->Header.Incomplete)
        bar->Header.NominalLength
            = static_cast<uint16_t>(NominalBarLength(bar->Header.Numerator, bar->Header.Denominator));
    ApplyKeyFrom(current, barIndex, bar->Header.Key);
    ApplyClefFrom(current, barIndex, bar->Header.Clef);
    ApplyBarTranspositionFrom(current, barIndex, bar->Header.TranspositionKey, bar->Header.TranspositionFlags);

    const TBarHeader& source = bar->Header;
    const bool voltaText = ShowsVoltaText(source.Volta) && source.VoltaText < bar->TextLines.size();
    // The edited voice is included; its header is not copied again, but it gets its nominal
    // length, time signature and numbering like every follower. Followers shorter than barIndex
    // are skipped.
    for (int q : VoiceAndFollowers(voiceIndex)) {
        TVoice* v = VoiceAt(q);
        if (barIndex >= v->Bars.Count())
            continue;
        TBar* target = v->Bars[barIndex];
        if (q != voiceIndex) {
            CopySharedBarFields(target->Header, source);
            // The follower's own text lines hold the template's volta text.
            if (voltaText)
                target->Header.VoltaText = FindOrAddTextLine(target, bar->TextLines[source.VoltaText]);
        }
        // Clamped to the 16-bit field.
        target->Header.NominalLength = static_cast<uint16_t>(std::clamp(NominalLengthOf(target), 0, 0xFFFF));
        // The time signature and the numbering are passed on from the bar after the edited one.
        ApplyTimeSignatureFrom(v, barIndex + 1, target->Header.Numerator, target->Header.Denominator,
            target->Header.MetreDisplay, target->Header.DenominatorDisplay);
        RenumberBarsFrom(v, barIndex + 1, target->Header.BarNumber);
    }
    return true;
}

bool RenumberBarRange(int voiceIndex, int first, int last, int mode, const std::string& startText)
{
    TVoice* current = VoiceAt(voiceIndex);
    // Bad ranges and a start text that is not a number return false before any undo entry is made.
    if (!current || first < 0 || last < first || first >= current->Bars.Count() || !IsNumberText(startText))
        return false;
    RecordWholeWorkUndo("Taktzahlen \xE4ndern", ImageBarParameters);
    const int start = StrToIntRounded(startText);
    // When simple counting is on, NextBarNumber is given 0 instead of the bar's volta.
    const bool simpleCounting = WorkHeader().BarNumbering == 1;
    bool restartPending = false;
    for (int q : VoiceAndFollowers(voiceIndex)) {
        TVoice* v = VoiceAt(q);
        if (first >= v->Bars.Count())
            continue;
        v->Bars[first]->Header.BarNumber = start;
        const int end = std::min(last, v->Bars.Count() - 1);
        for (int b = first + 1; b <= end; ++b) {
            TBarHeader& h = v->Bars[b]->Header;
            // Bit 1 marks a movement start. A start without bit 2 keeps its number. Mode 2 sets
            // bit 2 so numbering runs through the start; mode 1 clears it and makes the next bar
            // with a positive number restart at 1, which is the start bar itself when its number
            // is positive.
            const bool movementStart = (h.SectionFlags & 1) != 0;
            if (mode == 2 && movementStart)
                h.SectionFlags |= 2;
            if (!movementStart || (h.SectionFlags & 2))
                h.BarNumber = NextBarNumber(q, b, simpleCounting ? 0 : h.Volta);
            if (mode == 1 && movementStart) {
                h.SectionFlags &= static_cast<uint8_t>(~2u);
                restartPending = true;
            }
            if (restartPending && h.BarNumber > 0) {
                h.BarNumber = 1;
                restartPending = false;
            }
        }
    }
    return true;
}

void CopyTemplateBarAttributes(int voiceIndex, int templateVoice)
{
    TVoice* voice = VoiceAt(voiceIndex);
    TVoice* source = VoiceAt(templateVoice);
    if (!voice || !source || voice == source)
        return;
    // Only the bars both voices have are copied; a missing voice or the template voice itself
    // changes nothing.
    const int count = std::min(voice->Bars.Count(), source->Bars.Count());
    for (int i = 0; i < count; ++i)
        CopyBarAttributes(voice->Bars[i], templateVoice, i);
}

std::vector<int> BarsHoldingSelection(int voiceIndex)
{
    std::set<int> bars;
    TVoice* voice = VoiceAt(voiceIndex);
    if (!voice)
        return {};
    // Entries pointing to EmptyBar, or to a bar no longer at its recorded index in this voice, are
    // ignored; the set returns the indexes sorted and without duplicates.
    for (const TSelectionEntry& entry : ActiveBuffer().Entries)
        if (entry.Voice == voiceIndex && entry.Bar && entry.Bar != EmptyBar && entry.Bar->BarIndex >= 0
            && entry.Bar->BarIndex < voice->Bars.Count() && voice->Bars[entry.Bar->BarIndex] == entry.Bar)
            bars.insert(entry.Bar->BarIndex);
    return { bars.begin(), bars.end() };
}

bool ReformatBars(int voiceIndex, const std::vector<int>& bars, const TFormatSet& set)
{
    TVoice* voice = VoiceAt(voiceIndex);
    if (!voice)
        return false;
    std::vector<TBar*> targets;
    // Indexes out of range are dropped, and the function returns false before any undo entry when
    // none remain.
    for (int b : bars)
        if (b >= 0 && b < voice->Bars.Count())
            targets.push_back(voice->Bars[b]);
    if (targets.empty())
        return false;
    bool otherVoices = false;
    for (TBar* bar : targets) {
        // The undo covers the whole work as soon as formatting may reach a bar of another voice.
        for (TBar* reached : BarsFormattingMayChange(bar, set))
            if (reached && reached != EmptyBar && reached->VoiceIndex != voiceIndex) {
                otherVoices = true;
                break;
            }
        if (otherVoices)
            break;
    }
    if (otherVoices)
        RecordWholeWorkUndo("Nachformatieren", ImageReformat);
    else
        RecordVoiceUndo("Nachformatieren", voiceIndex, ImageReformat);
    for (TBar* bar : targets)
        FormatBar(bar, set);
    return true;
}

std::string TenthsToText(int tenths)
{
    // One decimal place; for example 25 gives 2.5.
    return FloatToStrF(tenths / 10.0, TFloatFormat::ffFixed, 15, 1);
}

int TenthsFromText(const std::string& text)
{
    // Rounded to the nearest tenth and clamped to the 16-bit range; for example "2.54" gives 25.
    const double value = std::round(StrToFloatLoose(text) * 10);
    return static_cast<int>(std::clamp(value, -32768.0, 32767.0));
}

} // namespace mvd
