/*
 * Opens the parameter dialog for the element at the cursor, or for the selected elements that
 * match its kind, as one undo step named "Symbol". EditElementParameters builds an owned edit
 * list, asks about references when the cursor element is one, and takes a byte snapshot of the
 * edited bars. It then records the undo step and picks the form by kind: notes and rests go
 * through EditRestsAndNotes, and other symbols get their form followed by FollowUp for each entry.
 * An unconfirmed dialog that left the snapshot unchanged has its step dropped again, and the
 * scroll range, view and command states are refreshed.
 */
#include "ElementParameterCommand.h"

#include "AkkordsymbolForm.h"
#include "Bar.h"
#include "BarSpaces.h"
#include "BufferList.h"
#include "ElementIds.h"
#include "GeneralbassForm.h"
#include "Hooks.h"
#include "KeptRedoHistory.h"
#include "KeyCodes.h"
#include "Layout.h"
#include "MainWindow.h"
#include "MvdDialog.h"
#include "NoteValues.h"
#include "NotenparamForm.h"
#include "PausenparamForm.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "ReferenzAuswahlForm.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "StemsAndBeams.h"
#include "SymbolCatalogue.h"
#include "SymbolEntry.h"
#include "SymbolForm.h"
#include "SystemDef.h"
#include "SystemDefLookups.h"
#include "TextElementUpkeep.h"
#include "Voice.h"
#include "Work.h"
#include "WorkFile.h"

#include <memory>
#include <set>
#include <vector>

