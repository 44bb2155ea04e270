// The commands that open a dialog on the work, the cursor voice or the
// cursor bar, and the parameters and insert-symbol commands. Dialogs that
// exist are created here; the others come through DialogHooks(), and a
// command whose hook is empty stays greyed (MarkHookedCommands).
#include "MainWindow.h"

#include "Bar.h"
#include "BufferList.h"
#include "DialogCommandEdits.h"
#include "ElementParameterCommand.h"
#include "EntryUndo.h"
#include "FormatSet.h"
#include "Hooks.h"
#include "InputCommands.h"
#include "Layout.h"
#include "LayoutItem.h"
#include "LayoutLookups.h"
#include "MidiSetupApply.h"
#include "MvdDialog.h"
#include "PageBreaking.h"
#include "ParameterSet.h"
#include "ProcessState.h"
#include "ScoreView.h"
#include "Selection.h"
#include "StimmenparamForm.h"
#include "SymbolCatalogue.h"
#include "SystemDef.h"
#include "TaktparamForm.h"
#include "TextBlockRequest.h"
#include "TextCodec.h"
#include "ViewState.h"
#include "Voice.h"
#include "Work.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace mvd {

namespace {

// Image numbers stored with the undo entries for outline marks, text blocks and pictures.
constexpr int32_t ImageOutlineMarks = 633;
constexpr int32_t ImageTextBlock = 37;
constexpr int32_t ImagePicture = 692;

// Null when the cursor stands in no voice (negative index) or its index is past the voice count.
TVoice* CursorVoice()
{
    return Cursor.Stiak >= 0 && Cursor.Stiak < VoiceList().Count() ? VoiceList()[Cursor.Stiak] : nullptr;
}

// Null when CurrentLayout is negative or names no layout in LayoutList.
TLayout* ShownLayout()
{
    return Cursor.CurrentLayout >= 0 && Cursor.CurrentLayout < LayoutList().Count() ? LayoutList()[Cursor.CurrentLayout]
                                                                                   : nullptr;
}

// Null without a shown layout or when aktzeile is outside that layout's items.
TLayoutItem* CurrentItem()
{
    TLayout* layout = ShownLayout();
    return layout && Cursor.aktzeile >= 0 && Cursor.aktzeile < layout->Items.Count() ? layout->Items[Cursor.aktzeile]
                                                                                     : nullptr;
}

// Records the layout items at the cursor position in UndoList; each caller does this only after a
// confirmed dialog and just before it writes the item.
void RecordLayoutItemsUndo(const std::string& caption, int32_t image)
{
    RecordBufferEntry(caption, BufferLayoutItems, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak, TBufferSource(),
        UndoList(), image);
}

// The commands whose dialog comes through a hook, with the hook's state.
std::vector<std::pair<const char*, bool>> HookedCommands()
{
    // Each bool is whether the hook is set; both outline commands depend on the same
    // Gliederungszeichen hook.
    const TDialogHooks& h = DialogHooks();
    return {
        { "NachformatierenAction1", bool(h.Formatieren) },
        { "MIDIEinrichtenActn", bool(h.MidiEinrichten) },
        { "Takt_Gehe_Zu_Actn", bool(h.GeheZuTakt) },
        { "Gliederungszeichen_Actn", bool(h.Gliederungszeichen) },
        { "BearbeitenGliederungActn", bool(h.Gliederungszeichen) },
        { "Taktzahlen_Actn", bool(h.Taktzahlen) },
        { "Symbol_einfuegen_actn", bool(h.Symboleinfuegen) },
    };
}

} // namespace

// An empty hook disables its action and marks it with mvdNoForm; once the hook is filled, only an
// action marked that way is enabled again, to mvdWanted when that property exists and otherwise to
// true.
void Tgrundwindow::MarkHookedCommands()
{
    for (const auto& [name, filled] : HookedCommands()) {
        QAction* action = FindAction(QString::fromLatin1(name));
        if (!action)
            continue;
        const bool hadNoForm = action->property("mvdNoForm").toBool();
        action->setProperty("mvdNoForm", !filled);
        if (!filled)
            action->setEnabled(false);
        else if (hadNoForm)
            action->setEnabled(action->property("mvdWanted").isValid() ? action->property("mvdWanted").toBool() : true);
    }
}

