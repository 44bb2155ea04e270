/*
 * Opens the layout dialogs and applies their results to the work's layout list: creating a layout,
 * adding bars to the current one, choosing a sheet, editing or copying layout parameters, changing
 * a system line's spacing, going to a layout and deleting one. Creation builds a TLayout aside and
 * adds it to the list only after the dialog is confirmed, recording a whole-work undo first.
 * Adding bars and changing spacing construct a TLayoutDialogStep, which records a buffer entry
 * before the dialog opens and takes it back on cancel. InstantiateLayoutTemplate turns a
 * template's section markers into assigned bars, fills the system lines and recomputes page
 * breaks. The global Cursor is the shared state: its current layout selects the record to work on,
 * and its current line aktzeile is set before assignment and breaking because they place and break
 * relative to it.
 */
#include "LayoutOpeners.h"

#include "BufferList.h"
#include "EntryUndo.h"
#include "GeheZuLayoutForm.h"
#include "Hooks.h"
#include "KeptRedoHistory.h"
#include "LOBvorlagenForm.h"
#include "Layout.h"
#include "LayoutErstellenForm.h"
#include "LayoutDialogParts.h"
#include "LayoutItems.h"
#include "LayoutRender.h"
#include "LayoutManagement.h"
#include "LayoutTemplate.h"
#include "LayoutparameterForm.h"
#include "LineBreaking.h"
#include "PageBreaking.h"
#include "PageFormats.h"
#include "Placeholders.h"
#include "ProcessState.h"
#include "Settings.h"
#include "ScoreView.h"
#include "SystemDefLookups.h"
#include "TextCodec.h"
#include "ViewSwitching.h"
#include "Voice.h"
#include "Work.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

namespace mvd {

namespace {

// Used as the assignment density handed to the dialog and for each template section.
// TemplateFillDensity is used only when the template's system lines are filled.
constexpr int NewLayoutDensity = 120;
constexpr int TemplateFillDensity = 140;

// The placeholder clock as a date-time value, stamped on a new layout's created and changed times
// and on a copy's changed time.
double Now()
{
    return DateTimeOf(PlaceholderNow());
}

// The setting is clamped to 0..15 before the tab set is filled, so 20 gives 15 and -1 gives 0.
void RefreshLayoutTabs()
{
    MainWindowHooks().FillLayoutTabSet(std::clamp<int>(WorkHeader().SettingsValue1, 0, 15));
}

// Shows the view (a layout index or -1) and lays it out anew.
void ShowView(int layout)
{
    MainWindowHooks().invalid_noten(0);
    SwitchScoreView(layout);
    RefreshLayoutTabs();
    MainWindowHooks().notenscrollResize();
    MainWindowHooks().screen_invalidate();
}

// The notes are laid out anew with invalid_noten(1) only when ValidateCursorStaffSet returns true.
void KeepCursorOnShownStaves()
{
    if (ValidateCursorStaffSet())
        MainWindowHooks().invalid_noten(1);
}

// Null when no layout is shown (CurrentLayout -1) or the index lies past the list. Every action on
// the current layout stops on null.
TLayout* CurrentLayoutRecord()
{
    return Cursor.CurrentLayout >= 0 && Cursor.CurrentLayout < LayoutList().Count()
        ? LayoutList()[Cursor.CurrentLayout]
        : nullptr;
}

// An item counts only when both its kind tag matches and its payload is of type T.
template <typename T>
bool HasItemOfKind(const TLayoutItemList& items, int kind)
{
    for (const auto& item : items)
        if (item->Kind == kind && item->As<T>())
            return true;
    return false;
}

// The kind is narrowed to a byte and the item goes at the end of the list.
template <typename T>
void AppendItem(TLayoutItemList& items, int kind, T payload)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = static_cast<uint8_t>(kind);
    item->Payload = std::move(payload);
    items.Add(std::move(item));
}

// The first bar of each movement of a voice (movement 0 is the whole voice).
std::vector<int> MovementStarts(const TVoice& voice)
{
    // Bar 0 always starts movement 1, because the loop starts at 1. With 10 bars and section flags
    // on bars 4 and 7 the result is {0, 4, 7}.
    std::vector<int> starts { 0 };
    for (int b = 1; b < voice.Bars.Count(); ++b)
        if (voice.Bars[b]->Header.SectionFlags != 0)
            starts.push_back(b);
    return starts;
}

// The voice whose name a new layout takes: the one voice the concept shows.
std::string SingleShownVoiceName()
{
    // Empty when the concept shows no staff or several staves, or when its staff's voice index is
    // out of range.
    const TSystemDef& shown = ConceptSystemDef();
    if (shown.Staves.Count() != 1)
        return std::string();
    const int voice = shown.Staves[0]->Voice;
    return voice >= 0 && voice < VoiceList().Count() ? VoiceList()[voice]->Header.Name : std::string();
}

// The parameter set's page set-up, or A4 upright with 20 mm margins where
// the set holds no page size (a set from a generated or damaged file): a
// page of no size would hold no line.
TPageSetup ProposedPageSetup()
{
    TPageSetup setup = DefaultPageSetup();
    if (setup.PageHeight > 0 && setup.PageWidth > 0)
        return setup;
    constexpr int A4Upright = 3;
    const TPageFormat& a4 = PageFormatAt(A4Upright);
    setup.FormatIndex = A4Upright;
    setup.PageWidth = a4.Width;
    setup.PageHeight = a4.Height;
    constexpr uint16_t TwentyMillimetres = 57; // points
    setup.TopMargin = setup.BottomMargin = setup.LeftMargin = setup.RightMargin = TwentyMillimetres;
    setup.SizeUnit = setup.MarginUnit = 1; // mm
    return setup;
}

// What creating and adding hand the dialog: all bars at the density of a
// new layout, after the current line, the proposed page set-up.
void ShowWithDefaults(TLayoutErstellenForm& form)
{
    form.Assignment.AllBars = 1;
    form.Assignment.Density = NewLayoutDensity;
    form.Assignment.Placement = 1;
    form.PageSetup = ProposedPageSetup();
    form.FormShow();
}

// "Layout-Parameter" on the layout's record; true on OK with the edited
// record in edited.
bool EditLayoutParameters(QWidget* parent, const TLayout& layout, TLayout& edited)
{
    // The form edits a copy, and Counted points at the real layout. On cancel, neither the layout
    // nor edited is touched.
    TLayoutparameterForm form(parent);
    CopyLayoutRecord(layout, form.Record);
    form.Counted = &layout;
    form.FormShow();
    if (form.exec() != mrOk)
        return false;
    CopyLayoutRecord(form.Record, edited);
    return true;
}

} // namespace

