#include "TextEntryKeys.h"

#include "ChordDiagrams.h"
#include "CursorStepping.h"
#include "Delphi.h"
#include "EntryContext.h"
#include "EntryUndo.h"
#include "FontRec.h"
#include "FontTable.h"
#include "FormatHelpers.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutItem.h"
#include "ParameterSet.h"
#include "ProcessState.h"
#include "Selection.h"
#include "SymbolEntry.h"
#include "SystemDef.h"
#include "SystemDefLookups.h"
#include "TextElementUpkeep.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_set>
#include <vector>

namespace mvd {

using namespace fmt;

namespace {

constexpr const char* TooManyTextsText = "Zuviele Texte im Takt!";
constexpr const char* SyllableTooLongText = "Text zu lang! Eine Silbe fasst h\xF6" "chstens 251 Zeichen.";
constexpr size_t MaxTextLines = 255;
constexpr uint8_t NewFlag = 0x02; // byte 5 of a text placeholder

bool Between(int v, int low, int high) { return v >= low && v <= high; }

// A selected element of the kind a key edits.
struct TTarget {
    TBar* Bar = nullptr;
    TScoreElement* E = nullptr;
};

std::vector<TTarget> SelectedOfKind(int kind)
{
    std::vector<TTarget> targets;
    for (const TSelectionEntry& s : ActiveBuffer().Entries)
        if (s.Bar && s.Bar != EmptyBar && s.Element && s.Element->Place.Bar == s.Bar
            && GetElementKind(s.Element) == kind)
            targets.push_back({ s.Bar, s.Element });
    return targets;
}

std::vector<TBar*> BarsOf(const std::vector<TTarget>& targets)
{
    std::vector<TBar*> bars;
    for (const TTarget& t : targets)
        if (std::find(bars.begin(), bars.end(), t.Bar) == bars.end())
            bars.push_back(t.Bar);
    return bars;
}

bool ReachesOtherBars(const std::vector<TBar*>& bars)
{
    TBar* cursorBar = GetBar(Cursor.Stiak, Cursor.Taak);
    return std::any_of(bars.begin(), bars.end(), [cursorBar](TBar* b) { return b != cursorBar; });
}

// A current voice and bar, which the keys that use the cursor need: a
// layout item that is no system line has none.
bool CursorOnVoice()
{
    if (Cursor.Stiak < 0 || Cursor.Stiak >= VoiceList().Count())
        return false;
    if (GetBar(Cursor.Stiak, Cursor.Taak) == EmptyBar)
        return false;
    if (Cursor.CurrentLayout < 0)
        return true;
    const TLayout* layout = LayoutList().Get(Cursor.CurrentLayout);
    const TLayoutItem* item = layout ? layout->Items.Get(Cursor.aktzeile) : nullptr;
    return item && item->Kind == ItemSystemLine;
}

void SetNewFlag(TScoreElement* e, bool on)
{
    const int b5 = GetElementByte(e, 5);
    SetElementByte(e, 5, static_cast<uint8_t>(on ? b5 | NewFlag : b5 & ~NewFlag));
}

// ---- chord symbols ------------------------------------------------------

// Fields of TChordSymbolFields.
enum : size_t {
    FNew = 0,
    FRoot = 1,
    FRootAccidental = 2,
    FUnderlined = 3,
    FBracketed = 4,
    FBass = 5,
    FBassAccidental = 6,
    FBassApostrophe = 8,
    FType = 10,
    FNaming1 = 11,
    FNaming2 = 12,
    FNaming3 = 13,
    FNumeric = 14,
    FApostrophe = 15,
    FVariant = 16,
    FRows = 17, // per row: filled, number, maj form, accidental
};

constexpr int RestRoot = 7;
constexpr int XTone = 10;
constexpr int Flat = 2;
constexpr size_t SheetNaming = 14;
constexpr size_t SheetInstrument = 16;

int Naming(const TChordSymbolFields& f, const TSystemDef& sheet)
{
    if (f[FNaming3])
        return sheet.SheetOptions[SheetNaming];
    return f[FNaming1] + 2 * f[FNaming2];
}

void SetNaming(TChordSymbolFields& f, int naming)
{
    f[FNaming1] = naming == 1;
    f[FNaming2] = naming == 2;
    f[FNaming3] = naming == 3;
}

// The value, or none when the field already holds it.
uint8_t Toggled(uint8_t current, int value) { return static_cast<uint8_t>(current == value ? 0 : value); }

// "B" on the root or the bass: the German H with a flat where the naming
// writes B for B flat; naming 0 turns to 2, which does.
uint8_t BFlatAccidental(TChordSymbolFields& f, const TSystemDef& sheet)
{
    if (Naming(f, sheet) == 0)
        SetNaming(f, 2);
    return Naming(f, sheet) == 2 ? Flat : 0;
}

void ChordRow(TChordSymbolFields& f, int row, int digit)
{
    const size_t first = FRows + 4 * static_cast<size_t>(row);
    const int number = (f[first] ? f[first + 1] : 0) * 10 + digit;
    if (number < 15) {
        f[first] = 1;
        f[first + 1] = static_cast<uint8_t>(number);
    } else {
        for (size_t k = 0; k < 4; ++k)
            f[first + k] = 0;
    }
}

bool KnownChordTag(int32_t tag)
{
    return tag == 201 || Between(tag, 300, 314) || Between(tag, 319, 325) || Between(tag, 327, 329)
        || Between(tag, 340, 346) || Between(tag, 350, 359) || Between(tag, 450, 469) || Between(tag, 380, 382)
        || Between(tag, 480, 482) || Between(tag, 490, 492) || tag == 384 || tag == 484 || tag == 494
        || tag == 369 || tag == 371 || tag == 373 || tag == 374 || Between(tag, 495, 504) || Between(tag, 515, 524)
        || tag == 510;
}

// "Begleitung aus letztem Takt wiederholen": the chord symbols of the bar
// before the cursor bar, once, as new elements of the cursor bar.
TInputCommandResult RepeatAccompaniment()
{
    TInputCommandResult result;
    result.Refresh = true;
    if (!CursorOnVoice() || Cursor.Taak <= 0)
        return result;
    TBar* from = GetBar(Cursor.Stiak, Cursor.Taak - 1);
    TBar* to = GetBar(Cursor.Stiak, Cursor.Taak);
    std::vector<TScoreElement*> chords;
    for (TScoreElement* e : TBarElements(from))
        if (GetElementKind(e) == KindChordSymbol)
            chords.push_back(e);
    if (chords.empty())
        return result;
    RecordBarsUndo("Akkord\xE4nderung", { to }, 171);
    for (TScoreElement* chord : chords) {
        TElementPtr copy = NewElement();
        const int32_t id = copy->Id;
        *copy = *chord;
        SetElementId(copy.get(), id);
        copy->PartnerId = -1;
        SetSymbolAttached(copy.get(), false);
        to->Elements.Add(std::move(copy));
    }
    result.Changed = true;
    return result;
}

// ---- numbers and figured bass ----------------------------------------

void NumberChange(int32_t tag, TScoreElement* e)
{
    if (Between(tag, 390, 399)) {
        const int digit = tag - 390;
        SetNewFlag(e, false);
        const int number = GetElementByte(e, 6) * 10 + digit;
        if (GetElementByte(e, 9) != 0) {
            SetElementByte(e, 6, static_cast<uint8_t>(digit));
            SetElementByte(e, 9, 0);
        } else {
            SetElementByte(e, 6, static_cast<uint8_t>(number <= 255 ? number : digit));
        }
        return;
    }
    const int b10 = GetElementByte(e, 10);
    switch (tag) {
    case 400: SetElementByte(e, 7, GetElementByte(e, 7) == 1 ? 0 : 1); break;
    case 401: SetElementByte(e, 7, GetElementByte(e, 7) == 2 ? 0 : 2); break;
    case 402: case 403: SetElementByte(e, 8, static_cast<uint8_t>(tag - 402)); break;
    case 404: SetElementByte(e, 10, static_cast<uint8_t>(b10 ^ 2)); break;
    case 405: SetElementByte(e, 10, static_cast<uint8_t>(b10 ^ 1)); break;
    case 406: SetElementByte(e, 10, static_cast<uint8_t>(b10 & 0xFC)); break;
    default: SetNewFlag(e, true); break; // 573
    }
}

bool KnownNumberTag(int32_t tag) { return Between(tag, 390, 399) || Between(tag, 400, 406) || tag == 573; }

// Figured-bass fields: the new flag, then rows oben, mitte, unten of five
// fields (figure, interval accidental, struck through, bracketed, in front).
constexpr size_t FigureFirst(int row) { return 1 + 5 * static_cast<size_t>(row); }

bool KnownFiguredBassTag(int32_t tag)
{
    const int row = tag / 100;
    const int key = tag % 100;
    return tag == 573
        || (Between(row, 3, 5)
            && (Between(key, 23, 25) || Between(key, 50, 59) || Between(key, 80, 82) || Between(key, 90, 92)));
}

void FiguredBassChange(int32_t tag, TFiguredBassFields& f)
{
    if (tag == 573) {
        f[0] = 1;
        return;
    }
    const size_t first = FigureFirst(tag / 100 - 3);
    const int key = tag % 100;
    if (key == 23)
        f[first + 3] = !f[first + 3];
    else if (key == 24)
        f[first + 4] = !f[first + 4];
    else if (key == 25)
        f[first + 2] = !f[first + 2];
    else if (key >= 50 && key <= 59) {
        f[first] = static_cast<uint8_t>(key == 50 ? 16 : key - 50);
        f[0] = 0;
    } else if (key >= 80 && key <= 82)
        f[first + 1] = static_cast<uint8_t>(key - 79);
    else
        f[first] = static_cast<uint8_t>(key == 90 ? 17 : key == 91 ? 19 : 18);
}

// "Strichanfang" and "Strichende": a long-line end at the cursor's
// figured-bass sign, placed by row, the two ends paired by the line number.
TInputCommandResult FiguredBassLine(int32_t tag, const TTextKeyContext& context)
{
    TInputCommandResult result;
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    TScoreElement* base = CursorOnVoice() ? ElementAt(bar, Cursor.Elak) : nullptr;
    if (!base || GetElementKind(base) != KindFiguredBass || !context.FiguredBassLineNumber)
        return result;
    const bool start = tag % 100 == 30;
    int32_t& number = *context.FiguredBassLineNumber;
    if (start) {
        const int free = GetFreeSpanNumber(KindLineStart, KindLineEnd, GetElementLayer(base));
        if (free < 0)
            return result;
        number = free;
    }
    RecordBarsUndo(start ? "Generalbassstricheingabe Anfang" : "Generalbassstricheingabe Ende", { bar },
        start ? 145 : 146);
    const int row = tag / 100 - 3;
    int p = Cursor.Elak;
    int q = p;
    AttachSymbolToElement(start ? KindLineStart : KindLineEnd, bar, p, context.Layout, q);
    TScoreElement* line = bar->Elements[p];
    SetSymbolVerticalPosition(line, 3.0 * (3 - row) + ParameterSet().FiguredBassBaseOffset());
    SetHorizontalOffset(line, start ? 10 : -10);
    SetElementByte(line, 11, static_cast<uint8_t>(std::clamp(number, 0, 127)));
    Cursor.Elak = q;
    result.Changed = true;
    return result;
}

// ---- lyrics -----------------------------------------------------------

// The Windows-1252 character a lyrics key appends; 0 for none.
uint8_t LyricsCharacter(int32_t tag)
{
    if (Between(tag, 300, 325))
        return static_cast<uint8_t>('a' + tag - 300);
    if (Between(tag, 340, 365))
        return static_cast<uint8_t>('A' + tag - 340);
    if (Between(tag, 380, 389))
        return static_cast<uint8_t>('0' + tag - 380);
    static constexpr std::array<std::pair<int32_t, uint8_t>, 31> others { {
        { 326, 0xFC }, { 327, 0xF6 }, { 328, 0xE4 }, { 329, 0xDF }, { 366, 0xDC }, { 367, 0xD6 }, { 368, 0xC4 },
        { 390, '+' }, { 391, '#' }, { 392, '-' }, { 393, '.' }, { 394, ',' }, { 400, '=' }, { 401, '!' },
        { 402, '"' }, { 403, 0xA7 }, { 404, '$' }, { 405, '%' }, { 406, '&' }, { 407, '/' }, { 408, '(' },
        { 409, ')' }, { 410, '*' }, { 411, '\'' }, { 412, '_' }, { 413, ':' }, { 414, ';' }, { 415, '?' },
        { 416, ' ' }, { 417, '-' }, { 0, 0 } } };
    for (const auto& [t, c] : others)
        if (t == tag)
            return c;
    return 0;
}

bool KnownLyricsTag(int32_t tag)
{
    return LyricsCharacter(tag) != 0 || Between(tag, 430, 444) || tag == 450;
}

// The text line of a syllable; a byte naming no line gets a new empty one,
// except in a bar that holds as many lines as a byte can name.
std::string* SyllableText(TBar* bar, TScoreElement* e)
{
    const size_t line = GetElementByte(e, 7);
    if (line < bar->TextLines.size())
        return &bar->TextLines[line];
    if (bar->TextLines.size() >= MaxTextLines) {
        MainWindowHooks().warnung(TooManyTextsText);
        return nullptr;
    }
    bar->TextLines.emplace_back();
    bar->Header.TextLineCount = static_cast<int32_t>(bar->TextLines.size());
    SetElementByte(e, 7, static_cast<uint8_t>(bar->TextLines.size() - 1));
    return &bar->TextLines.back();
}

std::string EditedText(int32_t tag, std::string text)
{
    if (tag == 450) {
        if (!text.empty())
            text.pop_back();
    } else if (const uint8_t c = LyricsCharacter(tag)) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// The font of the first listed word equal to the text, exactly.
std::optional<TFontRec> WordListFont(const TRecordList* list, const std::string& text)
{
    if (!list || text.empty())
        return std::nullopt;
    for (const std::vector<uint8_t>& record : *list)
        if (record.size() >= WordRecordSize && WordOfRecord(record) == text)
            return FontOfWordRecord(record);
    return std::nullopt;
}

// Whether the font would be added to the work's font table.
bool FontIsNew(const TFontRec& font)
{
    TWorkHeader scratch;
    scratch.FontTable = WorkHeader().FontTable;
    const size_t before = scratch.FontTable.size();
    FindFontInWork(scratch, font, 5, 6);
    return scratch.FontTable.size() > before;
}

// ---- step keys -------------------------------------------------------

// An element to make at a base element of a bar, with its position.
struct TMake {
    TBar* Bar = nullptr;
    TScoreElement* Base = nullptr;
    double Position = -1; // -1 keeps the base's
};

struct TStepPlan {
    std::vector<TMake> Makes; // a second one replaces the first
    TBar* FoundBar = nullptr; // a syllable of the verse found instead
    TScoreElement* Found = nullptr;
};

struct TStepper {
    int Layout;
    int Item = Cursor.aktzeile;
    int Entry = Cursor.LO_taktzeiger;

    // The next or previous element from the element, of the filter and the
    // layer (or of all layers): its bar and element.
    std::optional<std::pair<TBar*, TScoreElement*>> Step(TBar* bar, int element, bool back, int filter,
        int layer, bool allLayers, bool singleStep)
    {
        int voice = bar->VoiceIndex;
        int barIndex = bar->BarIndex;
        if (!StepElementCursor(Layout, back ? StepPrevious : StepNext, filter, layer, allLayers, singleStep, Item,
                Entry, element, barIndex, voice))
            return std::nullopt;
        TBar* reached = GetBar(voice, barIndex);
        TScoreElement* e = ElementAt(reached, element);
        if (!e)
            return std::nullopt;
        return std::make_pair(reached, e);
    }
    // The first (or, back, the last) rest or note of the bar.
    std::optional<std::pair<TBar*, TScoreElement*>> EdgeOf(TBar* bar, bool last)
    {
        if (!bar || bar == EmptyBar)
            return std::nullopt;
        return Step(bar, last ? bar->Elements.Count() : -1, last, StepRestsAndNotes, 0, true, true);
    }
};

int StepChoiceOf(int group)
{
    const TParameterSet& set = ParameterSet();
    return group == 3 ? set.ChordStepChoice() : group == 4 ? set.NumberStepChoice() : set.FiguredBassStepChoice();
}

int CodeOf(int group)
{
    static constexpr std::array<int, 4> codes { 262, 263, 265, 244 };
    return codes[static_cast<size_t>(group - 3)];
}

// The note of the cursor bar a number belongs to: on its layer, at its place,
// at the staff step it stands for; else the number itself.
TScoreElement* NumberStartNote(TBar* bar, TScoreElement* number)
{
    for (TScoreElement* e : TBarElements(bar))
        if (IsNote(e) && GetElementLayer(e) == GetElementLayer(number) && SamePos(e, number)
            && GetPitchStep(e) == GetSymbolVerticalPosition(number, -1))
            return e;
    return number;
}

TStepPlan PlanStep(int group, int key, TStepper& stepper)
{
    TStepPlan plan;
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    TScoreElement* cursor = ElementAt(bar, Cursor.Elak);
    const bool back = key == 61 || key == 71;
    const int choice = StepChoiceOf(group);
    TVoice* voice = VoiceList()[Cursor.Stiak];
    TBar* previous = Cursor.Taak > 0 ? voice->Bars[Cursor.Taak - 1] : nullptr;
    TBar* next = Cursor.Taak + 1 < voice->Bars.Count() ? voice->Bars[Cursor.Taak + 1] : nullptr;
    auto make = [&](const std::optional<std::pair<TBar*, TScoreElement*>>& at, double position) {
        if (at)
            plan.Makes.push_back({ at->first, at->second, position });
    };
    if (group == 6) {
        if (!cursor)
            return plan;
        const auto note = stepper.Step(bar, Cursor.Elak, back, StepNotesOnly, 0, true, false);
        if (!note)
            return plan;
        for (TScoreElement* e : TBarElements(note->first))
            if (GetElementKind(e) == KindWord && std::fabs(Pos(e) - Pos(note->second)) < 1
                && GetElementByte(e, 9) == Entry.CurrentVerse + 1) {
                plan.FoundBar = note->first;
                plan.Found = e;
                return plan;
            }
        make(note, -1);
        return plan;
    }
    if (!cursor)
        return plan;
    const bool positionStep = (key == 60 || key == 61) && Between(choice, 1, 5);
    const bool barStep = (key == 60 || key == 61) && choice == 6;
    if (positionStep) {
        static constexpr std::array<int, 5> units { 16, 32, 48, 64, 128 };
        const double target = Round(Pos(cursor)) + (back ? -1 : 1) * units[static_cast<size_t>(choice - 1)];
        if (target > 0 && target < bar->Header.NominalLength)
            plan.Makes.push_back({ bar, cursor, target });
        else if (back && previous) {
            const auto last = stepper.EdgeOf(previous, true);
            make(last, last ? Pos(last->second) : -1);
        } else if (!back && next) {
            make(stepper.EdgeOf(next, false), 1);
        }
        return plan;
    }
    if (barStep) {
        // Back steps to the first rest or note of the bar before.
        make(stepper.EdgeOf(back ? previous : next, false), 1);
        return plan;
    }
    if (group == 4) {
        TScoreElement* from = NumberStartNote(bar, cursor);
        TBar* fromBar = bar;
        // The layer of the cursor number, or of the number made on the way.
        int layer = GetElementLayer(cursor);
        // From a note the step goes note by note, through a chord too; from
        // the number itself (no note stands for it) to the next place.
        bool singleStep = IsNote(from);
        if (choice == 0 || key == 70 || key == 71) {
            const auto note = stepper.Step(bar, from->Place.Index, back, StepNotesOnly, 0, true, singleStep);
            if (note) {
                make(note, -1);
                fromBar = note->first;
                from = note->second;
                layer = GetElementLayer(from);
                singleStep = true;
            }
        }
        if (choice == 7)
            make(stepper.Step(fromBar, from->Place.Index, back, StepNotesOnly, layer, false, singleStep), -1);
        return plan;
    }
    // Count time: the next or previous rest or note of any layer.
    make(stepper.Step(bar, Cursor.Elak, back, StepRestsAndNotes, 0, true, false), -1);
    return plan;
}

// The bars holding placeholders nobody filled in, which the step removes.
void AddPlaceholderBars(std::vector<TBar*>& bars, const TScoreElement* kept)
{
    TVoice* voice = VoiceList()[Cursor.Stiak];
    for (const auto& owned : voice->Bars) {
        TBar* bar = owned.get();
        for (const auto& e : bar->Elements)
            if (e.get() != kept && IsEmptyTextElement(e.get(), bar)) {
                if (std::find(bars.begin(), bars.end(), bar) == bars.end())
                    bars.push_back(bar);
                break;
            }
    }
}

bool VoiceEndsEmpty()
{
    TVoice* voice = VoiceList()[Cursor.Stiak];
    return voice->Bars.Count() > 1 && voice->Bars[voice->Bars.Count() - 1]->Elements.Count() == 0;
}

// Carries out a step: makes what the plan names, moves the cursor, selects
// it and removes the placeholders left behind. The undo entry has been
// recorded.
void RunStep(int group, const TStepPlan& plan, const TStepper& stepper, const TTextKeyContext& context)
{
    bool moved = false;
    if (plan.Found) {
        Cursor.Taak = plan.FoundBar->BarIndex;
        Cursor.Elak = plan.Found->Place.Index;
        moved = true;
    }
    for (const TMake& m : plan.Makes) {
        int p = m.Base->Place.Index;
        int q = p;
        if (!EnterSymbol(m.Bar, CodeOf(group), p, context.Layout, q) || p == q)
            continue;
        TScoreElement* e = m.Bar->Elements[p];
        if (m.Position >= 0)
            SetElementPosition(e, m.Position);
        Cursor.Taak = m.Bar->BarIndex;
        Cursor.Elak = p;
        moved = true;
    }
    if (moved) {
        FreeListWithItems(&ActiveBuffer());
        if (Cursor.CurrentLayout >= 0) {
            Cursor.aktzeile = stepper.Item;
            Cursor.LO_taktzeiger = stepper.Entry;
        }
    }
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    TScoreElement* kept = ElementAt(bar, Cursor.Elak);
    AddToSelection(&ActiveBuffer(), Cursor.Stiak, Cursor.Taak, Cursor.Syzeizeiger, Cursor.Elak);
    RemoveEmptyTextElements(Cursor.Stiak, kept ? static_cast<int32_t>(kept->Id) : -1);
    // Placeholders before the cursor element in its bar may have gone.
    if (kept)
        Cursor.Elak = kept->Place.Index;
}

// A step planned and its undo entry recorded, before anything changed.
struct TPreparedStep {
    bool Valid = false;
    bool Recorded = false;
    int Group = 0;
    TStepPlan Plan;
    TStepper Stepper { -1 };
};

// Plans the step of a key and records one entry covering the selected bars,
// the cursor bar, the bars it makes elements in and those whose
// placeholders go, with the bars of a key that steps after its own change
// (the lyrics "-" and "_"). Nothing is recorded when nothing would change
// or when the caller recorded the whole work already.
TPreparedStep PrepareStep(int32_t tag, const char* caption, int32_t image, const std::vector<TBar*>& alsoChanged,
    bool recorded)
{
    TPreparedStep step;
    const int group = tag / 100;
    const int key = tag % 100;
    if (!Between(group, 3, 6) || (key != 60 && key != 61 && key != 70 && key != 71) || !CursorOnVoice())
        return step;
    step.Valid = true;
    step.Group = group;
    step.Stepper = TStepper { Cursor.CurrentLayout };
    // The stepping drops the empty bars at the voice's end, which a bar
    // entry cannot put back into the layouts.
    const bool wholeWork = !recorded && VoiceEndsEmpty();
    if (wholeWork)
        RecordWholeWorkUndo(caption, image);
    step.Recorded = wholeWork;
    step.Plan = PlanStep(group, key, step.Stepper);
    if (recorded || wholeWork)
        return step;
    std::vector<TBar*> bars = alsoChanged;
    const std::vector<TBar*> selected = BarsOfSelection();
    bars.insert(bars.end(), selected.begin(), selected.end());
    TBar* cursorBar = GetBar(Cursor.Stiak, Cursor.Taak);
    bars.push_back(cursorBar);
    for (const TMake& m : step.Plan.Makes)
        bars.push_back(m.Bar);
    // The element the cursor stays on keeps its placeholder.
    const TScoreElement* kept = step.Plan.Found ? step.Plan.Found : ElementAt(cursorBar, Cursor.Elak);
    std::vector<TBar*> placeholders;
    AddPlaceholderBars(placeholders, step.Plan.Makes.empty() ? kept : nullptr);
    if (step.Plan.Makes.empty() && !step.Plan.Found && placeholders.empty() && alsoChanged.empty())
        return step;
    bars.insert(bars.end(), placeholders.begin(), placeholders.end());
    RecordBarsUndo(caption, bars, image);
    step.Recorded = true;
    return step;
}

// ---- widening -------------------------------------------------------

class TSelectionAdder {
public:
    TSelectionAdder()
    {
        for (const TSelectionEntry& s : ActiveBuffer().Entries)
            m_selected.insert(s.Element);
    }
    // Appends the element unless it is selected already; the selection is
    // appended to directly, since a look-up per element would make
    // widening to a voice quadratic.
    void Add(TBar* bar, TScoreElement* e)
    {
        if (m_selected.insert(e).second)
            ActiveBuffer().Entries.push_back({ bar, Cursor.Stiak, e, Cursor.Syzeizeiger });
    }

private:
    std::unordered_set<const TScoreElement*> m_selected;
};

template <typename Wanted>
void SelectInVoice(Wanted wanted)
{
    TSelectionAdder adder;
    for (const auto& bar : VoiceList()[Cursor.Stiak]->Bars)
        for (TScoreElement* e : TBarElements(bar.get()))
            if (wanted(e))
                adder.Add(bar.get(), e);
}

template <typename Wanted>
void SelectInBar(TBar* bar, Wanted wanted)
{
    TSelectionAdder adder;
    for (TScoreElement* e : TBarElements(bar))
        if (wanted(e))
            adder.Add(bar, e);
}

} // namespace

const TSystemDef& ChordSheetInForce()
{
    if (Cursor.CurrentLayout >= 0) {
        if (const TLayout* layout = LayoutList().Get(Cursor.CurrentLayout))
            if (const TSystemDef* sheet = FindSystemDefOfLine(layout->Items, Cursor.aktzeile, Cursor.LO_taktzeiger))
                return *sheet;
    }
    return ConceptSystemDef();
}

void ApplyChordKey(int32_t tag, TChordSymbolFields& f, const TSystemDef& sheet)
{
    auto clearNew = [&f] { f[FNew] = 0; };
    auto clearNewAndNumeric = [&f] {
        f[FNew] = 0;
        f[FNumeric] = 0;
    };
    if (tag == 201) {
        if (f[FRoot] == RestRoot) {
            f[FRows + 1] = static_cast<uint8_t>(f[FRows + 1] + 1 > 5 ? 0 : f[FRows + 1] + 1);
            f[FRows] = 1;
        } else {
            f[FRoot] = RestRoot;
            f[FRows] = 1;
            f[FRows + 1] = 2;
            f[FRows + 2] = 0;
        }
        clearNewAndNumeric();
    } else if (tag == 300 || Between(tag, 302, 306)) {
        f[FRoot] = static_cast<uint8_t>(tag - 300);
        clearNewAndNumeric();
    } else if (tag == 301 || tag == 319) {
        f[tag == 301 ? FRoot : FBass] = tag == 301 ? 1 : 2;
        f[tag == 301 ? FRootAccidental : FBassAccidental] = 0;
        clearNewAndNumeric();
        if (Naming(f, sheet) == 1)
            SetNaming(f, 0);
    } else if (tag == 369 || tag == 371) {
        f[tag == 369 ? FRoot : FBass] = tag == 369 ? 1 : 2;
        clearNewAndNumeric();
        f[tag == 369 ? FRootAccidental : FBassAccidental] = BFlatAccidental(f, sheet);
    } else if (Between(tag, 307, 309)) {
        f[FRootAccidental] = Toggled(f[FRootAccidental], tag - 306);
        clearNew();
    } else if (tag == 310 || tag == 311) {
        f[tag == 310 ? FUnderlined : FBracketed] ^= 1;
        clearNew();
    } else if (tag == 313 || tag == 314) {
        f[tag == 313 ? FApostrophe : FBassApostrophe] ^= 1;
    } else if (Between(tag, 320, 325)) {
        static constexpr std::array<uint8_t, 6> basses { 1, 3, 4, 5, 6, 7 };
        f[FBass] = Toggled(f[FBass], basses[static_cast<size_t>(tag - 320)]);
        clearNew();
    } else if (Between(tag, 327, 329)) {
        f[FBassAccidental] = Toggled(f[FBassAccidental], tag - 326);
        clearNew();
    } else if (Between(tag, 340, 346)) {
        f[FType] = Toggled(f[FType], tag - 340);
        clearNew();
    } else if (Between(tag, 350, 359) || Between(tag, 450, 469)) {
        const int row = tag < 400 ? 0 : tag < 460 ? 1 : 2;
        ChordRow(f, row, tag % 10);
    } else if (Between(tag, 380, 382) || Between(tag, 480, 482) || Between(tag, 490, 492)) {
        const int row = tag < 400 ? 0 : tag < 490 ? 1 : 2;
        const size_t accidental = FRows + 4 * static_cast<size_t>(row) + 3;
        f[accidental] = Toggled(f[accidental], tag % 10 + 1);
    } else if (tag == 384 || tag == 484 || tag == 494) {
        const size_t form = FRows + 4 * static_cast<size_t>(tag == 384 ? 0 : tag == 484 ? 1 : 2) + 2;
        f[form] = static_cast<uint8_t>(f[form] + 1 > 6 ? 0 : f[form] + 1);
    } else if (tag == 373) {
        f[FNew] = 1;
    } else if (tag == 374) {
        f[FBass] = XTone;
        clearNew();
    } else if (Between(tag, 495, 504)) {
        f[FRoot] = static_cast<uint8_t>(tag - 495);
        f[FNumeric] = 1;
        clearNew();
    } else if (Between(tag, 515, 524)) {
        if (f[FNew])
            f[FRoot] = XTone;
        f[FBass] = static_cast<uint8_t>(tag - 515);
        f[FNumeric] = 1;
        clearNew();
    } else if (tag == 510) {
        TGuitarChordDiagram* diagram = nullptr;
        const int next = f[FVariant] + 1;
        f[FVariant] = static_cast<uint8_t>(
            FindGuitarChordDiagram(diagram, f, next, sheet.SheetOptions[SheetInstrument]) ? next : 0);
    }
}

TInputCommandResult ChordSymbolKey(int32_t tag, const TTextKeyContext&)
{
    TInputCommandResult result;
    result.Refresh = true;
    TParameterSet& set = ParameterSet();
    if (tag == 200) {
        set.SetChordStepChoice(set.ChordStepChoice() >= 6 ? 0 : set.ChordStepChoice() + 1);
        return result;
    }
    if (Between(tag, 362, 368)) {
        set.SetChordStepChoice(static_cast<uint8_t>(tag - 362));
        return result;
    }
    if (tag == 312)
        return RepeatAccompaniment();
    const std::vector<TTarget> targets = SelectedOfKind(KindChordSymbol);
    if (!KnownChordTag(tag) || targets.empty())
        return result;
    RecordSelectionUndo("Akkord\xE4nderung", 171);
    const TSystemDef& sheet = ChordSheetInForce();
    for (const TTarget& t : targets) {
        TChordSymbolFields fields;
        UnpackChordSymbol(t.E, fields);
        ApplyChordKey(tag, fields, sheet);
        PackChordSymbol(t.E, fields);
    }
    result.Changed = true;
    result.OtherBars = ReachesOtherBars(BarsOf(targets));
    return result;
}

TInputCommandResult NumberKey(int32_t tag)
{
    TInputCommandResult result;
    result.Refresh = true;
    TParameterSet& set = ParameterSet();
    if (tag == 200) {
        const int choice = set.NumberStepChoice();
        set.SetNumberStepChoice(choice == 0 ? 7 : choice == 7 ? 6 : 0);
        return result;
    }
    if (Between(tag, 300, 302)) {
        set.SetNumberStepChoice(tag == 300 ? 0 : tag == 301 ? 7 : 6);
        return result;
    }
    const std::vector<TTarget> targets = SelectedOfKind(KindNumbers);
    if (!KnownNumberTag(tag) || targets.empty())
        return result;
    RecordBarsUndo("Fingersatzeingabe", BarsOf(targets), 37);
    for (const TTarget& t : targets)
        NumberChange(tag, t.E);
    result.Changed = true;
    result.OtherBars = ReachesOtherBars(BarsOf(targets));
    return result;
}

TInputCommandResult FiguredBassKey(int32_t tag, const TTextKeyContext& context)
{
    TInputCommandResult result;
    TParameterSet& set = ParameterSet();
    if (tag == 200 || Between(tag, 562, 568)) {
        const int choice = set.FiguredBassStepChoice();
        set.SetFiguredBassStepChoice(tag == 200 ? (choice >= 6 ? 0 : choice + 1) : tag - 562);
        result.Refresh = true;
        return result;
    }
    if ((tag % 100 == 30 || tag % 100 == 31) && Between(tag / 100, 3, 5))
        return FiguredBassLine(tag, context);
    const std::vector<TTarget> targets = SelectedOfKind(KindFiguredBass);
    if (!KnownFiguredBassTag(tag) || targets.empty())
        return result;
    RecordSelectionUndo("Generalbasseingabe", 145);
    for (const TTarget& t : targets) {
        TFiguredBassFields fields;
        UnpackFiguredBass(t.E, fields);
        FiguredBassChange(tag, fields);
        PackFiguredBass(t.E, fields);
    }
    result.Changed = true;
    result.OtherBars = ReachesOtherBars(BarsOf(targets));
    return result;
}

namespace {

// A lyrics key (typed empty) or typed text (Windows-1252 bytes, tag 0).
TInputCommandResult EditLyrics(int32_t tag, const std::string& typed, const TTextKeyContext& context)
{
    TInputCommandResult result;
    result.Refresh = true;
    const std::vector<TTarget> targets = SelectedOfKind(KindWord);
    if ((typed.empty() && !KnownLyricsTag(tag)) || targets.empty())
        return result;
    // A work file keeps a bar's text line up to its limit: a syllable that
    // would grow beyond it keeps its text.
    bool tooLong = false;
    const auto edited = [&typed, tag, &tooLong](const std::string& text) {
        std::string longer = typed.empty() ? EditedText(tag, text) : text + typed;
        if (longer.size() <= MaxBarTextLineLength)
            return longer;
        tooLong = true;
        return text;
    };
    const bool lyricsMode = Modes.InputMode == 3;
    const bool steps = lyricsMode && (tag == 412 || tag == 392);
    const bool wordFonts = !lyricsMode && ParameterSet().FontsFromWordList();
    // A word-list font that the font table does not hold yet is added to
    // the work's header, which only a whole-work entry covers.
    bool newFont = false;
    for (const TTarget& t : targets) {
        const size_t line = GetElementByte(t.E, 7);
        const std::string text = line < t.Bar->TextLines.size() ? t.Bar->TextLines[line] : std::string();
        if (wordFonts)
            if (const std::optional<TFontRec> font = WordListFont(context.WordList, edited(text)))
                newFont = newFont || FontIsNew(*font);
    }
    const char* caption = "Liedtexteingabe";
    const std::vector<TBar*> bars = BarsOf(targets);
    if (newFont)
        RecordWholeWorkUndo(caption, 37);
    // The step after "-" and "_" belongs to the same entry: it is planned,
    // with the bars it reaches, before anything changes, and made after
    // every syllable took the character.
    TPreparedStep step;
    if (steps)
        step = PrepareStep(660, caption, 37, bars, newFont);
    if (!newFont && !step.Valid)
        RecordBarsUndo(caption, bars, 37);
    const int verseTag = tag - 430;
    for (const TTarget& t : targets) {
        std::string* text = SyllableText(t.Bar, t.E);
        if (text)
            *text = edited(*text);
        if (Between(tag, 430, 439)) {
            SetElementByte(t.E, 9, static_cast<uint8_t>(verseTag));
            if (lyricsMode) {
                Entry.CurrentVerse = static_cast<uint8_t>(verseTag == 0 ? 255 : verseTag - 1);
                // A syllable without verse stands where the first verse does.
                if (ParameterSet().AdjustSyllableOnVerse())
                    SetSymbolVerticalPosition(t.E,
                        ParameterSet().LyricsBaseOffset()
                            - ParameterSet().VerseSpacing() * (verseTag == 0 ? 0 : verseTag - 1));
            }
        } else if (Between(tag, 440, 442)) {
            SetElementByte(t.E, 6, static_cast<uint8_t>((GetElementByte(t.E, 6) & ~3) | (tag - 440)));
        } else if (tag == 443 || tag == 444) {
            const int box = GetElementByte(t.E, 10) & 7;
            SetElementByte(t.E, 10,
                static_cast<uint8_t>((GetElementByte(t.E, 10) & ~7) | (box == tag - 442 ? 0 : tag - 442)));
        }
        if (wordFonts && text)
            if (const std::optional<TFontRec> font = WordListFont(context.WordList, *text))
                SetElementByte(t.E, 8, FindFontInWork(WorkHeader(), *font, 5, 6));
    }
    if (tooLong)
        MainWindowHooks().warnung(SyllableTooLongText);
    result.Changed = true;
    result.OtherBars = ReachesOtherBars(bars);
    if (step.Valid) {
        RunStep(step.Group, step.Plan, step.Stepper, context);
        result.OtherBars = true;
    }
    return result;
}

} // namespace

TInputCommandResult LyricsKey(int32_t tag, const TTextKeyContext& context)
{
    return EditLyrics(tag, std::string(), context);
}

TInputCommandResult TypeLyricsText(const std::string& text, const TTextKeyContext& context)
{
    if (text.empty())
        return {};
    return EditLyrics(0, text, context);
}

TInputCommandResult StepKey(int32_t tag, const TTextKeyContext& context)
{
    TInputCommandResult result;
    result.Refresh = true;
    TPreparedStep step = PrepareStep(tag, "Pilgerschritt", 64, {}, false);
    if (!step.Valid)
        return result;
    RunStep(step.Group, step.Plan, step.Stepper, context);
    result.Changed = step.Recorded;
    result.OtherBars = true;
    return result;
}

void WidenSelection()
{
    if (Cursor.Stiak < 0 || Cursor.Stiak >= VoiceList().Count())
        return;
    TActiveBuffer& selection = ActiveBuffer();
    TBar* cursorBar = GetBar(Cursor.Stiak, Cursor.Taak);
    if (selection.Entries.empty()) {
        if (TScoreElement* e = ElementAt(cursorBar, Cursor.Elak))
            TSelectionAdder().Add(cursorBar, e);
        return;
    }
    const size_t c = selection.Entries.size();
    TScoreElement* first = selection.Entries.front().Element;
    const double p = first ? Pos(first) : 0;
    bool oneBar = true;
    bool samePlace = true;
    bool allNotes = true;
    bool oneKind = true;
    const int kind = first ? GetElementKind(first) : -1;
    for (const TSelectionEntry& s : selection.Entries) {
        const TScoreElement* e = s.Element;
        oneBar = oneBar && s.Bar == selection.Entries.front().Bar;
        samePlace = samePlace && e && SamePos(Pos(e), p);
        allNotes = allNotes && e && IsNote(e);
        oneKind = oneKind && e && GetElementKind(e) == kind;
    }
    // The elements at the place that the first step would take: only notes
    // when only notes are selected. Counting others there too would leave
    // a note beside a symbol stuck at a step that adds nothing.
    int atPlace = 0;
    int ofKind = 0;
    for (TScoreElement* e : TBarElements(cursorBar)) {
        atPlace += SamePos(Pos(e), p) && (!allNotes || IsNote(e)) ? 1 : 0;
        ofKind += GetElementKind(e) == kind ? 1 : 0;
    }
    samePlace = samePlace && oneBar;
    if (c < 2 && samePlace && oneBar && atPlace > static_cast<int>(c)) {
        SelectInBar(cursorBar, [&](TScoreElement* e) { return SamePos(Pos(e), p) && (!allNotes || IsNote(e)); });
    } else if (c >= 2 && oneKind && kind >= KindFirstSymbol) {
        if (static_cast<int>(c) < ofKind && oneBar)
            SelectInBar(cursorBar, [kind](TScoreElement* e) { return GetElementKind(e) == kind; });
        else
            SelectInVoice([kind](TScoreElement* e) { return GetElementKind(e) == kind; });
    } else if (oneBar && cursorBar->Elements.Count() != static_cast<int>(c)) {
        SelectInBar(cursorBar, [](TScoreElement*) { return true; });
    } else {
        SelectInVoice([](TScoreElement*) { return true; });
    }
}

void TogglePartsPerBar()
{
    TParameterSet& set = ParameterSet();
    if (Entry.ChordToggle) {
        set.SetEntryLayerCount(static_cast<uint8_t>(Entry.SavedLayerCount));
        Entry.ChordToggle = false;
    } else {
        Entry.SavedLayerCount = set.EntryLayerCount();
        Entry.ChordToggle = true;
        set.SetEntryLayerCount(set.EntryLayerCount() == 0 ? 1 : 0);
    }
    Entry.ChordEntry = set.EntryLayerCount() == 0;
}

} // namespace mvd
