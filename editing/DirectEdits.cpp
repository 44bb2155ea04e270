/*
 * Edits made straight on the selection or on the cursor bar: respelling notes, closing a bar
 * incomplete or filling it again, filling in missing bar lengths, setting the input value or
 * tuplet, taking over a similar bar, forming abbreviations and writing them out, moving the input
 * note, duplicating and splitting bars. Each command checks its preconditions first and returns
 * without change when they fail. It then records one undo entry (the touched bars, the cursor
 * voice, or the whole work when layouts or other voices are affected) and only then changes
 * anything. The selection is read through LiveEntries. Cursor.Stiak, Cursor.Taak and Cursor.Elak
 * name the voice, bar and element the commands start from, and are adjusted afterwards when
 * indices shift.
 */
#include "DirectEdits.h"

#include "BarFormatting.h"
#include "BarSpaces.h"
#include "BufferList.h"
#include "ClefCode.h"
#include "ElementIds.h"
#include "EntryContext.h"
#include "EntryUndo.h"
#include "Hooks.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "Selection.h"
#include "StoredBarLimit.h"
#include "Transcription.h"
#include "Work.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace mvd {

// The warning MoveInputNote shows when the shift would take the note before position 1 or to the
// end of the bar.
const char* const InputNoteMoveRefused = "Eingabenote kann nicht weiter verschoben werden!";
// These are the messages AbbreviationRefusal returns, one per check, in the order it checks: dots,
// tuplets, gaps, pitches, span.
const char* const AbbreviationDottedRefused
    = "Punktierte Noten k\xF6nnen nicht zu einer Abbreviatur zusammengefasst werden!";
const char* const AbbreviationTupletRefused
    = "Noten einer Xole k\xF6nnen nicht zu einer Abbreviatur zusammengefasst werden!";
const char* const AbbreviationGapRefused
    = "Nur l\xFC" "ckenlos aufeinanderfolgende Noten k\xF6nnen zu einer Abbreviatur zusammengefasst werden!";
const char* const AbbreviationPitchesRefused = "Eine Abbreviatur wiederholt eine Tonh\xF6he oder wechselt zwischen "
                                               "zwei Tonh\xF6hen ab: diese Noten k\xF6nnen nicht zusammengefasst "
                                               "werden!";
const char* const AbbreviationSpanRefused
    = "Die Noten f\xFCllen zusammen keinen Notenwert aus: eine Abbreviatur ist nicht m\xF6glich!";

