#include "LayoutSheetOpeners.h"

#include "BufferList.h"
#include "EntryUndo.h"
#include "Hooks.h"
#include "LayoutbogenForm.h"
#include "LineBreaking.h"
#include "PageBreaking.h"
#include "ProcessState.h"
#include "MemoryStream.h"
#include "RecordCodecs.h"
#include "Selection.h"
#include "SystemDefLookups.h"
#include "ViewSwitching.h"
#include "Work.h"

#include <algorithm>

namespace mvd {

namespace {

// The undo picture of the concept display.
constexpr int32_t ConceptDisplayUndoImage = 401;

// The undo picture of the layout sheet's edit.
constexpr int32_t LayoutSheetUndoImage = 81;

// The sheet as the work file stores it, its staff entries included.
std::vector<uint8_t> SheetBytes(const TSystemDef& sheet)
{
    TSystemDef copy;
    AssignSystemDef(&copy, &sheet);
    TMemoryStream bytes;
    WriteSystemDef(bytes, copy);
    return bytes.Data;
}

// The sheet's scalar fields from the copy; the sheet keeps its own rows.
void TakeSheetFields(TSystemDef& sheet, TSystemDef& copy)
{
    auto rows = sheet.Staves.ReleaseAll();
    auto copyRows = copy.Staves.ReleaseAll();
    AssignSystemDef(&sheet, &copy);
    for (auto& row : rows)
        sheet.Staves.Add(std::move(row));
    for (auto& row : copyRows)
        copy.Staves.Add(std::move(row));
}

bool SameFontTable(const std::vector<TFontTableEntry>& a, const std::vector<TFontTableEntry>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TFontTableEntry& x, const TFontTableEntry& y) {
        const TFontRec& f = x.Font;
        const TFontRec& g = y.Font;
        return x.Id == y.Id && x.Value == y.Value && f.Name == g.Name && f.Colour == g.Colour && f.Size == g.Size
            && f.Extra == g.Extra && f.Italic == g.Italic && f.Bold == g.Bold && f.Underline == g.Underline;
    });
}

} // namespace

bool ShowLayoutSheetEditor(QWidget* parent, TWork& work, TSystemDef& sheet, bool templateSheet)
{
    TSystemDef copy;
    AssignSystemDef(&copy, &sheet);
    TLayoutbogenForm form(work, parent);
    form.SheetCopy = &copy;
    form.StaffRows = &sheet.Staves;
    form.DisplayMode = 0;
    form.TemplateSheet = templateSheet;
    form.FormShow();
    if (form.exec() != mrOk)
        return false;
    TakeSheetFields(sheet, copy);
    return true;
}

bool EditCurrentLayoutSheet(QWidget* parent)
{
    TWork& work = CurrentWork();
    if (Cursor.CurrentLayout < 0 || Cursor.CurrentLayout >= work.LayoutList.Count())
        return false;
    TLayout& layout = *work.LayoutList[Cursor.CurrentLayout];
    const TLayoutItem* item = Cursor.aktzeile >= 0 && Cursor.aktzeile < layout.Items.Count()
        ? layout.Items[Cursor.aktzeile]
        : nullptr;
    if (!item || item->Kind != ItemSystemLine)
        return false;
    Cursor.LO_taktzeiger = 0;
    // A line without bar entries names no sheet: nothing to edit.
    TSystemDef* sheet = FindSystemDefOfLine(layout.Items, Cursor.aktzeile, 0);
    if (!sheet)
        return false;
    const std::vector<TFontTableEntry> fontsBefore = work.Header.FontTable;
    bool changed = false;
    {
        TNoUpdateScope quiet;
        const std::vector<uint8_t> before = SheetBytes(*sheet);
        TSystemDef copy;
        AssignSystemDef(&copy, sheet);
        TLayoutbogenForm form(work, parent);
        form.SheetCopy = &copy;
        form.StaffRows = &copy.Staves;
        form.FormShow();
        if (form.exec() == mrOk) {
            // Every field and every staff entry counts: a staff for voice 0
            // at the end or two staves swapped change no sum of voices.
            changed = SheetBytes(copy) != before;
        }
        // The edit is one undo step, taken while the layout is still as it
        // was; Cancel or an edit that changed nothing leaves none and keeps
        // the redo history.
        if (changed) {
            RecordBufferEntry("Layoutbogen bearbeiten", BufferLayoutItems, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak,
                TBufferSource(), UndoList(), LayoutSheetUndoImage);
            UpdateUndoRedoActions();
            AssignSystemDef(sheet, &copy);
        }
        // A font changed in a sub-dialog stays after Cancel too and may
        // change the lines' heights.
        if (changed || !SameFontTable(work.Header.FontTable, fontsBefore)) {
            UpdateSystemLines(layout);
            ComputePageBreaks(layout.Items, Cursor.aktzeile);
        } else {
            return false;
        }
    }
    MainWindowHooks().screen_invalidate();
    if (changed)
        SwitchScoreView(Cursor.CurrentLayout);
    return true;
}

bool EditConceptDisplay(QWidget* parent)
{
    TWork& work = CurrentWork();
    TSystemDef copy;
    AssignSystemDef(&copy, &work.ConceptSystemDef);
    TWorkHeader header = work.Header;
    const std::vector<TFontTableEntry> fontsBefore = work.Header.FontTable;
    TLayoutbogenForm form(work, parent);
    form.SheetCopy = &copy;
    form.StaffRows = &copy.Staves;
    form.DisplayMode = 1;
    form.HeaderCopy = &header;
    form.FormShow();
    if (form.exec() == mrOk) {
        RecordWholeWorkUndo("Konzeptdarstellung \xE4ndern", ConceptDisplayUndoImage);
        FreeListWithItems(&ActiveBuffer());
        AssignSystemDef(&work.ConceptSystemDef, &copy);
        // Only the tuplet-label bit is the dialog's: a font chosen meanwhile
        // changed the work's header itself.
        SetTupletsLabelledInConcept(work.Header, TupletsLabelledInConcept(header));
        const TSystemZeilenListe& rows = work.ConceptSystemDef.Staves;
        int staff = -1;
        for (int i = 0; i < rows.Count(); ++i)
            if (rows[i]->Voice == Cursor.Stiak) {
                staff = i;
                break;
            }
        if (staff < 0 && rows.Count() > 0) {
            staff = 0;
            Cursor.Stiak = rows[0]->Voice;
        }
        Cursor.Syzeizeiger = std::max(staff, 0);
        if (Cursor.Elak >= 0 && GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak) != DummyElement)
            AddToSelection(&ActiveBuffer(), Cursor.Stiak, Cursor.Taak, 0, Cursor.Elak);
        MainWindowHooks().invalid_noten(0);
    } else if (SameFontTable(work.Header.FontTable, fontsBefore)) {
        return false;
    }
    MainWindowHooks().screen_invalidate();
    MainWindowHooks().anzeige_aktualisieren();
    return true;
}

} // namespace mvd