namespace mvd {

namespace {

// Deleter for the edit list. It hands the buffer to FreeListWithItems and then deletes it, so
// every early return in EditElementParameters releases the list.
struct TSelectionOwner {
    void operator()(TActiveBuffer* s) const { FreeListWithItems(s), delete s; }
};
using TEditList = std::unique_ptr<TActiveBuffer, TSelectionOwner>;

// True when the cursor has no current item (aktzeile negative) in a valid layout, or when its
// current item is not a system line. False in the concept view and for a layout index out of
// range.
bool IsLayoutItemBranch()
{
    if (Cursor.CurrentLayout < 0 || Cursor.CurrentLayout >= LayoutList().Count())
        return false;
    const TLayout& layout = *LayoutList()[Cursor.CurrentLayout];
    if (Cursor.aktzeile < 0 || Cursor.aktzeile >= layout.Items.Count())
        return Cursor.aktzeile < 0;
    return layout.Items[Cursor.aktzeile]->Kind != ItemSystemLine;
}

// Kinds whose follow-up reaches beyond the edited bars: span partners in
// other bars, and metre, clef and key carried into the following bars.
bool ReachesOtherBars(int kind)
{
    return (kind >= KindSlurStart && kind <= KindBracketEnd) || kind == KindLineStart || kind == KindLineEnd
        || (kind >= KindTimeSignatureChange && kind <= KindKeyChange);
}

// Chooses how much the undo step stores. Kinds that reach other bars store one whole voice when
// every entry lies in the same voice, and the whole work otherwise. All other kinds store only the
// bars of the list. For example, slur starts in voices 1 and 3 give BufferWholeWork.
void RecordSymbolUndo(const TActiveBuffer& list, int kind)
{
    std::set<int> voices;
    for (const TSelectionEntry& entry : list.Entries)
        voices.insert(entry.Voice);
    TBufferSource source;
    if (ReachesOtherBars(kind)) {
        if (voices.size() == 1) {
            const int voice = *voices.begin();
            source.Voice = CurrentWork().VoiceList[voice];
            RecordBufferEntry("Symbol", BufferVoice, 1, voice, Cursor.Taak, Cursor.Elak, source, UndoList(), 0);
        } else {
            RecordBufferEntry("Symbol", BufferWholeWork, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak, source, UndoList(), 0);
        }
        return;
    }
    std::vector<TBar*> bars;
    CollectSelectedBars(&list, &bars);
    source.BarList = &bars;
    // A count of 2 makes the list the source even when it holds one bar.
    RecordBufferEntry("Symbol", BufferBars, std::max<int>(2, static_cast<int>(bars.size())), Cursor.Stiak, Cursor.Taak,
        Cursor.Elak, source, UndoList(), 0);
}

// Completes a confirmed symbol edit beyond the element itself. Span kinds close the span with
// their partner through CloseSpanSymbol, and metre, clef and key are carried from the following
// bar on. Entries without element or bar are skipped.
void FollowUp(const TSelectionEntry& entry)
{
    TScoreElement* e = entry.Element;
    TBar* bar = entry.Bar;
    if (!e || !bar)
        return;
    const int kind = GetElementKind(e);
    const int index = e->Place.Index;
    const int barIndex = bar->BarIndex;
    // Null when the entry's voice index is out of range; the carried changes below are then
    // skipped.
    TVoice* voice = entry.Voice >= 0 && entry.Voice < CurrentWork().VoiceList.Count() ? CurrentWork().VoiceList[entry.Voice]
                                                                                      : nullptr;
    switch (kind) {
    case KindSlurStart:
    case KindSlurEnd: {
        std::array<TSpanBytePair, 4> pairs { TSpanBytePair { 0x01, 5 }, TSpanBytePair { 0xC0, 6 }, TSpanBytePair {},
            TSpanBytePair {} };
        if (GetElementByte(e, 6) & 0x40)
            pairs[2] = { 0x40, 9 };
        CloseSpanSymbol(KindSlurStart, KindSlurEnd, entry.Voice, pairs, index, barIndex);
        break;
    }
    case KindBracketStart:
    case KindBracketEnd:
        CloseSpanSymbol(KindBracketStart, KindBracketEnd, entry.Voice,
            { TSpanBytePair { 0x01, 5 }, TSpanBytePair { 0x07, 8 }, TSpanBytePair {}, TSpanBytePair {} }, index, barIndex);
        break;
    case KindLineStart:
    case KindLineEnd:
        CloseSpanSymbol(KindLineStart, KindLineEnd, entry.Voice,
            { TSpanBytePair { 0x01, 5 }, TSpanBytePair { 0xFF, 7 }, TSpanBytePair { 0xFF, 8 }, TSpanBytePair {} }, index,
            barIndex);
        break;
    // The bar's end space is recalculated even when no voice was found.
    case KindTimeSignatureChange:
        if (voice)
            ApplyTimeSignatureFrom(voice, barIndex + 1, GetElementByte(e, 6), GetElementByte(e, 7), GetElementByte(e, 8),
                GetElementByte(e, 9));
        RecalcBarEndSpace(bar);
        break;
    case KindClefChange:
        if (voice)
            ApplyClefFrom(voice, barIndex + 1, GetElementByte(e, 6));
        break;
    case KindKeyChange: {
        // Placement is at the bar end for a position at or past EndOfBarPosition, otherwise after
        // the chord for a positive offset in the current layout, and otherwise before it.
        int placement = KeyChangeBeforeChord;
        if (GetElementPosition(e) >= EndOfBarPosition)
            placement = KeyChangeAtBarEnd;
        else if (GetHorizontalOffset(e, Cursor.CurrentLayout) > 0)
            placement = KeyChangeAfterChord;
        AdjustSpaceForVerticalSymbol(bar, index, placement, false);
        if (voice)
            ApplyKeyFrom(voice, barIndex + 1, GetElementByte(e, 7));
        break;
    }
    default:
        break;
    }
}

// What the bars of the edited elements hold: a dialog not confirmed whose
// buttons that act at once were not used leaves it as it was.
std::vector<uint8_t> EditedBarsContent(const TActiveBuffer& list)
{
    // Each bar is written once, deduplicated by the set. Per element it writes the packed data
    // plus source and partner ids, so a changed reference link also counts as a change.
    TMemoryStream s;
    std::set<const TBar*> seen;
    for (const TSelectionEntry& entry : list.Entries)
        if (entry.Bar && seen.insert(entry.Bar).second)
            WriteBarBlock(s, *entry.Bar, entry.Bar->Header.VoiceIndex, [&s](TScoreElement* e) {
                WriteBlock(s, e->Packed);
                WriteLong(s, e->SourceId);
                WriteLong(s, e->PartnerId);
            });
    return std::move(s.Data);
}

// The sheet whose chord display the chord-symbol dialog works on: the
// concept sheet, or in a layout the sheet of the cursor's bar entry.
TSystemDef* SheetInUse()
{
    if (Cursor.CurrentLayout < 0)
        return &ConceptSystemDef();
    // A layout index out of range gives null, and the chord-symbol form then keeps its own display
    // fields.
    if (Cursor.CurrentLayout >= LayoutList().Count())
        return nullptr;
    return FindSystemDefOfLine(LayoutList()[Cursor.CurrentLayout]->Items, Cursor.aktzeile, Cursor.LO_taktzeiger);
}

// The common duration of the list, or a negative number when it differs.
double CommonDuration(const TActiveBuffer& list)
{
    // For durations 0.25 and 0.25 the result is 0.25; for 0.25 and 0.5 it is -1; an empty list
    // gives -1.
    double common = -1;
    for (const TSelectionEntry& entry : list.Entries) {
        const double d = GetElementDuration(entry.Element);
        if (common >= 0 && d != common)
            return -1;
        common = d;
    }
    return common;
}

// Shows the note form unless the kind is a rest, and returns the form's result. On OK, entries
// that are notes (not rests) get their beaming regrouped at their own index, and chord-note
// attributes are synced against the old common duration. The input template is updated even when
// the dialog is cancelled.
int EditRestsAndNotes(Tgrundwindow& window, TActiveBuffer& list, int kind, TVoice* cursorVoice,
    TBar* cursorBar, bool referenceOnly)
{
    const double before = CommonDuration(list);
    const bool note = kind != KindRest;
    int result = mrCancel;
    if (note) {
        TNotenparamForm form(&window);
        form.Selection = &list;
        form.CursorVoice = cursorVoice;
        form.EditReferenceOnly = referenceOnly;
        int key = 0;
        // Only the clef is passed to the form; the key written into key is not used.
        form.CursorClef = GetClefAndKeyAtElement(cursorBar, Cursor.Stiak, Cursor.Elak, key);
        result = form.exec();
    } else {
        TPausenparamForm form(&window);
        form.Selection = &list;
        form.CursorVoice = cursorVoice;
        form.EditReferenceOnly = referenceOnly;
        result = form.exec();
    }
    if (result == mrOk) {
        const double after = CommonDuration(list);
        for (const TSelectionEntry& entry : list.Entries) {
            if (!entry.Element || !entry.Bar)
                continue;
            const int index = entry.Element->Place.Index;
            if (note && IsRestOrNoteKind(GetElementKind(entry.Element)) && GetElementKind(entry.Element) != KindRest)
                ApplyBeamGrouping(entry.Bar, index, index);
            // Without a common value before there is nothing to move by.
            if (before >= 0 && after >= 0)
                SyncChordNoteAttributes(entry.Bar, index, before);
        }
    }
    // The next notes entered take the first element's attributes and tuplet.
    if (note && Modes.InputMode == 0 && !list.Entries.empty() && list.Entries.front().Element) {
        const TScoreElement* first = list.Entries.front().Element;
        Entry.InputTemplate = *first;
        if (GetTupletNumber(first) > 1) {
            Entry.LastTupletNumber = GetTupletNumber(first);
            Entry.LastTupletBase = GetTupletBase(first);
        }
    }
    return result;
}

} // namespace

// Entry point of the parameters command; it does nothing while a command is busy or when the
// cursor has no element.
void EditElementParameters(Tgrundwindow& window)
{
    if (Modes.CommandBusy || Cursor.Elak < 0)
        return;
    // In a layout, items other than system lines are left to the layout-item commands. A message
    // shows only when such an item is current.
    if (IsLayoutItemBranch()) {
        // Indents, spaces, text blocks and pictures get their dialogs with
        // the layout-item commands.
        if (Cursor.aktzeile >= 0)
            MainWindowHooks().ShowMessage("Typ hier (noch) nicht zugeordnet");
        return;
    }
    TBar* cursorBar = GetBar(Cursor.Stiak, Cursor.Taak);
    TScoreElement* cursorElement = GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak);
    if (!cursorBar || cursorElement == DummyElement)
        return;
    int kind = GetElementKind(cursorElement);
    // Kinds above KindLastSymbol are not edited here.
    if (kind > KindLastSymbol)
        return;

