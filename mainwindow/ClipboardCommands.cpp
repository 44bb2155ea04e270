// The clipboard commands, undo and redo with the drop-downs of their tool
// buttons.

#include "MainWindow.h"

#include "ActionImages.h"
#include "ClipboardCopy.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutLookups.h"
#include "PasteEngine.h"
#include "ProcessState.h"
#include "Selection.h"
#include "TextCodec.h"
#include "ViewSwitching.h"
#include "Voice.h"
#include "Work.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace mvd {

namespace {

// The drop-downs list at most this many of the newest entries.
constexpr int DropDownEntries = 21;

// Whether one of the newest `steps` entries of the list is such a step.
template <typename Test> bool AnyOfNewest(const TBufferList& list, int steps, Test test)
{
    for (int i = list.Count() - 1; i >= 0 && i >= list.Count() - steps; --i)
        if (test(*list[i]))
            return true;
    return false;
}

// A step that puts another work in place of the open one (the undo of
// "Neu..." and its redo).
bool StepsReplaceTheWork(const TBufferList& list, int steps)
{
    return AnyOfNewest(list, steps, [](const TBufferEntry& entry) { return entry.Work != nullptr; });
}

// A step that gives back the whole work, its layouts with it.
bool StepsOfTheWholeWork(const TBufferList& list, int steps)
{
    return AnyOfNewest(list, steps, [](const TBufferEntry& entry) { return entry.Kind == BufferWholeWork; });
}

void FillStepMenu(QMenu* menu, const TBufferList& list, const std::function<void(int)>& steps)
{
    menu->clear();
    const int count = list.Count();
    for (int i = count - 1, tag = 0; i >= std::max(0, count - DropDownEntries); --i, ++tag) {
        const QString caption = ToQString(list[i]->Caption);
        QAction* item = menu->addAction(img_win().ForEntry(list[i]->CallerValue), caption);
        item->setObjectName(QStringLiteral("StepItem%1").arg(tag));
        item->setData(tag);
        item->setProperty("ImageIndex", list[i]->CallerValue);
        QObject::connect(item, &QAction::triggered, menu, [steps, tag] { steps(tag); });
    }
}

QToolButton* StepButton(QWidget* parent, const QString& name, QAction* action, QMenu* menu)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setDefaultAction(action);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// An undo or redo puts the cursor back where its step had it, on a page
// possibly in another system line than the current item: the item goes
// with it. A step of the layout's items puts back the item that was
// current itself.
void PutLineItemAtCursor(bool itemsStep)
{
    if (!itemsStep)
        PutLineItemAtCursorBar();
}

bool NewestIsItemStep(const TBufferList& list)
{
    return !list.Empty() && list[list.Count() - 1]->Kind == BufferLayoutItems;
}

} // namespace

void Tgrundwindow::BuildClipboardControls()
{
    UndoPopup = new QMenu(this);
    UndoPopup->setObjectName(QStringLiteral("UndoPopup"));
    RedoPopup = new QMenu(this);
    RedoPopup->setObjectName(QStringLiteral("RedoPopup"));
    connect(UndoPopup, &QMenu::aboutToShow, this, [this] { AdvToolBarButton8DropDown(); });
    connect(RedoPopup, &QMenu::aboutToShow, this, [this] { AdvToolBarButton9DropDown(); });
    AdvToolBarButton8 = StepButton(Adv_bar_win, QStringLiteral("AdvToolBarButton8"), FindAction(QStringLiteral("undoAction")), UndoPopup);
    AdvToolBarButton9 = StepButton(Adv_bar_win, QStringLiteral("AdvToolBarButton9"), FindAction(QStringLiteral("redoAction")), RedoPopup);
    // The buttons take the place the tool-bar table gives the two actions;
    // the plain actions leave the bar, so each command shows once.
    QAction* undo = FindAction(QStringLiteral("undoAction"));
    QAction* redo = FindAction(QStringLiteral("redoAction"));
    const QList<QAction*> onBar = Adv_bar_win->actions();
    if (onBar.contains(undo) && onBar.contains(redo)) {
        Adv_bar_win->insertWidget(undo, AdvToolBarButton8);
        Adv_bar_win->insertWidget(redo, AdvToolBarButton9);
        Adv_bar_win->removeAction(undo);
        Adv_bar_win->removeAction(redo);
    } else {
        QAction* first = onBar.isEmpty() ? nullptr : onBar.first();
        Adv_bar_win->insertWidget(first, AdvToolBarButton8);
        Adv_bar_win->insertWidget(first, AdvToolBarButton9);
        if (first)
            Adv_bar_win->insertSeparator(first);
    }

    // The captions name the step; the keys the menu shows after a tab stay.
    const auto setStep = [](QAction* a, const std::string& caption, bool enabled) {
        const QString keys = a->text().section(QLatin1Char('\t'), 1);
        a->setText(keys.isEmpty() ? ToQString(caption) : ToQString(caption) + QLatin1Char('\t') + keys);
        a->setEnabled(enabled);
    };
    TMainWindowHooks& hooks = MainWindowHooks();
    hooks.SetUndoAction = [this, setStep](const std::string& caption, bool enabled) {
        if (QAction* a = FindAction(QStringLiteral("undoAction")))
            setStep(a, caption, enabled);
    };
    hooks.SetRedoAction = [this, setStep](const std::string& caption, bool enabled) {
        if (QAction* a = FindAction(QStringLiteral("redoAction")))
            setStep(a, caption, enabled);
    };
    UpdateUndoRedoActions();
    BuildMemorySlotButtons();
}