// A function-local static, so every caller gets the same editor, built on the first call.
TLayoutSheetEditor& LayoutSheetEditorHook()
{
    static TLayoutSheetEditor hook;
    return hook;
}

// Drops the template headers and clears the rest-staff bits of sheets with fewer than two staves.
// Each section marker then becomes the bars of its numbered movement, taken from its sheet's first
// voice, and the markers are removed. Finally the system lines are filled and the page breaks
// recomputed from the current line.
void InstantiateLayoutTemplate(TLayout& layout, bool fromLayout)
{
    // Deleting backwards keeps the indices of the items not yet visited valid.
    TLayoutItemList& items = layout.Items;
    for (int i = items.Count() - 1; i >= 0; --i)
        if (items[i]->Kind == ItemTemplateHeader)
            items.Delete(i);
    if (fromLayout) {
        SetLayoutTemplateHeader(items, "egal", "egal");
        for (int i = items.Count() - 1; i >= 0; --i)
            if (items[i]->Kind == ItemTemplateHeader)
                items.Delete(i);
    }
    // A sheet of fewer than two staves has no rest staves to hide.
    for (const auto& item : items)
        if (TSystemDef* sheet = item->Sheet(); sheet && sheet->Staves.Count() < 2)
            sheet->RestStaves &= static_cast<uint8_t>(~3u);
    // The placeholders in list order; the lines each one brings in go in
    // behind it, so each is looked up again by its item.
    std::vector<const TLayoutItem*> placeholders;
    for (const auto& item : items)
        if (item->Kind == ItemSectionMarker && item->As<TSectionMarker>())
            placeholders.push_back(item.get());
    // A marker is skipped when its sheet is missing or has no staves, when its first staff names
    // no existing voice, or when the voice has fewer movements than the marker's number.
    for (const TLayoutItem* placeholder : placeholders) {
        const TSectionMarker& marker = *placeholder->As<TSectionMarker>();
        const TSystemDef* sheet = FindSheetInItems(items, marker.SheetId);
        if (!sheet || sheet->Staves.Empty())
            continue;
        const int voiceIndex = sheet->Staves[0]->Voice;
        if (voiceIndex < 0 || voiceIndex >= VoiceList().Count())
            continue;
        const TVoice& voice = *VoiceList()[voiceIndex];
        const std::vector<int> starts = MovementStarts(voice);
        // A number of 0 or below is treated as movement 1.
        const int number = std::max<int>(1, marker.Number);
        if (static_cast<int>(starts.size()) < number)
            continue;
        TSheetAssignment request;
        request.AllBars = 0;
        // FromBar and ToBar are 1-based. With starts {0, 4, 7} and 10 bars, number 2 gives bars
        // 5..7, number 3 gives 8..10 and number 1 gives 1..4.
        request.FromBar = starts[static_cast<size_t>(number - 1)] + 1;
        request.ToBar = static_cast<size_t>(number) < starts.size() ? starts[static_cast<size_t>(number)]
                                                                    : voice.Bars.Count();
        request.SheetId = marker.SheetId;
        request.Density = NewLayoutDensity;
        request.Placement = 1;
        // With Placement 1 the bars go in after the cursor's line, so pointing it at the marker
        // puts them right behind it. The marker's index is looked up afresh because earlier
        // insertions shift it.
        Cursor.aktzeile = items.IndexOf(placeholder);
        AssignLayoutSheet(request, items);
    }
    for (int i = items.Count() - 1; i >= 0; --i)
        if (items[i]->Kind == ItemSectionMarker)
            items.Delete(i);
    int start = 0;
    // Each pass continues after the index FillSystemLines returns. If that index does not pass
    // start - 1, the loop stops rather than repeat forever.
    while (start < items.Count() - 1) {
        const int next = FillSystemLines(items, start, TemplateFillDensity, 0, 0);
        if (next + 1 <= start)
            break;
        start = next + 1;
    }
    // Keeps the current line inside the list: 12 with 8 items gives 7, and an empty list gives 0.
    Cursor.aktzeile = std::clamp(Cursor.aktzeile, 0, std::max(0, items.Count() - 1));
    ComputePageBreaks(items, Cursor.aktzeile);
}