// Shows a modal dialog holding only an OK button and returns when it closes; the work is not
// touched.
void Tgrundwindow::ShowFormWithoutCode(const char* objectName, const QString& caption)
{
    QDialog dialog(this);
    dialog.setObjectName(QString::fromLatin1(objectName));
    dialog.setWindowTitle(caption);
    // The button box and layout are parented to the stack dialog, so Qt deletes them with it on
    // return.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKbtn"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addStretch();
    layout->addWidget(buttons);
    dialog.resize(320, 160);
    dialog.exec();
}

// Prefills the request with format set one and the cursor bar, then reformats either the bar range
// the form returns or the bars holding the selection.
void Tgrundwindow::NachformatierenAction1Execute()
{
    if (!DialogHooks().Formatieren || !CursorBarOrSay())
        return;
    TFormatRequest request;
    const TFormatSet one = FormatSetByNumber(CurrentWork().ParameterSet, FormatSetOne);
    std::copy(one.Stored.begin(), one.Stored.end(), request.FormatSet.begin());
    request.SecondResult = 0;
    // The form counts bars from 1; the loop below converts back, so FirstBar 3 and LastBar 5
    // reformat bars 2, 3 and 4.
    request.FirstBar = Cursor.Taak + 1;
    request.LastBar = Cursor.Taak + 1;
    if (DialogHooks().Formatieren(request) == mrOk) {
        const TFormatSet set = FormatSetFromBytes(request.FormatSet.data());
        std::vector<int> bars;
        if (request.RTakte) {
            for (int b = request.FirstBar - 1; b <= request.LastBar - 1; ++b)
                bars.push_back(b);
        } else {
            bars = BarsHoldingSelection(Cursor.Stiak);
        }
        ReformatBars(Cursor.Stiak, bars, set);
    }
    // Redraws and updates the actions whether the form was confirmed or not.
    screen_invalidate();
    UpdateActionStates();
}

void Tgrundwindow::MIDIEinrichtenActnExecute()
{
    if (!DialogHooks().MidiEinrichten)
        return;
    // Without a Midi object the settings are kept in FallbackMidiSettings instead.
    TMidiSettings& stored = Midi ? Midi->Settings : FallbackMidiSettings;
    TMidiSetupRequest request;
    request.OutDevice = stored.OutDevice;
    request.InDevice = stored.InDevice;
    request.EchoPort = stored.EchoPort;
    request.Extra = MidiSetupByte;
    if (DialogHooks().MidiEinrichten(request) == mrOk) {
        // The form has written the sounds, volumes and device names into
        // the record; the devices and the echo are this command's to apply.
        TMidiSettings chosen = stored;
        chosen.OutDevice = request.OutDevice;
        chosen.InDevice = request.InDevice;
        // A negative echo port from the form is stored as -2.
        chosen.EchoPort = request.EchoPort >= 0 ? request.EchoPort : -2;
        // The record names the devices that are open.
        if (Midi && !ApplyMidiDevices(*Midi, chosen))
            ShowTaskDialog(QStringLiteral("Das MIDI-Eingabegerät konnte nicht geöffnet werden!"), 1,
                QStringLiteral("Die Eingabe bleibt ohne Gerät."), 0);
        stored = chosen;
        MidiSetupByte = request.Extra;
    }
    // Cleared whether or not the dialog was confirmed.
    MidiKeysHeld = 0;
}

void Tgrundwindow::StimmenparameterActnExecute()
{
    // With the cursor in no voice (on a page item of a layout) the first
    // voice is edited; the cursor stays where it is.
    const int v = std::max(0, Cursor.Stiak);
    TVoice* voice = v < VoiceList().Count() ? VoiceList()[v] : nullptr;
    if (!voice)
        return;
    // The form works on copies, so a cancelled dialog leaves the voice's header and verses
    // unchanged.
    TVoiceHeader copy = voice->Header;
    std::vector<std::string> verses = voice->Verses;
    Tstimmenparamform form(copy, verses, CurrentWork(), v, CategoryList, this);
    form.FormShow();
    if (form.exec() == mrOk) {
        // Recorded only now: a cancelled dialog leaves undo and redo alone.
        RecordVoiceUndo("Stimmenparameter " + std::to_string(v + 1), v, 651);
        // A new template voice other than the voice itself copies the template's bar attributes;
        // with fewer than two bars this happens without asking, and it always runs before the new
        // header is written into the voice.
        const int chosen = copy.TemplateVoice;
        if (chosen != voice->Header.TemplateVoice && chosen >= 0 && chosen != v
            && (voice->Bars.Count() < 2
                || MainWindowHooks().AskYesNo(
                    "Sollen die Vorlageninformationen auf die bestehenden Takte \xFC"
                    "bertragen werden?")))
            CopyTemplateBarAttributes(v, chosen);
        voice->Header = copy;
        voice->Verses = verses;
    }
    // The stored setting is clamped to 0..15 before the tabs are filled, so 20 gives 15.
    FillLayoutTabSet(std::clamp<int>(CurrentWork().Header.SettingsValue1, 0, 15));
    UpdateActionStates();
    screen_refresh_infoweg();
}

