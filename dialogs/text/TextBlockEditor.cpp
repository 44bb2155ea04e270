/*
 * Opens the rich-text form on a block's placement fields and document. When the user accepts, it
 * writes the form's values back into the block. All edits go into a copy, and the block is
 * replaced only after the document has been stored, so a cancel or a refused document leaves the
 * caller's block as it was. The file also holds the shared yes/no/cancel question hook, whose
 * default answer is 2. It installs a text-block dialog hook that builds a placement from a
 * request, runs the editor on it and fills the request from the result.
 */
#include "TextBlockEditor.h"

#include "Hooks.h"
#include "LayoutItem.h"
#include "LayoutItems.h"
#include "RichEditForm.h"
#include "TextBlockRequest.h"

#include <QApplication>

namespace mvd {

std::optional<int> RunTextBlockEditor(QWidget* owner, TTextBlockPlacement& block, TTextBlockEditorMode mode)
{
    Tricheditform form(owner);
    form.Flags = block.Flags;
    form.FirstPage = block.FirstPage;
    form.LastPage = block.LastPage;
    form.SpaceBefore = block.SpaceBefore;
    form.SpaceAfter = block.SpaceAfter;
    form.FixedHeight = block.FixedHeight;
    form.FixedHeightFlag = block.FixedHeightFlag;
    form.VerticalPosition = block.VerticalPosition;
    form.UnitCodes = block.UnitCodes;
    // Change sets neither form flag; Insert shows the insert buttons, and MarginLine limits the
    // form to fixed placement.
    form.InsertButtons = mode == TTextBlockEditorMode::Insert;
    form.FixedOnly = mode == TTextBlockEditorMode::MarginLine;
    form.SetDocument(block.Document);
    form.FormShow();
    // Any result other than mrOk returns before the block is touched, so nothing typed in a
    // rejected form survives.
    if (form.exec() != mrOk)
        return std::nullopt;
    // The form closes only on a document the block can hold.
    TTextBlockPlacement edited = block;
    if (!SetRichTextDocument(edited, form.Document))
        return std::nullopt;
    edited.Flags = form.Flags;
    edited.FirstPage = form.FirstPage;
    edited.LastPage = form.LastPage;
    edited.SpaceBefore = form.SpaceBefore;
    edited.SpaceAfter = form.SpaceAfter;
    edited.FixedHeight = form.FixedHeight;
    edited.FixedHeightFlag = form.FixedHeightFlag;
    edited.VerticalPosition = form.VerticalPosition;
    edited.UnitCodes = form.UnitCodes;
    // Reset on every accepted edit, whatever value the block held before.
    edited.SecondPosition = 0;
    block = std::move(edited);
    return form.InsertPosition;
}

std::function<int(const std::string& text)>& AskYesNoCancelHook()
{
    // Function-local static: one hook object is shared by every caller and assignment replaces it
    // for all of them.
    static std::function<int(const std::string&)> hook = [](const std::string&) { return 2; };
    return hook;
}

void InstallTextBlockEditorHook()
{
    DialogHooks().Textblock = [](TTextBlockRequest& request) {
        TTextBlockPlacement block;
        ApplyTextBlockRequest(block, request);
        const auto tag = RunTextBlockEditor(QApplication::activeWindow(), block,
            request.Insert ? TTextBlockEditorMode::Insert : TTextBlockEditorMode::Change);
        // On cancel the request is left unfilled and only the cancel result is returned.
        if (!tag)
            return static_cast<int>(mrCancel);
        FillTextBlockRequest(request, block);
        // The closing button's Tag tells the caller whether to insert before or after, or just
        // accept.
        request.ButtonTag = *tag;
        return static_cast<int>(mrOk);
    };
}

} // namespace mvd