void Layout_Erstellen_ActnExecute(QWidget* parent)
{
    // The dialog builds the new layout aside: the work changes only once it
    // is confirmed, and a cancelled creation leaves no trace.
    int toShow = Cursor.LastLayout;
    // The defaults of a new layout, named after the single shown voice if there is one.
    auto layout = std::make_unique<TLayout>();
    layout->LayoutName = SingleShownVoiceName();
    layout->ZoomPercent = 100;
    layout->Value83 = 2;
    layout->SavedStaffIndex = 1;
    layout->SavedBarEntryIndex = 1;
    layout->SavedItemIndex = 2;
    layout->SetNoteDensity(100);
    layout->CreatedTime = Now();
    layout->ChangedTime = layout->CreatedTime;
    bool accepted = false;
    {
        TLayoutErstellenForm form(*layout, 0, parent);
        ShowWithDefaults(form);
        accepted = form.exec() == mrOk;
        if (accepted) {
            // The undo is recorded before the layout enters the list, so undoing removes the whole
            // creation.
            RecordWholeWorkUndo("Layout anlegen", 80);
            TNoUpdateScope quiet;
            try {
                const std::string name = FromQString(form.EName->text());
                // An empty name becomes "[LAYOUT n]" with n one past the current count, so 3
                // layouts give "[LAYOUT 4]". Every name is cut to 80 characters.
                layout->LayoutName = (name.empty() ? "[LAYOUT " + std::to_string(LayoutList().Count() + 1) + "]" : name)
                                         .substr(0, 80);
                layout->AutoAddBars() = form.Cautomatisch_nachtragen->isChecked() ? 1 : 0;
                layout->TabImage() = static_cast<uint8_t>(ListSymbol(form.ImagePicker1));
                layout->SetNoteDensity(form.Assignment.Density);
                const int source = form.Source();
                const bool keepBreaks = form.Clayoutumbruch->isChecked();
                const TSheetAssignment assignment = form.Assignment;
                const TNewLayoutLabels labels { form.XTitelblock->isChecked(), form.XInstrumentennamen->isChecked(),
                    form.XTaktzahlen->isChecked() };
                TPageSetup page = form.PageSetup;
                // From here on, layout is empty and added points at the listed record. toShow
                // becomes its index, so an exception after this line still shows the new layout.
                TLayout* added = LayoutList().Add(std::move(layout));
                toShow = LayoutList().Count() - 1;
                TLayoutItemList& items = added->Items;
                // A page set-up starting at page 1, and a permanent indent, are appended only when
                // the items lack them.
                if (!HasItemOfKind<TPageSetup>(items, ItemPageSetup)) {
                    page.FirstPage = 1;
                    AppendItem(items, ItemPageSetup, page);
                }
                if (!HasItemOfKind<TIndentItem>(items, ItemIndent)) {
                    TIndentItem indent;
                    indent.Permanent = 1;
                    AppendItem(items, ItemIndent, indent);
                }
                // The assignment is placed after the cursor's line, so the cursor goes to the last
                // item.
                Cursor.aktzeile = items.Count() - 1;
                // Without a source, the sheet is labelled and the bars assigned. A template, or a
                // layout whose breaks are not kept, is instantiated. A layout whose breaks are
                // kept only gets its system lines updated.
                if (source == 0) {
                    if (TSystemDef* sheet = FindSheetInItems(items, assignment.SheetId))
                        LabelNewLayout(items, *sheet, labels);
                    AssignLayoutSheet(assignment, items);
                } else if (source == 1 || !keepBreaks)
                    InstantiateLayoutTemplate(*added, source == 2);
                else
                    UpdateSystemLines(*added);
            } catch (const std::exception&) {
                // The view is refreshed below whatever the layout holds.
            }
        }
    }
    // On cancel the unique_ptr destroys the unlisted layout when the function returns, and the
    // list is unchanged.
    if (!accepted) {
        // The cursor stays, unless it stood on a staff the view lacks.
        KeepCursorOnShownStaves();
        return;
    }
    // toShow is still Cursor.LastLayout when the exception came before the layout was added.
    ShowView(toShow);
    // The cursor may have stood on a staff the view now shown lacks.
    KeepCursorOnShownStaves();
    MainWindowHooks().UpdateActionStates();
    MainWindowHooks().notenscrollResize();
    KeepCursorOnShownStaves();
}

