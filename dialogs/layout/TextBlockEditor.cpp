/*
 * Runs the rich-edit form on a text-block placement and writes the results back, and installs the
 * dialog hook that serves text-block requests through the same editor. RunTextBlockEditor copies
 * the block's fields into the form. After OK it applies the document and the fields to a copy,
 * which replaces the block only when the document is accepted, so a cancel or a rejected document
 * leaves the block as it was. AskYesNoCancelHook holds one replaceable function.
 */
#include "TextBlockEditor.h"

#include "Hooks.h"
#include "LayoutItem.h"
#include "LayoutItems.h"
#include "RichEditForm.h"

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
    // Insert mode turns on the form's insert buttons, and margin-line mode sets FixedOnly; change
    // mode sets neither.
    form.InsertButtons = mode == TTextBlockEditorMode::Insert;
    form.FixedOnly = mode == TTextBlockEditorMode::MarginLine;
    form.SetDocument(block.Document);
    form.FormShow();
    if (form.exec() != mrOk)
        return std::nullopt;
    // The form closes only on a document the block can hold.
    TTextBlockPlacement edited = block;
    // Working on the copy means a document that SetRichTextDocument refuses leaves the caller's
    // block unchanged.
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
    // Every accepted edit resets SecondPosition to 0, whatever the block held before.
    edited.SecondPosition = 0;
    block = std::move(edited);
    // The caller gets the form's InsertPosition on success and nullopt on cancel or on a refused
    // document, so has_value() tells whether the block changed.
    return form.InsertPosition;
}

std::function<int(const std::string& text)>& AskYesNoCancelHook()
{
    // Until something replaces it, the hook answers 2 for any text.
    static std::function<int(const std::string&)> hook = [](const std::string&) { return 2; };
    return hook;
}

void InstallTextBlockEditorHook()
{
    // The hook turns the request into a placement, edits it over the active window, and copies
    // every field back only on success. It then returns mrOk with ButtonTag set; on cancel it
    // returns mrCancel and leaves the request untouched.
    DialogHooks().Textblock = [](TTextBlockRequest& request) {
        TTextBlockPlacement block;
        block.Flags = request.Flags;
        block.FirstPage = request.FirstPage;
        block.LastPage = request.LastPage;
        block.VerticalPosition = request.VerticalPosition;
        block.SpaceBefore = request.SpaceBefore;
        block.SpaceAfter = request.SpaceAfter;
        block.FixedHeight = request.FixedHeight;
        block.FixedHeightFlag = request.FixedHeightFlag;
        block.UnitCodes = request.UnitCodes;
        block.Document = request.Document;
        const auto tag = RunTextBlockEditor(QApplication::activeWindow(), block,
            request.Insert ? TTextBlockEditorMode::Insert : TTextBlockEditorMode::Change);
        if (!tag)
            return static_cast<int>(mrCancel);
        request.Flags = block.Flags;
        request.FirstPage = block.FirstPage;
        request.LastPage = block.LastPage;
        request.VerticalPosition = block.VerticalPosition;
        request.SpaceBefore = block.SpaceBefore;
        request.SpaceAfter = block.SpaceAfter;
        request.FixedHeight = block.FixedHeight;
        request.FixedHeightFlag = block.FixedHeightFlag;
        request.UnitCodes = block.UnitCodes;
        request.Document = std::move(block.Document);
        request.ButtonTag = *tag;
        return static_cast<int>(mrOk);
    };
}

} // namespace mvd