void Tgrundwindow::Stimme_Gehe_zu_ActnExecute()
{
    const TVoiceChoice choice = DialogHooks().GeheZuStimme(Cursor.Stiak, false);
    {
        TNoUpdateScope quiet;
        // A choice outside the voice list changes nothing inside this scope.
        if (choice.Voice >= 0 && choice.Voice < VoiceList().Count()) {
            Cursor.Stiak = choice.Voice;
            TSystemZeilenListe& staves = ConceptSystemDef().Staves;
            // Restraus cuts the staff list down to its first entry, which then shows the chosen
            // voice, and puts the cursor on staff 0.
            if (choice.Restraus && staves.Count() > 0) {
                while (staves.Count() > 1)
                    staves.Delete(staves.Count() - 1);
                staves[0]->Voice = Cursor.Stiak;
                Cursor.Syzeizeiger = 0;
            } else {
                int found = -1;
                for (int i = 0; i < staves.Count() && found < 0; ++i)
                    if (staves[i]->Voice == Cursor.Stiak)
                        found = i;
                // With staves for voices 0 and 2 and voice 1 chosen, a copy of the last staff
                // entry is appended for voice 1 and the cursor goes to staff 2; an empty list gets
                // a default entry.
                if (found < 0) {
                    auto entry = staves.Count() > 0 ? std::make_unique<TStaffEntry>(*staves[staves.Count() - 1])
                                                    : std::make_unique<TStaffEntry>();
                    entry->Voice = Cursor.Stiak;
                    staves.Add(std::move(entry));
                    found = staves.Count() - 1;
                }
                Cursor.Syzeizeiger = found;
            }
            // With a page layout shown, the first tab is selected and the view switches back to
            // the score.
            if (Cursor.CurrentLayout >= 0) {
                if (LOtabset)
                    LOtabset->setCurrentIndex(0);
                SwitchScoreView(-1);
            }
            // True when any voice uses the chosen voice as its template.
            bool followed = false;
            for (const auto& v : VoiceList())
                followed = followed || v->Header.TemplateVoice == Cursor.Stiak;
            if (choice.StimmePlusCo && followed)
                btn_aktstClick();
            // The cursor is seated as going to a bar seats it; a cursor bar
            // the voice does not have is handled below.
            Cursor.Elak = GetBar(Cursor.Stiak, Cursor.Taak)->Elements.Count() > 0 ? 0 : -1;
            notenscrollResize();
        }
    }
    FillLayoutTabSet(std::clamp<int>(CurrentWork().Header.SettingsValue1, 0, 15));
    UpdateActionStates();
    // Runs after the quiet scope ends: with 10 bars and the cursor on bar 14, it moves to bar 9,
    // on its first element or -1 when that bar is empty.
    if (TVoice* voice = CursorVoice(); voice && Cursor.Taak >= voice->Bars.Count()) {
        Cursor.Taak = std::max(0, voice->Bars.Count() - 1);
        Cursor.Elak = voice->Bars.Count() > 0 && voice->Bars[Cursor.Taak]->Elements.Count() > 0 ? 0 : -1;
        CursorCommand("VeryAllLastSymbolExecute");
    }
    screen_invalidate();
}