namespace {

// Selection entries whose element still lies in its bar, in selection order.
std::vector<TSelectionEntry> LiveEntries()
{
    // Entries whose bar is EmptyBar, or whose element has since left its bar, are dropped, so no
    // command below edits a stale element.
    std::vector<TSelectionEntry> live;
    for (const TSelectionEntry& s : ActiveBuffer().Entries)
        if (s.Bar && s.Element && s.Bar != EmptyBar && s.Bar->Elements.IndexOf(s.Element) >= 0)
            live.push_back(s);
    return live;
}

// The voice, or nullptr for an index naming none (the list's own lookup
// throws).
TVoice* VoiceAt(int index)
{
    return index >= 0 && index < VoiceList().Count() ? VoiceList()[index] : nullptr;
}

// Each distinct bar once, in first-seen order, so an undo entry records a bar only once.
std::vector<TBar*> BarsOf(const std::vector<TSelectionEntry>& entries)
{
    std::vector<TBar*> bars;
    for (const TSelectionEntry& s : entries)
        if (std::find(bars.begin(), bars.end(), s.Bar) == bars.end())
            bars.push_back(s.Bar);
    return bars;
}

// Records the voice at Cursor.Stiak, with the cursor's bar and element indices passed along; the
// voice the caller works on is not a parameter.
void RecordVoiceUndo(const std::string& caption, int32_t image)
{
    TBufferSource source;
    source.Voice = VoiceAt(Cursor.Stiak);
    RecordBufferEntry(caption, BufferVoice, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak, source, UndoList(), image);
}

// Bars inserted into a voice also enter every layout: undo must take the
// layouts back with the voice.
void RecordVoiceOrWorkUndo(const std::string& caption, int32_t image)
{
    if (LayoutList().Count() > 0)
        RecordWholeWorkUndo(caption, image);
    else
        RecordVoiceUndo(caption, image);
}

// Null when the cursor voice is missing or Cursor.Taak lies outside its bars; every caller returns
// early on null.
TBar* CursorBar()
{
    TVoice* voice = VoiceAt(Cursor.Stiak);
    if (!voice || Cursor.Taak < 0 || Cursor.Taak >= voice->Bars.Count())
        return nullptr;
    return voice->Bars[Cursor.Taak];
}

// Only the low six bits of the clef code are compared: codes at or above FirstClefWithoutOctave
// make the bar unpitched, and RespellSelection skips its notes.
bool PitchedBar(const TBar* bar) { return (bar->Header.Clef & 0x3F) < FirstClefWithoutOctave; }

// 2 sharp, 3 natural, 4 flat: what the key gives the step under the clef.
int KeyAccidentalCode(const TBar* bar, int step)
{
    return 3 - KeyAccidentalForStep(ApplyClefOffset(step, bar->Header.Clef), bar->Header.Key - 8);
}

// Walks the bar from index from on, after the note respelled from step s0 with accidental a0 to
// step s1 with a1. A later note on s0 is moved to s1 when it has no accidental of its own, or when
// the accidental did not change. The first later plain note on s1 gets the key's accidental
// written, so a1 no longer reaches it, and the walk ends there. A note on s0 with a different
// accidental of its own also ends the walk.
void CarryAccidental(TBar* bar, int from, int s0, int a0, int s1, int a1)
{
    for (int i = from; i < bar->Elements.Count(); ++i) {
        TScoreElement* e = bar->Elements[i];
        if (!IsNoteKind(GetElementKind(e)))
            continue;
        const int step = GetPitchStep(e);
        const int own = GetAccidental(e);
        if (step == s0 && (a1 == a0 || own == 0)) {
            SetPitchStep(e, s1);
        } else if (step == s1 && own == 0) {
            SetAccidental(e, KeyAccidentalCode(bar, s1));
            return;
        } else if (step == s0 && own != 0 && own != a0) {
            return;
        }
    }
}

void SetTemplateWidth()
{
    // The width follows the value, tuplet and dots, so it must be set after those fields; the two
    // Apply functions read it back for the selected notes.
    SetRelativeWidth(&Entry.InputTemplate, DefaultElementSpace(&Entry.InputTemplate));
}

// Sets what the setter writes on every selected rest or note; records the
// bars first when any of them differs.
template <typename Differs, typename Apply>
bool ApplyToSelectedNotes(const std::string& caption, Differs differs, Apply apply)
{
    std::vector<TSelectionEntry> entries;
    for (const TSelectionEntry& s : LiveEntries())
        if (IsRestOrNoteKind(GetElementKind(s.Element)))
            entries.push_back(s);
    // Every entry is compared before anything is recorded, so a selection that would not change
    // leaves no undo entry.
    const bool changes = std::any_of(entries.begin(), entries.end(), [&](const TSelectionEntry& s) {
        return differs(s.Element);
    });
    if (!changes)
        return false;
    RecordBarsUndo(caption, BarsOf(entries));
    for (const TSelectionEntry& s : entries)
        apply(s.Element);
    return true;
}

// The value code and dots a span of score units gives; false: unchanged.
bool ValueOfSpan(int span, int& value, int& dots)
{
    // Span in score units to value code and dots: each halving of the span raises the code by one,
    // and a dotted entry is 1.5 times the undotted one. For example 24 = 16 × 1.5 gives code 5
    // with one dot, while 40 is not listed and is refused.
    static const std::map<int, std::pair<int, int>> table = {
        { 8, { 6, 0 } }, { 16, { 5, 0 } }, { 24, { 5, 1 } }, { 32, { 4, 0 } }, { 48, { 4, 1 } },
        { 64, { 3, 0 } }, { 96, { 3, 1 } }, { 128, { 2, 0 } }, { 256, { 1, 0 } },
    };
    const auto it = table.find(span);
    if (it == table.end())
        return false;
    value = it->second.first;
    dots = it->second.second;
    return true;
}

// A span missing from the table leaves the element as it was.
void ApplySpan(TScoreElement* e, int span)
{
    int value = 0;
    int dots = 0;
    if (ValueOfSpan(span, value, dots)) {
        SetNoteValue(e, value);
        SetDots(e, dots);
    }
}

// A beam joins only notes that can carry one, eighths and shorter: the
// written-out notes of a longer value stand plain.
int WrittenOutBeam(int value, int beam)
{
    // Value codes above 4 keep the beam state they are given; codes 4 and below get 0.
    return value > 4 ? beam : 0;
}

// A copy of the element placed later in the bar, without the flags a
// written-out note must not carry.
void AddWrittenOutCopy(TBar* bar, const TScoreElement* model, double position, int beam)
{
    // All packed fields come from the model and the id is fresh; the copy is appended at the end,
    // and FinishWrittenOut sorts the bar afterwards.
    TElementPtr copy = NewElement();
    copy->Packed = model->Packed;
    SetElementId(copy.get(), NextElementId(WorkHeader()));
    SetElementPosition(copy.get(), position);
    SetReferenceFlag(copy.get(), false);
    SetAbbreviation(copy.get(), false);
    SetLayoutSpecific(copy.get(), false);
    SetBeamState(copy.get(), WrittenOutBeam(GetNoteValue(copy.get()), beam));
    bar->Elements.Add(std::move(copy));
}

// The time the abbreviation stands for: its value with its dots. A
// tremolo's two notes share it, each counting half.
double AbbreviatedTime(TScoreElement* e)
{
    // Dots are taken modulo 4, and the factor is 2 − 1/2^dots: 1 with no dot, 1.5 with one, 1.75
    // with two. For example a value lasting 32 with one dot gives 48.
    const int dots = GetDots(e) % 4;
    return NoteValueDuration(GetNoteValue(e)) * (2.0 - 1.0 / (1 << dots));
}

// n plain notes of value g that fill the abbreviation's time, each step
// units after the one before; 0 when the fields make no sense (a value
// below the written one, steps under one unit, a time that no number of
// such notes fills).
int WrittenOutCount(TScoreElement* e, int& step)
{
    // g is the tuplet-number field, where MakeAbbreviation stores the value of the notes it
    // joined. For example, a time of 32 with a g lasting 8 gives n = 4 and step 8; a time of 48
    // with a step of 32 gives 1.5 and so 0.
    const int g = GetTupletNumber(e);
    const int value = GetNoteValue(e);
    if (g < value || g > 9 || value < -1)
        return 0;
    step = NoteValueDuration(g);
    const double n = AbbreviatedTime(e) / step;
    if (step < 1 || std::fabs(n - std::round(n)) > 1e-9)
        return 0;
    return static_cast<int>(std::round(n));
}

// Why the sorted notes cannot become one abbreviation that holds their
// time and gives them back when written out; nullptr when they can.
const char* AbbreviationRefusal(const std::vector<TScoreElement*>& notes, bool onePitch)
{
    // The notes must be sorted by position, with at least two of them; MakeAbbreviation ensures
    // both. The first failing check returns its message. The gap check expects each note to start
    // one first-note length after the one before, within 0.1.
    for (TScoreElement* e : notes) {
        if (GetDots(e) % 4 != 0)
            return AbbreviationDottedRefused;
        if (GetTupletFactor(e) != 1.0)
            return AbbreviationTupletRefused;
    }
    const double length = NoteValueDuration(GetNoteValue(notes.front()));
    for (size_t i = 1; i < notes.size(); ++i)
        if (std::fabs(GetElementPosition(notes[i]) - GetElementPosition(notes[i - 1]) - length) >= 0.1)
            return AbbreviationGapRefused;
    // A tremolo gives back its two pitches by turns.
    if (!onePitch) {
        // For example C E C E passes and C E E C fails; when the first two notes share a step, the
        // tremolo is refused at once.
        bool byTurns = GetPitchStep(notes[0]) != GetPitchStep(notes[1]);
        for (size_t i = 2; i < notes.size(); ++i)
            byTurns = byTurns && GetPitchStep(notes[i]) == GetPitchStep(notes[i - 2]);
        if (!byTurns)
            return AbbreviationPitchesRefused;
    }
    int value = 0;
    int dots = 0;
    // The joined time must be a span in the table: four notes of 8 give 32 and pass, three give 24
    // (dotted) and pass, five give 40 and are refused.
    if (!ValueOfSpan(static_cast<int>(length) * static_cast<int>(notes.size()), value, dots))
        return AbbreviationSpanRefused;
    return nullptr;
}

void FinishWrittenOut(TBar* bar, TScoreElement* selected)
{
    // Sorting moves indices, so when this is the cursor bar, Cursor.Elak is looked up again for
    // the selected element.
    SortBarElements(bar);
    if (bar->VoiceIndex == Cursor.Stiak && bar->BarIndex == Cursor.Taak)
        Cursor.Elak = bar->Elements.IndexOf(selected);
    FormatEntryBar(bar);
}

} // namespace

