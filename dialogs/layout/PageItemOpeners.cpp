/*
 * Runs the layout commands that insert or change page items and page set-ups, and those that save
 * and manage layout templates. Each command finds the current layout's item list and opens a form
 * that only collects values. On OK it writes or inserts the item, and for set-ups and pictures it
 * recomputes the page breaks. The small Edit helpers serve two callers: the parameters command
 * calls them directly, and InstallPageItemDialogs hands them to the break overview's links. The
 * same function also wraps the forms in hooks that trade values as texts. The space, indent and
 * picture commands repaint the score even after Cancel.
 */
#include "PageItemOpeners.h"

#include "BufferList.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutItems.h"
#include "LayoutOpeners.h"
#include "LayoutTemplateForms.h"
#include "PageBreaking.h"
#include "PageItemDialogs.h"
#include "PageItemForms.h"
#include "PageItemValues.h"
#include "ProcessState.h"
#include "SeiteneinstellungenForm.h"
#include "Settings.h"
#include "SideFiles.h"
#include "TextCodec.h"
#include "Work.h"
#include "WorkSaving.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <filesystem>

namespace mvd {

namespace {

// Null when the cursor names no layout, as with a negative index or one past the list; callers
// return at once on null.
TLayout* CurrentLayoutRecord()
{
    return Cursor.CurrentLayout >= 0 && Cursor.CurrentLayout < LayoutList().Count()
        ? LayoutList()[Cursor.CurrentLayout]
        : nullptr;
}

// The image is that of the command, as the undo list shows it.
void RecordItemsUndo(const std::string& caption, int32_t image)
{
    // Made with the cursor's Stiak, Taak and Elak before the list changes; every caller reaches
    // here only after OK, so a cancelled dialog leaves no undo entry.
    RecordBufferEntry(caption, BufferLayoutItems, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak, TBufferSource(),
        UndoList(), image);
    UpdateUndoRedoActions();
}

// Asks the main window to resize the score view and invalidate the screen after a list change.
void RecomputeView()
{
    MainWindowHooks().notenscrollResize();
    MainWindowHooks().screen_invalidate();
}

template <typename T>
std::unique_ptr<TLayoutItem> MakeItem(int kind, T payload)
{
    // The kind is stored as a byte and must agree with the payload's type, because
    // EditLayoutItemParameters checks both before it picks a dialog.
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = static_cast<uint8_t>(kind);
    item->Payload = std::move(payload);
    return item;
}

std::string PictureFolder()
{
    // An empty layout picture folder falls back to the first configured folder, so the chooser
    // always has a folder to start in.
    return LayoutPictureFolder.empty() ? Settings.Folders[0] : LayoutPictureFolder;
}

// Space and picture edits in change mode on the item of the list.
bool EditSpaceItem(QWidget* parent, TLayoutItemList& items, int index)
{
    // Both the range and the payload type are checked, so a stale index or an item of another kind
    // returns false without opening a dialog.
    if (index < 0 || index >= items.Count() || !items[index]->As<TVerticalSpace>())
        return false;
    TVerticalSpace& space = *items[index]->As<TVerticalSpace>();
    TLeerraumForm form(parent);
    form.Mode = 1;
    // The form shows the item's tenths and writes them back only on OK; Cancel leaves the item as
    // it was.
    form.Tenths = space.Space;
    form.FormShow();
    if (form.exec() != mrOk)
        return false;
    space.Space = form.Tenths;
    return true;
}

// The picture dialog in change mode; true on OK with the edited fields
// in edited (the bytes stay those of the item).
bool RunPictureForm(QWidget* parent, const TPictureItem& picture, TPictureItem& edited)
{
    TBildForm form(parent);
    form.Mode = 1;
    // The form holds its own copy, so when picture and edited are one object, as EditPictureItem
    // passes, the writes below cannot disturb what the form showed.
    form.Picture = picture;
    form.PictureFolder = PictureFolder();
    form.FormShow();
    if (form.exec() != mrOk)
        return false;
    // Only the fields are copied back and Jpeg is left alone, so the item keeps its stored bytes;
    // bytes the form read from a chosen file are not taken.
    edited.SpaceBefore = form.Picture.SpaceBefore;
    edited.SpaceAfter = form.Picture.SpaceAfter;
    edited.Height = form.Picture.Height;
    edited.WholePage = form.Picture.WholePage;
    edited.Value = form.Picture.Value;
    return true;
}

bool EditPictureItem(QWidget* parent, TLayoutItemList& items, int index)
{
    if (index < 0 || index >= items.Count() || !items[index]->As<TPictureItem>())
        return false;
    TPictureItem& picture = *items[index]->As<TPictureItem>();
    return RunPictureForm(parent, picture, picture);
}

bool EditMarkItem(QWidget* parent, TLayoutItemList& items, int index)
{
    if (index < 0 || index >= items.Count() || !items[index]->As<TSectionMarker>())
        return false;
    // The mark form writes into the mark and the list itself, so this returns only whether OK was
    // pressed.
    TMarkeForm form(*items[index]->As<TSectionMarker>(), items, parent);
    form.FormShow();
    return form.exec() == mrOk;
}

bool EditPageSetupBlock(QWidget* parent, TPageSetup& page)
{
    TSeiteneinstellungenForm form(parent);
    form.Page = page;
    form.FormShow();
    if (form.exec() != mrOk)
        return false;
    page = form.Page;
    return true;
}

bool EditIndentItem(QWidget* parent, TIndentItem& indent)
{
    TZeileEinrueckenForm form(parent);
    form.Left = indent.Left;
    form.Right = indent.Right;
    // The int16 fields are widened for the form and narrowed again on OK; Permanent is stored as 0
    // or 1.
    form.Permanent = indent.Permanent != 0;
    form.FormShow();
    if (form.exec() != mrOk)
        return false;
    indent.Left = static_cast<int16_t>(form.Left);
    indent.Right = static_cast<int16_t>(form.Right);
    indent.Permanent = form.Permanent ? 1 : 0;
    return true;
}

} // namespace

int GoverningPageSetup(TLayoutItemList& items, int32_t& index)
{
    // Example: items [text, text, set-up, text] with index 1 give at 1. The backward scan finds
    // nothing at 1 or 0, and the forward scan returns 2. On an empty list at is 0.
    const int at = std::clamp<int>(index, 0, std::max(0, items.Count() - 1));
    // The min keeps the start inside the list; on an empty list it gives -1, so neither loop runs.
    for (int i = std::min(at, items.Count() - 1); i >= 0; --i)
        if (items[i]->As<TPageSetup>())
            return i;
    for (int i = at + 1; i < items.Count(); ++i)
        if (items[i]->As<TPageSetup>())
            return i;
    // A new set-up starts from the defaults: the dialog shows them.
    TPageSetup page = DefaultPageSetup();
    page.FirstPage = 1;
    items.Insert(0, MakeItem(ItemPageSetup, page));
    // Inserting at 0 shifts every item one place on, so index is raised to keep naming the item
    // the cursor stood on.
    ++index;
    return 0;
}

void InsertPageItem(TLayoutItemList& items, int index, bool after, std::unique_ptr<TLayoutItem> item)
{
    // Example with 5 items: index 2 inserts at 2, or at 3 with after. Index 7 clamps to 5 and
    // appends, and index -1 clamps to 0.
    const int at = std::clamp(after ? index + 1 : index, 0, items.Count());
    items.Insert(at, std::move(item));
}

void Seiteneinstellungen_ActnExecute(QWidget* parent)
{
    TLayout* layout = CurrentLayoutRecord();
    if (!layout)
        return;
    // A set-up item made for the dialog belongs to the layout only on OK.
    TLayoutDialogStep step("Seiteneinstellungen bearbeiten", 188);
    TLayoutItemList& items = layout->Items;
    // Saved because GoverningPageSetup raises Cursor.aktzeile when it inserts a set-up; Cancel
    // restores it before the step is taken back.
    const int32_t item = Cursor.aktzeile;
    const int index = GoverningPageSetup(items, Cursor.aktzeile);
    // A reference into the list: EditPageSetupBlock writes it only on OK, since its form works on
    // its own copy.
    TPageSetup& page = *items[index]->As<TPageSetup>();
    if (!EditPageSetupBlock(parent, page)) {
        Cursor.aktzeile = item;
        step.TakeBack();
        return;
    }
    // Page breaks are recomputed only after OK; the Cancel path above returns without repainting.
    ComputePageBreaks(items, Cursor.aktzeile);
    RecomputeView();
}

void Leerraum_Einfuegen_ActnExecute(QWidget* parent)
{
    TLayout* layout = CurrentLayoutRecord();
    if (!layout)
        return;
    TLeerraumForm form(parent);
    form.Mode = 0;
    form.FormShow();
    if (form.exec() == mrOk) {
        RecordItemsUndo("Abstand ver\xE4ndern", 653);
        TVerticalSpace space;
        space.Space = form.Tenths;
        // form.After picks before or after the cursor's line, and InsertPageItem clamps the
        // position into the list.
        InsertPageItem(layout->Items, Cursor.aktzeile, form.After, MakeItem(ItemVerticalSpace, space));
    }
    RecomputeView();
}

void Layoutzeile_Einruecken_ActnExecute(QWidget* parent)
{
    TLayout* layout = CurrentLayoutRecord();
    if (!layout)
        return;
    TIndentItem indent;
    // The indent starts from a default-built item and is always put before the cursor's line,
    // whatever Permanent says.
    if (EditIndentItem(parent, indent)) {
        RecordItemsUndo("Einr\xFC" "ckung ver\xE4ndern", 602);
        InsertPageItem(layout->Items, Cursor.aktzeile, false, MakeItem(ItemIndent, indent));
    }
    RecomputeView();
}

void Bild_Einfuegen_ActnExecute(QWidget* parent)
{
    TLayout* layout = CurrentLayoutRecord();
    // Unlike the other inserts, this one needs the cursor on an existing item, so an empty list
    // opens no dialog.
    if (!layout || Cursor.aktzeile < 0 || Cursor.aktzeile >= layout->Items.Count())
        return;
    TBildForm form(parent);
    form.Mode = 0;
    // A new picture starts with height 100 in the form.
    form.Picture.Height = 100;
    form.PictureFolder = PictureFolder();
    form.FormShow();
    if (form.exec() == mrOk) {
        std::error_code ec;
        std::vector<uint8_t> bytes;
        // The file must be named, be a regular file and be readable; any failure gets one message,
        // and nothing is recorded or inserted.
        if (form.FileName.empty() || !std::filesystem::is_regular_file(FsPath(form.FileName), ec)
            || !ReadFileBytes(form.FileName, bytes)) {
            MainWindowHooks().ShowMessage("Angegebene Datei konnte nicht geladen werden!");
        } else if (!IsReadableJpeg(bytes)) {
            // A file no page could draw never reaches the work.
            MainWindowHooks().ShowMessage("Bilddatei kann nicht eingelesen werden!");
        } else {
            RecordItemsUndo("Bild einf\xFCgen", 692);
            TPictureItem picture = form.Picture;
            picture.Jpeg = std::move(bytes);
            // ButtonTag 1 (after the current line) inserts after it; -1 and the plain OK's 0
            // insert before it.
            InsertPageItem(layout->Items, Cursor.aktzeile, form.ButtonTag > 0, MakeItem(ItemPicture, std::move(picture)));
            ComputePageBreaks(layout->Items, Cursor.aktzeile);
        }
    }
    RecomputeView();
}

void Layout_Als_Schablone_Speichern_ActnExecute(QWidget* parent)
{
    TLayout* layout = CurrentLayoutRecord();
    if (!layout)
        return;
    TLayoutAlsSchabloneSpeichernForm form(parent);
    if (form.exec() != mrOk)
        return;
    // Settings.Folders[2] is both where templates are saved and the folder the management form is
    // opened on.
    const std::string folder = Settings.Folders[2];
    const std::string path
        = SaveLayoutTemplate(layout->Items, FromQString(form.EName->text()), FromQString(form.Ekommentar->text()), folder);
    // An empty path from SaveLayoutTemplate means the save failed; the message names the folder.
    if (path.empty())
        MainWindowHooks().ShowMessage("Schablone konnte nicht gespeichert werden: " + FromQString(QString::fromStdString(folder)));
}

void LOBschablonenverwaltungactnExecute(QWidget* parent)
{
    TLOBschablonenverwaltungsform form(Settings.Folders[2], parent);
    form.exec();
}

void EditLayoutItemParameters(QWidget* parent, TLayoutItem& item)
{
    TLayout* layout = CurrentLayoutRecord();
    if (!layout)
        return;
    TLayoutItemList& items = layout->Items;
    // An item that is not in the current layout's list returns without a dialog or a repaint.
    const int index = items.IndexOf(&item);
    if (index < 0)
        return;
    // Each branch checks the kind and that the payload really has that type. A kind whose payload
    // does not match falls through to the message.
    if (item.Kind == ItemIndent && item.As<TIndentItem>()) {
        EditIndentItem(parent, *item.As<TIndentItem>());
    } else if (item.Kind == ItemVerticalSpace && item.As<TVerticalSpace>()) {
        EditSpaceItem(parent, items, index);
    } else if (item.Kind == ItemPicture && item.As<TPictureItem>()) {
        // The picture is edited on a copy, so the undo entry is recorded before the item changes
        // and Cancel changes nothing.
        TPictureItem edited = *item.As<TPictureItem>();
        if (RunPictureForm(parent, edited, edited)) {
            RecordItemsUndo("Bilddaten \xE4ndern", 0);
            *items[index]->As<TPictureItem>() = std::move(edited);
            ComputePageBreaks(items, Cursor.aktzeile);
        }
    } else if (item.Kind != ItemSystemLine && item.Kind != ItemRichText) {
        MainWindowHooks().ShowMessage("Typ hier (noch) nicht zugeordnet");
    }
    RecomputeView();
}

void InstallPageItemDialogs()
{
    // The break overview calls the dialogs through these links, so the forms it opens are the same
    // ones the commands above use.
    TPageItemDialogs& links = PageItemDialogs();
    links.EditMark = EditMarkItem;
    links.EditSpace = EditSpaceItem;
    links.EditPicture = EditPictureItem;
    links.EditPageSetup = EditPageSetupBlock;
    // The main window's parameter command hands its values as texts.
    TDialogHooks& hooks = DialogHooks();
    hooks.ZeileEinruecken = [](TIndentRequest& request) {
        TIndentItem indent;
        int32_t left = 0;
        int32_t right = 0;
        // The texts are read as tenths of a point and written back with TenthsText; RAbDieserZeile
        // maps to Permanent in both directions.
        TenthsFromTyped(request.Elinks, left);
        TenthsFromTyped(request.Erechts, right);
        indent.Left = static_cast<int16_t>(left);
        indent.Right = static_cast<int16_t>(right);
        indent.Permanent = request.RAbDieserZeile ? 1 : 0;
        if (!EditIndentItem(QApplication::activeWindow(), indent))
            return static_cast<int>(mrCancel);
        request.Elinks = TenthsText(indent.Left);
        request.Erechts = TenthsText(indent.Right);
        request.RAbDieserZeile = indent.Permanent != 0;
        return static_cast<int>(mrOk);
    };
    hooks.Leerraum = [](TSpaceRequest& request) {
        TLeerraumForm form(QApplication::activeWindow());
        form.Mode = request.Edit ? 1 : 0;
        TenthsFromTyped(request.EVertAbst, form.Tenths);
        form.FormShow();
        if (form.exec() != mrOk)
            return static_cast<int>(mrCancel);
        request.EVertAbst = TenthsText(form.Tenths);
        // RVorAktZeile is the negation of After, so true means before the current line.
        request.RVorAktZeile = !form.After;
        return static_cast<int>(mrOk);
    };
    hooks.Bild = [](TPictureRequest& request) {
        TBildForm form(QApplication::activeWindow());
        form.Mode = request.Insert ? 0 : 1;
        form.Picture.SpaceBefore = request.SpaceBefore;
        form.Picture.SpaceAfter = request.SpaceAfter;
        form.Picture.Height = request.Height;
        // UnitCodes and Centred are the request's names for the picture's Value and WholePage.
        form.Picture.Value = request.UnitCodes;
        form.Picture.WholePage = request.Centred;
        // The bytes go in for the preview only. The request gets back the fields, the file name
        // and the button tag, but no bytes.
        form.Picture.Jpeg = request.Jpeg;
        form.FileName = request.FileName;
        form.PictureFolder = PictureFolder();
        form.FormShow();
        if (form.exec() != mrOk)
            return static_cast<int>(mrCancel);
        request.SpaceBefore = form.Picture.SpaceBefore;
        request.SpaceAfter = form.Picture.SpaceAfter;
        request.Height = form.Picture.Height;
        request.UnitCodes = form.Picture.Value;
        request.Centred = form.Picture.WholePage;
        request.FileName = form.FileName;
        request.ButtonTag = form.ButtonTag;
        return static_cast<int>(mrOk);
    };
}

} // namespace mvd