// Records the layout items at the cursor's staff, bar and element as a buffer entry in the undo
// list, then refreshes the undo and redo actions.
TLayoutDialogStep::TLayoutDialogStep(const std::string& caption, int32_t image)
{
    // Its command changes the layout before the dialog comes up.
    MainWindowHooks().TakeChangeBeforeChanging();
    RecordBufferEntry(caption, BufferLayoutItems, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak, TBufferSource(),
        UndoList(), image);
    UpdateUndoRedoActions();
}

// Reverts the newest entry through m_redo and repaints, undoing what the command and dialog
// changed.
void TLayoutDialogStep::TakeBack()
{
    m_redo.RevertNewestAndPutBack();
    MainWindowHooks().screen_invalidate();
}

// Mode 1 adds bars to the current layout. On OK the chosen density is stored and the assignment
// applied to the layout's items; on cancel the recorded step is taken back.
void Takte_Einfuegen_ActnExecute(QWidget* parent)
{
    TLayout* layout = CurrentLayoutRecord();
    if (!layout)
        return;
    // The sheets edited in the dialog belong to the layout.
    TLayoutDialogStep step("Takte in Layout einf\xFCgen", 83);
    bool accepted = false;
    {
        TLayoutErstellenForm form(*layout, 1, parent);
        ShowWithDefaults(form);
        accepted = form.exec() == mrOk;
        if (accepted) {
            TNoUpdateScope quiet;
            layout->SetNoteDensity(form.Assignment.Density);
            AssignLayoutSheet(form.Assignment, layout->Items);
        }
    }
    if (!accepted) {
        step.TakeBack();
        return;
    }
    ShowView(Cursor.CurrentLayout);
}

// Mode 2 only picks a sheet. The result is its id, or 0 when no layout is current or the dialog is
// cancelled.
int ChooseLayoutSheet(QWidget* parent)
{
    TLayout* layout = CurrentLayoutRecord();
    if (!layout)
        return 0;
    TLayoutErstellenForm form(*layout, 2, parent);
    form.FormShow();
    if (form.exec() != mrOk)
        return 0;
    return form.Assignment.SheetId;
}