// The form edits copies of the cursor bar's header and texts; they are written back only on OK,
// through ApplyBarParameters.
void Tgrundwindow::EditBarParameters(int page)
{
    TVoice* voice = CursorVoice();
    if (!CursorBarOrSay() || !voice || Cursor.Taak >= voice->Bars.Count())
        return;
    TBar* bar = voice->Bars[Cursor.Taak];
    TWork& work = CurrentWork();
    Ttaktparamform form(work.Header, work.ParameterSet, this);
    form.BarCopy = bar->Header;
    form.BarTexts = bar->TextLines;
    form.BarIndex = Cursor.Taak;
    form.VoiceIndex = Cursor.Stiak;
    // Counts the earlier bars whose SectionFlags have bit 0 set; flags 1, 0, 3, 2 before the
    // cursor bar give 2.
    for (int b = 0; b < Cursor.Taak; ++b)
        form.SectionsBefore += voice->Bars[b]->Header.SectionFlags & 1;
    const int templateVoice = voice->Header.TemplateVoice;
    if (templateVoice >= 0 && templateVoice < VoiceList().Count()) {
        form.HasTemplate = true;
        form.TemplateName = GetVoiceDisplayName(VoiceList()[templateVoice]);
    }
    form.OpenedOnPage = true;
    // Page 3 selects the child named "Tabsheet3" in any letter case that is a page of
    // PageControl1; with no match the form keeps its own page.
    const QString pageName = QStringLiteral("Tabsheet") + QString::number(page);
    for (QWidget* child : form.findChildren<QWidget*>())
        if (child->objectName().compare(pageName, Qt::CaseInsensitive) == 0 && form.PageControl1->indexOf(child) >= 0)
            form.PageControl1->setCurrentWidget(child);
    form.FormShow();
    if (form.exec() == mrOk)
        ApplyBarParameters(Cursor.Stiak, Cursor.Taak, form.BarCopy, form.BarTexts);
    UpdateActionStates();
    // The bar is laid out again even when the form was cancelled.
    RelayoutBar(Cursor.Taak);
}

void Tgrundwindow::Takt_Gehe_Zu_ActnExecute()
{
    if (!DialogHooks().GeheZuTakt)
        return;
    TBarChoice choice;
    if (DialogHooks().GeheZuTakt(choice) != mrOk)
        return;
    TVoice* voice = CursorVoice();
    // choice.Bar is a 0-based index into the cursor voice; a value outside it leaves the cursor
    // where it was.
    if (!voice || choice.Bar < 0 || choice.Bar >= voice->Bars.Count())
        return;
    Cursor.Taak = choice.Bar;
    // First element of the bar, or -1 when the bar is empty.
    Cursor.Elak = voice->Bars[choice.Bar]->Elements.Count() > 0 ? 0 : -1;
    // On a page the bar may stand in another system line, which becomes
    // the current item.
    PutLineItemAtCursorBar();
    // The old marks are taken down before the old selection is freed and the new one made, then
    // drawn again for the new selection.
    DrawSelectionMarks(false);
    FreeListWithItems(&ActiveBuffer());
    SelectSymbol(Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger, true);
    if (ScoreView) {
        ScrollToCursorBar(*ScoreView, ViewState.VisibleArea.Right);
        ResetBarColumns(*ScoreView, true);
    }
    DrawSelectionMarks(true);
    m_contentDirty = true;
    screen_invalidate();
    ShowCursorLine();
    AccountEditTime();
    UpdateActionStates();
}

void Tgrundwindow::Gliederungszeichen_ActnExecute()
{
    // The two outline commands share EditOutlineMarks and differ only in the undo caption.
    EditOutlineMarks("Gliederungszeichen\xE4nderung");
}

void Tgrundwindow::BearbeitenGliederungActnExecute()
{
    EditOutlineMarks("Gliederungszeichen \xE4ndern");
}

