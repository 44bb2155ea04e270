/*
 * Enters notes, rests and grace notes from a key code into the cursor's voice, bar and element
 * (Cursor.Stiak, Taak and Elak). EnterNoteOrRest turns the key into a TKeyPitch and shapes the
 * global Entry.InputTemplate. It takes the layer ends and closed layers that LayerScan collects,
 * then picks a layer and position by entry variant. In input mode 0 it either appends a copy of
 * the template, or first moves to the next or a new bar through AdvanceBar. Mode 1 repitches the
 * selection, and modes 5 and 8 insert grace notes. Undo is recorded before each change, and every
 * exit goes through endEntry.
 */
#include "NoteEntry.h"

#include "BarSpaces.h"
#include "Delphi.h"
#include "EntryContext.h"
#include "EntryUndo.h"
#include "FormatHelpers.h"
#include "Hooks.h"
#include "InputCommands.h"
#include "NoteValues.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "RestsSlursArticulation.h"
#include "Selection.h"
#include "StemsAndBeams.h"
#include "StoredBarLimit.h"
#include "Work.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mvd {

using namespace fmt;

namespace {

constexpr const char* LayerFullText = "Ebene in diesem Takt vollst\xE4ndig! Einf\xFCgen dieses Notenwerts nicht m\xF6glich";
constexpr const char* NoFitText = "Einf\xFCgen dieses Notenwerts nicht m\xF6glich";
constexpr const char* PastBarEndText = "Einf\xFCgen dieses Notenwerts im Takt nicht mehr m\xF6glich";
constexpr const char* NoValueFillsTheRoomLead = "Der Rest des Taktes entspricht keinem Notenwert! Ebene ";
constexpr const char* EntryCaption = "Noteneingabe";

// Uses the installed ClefAtPosition hook when there is one, otherwise the bar header's clef; a
// negative clef counts as 0.
int ClefInForceAt(TBar* bar, int position)
{
    const auto& hook = EditingHooks().ClefAtPosition;
    const int clef = hook ? hook(bar, position) : bar->Header.Clef;
    return clef < 0 ? 0 : clef;
}

// The clef's offset of the pitch arithmetic, octave bits included; clefs
// without pitch (tablature, percussion, ...) count as the treble clef.
int ClefOffsetForEntry(int clef)
{
    // The low four bits select the clef; numbers above 9 take clef 0's offset, and bits 128 and 64
    // each shift it by seven steps.
    const int number = clef & 15;
    int offset = number <= 9 ? ApplyClefOffset(0, number) : ApplyClefOffset(0, 0);
    if (clef & 128)
        offset -= 7;
    if (clef & 64)
        offset += 7;
    return offset;
}

bool IsPitchKeyLayout() { return Modes.KeyLayout == 1 || Modes.KeyLayout == 2 || Modes.KeyLayout == 9; }

bool ValidStep(int step) { return step >= 1 && step < 50; }

// The code's magnitude, capped at 10, less one: code -3 gives instrument 2 and codes from 10 up
// give 9.
int PercussionInstrument(int code) { return std::min(std::abs(code), 10) - 1; }

int PercussionStep(int instrument) { return 26 - ParameterSet().PercussionStaffPosition(instrument); }

// The new element takes the template's attributes; its id and layout index
// stay its own.
void TakeAttributes(TScoreElement* target, const TScoreElement& source)
{
    // Only the packed attributes are copied, so fields outside them, such as LayoutIndex, keep
    // what NewElement gave them.
    target->Packed = source.Packed;
}

// Keeps, for each of the first four layers still open, the index of the rest or note with the
// latest position; cue-size elements are ignored, and on equal positions the earlier index stays.
void AddLayerEnd(TBar* bar, int i)
{
    TScoreElement* e = bar->Elements[i];
    const int layer = GetElementLayer(e);
    if (!IsRestOrNote(e) || GetCueSize(e) || layer > 3 || Entry.LayerClosed[static_cast<size_t>(layer)])
        return;
    TEntryLayerEnd& end = Entry.LayerEnds[static_cast<size_t>(layer)];
    if (Pos(e) > end.End) {
        end.End = Pos(e);
        end.Index = i;
    }
}

void LayerScan(TBar* bar, int nominal)
{
    // LayerClosed is not cleared here, so a layer closed earlier in this bar stays closed;
    // AdvanceBar clears the flags when the bar changes.
    ResetElementFormatting(&Entry.InputTemplate);
    Entry.LayerEnds.fill(TEntryLayerEnd());
    for (TScoreElement* e : TBarElements(bar)) {
        // Layers above 12 share the slot of layer 12.
        const size_t layer = static_cast<size_t>(std::min(GetElementLayer(e), 12));
        if (IsRestOrNote(e) && !GetCueSize(e) && Pos(e) + GetElementDuration(e) >= nominal)
            Entry.LayerClosed[layer] = true;
        // With the bar closed incomplete, every layer holding any element is closed.
        if (Entry.CloseBarIncomplete)
            Entry.LayerClosed[layer] = true;
    }
    for (int i = 0; i < bar->Elements.Count(); ++i)
        AddLayerEnd(bar, i);
    const int denominator = bar->Header.Denominator;
    for (size_t layer = 0; layer < 4; ++layer) {
        TEntryLayerEnd& end = Entry.LayerEnds[layer];
        if (Entry.LayerClosed[layer] || end.Index < 0)
            continue;
        TScoreElement* last = bar->Elements[end.Index];
        // From here on End is where the layer's last element ends, not where it starts.
        end.End = Pos(last) + GetElementDuration(last);
        // Triplets leave ends just off the beat; they snap when close to it.
        if (Round(100 * end.End) != Trunc(100 * end.End) && denominator > 0) {
            const double beat = 128.0 / denominator;
            const double f = Frac((end.End - 1) / beat);
            if (f < 0.01 || f > 0.99)
                end.End = static_cast<double>(Round(end.End));
        }
        if (Round(end.End) >= nominal)
            Entry.LayerClosed[layer] = true;
    }
}

// The layer the write mode enters the template into, its value cut to the
// room left there; -1 when the bar is full. A room that no value fills
// (what an unfinished tuplet leaves when no note of it fills it, or less
// than the shortest value) closes its layer as the layer's lock would, and
// the note goes on into the next layer or bar: the bar never overflows and
// typing never stops in it.
int WriteLayerFor(TBar* bar, int nominal, int layerCount, TScoreElement& t)
{
    // Each pass takes the lowest open layer. A failed fit closes that layer with a warning, so
    // every pass closes one more and the loop ends, either with a layer that takes the value or
    // with -1.
    for (;;) {
        int a = 0;
        while (a < 12 && a <= layerCount && Entry.LayerClosed[static_cast<size_t>(a)])
            ++a;
        // Also -1 when the layer count caps the search or the layer reached is itself closed.
        if ((layerCount != 0 && a >= layerCount) || Entry.CloseBarIncomplete || Entry.LayerClosed[static_cast<size_t>(a)])
            return -1;
        if (FitEnteredValueIntoLayer(bar, nominal, a, &t))
            return a;
        Entry.LayerClosed[static_cast<size_t>(a)] = true;
        MainWindowHooks().warnung(NoValueFillsTheRoomLead + std::to_string(a + 1) + " unvollst\xE4ndig abgeschlossen");
    }
}

// Elements at end-of-bar positions stay: their stored position cannot go
// further and would wrap round to the start of the bar.
void MoveLayerFrom(TBar* bar, int layer, double position, double by)
{
    // Shifts the layer's elements at or after the entry position by the new element's duration to
    // make room for it; the cap keeps them one short of the end-of-bar position.
    for (int i = bar->Elements.Count() - 1; i >= 0; --i) {
        TScoreElement* x = bar->Elements[i];
        const double p = Pos(x);
        if (GetElementLayer(x) == layer && p >= position - PositionTolerance / 2 && p < EndOfBarPosition)
            SetElementPosition(x, std::min(p + by, EndOfBarPosition - 1));
    }
}

// The pitch the key gives the template; false: nothing to enter.
struct TKeyPitch {
    // False: the key gives no usable step and nothing is entered.
    bool Valid = true;
    bool SetsPitch = false;
    bool Rest = false;
    int Step = 0;
    // -1 in HeadType or Accidental leaves the element's value as it is.
    int HeadType = -1;
    int Accidental = -1;
};

TKeyPitch KeyPitch(int code, int mode)
{
    TKeyPitch k;
    const int a = std::abs(code);
    // Codes below 50, or any code from MIDI mode 3, give a step; code 50 gives a rest; any other
    // code changes nothing while staying valid.
    if (mode == 3 || a < 50) {
        if (IsPitchKeyLayout()) {
            k.Step = PitchFromInputKey(a, mode);
            k.Valid = ValidStep(k.Step);
            k.SetsPitch = true;
        } else if (Modes.KeyLayout == 4) {
            // Code 0 is read as code 1 so that it names instrument 0, not -1.
            const int instrument = PercussionInstrument(a == 0 ? 1 : a);
            k.Step = PercussionStep(instrument);
            k.HeadType = ParameterSet().PercussionHeadType(instrument);
            k.Valid = ValidStep(k.Step);
            k.SetsPitch = true;
        } else if (Modes.KeyLayout == 10) {
            k.Step = a;
            // In key layout 10 the step is the code's magnitude, and a negative code sets
            // accidental 1.
            k.Accidental = code < 0 ? 1 : 0;
            k.Valid = ValidStep(k.Step);
            k.SetsPitch = true;
        }
    } else if (code == 50) {
        k.Rest = true;
    }
    return k;
}

void ApplyKeyPitch(TScoreElement* e, const TKeyPitch& k)
{
    if (k.Rest) {
        SetElementKind(e, KindRest);
        return;
    }
    if (!k.SetsPitch)
        return;
    SetPitchStep(e, k.Step);
    if (k.HeadType >= 0)
        SetNoteHeadType(e, k.HeadType);
    if (k.Accidental >= 0) {
        SetAccidental(e, k.Accidental);
        // An accidental also takes the space before it that the parameter set gives.
        SetSpaceBefore(e, ParameterSet().AccidentalSpaceBefore(k.Accidental));
    }
}

bool TemplateCopies(int bit)
{
    // The bit selects one part of the template-voice copy; it counts only while copying is active.
    return ParameterSet().TemplateVoiceCopyActive && (ParameterSet().TemplateVoiceCopyBits() >> bit & 1);
}

void RhythmFromTemplateVoice(TBar* templateBar)
{
    TScoreElement& t = Entry.InputTemplate;
    if (!templateBar || !TemplateCopies(0))
        return;
    // Beam state starts at 0 and takes the highest beam of the matching elements; the other values
    // come from the last match.
    SetBeamState(&t, 0);
    for (TScoreElement* x : TBarElements(templateBar)) {
        // Positions must be exactly equal here, unlike the SamePos test for symbols.
        if (!IsRestOrNote(x) || GetCueSize(x) || Pos(x) != Pos(&t))
            continue;
        SetNoteValue(&t, GetNoteValue(x));
        SetDots(&t, GetDots(x));
        SetTupletNumber(&t, GetTupletNumber(x));
        SetTupletBase(&t, GetTupletBase(x));
        SetRelativeWidth(&t, GetRelativeWidth(x));
        if (GetBeamState(x) > GetBeamState(&t))
            SetBeamState(&t, GetBeamState(x));
    }
}

void SymbolsFromTemplateVoice(TBar* bar, TBar* templateBar)
{
    if (!templateBar || !ParameterSet().TemplateVoiceCopyActive)
        return;
    const TScoreElement& t = Entry.InputTemplate;
    const int bits = ParameterSet().TemplateVoiceCopyBits();
    const int count = templateBar->Elements.Count();
    for (int i = 0; i < count; ++i) {
        TScoreElement* x = templateBar->Elements[i];
        const int kind = GetElementKind(x);
        if (GetCueSize(x) || !SamePos(Pos(x), Pos(&t)))
            continue;
        const bool marks = kind == KindSlurStart || kind == KindSlurEnd || (kind >= KindStaccato && kind <= KindPortato);
        // Bit 2 copies dynamics, bit 4 slurs and articulation, bit 8 the other kinds from 72 to
        // 105.
        const bool copy = (kind == KindDynamics && (bits & 2)) || (marks && (bits & 4))
            || (kind >= 72 && kind <= 105 && !marks && kind != KindDynamics && (bits & 8));
        if (!copy)
            continue;
        TElementPtr e = NewElement();
        TakeAttributes(e.get(), *x);
        SetReferenceFlag(e.get(), false);
        SetLayoutSpecific(e.get(), false);
        if (marks)
            SetSymbolVerticalPosition(e.get(), GetPitchStep(const_cast<TScoreElement*>(&t)));
        if (kind == KindWord) {
            const size_t line = GetElementByte(x, 7);
            const std::string text = line < templateBar->TextLines.size() ? templateBar->TextLines[line] : std::string();
            // A word's text is appended to this bar's lines and its byte 7 repointed at the new
            // line, at most 255.
            SetElementByte(e.get(), 7, static_cast<uint8_t>(std::min<size_t>(bar->TextLines.size(), 255)));
            bar->TextLines.push_back(text);
        }
        bar->Elements.Add(std::move(e));
    }
}

// The new element at the end of the bar, with the template's attributes.
TScoreElement* AppendFromTemplate(TBar* bar, int layout)
{
    TElementPtr e = NewElement();
    TakeAttributes(e.get(), Entry.InputTemplate);
    if (layout >= 0) {
        // An element entered in a layout belongs to that layout alone.
        SetLayoutSpecific(e.get(), true);
        e->LayoutIndex = layout;
    }
    TScoreElement* raw = e.get();
    bar->Elements.Add(std::move(e));
    // The cursor follows the new element.
    Cursor.Elak = bar->Elements.IndexOf(raw);
    return raw;
}

void FitIntoOwnLayer(TBar* bar, TScoreElement* e)
{
    // Only plain notes in the full score and in input mode 0 are fitted into their layer.
    if (GetAbbreviation(e) || Cursor.CurrentLayout >= 0 || Modes.InputMode != 0)
        return;
    FitValueIntoLayer(bar, EntryNominalLength(Cursor.Stiak, Cursor.Taak), GetElementLayer(e), e, Cursor.Elak);
}

void SelectEntered()
{
    FreeListWithItems(&ActiveBuffer());
    MainWindowHooks().RelayoutBar(Cursor.Taak);
    MainWindowHooks().SelectSymbol(Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger, true);
    MainWindowHooks().DrawSelectionMarks();
}

// Whether moving on to the next bar needs a bar the voice cannot take: a
// work file stores no more, so the entry is refused with the work as it
// was (the status line says why).
bool AdvanceRefusedAtBarLimit()
{
    const TVoice* voice = VoiceList().Get(Cursor.Stiak);
    // More bars are needed when a new bar is forced or the cursor is in the voice's last bar.
    const bool adds = Entry.NextNoteInNewBar || (voice && Cursor.Taak + 1 >= voice->Bars.Count());
    if (!voice || !adds || HasRoomForBars(voice, 1))
        return false;
    MainWindowHooks().warnung(
        BarLimitRefusal(EntryCaption + std::string(" abgebrochen!"), voice->Bars.Count() + 1));
    return true;
}

// Moves the cursor into the next bar, creating it at the end of the voice
// or inserting it after the cursor bar. False: the new bar has no free layer.
bool AdvanceBar(TBar* bar, const TKeyPitch& pitch, int layout, TInputCommandResult& result)
{
    // Moving on into a bar the voice has changes the two bars; a bar made
    // for the note enters the voice and every layout, which only the whole
    // work takes back.
    TVoice* voice = VoiceList().Get(Cursor.Stiak);
    if (!Entry.NextNoteInNewBar && voice && Cursor.Taak + 1 < voice->Bars.Count())
        RecordBarsUndo(EntryCaption, { bar, voice->Bars[Cursor.Taak + 1] });
    else
        RecordWholeWorkUndo(EntryCaption);
    result.Refresh = true;
    MainWindowHooks().RelayoutBar(Cursor.Taak);
    Entry.CloseBarIncomplete = false;
    if (Modes.InputMode == 0 && (ParameterSet().ListeningSwitches() & 8))
        MidiHooks().PlayBarGong();

    TBarHeader kept = bar->Header;
    int key = bar->Header.Key;
    int numerator = bar->Header.Numerator;
    int denominator = bar->Header.Denominator;
    // Without a time change in the bar, the next bar gets this bar's metre display with bit 128
    // set.
    int metre = bar->Header.MetreDisplay | 128;
    bool metreChange = false;
    // The last time or key change in the bar wins; a time change at a position below 5 also resets
    // this bar's nominal length.
    for (TScoreElement* e : TBarElements(bar)) {
        if (GetElementKind(e) == KindTimeSignatureChange) {
            metreChange = true;
            numerator = GetElementByte(e, 6);
            denominator = GetElementByte(e, 7);
            metre = GetElementByte(e, 8);
            if (Pos(e) < 5 && denominator > 0)
                bar->Header.NominalLength = static_cast<uint16_t>(NominalBarLength(numerator, denominator));
        } else if (GetElementKind(e) == KindKeyChange) {
            key = GetElementByte(e, 7);
        }
    }
    kept.Clef = static_cast<uint8_t>(ClefInForceAt(bar, 2046));
    kept.Incomplete = 0;
    kept.Volta = 0;
    Entry.LayerClosed.fill(false);

    // Three cases: a forced new bar is inserted after the cursor bar, the voice's next bar gets
    // the cursor after its last element, or a bar is appended at the voice's end. Each layout is
    // told of an inserted or appended bar.
    if (Entry.NextNoteInNewBar) {
        InsertEmptyBar(Cursor.Stiak, Cursor.Taak + 1);
        for (int l = 0; l < LayoutList().Count(); ++l)
            EditingHooks().InsertBarInLayout(l, Cursor.Stiak, Cursor.Taak + 1);
        Entry.NextNoteInNewBar = false;
        Entry.EntryVariant = 1;
        Cursor.Taak += 1;
        Cursor.Elak = 0;
    } else if (Cursor.Taak + 1 < voice->Bars.Count()) {
        Cursor.Taak += 1;
        Cursor.Elak = voice->Bars[Cursor.Taak]->Elements.Count();
    } else {
        std::unique_ptr<TBar> created = CreateBar();
        ClearBar(created.get());
        // The appended bar starts with an empty metre; the empty-bar branch below fills its
        // header.
        created->Header.Numerator = 0;
        created->Header.Denominator = 0;
        created->Header.MetreDisplay = 128;
        TBar* added = voice->Bars.Add(std::move(created));
        added->BarIndex = voice->Bars.Count() - 1;
        added->VoiceIndex = Cursor.Stiak;
        Cursor.Taak = added->BarIndex;
        Cursor.Elak = 0;
        for (int l = 0; l < LayoutList().Count(); ++l)
            EditingHooks().InsertBarInLayout(l, Cursor.Stiak, Cursor.Taak);
    }
    TBar* next = GetBar(Cursor.Stiak, Cursor.Taak);
    MainWindowHooks().SetBarScrollPosition(Cursor.Taak);
    if (metreChange)
        ResetInputCursorState();

    TBar* templateBar = TemplateBarOf(Cursor.Stiak, Cursor.Taak);
    // An empty bar with a template bar takes the template's attributes, but this bar's clef, key,
    // staff lines and transposition key; other empty bars get a fresh header from the kept one.
    const bool empty = next->Elements.Count() == 0;
    if (templateBar && empty) {
        CopyBarAttributes(next, TemplateVoiceOf(Cursor.Stiak), Cursor.Taak);
        next->Header.Clef = kept.Clef;
        next->Header.Key = static_cast<uint8_t>(key);
        next->Header.StaffLines = kept.StaffLines;
        next->Header.TranspositionKey = kept.TranspositionKey;
        if (next->Header.SectionFlags != 0)
            ResetInputCursorState();
    } else if (empty) {
        const int number = NextBarNumber(Cursor.Stiak, Cursor.Taak, 0);
        TBarHeader h = kept;
        const int end = ParameterSet().DefaultEndBarline();
        h.EndBarline = static_cast<uint8_t>(end);
        h.EndBarlineSpacing = EndBarlineSpacing(ParameterSet(), std::min(end, 7));
        h.StartBarline = 0;
        h.StartBarlineSpacing = StartBarlineSpacing(ParameterSet(), 0);
        h.Reserved.Edit([](TBarReserved& r) { r.Words1.fill(0); });
        h.SectionFlags = 0;
        h.OutlineMark = 0;
        h.Numerator = static_cast<uint8_t>(numerator);
        h.Denominator = static_cast<uint8_t>(denominator);
        h.MetreDisplay = static_cast<uint8_t>(metre);
        h.NominalLength = static_cast<uint16_t>(NominalBarLength(numerator, denominator));
        h.Key = static_cast<uint8_t>(key);
        h.TextLineCount = 0;
        h.BarNumber = number;
        next->Header = h;
    }

    // Layer ends of the new bar, without snapping.
    const int nominal = EntryNominalLength(Cursor.Stiak, Cursor.Taak);
    // At least one layer and at most the four that LayerEnds tracks.
    const int layers = std::clamp(EntryLayerCount(), 1, 4);
    Entry.LayerEnds.fill(TEntryLayerEnd());
    for (int i = 0; i < next->Elements.Count(); ++i)
        AddLayerEnd(next, i);
    for (size_t l = 0; l < static_cast<size_t>(layers); ++l) {
        TEntryLayerEnd& end = Entry.LayerEnds[l];
        if (end.Index < 0)
            continue;
        TScoreElement* last = next->Elements[end.Index];
        // Unlike LayerScan, the ends are not snapped, and only an element after position 0 moves
        // End to its finish.
        if (Pos(last) > 0)
            end.End = Pos(last) + GetElementDuration(last);
        if (Round(end.End) >= nominal) {
            Entry.LayerClosed[l] = true;
            // A full layer's end moves to the end of the bar.
            end.End = EndOfBarPosition;
        }
    }
    Entry.BarFull = false;
    int layer = -1;
    for (int l = 0; l < layers; ++l)
        if (!Entry.LayerClosed[static_cast<size_t>(l)]) {
            layer = l;
            break;
        }
    // No open layer: the bar is marked full and nothing is entered.
    if (layer < 0) {
        Entry.BarFull = true;
        return false;
    }
    TScoreElement& t = Entry.InputTemplate;
    SetElementLayer(&t, layer);
    // An empty layer starts at position 1.
    SetElementPosition(&t, std::max(Entry.LayerEnds[static_cast<size_t>(layer)].End, 1.0));
    RhythmFromTemplateVoice(templateBar);
    ApplyKeyPitch(&t, pitch);
    SetRelativeWidth(&t, DefaultElementSpace(&t));
    TScoreElement* e = AppendFromTemplate(next, layout);
    if (GetElementKind(e) == KindRest)
        FormatRestHeights(next, Cursor.Elak, 0);
    if (Cursor.CurrentLayout < 0 && Modes.InputMode == 0)
        FitValueIntoLayer(next, nominal, GetElementLayer(e), e, Cursor.Elak);
    // Stems and rest heights are formatted around the new element only in layer 0; -1 is passed
    // otherwise.
    const int index = GetElementLayer(e) == 0 ? Cursor.Elak : -1;
    FormatStemDirections(next, index, 0);
    FormatRestHeights(next, index, 0);
    SymbolsFromTemplateVoice(next, templateBar);
    return true;
}

bool ChangesPitch(const TSelectionEntry& s)
{
    // An entry counts only while its element is still in its bar and is a rest or note.
    return s.Bar && s.Element && s.Bar->Elements.IndexOf(s.Element) >= 0 && IsRestOrNote(s.Element);
}

void ChangePitchOfSelection(int code, int mode, const TKeyPitch& pitch)
{
    // Works on a copy, so the entries stay fixed while the elements change.
    std::vector<TSelectionEntry> entries = ActiveBuffer().Entries;
    // A selection of symbols alone (the cursor on a bar's first symbol)
    // takes no pitch: the key changes nothing and leaves no step.
    if (std::none_of(entries.begin(), entries.end(), ChangesPitch))
        return;
    RecordBarsUndo("Notenh\xF6heneingabe", BarsOfSelection());
    std::vector<TBar*> changed;
    for (const TSelectionEntry& s : entries) {
        if (!ChangesPitch(s))
            continue;
        TScoreElement* e = s.Element;
        const int oldStep = GetPitchStep(e);
        if (pitch.Rest) {
            SetElementKind(e, KindRest);
            SetBeamState(e, 0);
        } else if (pitch.SetsPitch) {
            if (IsPitchKeyLayout() && IsRest(e))
                SetNoteHeadType(e, 0);
            ApplyKeyPitch(e, pitch);
        }
        // Slurs, brackets and articulation at the element's position that sit at its old step move
        // to the step computed from the key.
        const int newStep = PitchFromInputKey(std::abs(code), mode);
        for (int j = 0; j < s.Bar->Elements.Count(); ++j) {
            TScoreElement* x = s.Bar->Elements[j];
            const int kind = GetElementKind(x);
            const bool follows = (kind >= KindSlurStart && kind <= KindBracketEnd) || (kind >= KindStaccato && kind <= KindPortato);
            if (follows && SamePos(Pos(x), Pos(e)) && GetSymbolVerticalPosition(x, -1) == oldStep) {
                SetSymbolVerticalPosition(x, newStep);
                FormatArticulationCollision(s.Bar, j + 1);
            }
        }
        SetRelativeWidth(e, DefaultElementSpace(e));
        if (std::find(changed.begin(), changed.end(), s.Bar) == changed.end())
            changed.push_back(s.Bar);
    }
    // Each changed bar is formatted once.
    for (TBar* b : changed)
        FormatEntryBar(b);
}

} // namespace