// Returns the BarIndex of the last bar processed in selection order (not the highest), or −1 when
// no unreferenced note of a pitched bar is selected.
int RespellSelection()
{
    std::vector<TSelectionEntry> notes;
    for (const TSelectionEntry& s : LiveEntries())
        if (IsNoteKind(GetElementKind(s.Element)) && !IsReference(s.Element) && PitchedBar(s.Bar))
            notes.push_back(s);
    if (notes.empty())
        return -1;
    // The carry changes other notes of the bars: the bars are recorded.
    RecordBarsUndo("Enharmonische Verwechslung", BarsOf(notes), 116);
    int lastBar = -1;
    for (const TSelectionEntry& s : notes) {
        TBar* bar = s.Bar;
        const int index = bar->Elements.IndexOf(s.Element);
        int key = 0;
        // The clef and key in force at the element, not the bar header's, decide the new spelling.
        const int clef = GetClefAndKeyAtElement(bar, bar->VoiceIndex, index, key);
        const int s0 = GetPitchStep(s.Element);
        const int a0 = GetAccidental(s.Element);
        TScoreElement respelled;
        PitchOfNoteInKey(bar, index, clef, respelled, key);
        // The note takes over every packed field of the scratch element that PitchOfNoteInKey
        // filled in.
        s.Element->Packed = respelled.Packed;
        const int s1 = GetPitchStep(s.Element);
        const int a1 = GetAccidental(s.Element);
        if (s1 != s0)
            CarryAccidental(bar, index + 1, s0, a0, s1, a1);
        lastBar = bar->BarIndex;
    }
    return lastBar;
}