void Tgrundwindow::EditOutlineMarks(const std::string& caption)
{
    if (!DialogHooks().Gliederungszeichen || !CursorBarOrSay())
        return;
    // The form changes the outline marks of the bars while it is open. A
    // dialog that is not confirmed gets them back as they were, and undo,
    // redo and the rest of the work stay as they were; a confirmed one
    // records the work as it was before the marks changed.
    std::vector<uint8_t> before;
    // Marks are kept voice by voice, then bar by bar, the same order swapMarks walks.
    for (int v = 0; v < VoiceList().Count(); ++v)
        for (int b = 0; b < VoiceList()[v]->Bars.Count(); ++b)
            before.push_back(VoiceList()[v]->Bars[b]->Header.OutlineMark);
    const bool confirmed = DialogHooks().Gliederungszeichen() == mrOk;
    // Swaps the marks kept and those the bars hold; true when any differed.
    const auto swapMarks = [&before] {
        bool differed = false;
        size_t n = 0;
        for (int v = 0; v < VoiceList().Count(); ++v)
            for (int b = 0; b < VoiceList()[v]->Bars.Count() && n < before.size(); ++b, ++n) {
                uint8_t& mark = VoiceList()[v]->Bars[b]->Header.OutlineMark;
                differed = differed || before[n] != mark;
                std::swap(before[n], mark);
            }
        return differed;
    };
    // Confirmed without a mark changed (a number typed but never put in with
    // "neu einfügen"), there is nothing to record either.
    const bool changed = swapMarks();
    if (!confirmed || !changed) {
        LeaveWorkUntouched();
        screen_refresh_infobleibt();
        return;
    }
    // The undo step is recorded while the bars still hold the old marks; the second swap then puts
    // the form's marks back.
    RecordWholeWorkUndo(caption, ImageOutlineMarks);
    swapMarks();
    screen_invalidate();
    UpdateActionStates();
}

void Tgrundwindow::Taktzahlen_ActnExecute()
{
    if (!DialogHooks().Taktzahlen)
        return;
    TBarNumberRequest request;
    // Defaults run from the cursor bar to the last bar of the cursor voice, or to 0 when there is
    // none.
    request.FirstBar = std::max(0, Cursor.Taak);
    request.LastBar = CursorVoice() ? CursorVoice()->Bars.Count() - 1 : 0;
    // Redraws only when RenumberBarRange reports a change; the actions are updated either way.
    if (DialogHooks().Taktzahlen(request) == mrOk
        && RenumberBarRange(Cursor.Stiak, request.FirstBar, request.LastBar, request.Mode, request.Etaktzahlstart))
        screen_invalidate();
    UpdateActionStates();
}

void Tgrundwindow::Takt_Kopieren_ActnExecute()
{
    ShowFormWithoutCode("TaktKopierenForm", QStringLiteral("Kopieren von Takten"));
}

void Tgrundwindow::Takt_Ausschneiden_ActnExecute()
{
    ShowFormWithoutCode("TaktAusschneidenForm", QStringLiteral("Ausschneiden von Takten"));
}

void Tgrundwindow::Takt_Einfuegen_ActnExecute()
{
    ShowFormWithoutCode("TaktEinfuegenForm", QStringLiteral("Takte einfügen"));
}

void Tgrundwindow::Stichnoten_Einfuegen_ActnExecute()
{
    ShowFormWithoutCode("StichnotenForm", QStringLiteral("Stichnoten übernehmen"));
}

void Tgrundwindow::Symbol_Parameter_ActnExecute()
{
    // Nothing is edited while another command is running.
    if (Modes.CommandBusy)
        return;
    // A page item is edited whatever element the cursor last stood on: on
    // it, the cursor stands on no element.
    if (ShownLayout()) {
        TLayoutItem* item = CurrentItem();
        // An item index that names no item of the layout: nothing to edit.
        if (!item)
            return;
        if (item->Kind != ItemSystemLine) {
            EditLayoutItem(item);
            return;
        }
    }
    // A negative element index or the DummyElement sentinel means there is nothing to edit.
    if (Cursor.Elak < 0 || GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak) == DummyElement) {
        warnung(QStringLiteral("Kein Element an der Eingabemarke: bitte ein Element auswählen"));
        return;
    }
    EditElementParameters(*this);
}