    TEditList list(CreateActiveBuffer());
    bool referenceOnly = false;
    bool dissolve = false;
    // With nothing selected the cursor element is edited, as Del removes it.
    if (ActiveBuffer().Entries.size() <= 1) {
        TSelectionEntry entry { cursorBar, Cursor.Stiak, cursorElement, Cursor.Syzeizeiger };
        // EditSource swaps in the source element found by its id and stops when none is found.
        // EditReference limits the edit to the reference, and DissolveReference sets up the
        // dissolve after the undo step. Any other answer cancels.
        if (IsReference(cursorElement)) {
            TReferenzAuswahlForm question(&window);
            switch (question.Ask()) {
            case TReferenzAuswahlForm::EditSource: {
                int voice = 0;
                int bar = 0;
                int index = 0;
                if (!FindElementById(cursorElement->SourceId, voice, bar, index))
                    return;
                entry = { GetBar(voice, bar), voice, GetElement(voice, bar, index), Cursor.Syzeizeiger };
                break;
            }
            case TReferenzAuswahlForm::EditReference:
                referenceOnly = true;
                break;
            case TReferenzAuswahlForm::DissolveReference:
                dissolve = true;
                break;
            default:
                return;
            }
        }
        list->Entries.push_back(entry);
        kind = GetElementKind(entry.Element);
    } else {
        const bool restOrNote = IsRestOrNoteKind(kind);
        for (const TSelectionEntry& entry : ActiveBuffer().Entries) {
            const int k = GetElementKind(entry.Element);
            if (restOrNote ? IsRestOrNoteKind(k) : k == kind)
                list->Entries.push_back(entry);
        }
    }
    // Kinds 61 to 69 have no dialog.
    const bool restOrNote = IsRestOrNoteKind(kind);
    const bool symbolDialog = IsSymbolKind(kind);
    if (list->Entries.empty() || !(symbolDialog || restOrNote))
        return;