std::string CloseOrRefillBar()
{
    // Returns the caption to show, or an empty string when there is no cursor bar.
    TBar* bar = CursorBar();
    if (!bar)
        return {};
    std::string text;
    if (Entry.EntryVariant == 0) {
        // Only the entry flags change: the bar itself stays as it is.
        if (Entry.NextNoteInNewBar) {
            Entry.NextNoteInNewBar = false;
            Entry.CloseBarIncomplete = false;
            return "Im Takt weiterschreiben";
        }
        Entry.NextNoteInNewBar = true;
        Entry.CloseBarIncomplete = true;
        return "N\xE4" "chste Note in eingef\xFCgten Takt setzen";
    }
    RecordBarsUndo("Takt unvollst\xE4ndig abschlie\xDF" "en", { bar });
    TBarHeader& h = bar->Header;
    // The flag toggles: a bar already incomplete gets its nominal length from the metre back and a
    // running number again.
    if (h.Incomplete) {
        h.Incomplete = 0;
        h.NominalLength = static_cast<uint16_t>(NominalBarLength(h.Numerator, h.Denominator));
        h.BarNumber = NextBarNumber(Cursor.Stiak, Cursor.Taak, h.Volta);
        text = "Takt wieder normal f\xFCllen";
        Entry.CloseBarIncomplete = false;
    } else {
        // The clamp keeps the cast into the 16-bit field from wrapping; for example a content
        // length of 70000 stores 65535.
        h.NominalLength = static_cast<uint16_t>(std::clamp(GetBarContentLength(bar), 0, 65535));
        h.Incomplete = 1;
        const TBar* previous = Cursor.Taak > 0 ? GetBar(Cursor.Stiak, Cursor.Taak - 1) : nullptr;
        // The bar stays unnumbered (0) when it starts a movement, is the voice's first bar, or has
        // its own start barline, or when the bar before has a start barline above 1 or is itself
        // incomplete.
        const bool unnumbered = (h.SectionFlags & 1) != 0 || Cursor.Taak == 0 || h.StartBarline != 0
            || (previous && (previous->Header.StartBarline > 1 || previous->Header.Incomplete != 0));
        h.BarNumber = unnumbered ? 0 : NextBarNumber(Cursor.Stiak, Cursor.Taak, h.Volta);
        text = "Takt unvollst\xE4ndig abschlie\xDF" "en (Auftakt/Schlu\xDFtakt)";
        Entry.CloseBarIncomplete = true;
    }
    FormatBar(bar, EntryFormatSet());
    return text;
}

int FillMissingBarLengths(int voiceIndex)
{
    // Returns how many bars got a length. Bars with a denominator of 0 are left alone, and with
    // nothing to fill no undo is recorded.
    TVoice* voice = VoiceAt(voiceIndex);
    if (!voice)
        return 0;
    std::vector<TBar*> missing;
    for (int b = 0; b < voice->Bars.Count(); ++b) {
        TBar* bar = voice->Bars[b];
        if (bar->Header.NominalLength == 0 && bar->Header.Denominator > 0)
            missing.push_back(bar);
    }
    if (missing.empty())
        return 0;
    RecordVoiceUndo("Taktbreiten nachtragen", 0);
    for (TBar* bar : missing)
        bar->Header.NominalLength = static_cast<uint16_t>(NominalBarLength(bar->Header.Numerator, bar->Header.Denominator));
    return static_cast<int>(missing.size());
}

bool ApplyInputTuplet(int tupletNumber, int tupletBase)
{
    // The template always changes; selected notes follow only in input mode 0, and the result says
    // whether any of them changed.
    TScoreElement& t = Entry.InputTemplate;
    SetTupletNumber(&t, tupletNumber);
    SetTupletBase(&t, tupletBase);
    SetTemplateWidth();
    if (Modes.InputMode != 0)
        return false;
    const int width = GetRelativeWidth(&t);
    return ApplyToSelectedNotes(
        "Xole",
        [&](TScoreElement* e) {
            return GetTupletNumber(e) != tupletNumber || GetTupletBase(e) != tupletBase || GetRelativeWidth(e) != width;
        },
        [&](TScoreElement* e) {
            SetTupletNumber(e, tupletNumber);
            SetTupletBase(e, tupletBase);
            SetRelativeWidth(e, width);
        });
}