void Tgrundwindow::undoActionExecute()
{
    const bool replaces = StepsReplaceTheWork(UndoList(), 1);
    const bool wholeWork = StepsOfTheWholeWork(UndoList(), 1);
    const bool itemsStep = NewestIsItemStep(UndoList());
    const int shownBefore = Cursor.CurrentLayout;
    Modes.NoUpdate = true;
    const bool endsTextMode = UndoEndingTextMode();
    Modes.NoUpdate = false;
    if (endsTextMode)
        EndUndoneTextMode();
    ShowViewOfStep(shownBefore, wholeWork);
    PutLineItemAtCursor(itemsStep);
    screen_invalidate();
    UpdateUndoRedoActions();
    UpdateActionStates();
    if (replaces)
        AfterWorkReplaced();
}

void Tgrundwindow::redoActionExecute()
{
    const bool replaces = StepsReplaceTheWork(RedoList(), 1);
    const bool wholeWork = StepsOfTheWholeWork(RedoList(), 1);
    const bool itemsStep = NewestIsItemStep(RedoList());
    const int shownBefore = Cursor.CurrentLayout;
    Redo();
    ShowViewOfStep(shownBefore, wholeWork);
    FreeListWithItems(&ActiveBuffer());
    SelectSymbol(Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger, true);
    PutLineItemAtCursor(itemsStep);
    screen_invalidate();
    UpdateUndoRedoActions();
    UpdateActionStates();
    if (replaces)
        AfterWorkReplaced();
}

void Tgrundwindow::AfterWorkReplaced()
{
    SetCaptionFor(CurrentWork().Header.FilePath);
    UpdateMemorySlotButtons();
    // Shown in the concept view, the work put in place is in the mode an
    // opened work starts in (the new work's empty bar: note entry); a
    // layout it is shown in took its own.
    if (Cursor.CurrentLayout < 0)
        SetInputMode(1, 2, InputOctave, KeyLayoutForCursorBar());
    // The image of the work given back went when "Neu..." made the new
    // work: it is taken again at once, not after the pause in input, for
    // the work may hold everything that was not saved.
    PrimeRescueImage();
}

void Tgrundwindow::EditCopy1Execute()
{
    CopySelectionToClipboard();
    UpdateActionStates();
}

void Tgrundwindow::EditCopySpezialExecute()
{
    Modes.NoUpdate = true;
    TCopyChoice choice;
    if (Cursor.Stiak >= 0 && Cursor.Stiak < VoiceList().Count())
        choice.LastBar = std::max(1, VoiceList()[Cursor.Stiak]->Bars.Count());
    const int result = DialogHooks().CopySpecial(choice);
    if (result == 1 || result == 2)
        CopyOrCut(choice, result == 2);
    Modes.NoUpdate = false;
    UpdateUndoRedoActions();
    UpdateActionStates();
    notenscrollResize();
}

void Tgrundwindow::EditPaste1Execute()
{
    PasteBuffer(ClipboardList(), 0);
    UpdateActionStates();
}

void Tgrundwindow::PasteBuffer(TBufferList& list, int directCode)
{
    const int voice = Cursor.Stiak;
    const int bar = Cursor.Taak;
    mvd::PasteBuffer(list, directCode);
    // The cursor stands on the last element pasted, on a page possibly in
    // another system line.
    if (Cursor.Stiak != voice || Cursor.Taak != bar)
        ShowCursorLine();
    UpdateUndoRedoActions();
}

void Tgrundwindow::AdvToolBarButton8DropDown()
{
    FillStepMenu(UndoPopup, UndoList(), [this](int tag) { UndoStepsFromMenu(tag); });
}

void Tgrundwindow::AdvToolBarButton9DropDown()
{
    FillStepMenu(RedoPopup, RedoList(), [this](int tag) { RedoStepsFromMenu(tag); });
}

void Tgrundwindow::UndoStepsFromMenu(int tag)
{
    const bool replaces = StepsReplaceTheWork(UndoList(), tag + 1);
    const bool wholeWork = StepsOfTheWholeWork(UndoList(), tag + 1);
    const int shownBefore = Cursor.CurrentLayout;
    bool endsTextMode = false;
    bool itemsStep = false;
    Modes.NoUpdate = true;
    for (int i = 0; i <= tag && !UndoList().Empty(); ++i) {
        itemsStep = itemsStep || NewestIsItemStep(UndoList());
        endsTextMode = UndoEndingTextMode() || endsTextMode;
    }
    Modes.NoUpdate = false;
    if (endsTextMode)
        EndUndoneTextMode();
    ShowViewOfStep(shownBefore, wholeWork);
    PutLineItemAtCursor(itemsStep);
    screen_invalidate();
    UpdateUndoRedoActions();
    UpdateActionStates();
    if (replaces)
        AfterWorkReplaced();
}

void Tgrundwindow::RedoStepsFromMenu(int tag)
{
    const bool replaces = StepsReplaceTheWork(RedoList(), tag + 1);
    const bool wholeWork = StepsOfTheWholeWork(RedoList(), tag + 1);
    const int shownBefore = Cursor.CurrentLayout;
    Modes.NoUpdate = true;
    bool itemsStep = false;
    for (int i = 0; i <= tag && !RedoList().Empty(); ++i) {
        itemsStep = itemsStep || NewestIsItemStep(RedoList());
        Redo();
    }
    Modes.NoUpdate = false;
    ShowViewOfStep(shownBefore, wholeWork);
    PutLineItemAtCursor(itemsStep);
    screen_invalidate();
    UpdateUndoRedoActions();
    UpdateActionStates();
    if (replaces)
        AfterWorkReplaced();
}

} // namespace mvd