    // The step is taken back when the dialog is not confirmed and nothing
    // changed: an undo that undoes nothing visible is no step.
    const std::vector<uint8_t> content = EditedBarsContent(*list);
    // Created before the undo step is recorded, so the step can be dropped and the redo history
    // restored below.
    TKeptRedoHistory redo;
    RecordSymbolUndo(*list, kind);
    // Dissolved after the undo step, which thus brings the reference back.
    if (dissolve)
        SyncReferenceCopy(list->Entries.front().Element, list->Entries.front().Bar);

    // Null when the cursor voice index is not below the voice count.
    TVoice* cursorVoice = Cursor.Stiak < CurrentWork().VoiceList.Count() ? CurrentWork().VoiceList[Cursor.Stiak] : nullptr;
    int result = mrCancel;
    if (restOrNote) {
        result = EditRestsAndNotes(window, *list, kind, cursorVoice, cursorBar, referenceOnly);
    } else if (kind == KindChordSymbol) {
        TAkkordsymbolForm form(&window);
        form.Selection = list.get();
        form.CursorVoice = cursorVoice;
        form.EditReferenceOnly = referenceOnly;
        // Without a sheet, the form's display block and settings stay as the form set them.
        if (TSystemDef* sheet = SheetInUse()) {
            form.DisplayBlock = &sheet->SheetOptions;
            form.DisplaySettings = &sheet->SheetSettings;
        }
        result = form.exec();
    } else if (kind == KindFiguredBass) {
        Tgeneralbassform form(&window);
        form.Selection = list.get();
        form.CursorVoice = cursorVoice;
        form.EditReferenceOnly = referenceOnly;
        result = form.exec();
    } else {
        TSymbolForm form(&window);
        form.Selection = list.get();
        form.SymbolKind = kind;
        form.CursorVoice = cursorVoice;
        form.CursorBar = cursorBar;
        form.EditReferenceOnly = referenceOnly;
        form.WordList = &window.WordList;
        // Kinds without catalogue info open the form without glyphs or shortcut text.
        if (const TSymbolKindInfo* info = SymbolKindInfo(kind)) {
            form.KindGlyphs = info->GlyphCodes;
            form.KindShortcutText = ShortCutToText(info->Shortcut);
        }
        result = form.exec();
        // FollowUp runs only for this generic form; chord symbols and figured bass get no
        // follow-up.
        if (result == mrOk)
            for (const TSelectionEntry& entry : list->Entries)
                FollowUp(entry);
    }
    // Compared against the snapshot taken before the undo step, so buttons that act at once still
    // keep the step.
    if (result != mrOk && EditedBarsContent(*list) == content)
        redo.DropNewestAndPutBack();
    // Run on every path that reached a dialog, confirmed or not.
    window.notenscrollResize();
    window.screen_invalidate();
    window.UpdateActionStates();
}

} // namespace mvd