bool ApplyInputNoteValue(int value, int tupletNumber, int tupletBase, int dots)
{
    TScoreElement& t = Entry.InputTemplate;
    SetNoteValue(&t, value);
    SetTupletNumber(&t, tupletNumber);
    SetTupletBase(&t, tupletBase);
    SetDots(&t, dots);
    SetTemplateWidth();
    bool changed = false;
    if (Modes.InputMode == 0) {
        const int width = GetRelativeWidth(&t);
        changed = ApplyToSelectedNotes(
            "Notenwert",
            [&](TScoreElement* e) {
                return GetNoteValue(e) != value || GetTupletNumber(e) != tupletNumber
                    || GetTupletBase(e) != tupletBase || GetDots(e) != dots || GetRelativeWidth(e) != width;
            },
            [&](TScoreElement* e) {
                SetNoteValue(e, value);
                SetTupletNumber(e, tupletNumber);
                SetTupletBase(e, tupletBase);
                SetDots(e, dots);
                SetRelativeWidth(e, width);
            });
    }
    // The last tuplet is remembered from the template even when no selected note was changed.
    Entry.LastTupletNumber = GetTupletNumber(&t);
    Entry.LastTupletBase = GetTupletBase(&t);
    return changed;
}

namespace {

// The elements of the source appended to the target with fresh ids (or as
// references to them), partners and playback directives following along.
void CopyElementsInto(TBar* target, const TBar* source, bool asReferences)
{
    // The first pass copies the elements and maps each old id to its new one.
    const int first = target->Elements.Count();
    std::map<int32_t, int32_t> newIds;
    for (const auto& e : source->Elements) {
        TElementPtr copy = NewElement();
        *copy = *e;
        SetElementId(copy.get(), NextElementId(WorkHeader()));
        newIds[e->Id] = copy->Id;
        // A reference copy points back to the source element by id, untransposed and at octave 0.
        if (asReferences) {
            SetElementSourceId(copy.get(), e->Id);
            SetReferenceFlag(copy.get(), true, 0);
            SetReferenceTransposed(copy.get(), false);
            SetReferenceOctave(copy.get(), 0);
            copy->Extras.ForgetSource();
        }
        target->Elements.Add(std::move(copy));
    }
    // Only the appended elements get their partner ids remapped; a partner outside the source
    // keeps its old id.
    for (int i = first; i < target->Elements.Count(); ++i) {
        TScoreElement* e = target->Elements[i];
        const auto it = newIds.find(e->PartnerId);
        if (e->PartnerId != -1 && it != newIds.end())
            e->PartnerId = it->second;
    }
    // A directive is copied only when its element was copied; the new directive gets the new id
    // and the pointer to the new element.
    for (const TPlaybackDirective& d : source->Directives) {
        const auto it = newIds.find(d.ElementId);
        if (it == newIds.end())
            continue;
        TPlaybackDirective copy = d;
        copy.ElementId = it->second;
        copy.Element = nullptr;
        for (int i = first; i < target->Elements.Count(); ++i)
            if (target->Elements[i]->Id == it->second)
                copy.Element = target->Elements[i];
        target->Directives.push_back(copy);
    }
}

// Empties the bar and gives it the source's header, texts and elements.
// Words and labels name text lines by index, so the lines come along.
void TakeOverBar(TBar* target, const TBar* source, bool asReferences, bool header)
{
    ClearBar(target);
    // Without header the target keeps its own header, while texts and elements are still replaced.
    if (header)
        target->Header = source->Header;
    target->TextLines = source->TextLines;
    CopyElementsInto(target, source, asReferences);
}

// A command that adds a bar to the cursor voice asks first: at the most
// bars a work file stores it is refused, with a message.
bool RefusedAtBarLimit(const char* lead)
{
    // True means refused, with the message shown; a missing cursor voice gives false and leaves
    // the check to the caller.
    const TVoice* voice = VoiceAt(Cursor.Stiak);
    if (!voice || HasRoomForBars(voice, 1))
        return false;
    MainWindowHooks().ShowMessage(BarLimitRefusal(lead, voice->Bars.Count() + 1));
    return true;
}

} // namespace