// Each item kind is edited only when its hook is set and the item casts to that type; a known kind
// failing either test only gets the refresh at the end.
void Tgrundwindow::EditLayoutItem(TLayoutItem* item)
{
    TLayout* layout = ShownLayout();
    const int kind = item->Kind;
    const TDialogHooks& hooks = DialogHooks();
    if (kind == ItemIndent && hooks.ZeileEinruecken && item->As<TIndentItem>()) {
        TIndentItem& indent = *item->As<TIndentItem>();
        TIndentRequest request;
        // Tenths are shown as text and parsed back with TenthsFromText after the dialog.
        request.Elinks = TenthsToText(indent.Left);
        request.Erechts = TenthsToText(indent.Right);
        request.RAbDieserZeile = indent.Permanent != 0;
        if (hooks.ZeileEinruecken(request) == mrOk) {
            const int left = TenthsFromText(request.Elinks);
            const int right = TenthsFromText(request.Erechts);
            const uint8_t permanent = request.RAbDieserZeile ? 1 : 0;
            // Indents and vertical space record undo only when a value differs; text blocks and
            // pictures record it on every OK.
            if (left != indent.Left || right != indent.Right || permanent != indent.Permanent) {
                RecordLayoutItemsUndo("Einr\xFC" "ckung ver\xE4ndern", 0);
                TIndentItem& now = *CurrentItem()->As<TIndentItem>();
                now.Left = static_cast<int16_t>(left);
                now.Right = static_cast<int16_t>(right);
                now.Permanent = permanent;
            }
        }
        m_contentDirty = true;
    } else if (kind == ItemVerticalSpace && hooks.Leerraum && item->As<TVerticalSpace>()) {
        TVerticalSpace& space = *item->As<TVerticalSpace>();
        TSpaceRequest request;
        request.EVertAbst = TenthsToText(space.Space);
        if (hooks.Leerraum(request) == mrOk) {
            const int tenths = TenthsFromText(request.EVertAbst);
            if (tenths != space.Space) {
                RecordLayoutItemsUndo("Abstand ver\xE4ndern", 0);
                CurrentItem()->As<TVerticalSpace>()->Space = tenths;
            }
        }
        screen_invalidate();
    } else if (kind == ItemRichText && hooks.Textblock && item->As<TTextBlockPlacement>()) {
        const TTextBlockPlacement& block = *item->As<TTextBlockPlacement>();
        TTextBlockRequest request;
        FillTextBlockRequest(request, block);
        if (hooks.Textblock(request) == mrOk) {
            RecordLayoutItemsUndo("Textblock \xE4ndern", ImageTextBlock);
            TTextBlockPlacement& now = *CurrentItem()->As<TTextBlockPlacement>();
            ApplyTextBlockRequest(now, request);
            // Page breaks are computed again from the current item on, since the block's size may
            // change where pages end.
            ComputePageBreaks(layout->Items, Cursor.aktzeile);
        }
    } else if (kind == ItemPicture && hooks.Bild && item->As<TPictureItem>()) {
        const TPictureItem& picture = *item->As<TPictureItem>();
        TPictureRequest request;
        request.SpaceBefore = picture.SpaceBefore;
        request.SpaceAfter = picture.SpaceAfter;
        request.Height = picture.Height;
        request.UnitCodes = picture.Value;
        request.Centred = picture.WholePage;
        request.Jpeg = picture.Jpeg;
        if (hooks.Bild(request) == mrOk) {
            RecordLayoutItemsUndo("Bilddaten \xE4ndern", ImagePicture);
            TPictureItem& now = *CurrentItem()->As<TPictureItem>();
            now.Value = request.UnitCodes;
            now.WholePage = request.Centred;
            now.SpaceBefore = request.SpaceBefore;
            now.SpaceAfter = request.SpaceAfter;
            now.Height = request.Height;
            ComputePageBreaks(layout->Items, Cursor.aktzeile);
        }
    } else if (kind != ItemIndent && kind != ItemVerticalSpace && kind != ItemRichText
        && kind != ItemPicture) {
        MainWindowHooks().ShowMessage("Typ hier (noch) nicht zugeordnet");
    }
    notenscrollResize();
    m_contentDirty = true;
    screen_invalidate();
    UpdateActionStates();
}

void Tgrundwindow::Symbol_Einfuegen_ActnExecute()
{
    if (!DialogHooks().Symboleinfuegen || Modes.CommandBusy)
        return;
    TSymbolInsertChoice choice;
    // A negative kind means the form chose no symbol.
    if (DialogHooks().Symboleinfuegen(choice) != mrOk || choice.Kind < 0)
        return;
    const TSymbolKindInfo* info = SymbolKindInfo(choice.Kind);
    // A kind without catalogue information is not entered.
    if (!info)
        return;
    // The entry of the symbol is the input command's own: one action, one
    // undo step.
    ApplyInputCommand(info->ActionTag, choice.Variant, 0, SymbolLayoutIndex());
    AccountEditTime();
    UpdateActionStates();
    screen_invalidate();
    // The local actions and the keyboard overlay are rebuilt from the selection as it stands after
    // the entry.
    RebuildLocalActionList();
    UpdateKeyboardOverlay(false);
}

} // namespace mvd