// The edited record is copied back onto the layout without an undo entry.
void Layoutparameter_ActnExecute(QWidget* parent)
{
    TLayout* layout = CurrentLayoutRecord();
    TLayout edited;
    if (!layout || !EditLayoutParameters(parent, *layout, edited))
        return;
    CopyLayoutRecord(edited, *layout);
    RefreshLayoutTabs();
}

// The copy combines the edited record, stamped with a new changed time, with the current layout
// through CopyLayout. It is appended at the end, and the original keeps its parameters.
void Layout_kopieren_actnExecute(QWidget* parent)
{
    TLayout* layout = CurrentLayoutRecord();
    TLayout edited;
    if (!layout || !EditLayoutParameters(parent, *layout, edited))
        return;
    RecordWholeWorkUndo("Layout kopieren", 71);
    UpdateUndoRedoActions();
    edited.ChangedTime = Now();
    LayoutList().Add(CopyLayout(edited, *layout));
    RefreshLayoutTabs();
}

void Systemzeilenabstaende_Aendern_ActnExecute(QWidget* parent)
{
    TLayout* layout = CurrentLayoutRecord();
    // Runs only when the current line exists and holds a system line.
    if (!layout || Cursor.aktzeile < 0 || Cursor.aktzeile >= layout->Items.Count()
        || !layout->Items[Cursor.aktzeile]->As<TSystemLine>())
        return;
    TsystemzeilenabstandForm form(parent);
    form.LayoutIndex = Cursor.CurrentLayout;
    form.LineItem = Cursor.aktzeile;
    form.StaffIndex = Cursor.Syzeizeiger;
    form.BarEntry = Cursor.LO_taktzeiger;
    // Showing gives the line an entry for the staff.
    TLayoutDialogStep step("Systemzeilenabstand \xE4ndern", 597);
    // A failing FormShow is treated like a cancel and takes the step back.
    if (!form.FormShow() || form.exec() != mrOk) {
        step.TakeBack();
        return;
    }
    UpdateSystemLines(*layout);
    ComputePageBreaks(layout->Items, Cursor.aktzeile);
    MainWindowHooks().screen_invalidate();
}

// Mode 1 is used for going to a layout and mode 0 for deleting one. A result outside the list is
// ignored.
void Layout_gehe_zu_ActnExecute(QWidget* parent)
{
    if (LayoutList().Empty())
        return;
    TGeheZuLayoutForm form(parent);
    form.Mode = 1;
    form.Preselected = Cursor.LastLayout;
    form.FormShow();
    if (form.exec() != mrOk || form.Result < 0 || form.Result >= LayoutList().Count())
        return;
    ShowView(form.Result);
}

void Layout_Loeschen_ActnExecute(QWidget* parent)
{
    int chosen = -1;
    // A single layout is deleted after a yes/no question; with several, the user picks one. With
    // none, only the display is refreshed.
    if (LayoutList().Count() == 1) {
        if (MainWindowHooks().AskYesNo("Einziges Layout wirklich l\xF6schen?"))
            chosen = 0;
    } else if (LayoutList().Count() > 1) {
        TGeheZuLayoutForm form(parent);
        form.Mode = 0;
        form.Preselected = Cursor.LastLayout;
        form.FormShow();
        if (form.exec() == mrOk)
            chosen = form.Result;
    }
    if (chosen >= 0 && chosen < LayoutList().Count()) {
        RecordWholeWorkUndo("Layout l\xF6schen", 79);
        UpdateUndoRedoActions();
        {
            TNoUpdateScope quiet;
            MainWindowHooks().invalid_noten(0);
            // The view switches to no layout before the deletion, so the layout being removed is
            // not the one shown.
            SwitchScoreView(-1);
            DeleteLayout(ActiveWork(), chosen);
        }
        ShowView(-1);
    }
    MainWindowHooks().anzeige_aktualisieren();
}

void LOBvorlagenActnExecute(QWidget* parent)
{
    // The dialog gets the sheet-template setting and the voice count. Its result is not used here.
    TLOBvorlagenform form(Settings.LobVorlage, VoiceList().Count(), parent);
    form.exec();
}

} // namespace mvd