// Only in input mode 0. The search callback names a similar bar. When it reports complete, the bar
// after the match is copied into a new bar after the cursor bar; otherwise the cursor bar itself
// is replaced by the match. The stored parameter byte decides whether the elements come in as
// references.
bool InsertMemoryBar(const TSimilarBarSearch& search)
{
    if (Modes.InputMode != 0)
        return false;
    TBar* current = CursorBar();
    if (!current)
        return false;
    int barFound = -1;
    int voiceFound = -1;
    bool complete = false;
    if (!search || !search(Cursor.Stiak, Cursor.Taak, barFound, complete, voiceFound))
        return false;
    TVoice* matchVoice = VoiceAt(voiceFound);
    if (!matchVoice || barFound < 0 || barFound >= matchVoice->Bars.Count())
        return false;
    const bool asReferences = ParameterSet().Stored[TParameterSet::PatternMemoryAsReferenceByte] != 0;
    TBar* match = matchVoice->Bars[barFound];
    // Taking a bar over onto itself would clear the source while copying from it.
    if (match == current)
        return false;
    if (complete) {
        // A bar follows the match and does not begin another movement.
        if (barFound + 1 >= matchVoice->Bars.Count() || (matchVoice->Bars[barFound + 1]->Header.SectionFlags & 1))
            return false;
        if (RefusedAtBarLimit("Memory-Takt einf\xFCgen abgebrochen!"))
            return false;
        RecordWholeWorkUndo("Takt als Referenz \xFC" "bernehmen", 71);
        TBar* next = matchVoice->Bars[barFound + 1];
        TVoice* voice = VoiceAt(Cursor.Stiak);
        // Read before the new bar exists, since creating it raises the count; only a bar appended
        // at the end is added to the layouts here.
        const bool append = Cursor.Taak + 1 >= voice->Bars.Count();
        TBar* created = CreateBarFromPrevious(voice, Cursor.Taak + 1);
        if (const int templateVoice = TemplateVoiceOf(Cursor.Stiak); templateVoice >= 0)
            CopyBarAttributes(created, templateVoice, Cursor.Taak + 1);
        if (append)
            for (int l = 0; l < LayoutList().Count(); ++l)
                EditingHooks().InsertBarInLayout(l, Cursor.Stiak, Cursor.Taak + 1);
        // An empty following bar leaves the new bar as CreateBarFromPrevious made it.
        if (next->Elements.Count() > 0)
            TakeOverBar(created, next, asReferences, true);
        // The cursor moves onto the new bar with no element chosen.
        Cursor.Taak += 1;
        Cursor.Elak = -1;
    } else {
        RecordWholeWorkUndo("Takt als Referenz \xFC" "bernehmen", 71);
        TakeOverBar(current, match, asReferences, true);
        Cursor.Elak = -1;
    }
    return true;
}

bool MakeAbbreviation()
{
    if (!CanMakeAbbreviation(&ActiveBuffer()))
        return false;
    std::vector<TSelectionEntry> live = LiveEntries();
    // Every selection entry must still be live, and at least two must be selected.
    if (live.size() != ActiveBuffer().Entries.size() || live.size() < 2)
        return false;
    // One bar of one voice: a selection over voices names several bars of
    // the same index.
    TBar* bar = live.front().Bar;
    for (const TSelectionEntry& s : live)
        if (s.Bar != bar)
            return false;
    std::vector<TScoreElement*> notes;
    for (const TSelectionEntry& s : live)
        notes.push_back(s.Element);
    std::stable_sort(notes.begin(), notes.end(),
        [](TScoreElement* a, TScoreElement* b) { return GetElementPosition(a) < GetElementPosition(b); });
    Terg_int common;
    GetSelectionCommonPitchStep(&ActiveBuffer(), common);
    // common.AllEqual decides the kind: one repeated pitch, or a tremolo between two.
    if (const char* refusal = AbbreviationRefusal(notes, common.AllEqual)) {
        MainWindowHooks().warnung(refusal);
        return false;
    }
    // The notes change within their bar: the bar is all the entry needs.
    RecordBarsUndo("Abbreviatur bilden", { bar }, 643);
    SortSelection(&ActiveBuffer());
    TScoreElement* first = notes.front();
    const int oldValue = GetNoteValue(first);
    const int span = NoteValueDuration(oldValue) * static_cast<int>(notes.size());
    SetAbbreviation(first, true);
    // The old value is kept in the tuplet-number field, where WrittenOutCount reads it as g, and
    // the value becomes that of the whole span.
    SetTupletNumber(first, oldValue);
    ApplySpan(first, span);
    size_t keep = 1;
    if (common.AllEqual) {
        // For example notes lasting 8 joined by three or four give spans 24 or 32: 24 gets beam
        // state 1, 32 gets 0.
        SetBeamState(first, span < 25 ? 1 : 0);
    } else {
        SetBeamState(first, 2);
        // Each note of the tremolo counts half: the second follows the
        // first by that half, and the later notes keep their places.
        TScoreElement* second = notes[1];
        SetAbbreviation(second, true);
        SetTupletNumber(second, oldValue);
        SetBeamState(second, 4);
        SetNoteValue(second, GetNoteValue(first));
        SetDots(second, GetDots(first));
        // For example a span of 32 with the first note at 1 puts the second at 17.
        SetElementPosition(second, GetElementPosition(first) + span / 2.0);
        keep = 2;
    }
    // From the end, so that the indices of the notes still to go hold.
    std::vector<int> doomed;
    for (size_t i = keep; i < notes.size(); ++i)
        doomed.push_back(bar->Elements.IndexOf(notes[i]));
    std::sort(doomed.rbegin(), doomed.rend());
    for (int index : doomed)
        if (index >= 0)
            DeleteElementAt(bar, index);
    // Keeps Cursor.Elak within the shortened bar.
    if (Cursor.Elak >= bar->Elements.Count())
        Cursor.Elak = bar->Elements.Count() - 1;
    return true;
}