int32_t PitchFromInputKey(int code, int mode)
{
    // A range of 10 or more takes the voice's input octave; otherwise only its last digit counts,
    // so 21 acts as 1.
    int range = ParameterSet().OctaveRange();
    if (range >= 10) {
        TVoice* voice = VoiceList().Get(Cursor.Stiak);
        range = voice ? voice->Header.InputOctave : 0;
    } else {
        range %= 10;
    }
    int p = 0;
    if (mode == 3) {
        int step = 0, accidental = -2;
        MidiHooks().MidiKeyToStaffStep(code, step, accidental);
        // In mode 3 the MIDI key is mapped to a staff step and shifted by 28.
        p = step + 28;
    } else {
        // Range 1 raises by seven steps and range 2 lowers; key layout 1 adds 14: code 5 with
        // range 1 in layout 2 gives 12.
        p = code == 50 ? 0 : code;
        if (code != 50 && range == 1)
            p += 7;
        else if (code != 50 && range == 2)
            p -= 7;
        if (Modes.KeyLayout == 1)
            p += 14;
    }
    if (Modes.KeyLayout == 1 || mode == 3)
        return p - ClefOffsetForEntry(ClefInForceAt(GetBar(Cursor.Stiak, Cursor.Taak), 255));
    return p;
}