// Returns how many abbreviations were written out; bars are recorded only when at least one passes
// the checks.
int WriteOutAbbreviations()
{
    std::vector<TSelectionEntry> live = LiveEntries();
    std::vector<TSelectionEntry> marked;
    for (const TSelectionEntry& s : live)
        if (IsNoteKind(GetElementKind(s.Element)) && GetAbbreviation(s.Element))
            marked.push_back(s);
    // What would be written out, checked before anything is recorded.
    auto partnerOf = [](TBar* bar, TScoreElement* e) -> TScoreElement* {
        // This finds the first abbreviation in the bar with beam state 4 in the same layer, not
        // necessarily the nearest one.
        for (TScoreElement* p : TBarElements(bar))
            if (p != e && GetAbbreviation(p) && GetBeamState(p) == 4 && GetElementLayer(p) == GetElementLayer(e))
                return p;
        return nullptr;
    };
    auto writable = [&](const TSelectionEntry& s) {
        int step = 0;
        const int n = WrittenOutCount(s.Element, step);
        const int beam = GetBeamState(s.Element);
        // A one-pitch abbreviation needs n ≥ 1; a tremolo's first note (state 2) needs n ≥ 2 and a
        // partner. Partners with state 4 and any other state are dropped, since each is written
        // out through its first note.
        if (beam < 2)
            return n >= 1;
        return beam == 2 && n >= 2 && partnerOf(s.Bar, s.Element) != nullptr;
    };
    std::erase_if(marked, [&](const TSelectionEntry& s) { return !writable(s); });
    if (marked.empty())
        return 0;
    RecordBarsUndo("Abbreviatur ausschreiben", BarsOf(marked), 644);
    int written = 0;
    for (const TSelectionEntry& s : marked) {
        TScoreElement* e = s.Element;
        TBar* bar = s.Bar;
        // An earlier write-out of the same tremolo took its partner along.
        if (bar->Elements.IndexOf(e) < 0 || !GetAbbreviation(e) || !writable(s))
            continue;
        int step = 0;
        const int n = WrittenOutCount(e, step);
        const int g = GetTupletNumber(e);
        const double position = GetElementPosition(e);
        // The dots belong to the abbreviation's value, not to the notes it
        // stands for.
        SetDots(e, 0);
        if (GetBeamState(e) < 2) {
            // The notes get beam states 2, 3 … 4 from first to last, filtered by WrittenOutBeam.
            // For example n 4, step 8, position 1: copies at 9, 17 and 25 with states 3, 3 and 4.
            SetBeamState(e, n > 1 ? WrittenOutBeam(g, 2) : 0);
            SetAbbreviation(e, false);
            SetNoteValue(e, g);
            SetTupletNumber(e, 1);
            for (int k = 1; k < n; ++k)
                AddWrittenOutCopy(bar, e, position + k * step, k == n - 1 ? 4 : 3);
        } else {
            TScoreElement* partner = partnerOf(bar, e);
            SetBeamState(e, WrittenOutBeam(g, 2));
            SetAbbreviation(e, false);
            SetNoteValue(e, g);
            SetTupletNumber(e, 1);
            SetAbbreviation(partner, false);
            SetNoteValue(partner, g);
            // The dots of e were cleared above, so the partner also ends with none.
            SetDots(partner, GetDots(e));
            SetTupletNumber(partner, 1);
            SetElementPosition(partner, position + step);
            SetBeamState(partner, WrittenOutBeam(g, n == 2 ? 4 : 3));
            // Copies alternate between e and partner: with n 4, a copy of e lands at position +
            // 2·step and a copy of partner at + 3·step, the last with state 4. With n 2 no copy is
            // made.
            for (int k = 1; k <= n - 2; ++k)
                AddWrittenOutCopy(bar, k % 2 == 1 ? e : partner, position + (k + 1) * step, k == n - 2 ? 4 : 3);
        }
        FinishWrittenOut(bar, e);
        ++written;
    }
    return written;
}

bool MoveInputNote(int sign)
{
    TBar* bar = CursorBar();
    TScoreElement* cursor = bar ? ElementAt(bar, Cursor.Elak) : nullptr;
    if (!cursor || !IsRestOrNoteKind(GetElementKind(cursor)))
        return false;
    // For example a shift step of 4 with sign −1 moves a note at 3 to −1, which is below 1 and
    // refused.
    const double shift = sign * static_cast<double>(ParameterSet().ShiftStep());
    const double position = GetElementPosition(cursor);
    const int layer = GetElementLayer(cursor);
    if (position + shift < 1 || position + shift >= EndOfBarPosition) {
        MainWindowHooks().warnung(InputNoteMoveRefused);
        return false;
    }
    // Every element of the same layer within 0.1 of the position moves with it, so a chord stays
    // together.
    std::vector<TScoreElement*> chord;
    for (TScoreElement* e : TBarElements(bar))
        if (GetElementLayer(e) == layer && std::abs(GetElementPosition(e) - position) <= 0.1)
            chord.push_back(e);
    RecordBarsUndo(sign < 0 ? "Eingabenote nach vorne verschieben" : "Eingabenote nach hinten verschieben", { bar },
                   sign < 0 ? 21 : 23);
    for (TScoreElement* e : chord)
        SetElementPosition(e, GetElementPosition(e) + shift);
    SortBarElements(bar);
    // After sorting, Cursor.Elak follows the moved element.
    Cursor.Elak = bar->Elements.IndexOf(cursor);
    return true;
}

// Appends a copy of the voice's last bar, whichever bar the cursor is on. The copy continues the
// numbering, loses the movement-start bit, and becomes the cursor bar.
bool DuplicateLastBar()
{
    TVoice* voice = VoiceAt(Cursor.Stiak);
    if (!voice || voice->Bars.Count() == 0)
        return false;
    const int count = voice->Bars.Count();
    // Checked before the undo entry, so a refusal records nothing.
    if (RefusedAtBarLimit("Takt duplizieren abgebrochen!"))
        return false;
    RecordVoiceOrWorkUndo("Takt " + std::to_string(Cursor.Stiak + 1) + "/\xA7" + std::to_string(Cursor.Taak + 1)
                              + " duplizieren",
                          363);
    TBar* last = voice->Bars[count - 1];
    TBar* created = CreateBarFromPrevious(voice, count);
    AssignBar(created, last);
    created->Header.BarNumber = NextBarNumber(Cursor.Stiak, count, created->Header.Volta);
    created->Header.SectionFlags &= static_cast<uint8_t>(~1u);
    Cursor.Taak = count;
    MainWindowHooks().RelayoutBar(count);
    for (int l = 0; l < LayoutList().Count(); ++l)
        EditingHooks().InsertBarInLayout(l, Cursor.Stiak, count);
    FreeListWithItems(&ActiveBuffer());
    return true;
}

// Splits the cursor bar after the cursor element's position p, at the first later element. A copy
// inserted after it keeps what lies after p, and the original keeps the rest. Nothing is split
// when no element lies after p.
TSplitBarResult SplitBar()
{
    TBar* bar = CursorBar();
    TScoreElement* cursor = bar ? ElementAt(bar, Cursor.Elak) : nullptr;
    if (!cursor)
        return TSplitBarResult::NothingToSplit;
    const double p = GetElementPosition(cursor);
    double firstAfter = EndOfBarPosition;
    for (TScoreElement* e : TBarElements(bar))
        if (GetElementPosition(e) > p)
            firstAfter = std::min(firstAfter, GetElementPosition(e));
    if (firstAfter >= EndOfBarPosition)
        return TSplitBarResult::NothingToSplit;
    if (RefusedAtBarLimit("Takt trennen abgebrochen!"))
        return TSplitBarResult::Refused;
    RecordVoiceOrWorkUndo("Takt " + std::to_string(Cursor.Stiak + 1) + "/\xA7" + std::to_string(Cursor.Taak + 1)
                              + " trennen",
                          363);
    TVoice* voice = VoiceAt(Cursor.Stiak);
    TBar* created = voice->Bars.Insert(Cursor.Taak + 1, CreateBar());
    AssignBar(created, bar);
    created->Header.SectionFlags &= static_cast<uint8_t>(~1u);
    // The hook may also remove dependants, which can leave i past the end; the guard skips those
    // indices.
    for (int i = bar->Elements.Count() - 1; i >= 0; --i)
        if (i < bar->Elements.Count() && GetElementPosition(bar->Elements[i]) > p)
            EditingHooks().RemoveElementWithDependants(bar, i);
    bar->Header.EndBarline = 0;
    for (int i = created->Elements.Count() - 1; i >= 0; --i)
        if (GetElementPosition(created->Elements[i]) <= p)
            DeleteElementAt(created, i);
    // The first element after the split point starts the new bar.
    const double move = firstAfter - 1;
    for (TScoreElement* e : TBarElements(created))
        if (GetElementPosition(e) < EndOfBarPosition)
            SetElementPosition(e, GetElementPosition(e) - move);
    for (int l = 0; l < LayoutList().Count(); ++l)
        EditingHooks().InsertBarInLayout(l, Cursor.Stiak, Cursor.Taak + 1);
    // The original lost its later elements, so Cursor.Elak is pulled back within it.
    if (Cursor.Elak >= bar->Elements.Count())
        Cursor.Elak = bar->Elements.Count() - 1;
    MainWindowHooks().RelayoutBar(Cursor.Taak);
    return TSplitBarResult::Split;
}

} // namespace mvd