void EnterNoteOrRest(int code, int mode, int layout, bool& chordFlag, TInputCommandResult& result)
{
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    if (bar == EmptyBar)
        return;
    const int layerCount = EntryLayerCount();
    // Every exit runs this, leaving chordFlag set exactly when EntryLayerCount() is 0.
    auto endEntry = [&] { chordFlag = layerCount == 0; };
    const TKeyPitch pitch = KeyPitch(code, mode);
    // Input mode 1 goes on with an invalid key, but its case changes nothing then.
    if (!pitch.Valid && Modes.InputMode != 1) {
        endEntry();
        return;
    }
    Entry.BarFull = false;
    TScoreElement& t = Entry.InputTemplate;
    const int nominal = EntryNominalLength(Cursor.Stiak, Cursor.Taak);
    TScoreElement* cursorElement = ElementAt(bar, Cursor.Elak);
    // A chord note takes the cursor element's position and layer instead of a new layer scan.
    if (!chordFlag) {
        LayerScan(bar, nominal);
    } else if (cursorElement) {
        SetElementPosition(&t, Pos(cursorElement));
        SetElementLayer(&t, GetElementLayer(cursorElement));
    }
    // A set that fixes the next value fixes a plain one: the dots belong to
    // the value they were set with and go with it.
    if (ParameterSet().DefaultNextNoteValue() == 1) {
        SetNoteValue(&t, 4);
        SetDots(&t, 0);
        SetTupletNumber(&t, 1);
        SetBeamState(&t, 0);
    } else if (ParameterSet().DefaultNextNoteValue() == 2) {
        SetNoteValue(&t, 5);
        SetDots(&t, 0);
        SetTupletNumber(&t, 1);
        SetBeamState(&t, 1);
    }
    SetStemLengthLocked(&t, false);
    SetStemDirectionLocked(&t, false);
    SetBeamLocked(&t, false);
    // The value before any fit changes the template; when a cut is reported, GiveTo is applied to
    // the template after the note is appended.
    const TChosenValue chosen(t);
    bool cut = false;

    bool recorded = false;
    const bool noteEntry = Modes.InputMode == 0 && !chordFlag && !Entry.NextNoteInNewBar;
    // Variant 1 appends at the end of the write layer and marks the bar full when no layer is
    // left. Variant 0 enters at the cursor element's position in its layer and refuses when the
    // layer is closed, the value does not fit, or it ends past the bar: end 100 with duration 32
    // in a nominal 128 gives 132 and is refused.
    if (noteEntry && Entry.EntryVariant == 1) {
        const int a = WriteLayerFor(bar, nominal, layerCount, t);
        if (a < 0) {
            Entry.BarFull = true;
        } else {
            cut = chosen.CutIn(t);
            // LayerEnds covers only layers 0 to 3; other layers count from 0.
            const double end = a < 4 ? Entry.LayerEnds[static_cast<size_t>(a)].End : 0;
            SetElementPosition(&t, std::max(end, 1.0));
            SetElementLayer(&t, a);
            RecordBarsUndo(EntryCaption, { bar });
            recorded = true;
            MoveLayerFrom(bar, a, Pos(&t), GetElementDuration(&t));
        }
    } else if (noteEntry && Entry.EntryVariant == 0) {
        const int layer = cursorElement ? std::min(GetElementLayer(cursorElement), 12) : 0;
        const double end = layer < 4 ? Entry.LayerEnds[static_cast<size_t>(layer)].End : 0;
        const char* refusal = nullptr;
        if (Entry.LayerClosed[static_cast<size_t>(layer)])
            refusal = LayerFullText;
        else if (!FitValueIntoLayer(bar, nominal, layer, &t, -1))
            refusal = NoFitText;
        else if (Round(GetElementDuration(&t) + end) > nominal)
            refusal = PastBarEndText;
        if (refusal) {
            MainWindowHooks().warnung(refusal);
            endEntry();
            return;
        }
        cut = chosen.CutIn(t);
        SetElementPosition(&t, cursorElement ? Pos(cursorElement) : 1.0);
        SetElementLayer(&t, layer);
        RecordBarsUndo(EntryCaption, { bar });
        recorded = true;
        MoveLayerFrom(bar, layer, Pos(&t), GetElementDuration(&t));
    }

    // A stem in its usual direction (down above the middle line, up below
    // it) takes length A, any other length B; formatting settles the rest.
    const int step = GetPitchStep(&t);
    const double stem = GetStemLength(&t);
    // A stem with a positive length above step 20, or a negative one at or below step 19, takes
    // length A; all others, step 20 included, take length B. The length is in tenths, and the stem
    // keeps its sign.
    const int length = (step > 20 && stem > 0) || (step <= 19 && stem < 0) ? ParameterSet().DefaultStemLengthA()
                                                                           : ParameterSet().DefaultStemLengthB();
    SetStemLength(&t, (stem < 0 ? -1 : 1) * length / 10.0);

    switch (Modes.InputMode) {
    case 0: {
        // A chord note copies the cursor element when it is a rest or note, otherwise the nearest
        // rest or note before it. DefaultNote at the cursor position is used when there is
        // neither.
        if (chordFlag && Cursor.Elak >= 0) {
            if (cursorElement && IsRestOrNote(cursorElement)) {
                t = *cursorElement;
            } else {
                t = DefaultNote;
                SetElementPosition(&t, cursorElement ? Pos(cursorElement) : 1.0);
                for (int i = std::min(Cursor.Elak, bar->Elements.Count()) - 1; i >= 0; --i)
                    if (IsRestOrNote(bar->Elements[i])) {
                        t = *bar->Elements[i];
                        break;
                    }
            }
            ResetElementFormatting(&t);
        }
        ApplyKeyPitch(&t, pitch);
        // A full bar outside a chord, or a forced new bar, moves the entry into the next bar
        // first.
        if ((Entry.BarFull && !chordFlag) || Entry.NextNoteInNewBar) {
            if (AdvanceRefusedAtBarLimit()) {
                endEntry();
                return;
            }
            const bool entered = AdvanceBar(bar, pitch, layout, result);
            result.Changed = true;
            if (!entered) {
                endEntry();
                return;
            }
            // The cursor moved, so the bar is fetched again.
            bar = GetBar(Cursor.Stiak, Cursor.Taak);
        } else {
            if (!recorded)
                RecordBarsUndo(EntryCaption, { bar });
            if (Entry.EntryVariant == 1 && !chordFlag) {
                const size_t layer = static_cast<size_t>(GetElementLayer(&t));
                // Variant 1 puts the note at its layer's end again, since the template may have
                // changed since.
                SetElementPosition(&t, std::max(layer < 4 ? Entry.LayerEnds[layer].End : 0.0, 1.0));
            }
            if (chordFlag)
                SetBeamState(&t, 0);
            RhythmFromTemplateVoice(TemplateBarOf(Cursor.Stiak, Cursor.Taak));
            SetRelativeWidth(&t, DefaultElementSpace(&t));
            TScoreElement* e = AppendFromTemplate(bar, layout);
            // The appended note is fitted into its layer, and the template takes its resulting
            // state for the next note.
            if (!GetAbbreviation(e) && Cursor.CurrentLayout < 0 && Modes.InputMode == 0) {
                const TChosenValue appended(*e);
                FitIntoOwnLayer(bar, e);
                cut = cut || appended.CutIn(*e);
                t = *e;
                ResetElementFormatting(&t);
                if (cut)
                    chosen.GiveTo(t);
            }
            // A rest key outside MIDI entry ends the beam group before the rest.
            if (code == 50 && mode != 3 && Cursor.Elak > 0)
                CloseBeamGroupBefore(bar, GetElementLayer(&t), static_cast<int>(Round(Pos(&t))));
            SymbolsFromTemplateVoice(bar, TemplateBarOf(Cursor.Stiak, Cursor.Taak));
        }
        FormatEntryBar(bar);
        result.Changed = true;
        endEntry();
        SelectEntered();
        return;
    }
    case 1:
        if (pitch.Valid)
            ChangePitchOfSelection(code, mode, pitch);
        endEntry();
        return;
    case 5:
    // Grace notes need a cursor element and a pitch layout, or layout 4 with a code below 50.
    case 8: {
        if (cursorElement) {
            SetElementPosition(&t, Pos(cursorElement));
            SetElementLayer(&t, GetElementLayer(cursorElement));
        }
        if (!cursorElement || !(IsPitchKeyLayout() || (Modes.KeyLayout == 4 && std::abs(code) < 50))) {
            endEntry();
            return;
        }
        RecordBarsUndo(EntryCaption, { bar });
        int index = Cursor.Elak;
        // A rest key gives step 0. In layout 4 the step is 20 at first and is replaced by the
        // percussion step and head after insertion.
        const int step = pitch.Rest ? 0 : (Modes.KeyLayout == 4 ? 20 : pitch.Step);
        InsertGraceNotes(step, index, bar, Modes.InputMode);
        // InsertGraceNotes moves the index only when it inserted a note; only then is the new note
        // finished and selected.
        if (index != Cursor.Elak) {
            Cursor.Elak = index;
            TScoreElement* g = bar->Elements[index];
            if (Modes.KeyLayout == 4) {
                SetPitchStep(g, pitch.Step);
                SetNoteHeadType(g, pitch.HeadType);
            }
            if (layout >= 0) {
                SetLayoutSpecific(g, true);
                g->LayoutIndex = layout;
            }
        }
        result.Changed = true;
        endEntry();
        return;
    }
    default:
        endEntry();
        return;
    }
}

} // namespace mvd
