// The memory slots of the work on the memory tool bar: six buttons that
// recall their slot, each with a drop-down of slot commands.

#include "MainWindow.h"

#include "ActionImages.h"
#include "Hooks.h"
#include "MemorySlot.h"
#include "PasteChoice.h"
#include "ProcessState.h"
#include "Selection.h"
#include "SpeicherPropForm.h"
#include "TextCodec.h"
#include "Work.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace mvd {

namespace {

// Image index that an empty slot's recall action and button carry in place of the slot's own
// picture; UpdateMemorySlotButtons applies it whenever the slot holds no buffers.
constexpr int EmptySlotImage = 668;
// Slot numbers start at 1, and Slot(n) turns them into array positions n-1, so slot 1 is element 0
// and slot 6 is element 5.
constexpr int FirstSlot = 1;
constexpr int LastSlot = 6;
// The buttons of slots 1 to 6, in the order of the tool bar.
const char* const SlotButtonNames[6] = { "AdvToolBarButton37", "AdvToolBarButton36", "AdvToolBarButton35",
    "AdvToolBarButton33", "AdvToolBarButton34", "AdvToolBarButton32" };

// Slot() does no range check, so every caller here asks IsSlot first; a CurrentMemorySlot of 0 or
// 7 counts as no slot.
bool IsSlot(int n)
{
    return n >= FirstSlot && n <= LastSlot;
}

// Returns a reference into MemorySlots(), so changes made through it stay in the stored slot. For
// example, n = 3 reaches element 2.
TSpeicherstruk& Slot(int n)
{
    return MemorySlots()[static_cast<size_t>(n - 1)];
}

// A slot counts as empty in this file only by its Buffers. The caption and an ImageIndex of -1 (no
// picture of its own) are reset here so a later fill starts from scratch.
void EmptySlot(TSpeicherstruk& slot)
{
    slot.Caption.clear();
    slot.ImageIndex = -1;
    ClearBufferList(slot.Buffers, true);
}

// Only element and bar entries travel through the buffer-entry stream with
// their content.
bool ClipboardFitsSlot()
{
    // The emptiness test must come first so that clip[0] is never read from an empty list; only
    // the first entry's kind and content decide.
    const TBufferList& clip = ClipboardList();
    return !clip.Empty() && (clip[0]->Kind == BufferElements || clip[0]->Kind == BufferBars)
        && EntryHasContent(*clip[0]);
}

} // namespace

// Every slot's menu holds the same shared actions. Each menu therefore sets the current slot just
// before it shows, so those actions act on the slot whose arrow was pressed.
void Tgrundwindow::BuildMemorySlotButtons()
{
    QToolBar* bar = Toolbars[6];
    const char* const commands[] = { "BearbeitenSpeicherDef", "BearbeitenSpeicherClipbrdDef",
        "BearbeitenSpeicherAbruf", "BearbeitenSpeicherDel_actn", "BearbeitenSpeicherEigenschaft" };
    for (int n = FirstSlot; n <= LastSlot; ++n) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("SpeicherPopup"));
        for (const char* name : commands)
            if (QAction* a = FindAction(QString::fromLatin1(name)))
                menu->addAction(a);
        // The order matters here: the enabled states and hints built in SpeicherPopupPopup are
        // read from CurrentMemorySlot, which must already name this slot.
        connect(menu, &QMenu::aboutToShow, this, [this, n] {
            SetSpeicherNr(n);
            SpeicherPopupPopup();
        });
        auto* button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(SlotButtonNames[n - 1]));
        // The Tag property keeps the slot number on the button itself.
        button->setProperty("Tag", n);
        // The slot's number shows while it has no picture.
        button->setText(QString::number(n));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setMenu(menu);
        // With MenuButtonPopup, the main part of the button recalls the slot and the arrow opens
        // the command menu.
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setFocusPolicy(Qt::NoFocus);
        // Triggers the slot's own recall action; for example, slot 4 looks up
        // "BearbeitenSpeicher4Abruf". A missing action makes the click do nothing.
        connect(button, &QToolButton::clicked, this, [this, n] {
            if (QAction* a = FindAction(QStringLiteral("BearbeitenSpeicher%1Abruf").arg(n)))
                a->trigger();
        });
        bar->addWidget(button);
        // Stored at n-1 so that UpdateMemorySlotButtons can find the button of each slot.
        MemorySlotButtons[static_cast<size_t>(n - 1)] = button;
    }
    UpdateMemorySlotButtons();
}

void Tgrundwindow::SetSpeicherNr(int slot)
{
    CurrentMemorySlot = slot;
}

void Tgrundwindow::SpeicherPopupPopup()
{
    UpdateMemorySlotCommands();
    // IsSlot is checked before Slot() so that the slot is never read out of range.
    const bool filled = IsSlot(CurrentMemorySlot) && !Slot(CurrentMemorySlot).Buffers.Empty();
    if (QAction* a = FindAction(QStringLiteral("BearbeitenSpeicherAbruf")))
        a->setProperty("ImageIndex", filled ? Slot(CurrentMemorySlot).ImageIndex : -1);
}

void Tgrundwindow::UpdateMemorySlotCommands()
{
    const bool filled = IsSlot(CurrentMemorySlot) && !Slot(CurrentMemorySlot).Buffers.Empty();
    const QString slot = QString::number(CurrentMemorySlot);
    // A greyed command says why in its hint (menus show the tool tip of a
    // greyed entry); an enabled one names the slot it acts on.
    auto set = [this, &slot](const char* name, bool on, const QString& why) {
        QAction* a = FindAction(QString::fromLatin1(name));
        if (!a)
            return;
        // The first call stores the action's own status tip. Later calls build the hint from that
        // saved text, so slot 2 always gives "… (Speicher 2)" rather than piling one slot suffix
        // onto another.
        if (!a->property("mvdOwnHint").isValid())
            a->setProperty("mvdOwnHint", a->statusTip());
        const QString hint = on ? a->property("mvdOwnHint").toString() + QStringLiteral(" (Speicher ") + slot
                + QLatin1Char(')')
                                : why;
        a->setEnabled(on);
        a->setStatusTip(hint);
        a->setToolTip(hint);
    };
    set("BearbeitenSpeicherDef", !ActiveBuffer().Entries.empty(), QStringLiteral("Keine Elemente ausgewählt"));
    set("BearbeitenSpeicherClipbrdDef", ClipboardFitsSlot(),
        QStringLiteral("Keine Elemente oder Takte in der Zwischenablage"));
    // These three commands read the slot, so they need it filled. The two store commands depend on
    // the selection or the clipboard instead.
    for (const char* name : { "BearbeitenSpeicherAbruf", "BearbeitenSpeicherDel_actn", "BearbeitenSpeicherEigenschaft" })
        set(name, filled, QStringLiteral("Keine Elemente im Speicher ") + slot);
}

void Tgrundwindow::BearbeitenSpeicher1AbrufExecute(int slot)
{
    // The slot becomes current before the range check, so even an out-of-range number replaces the
    // previous choice.
    CurrentMemorySlot = slot;
    if (!IsSlot(slot))
        return;
    if (Slot(slot).Buffers.Empty()) {
        warnung(QStringLiteral("Speicher %1 ist leer").arg(slot));
        return;
    }
    PasteBuffer(Slot(slot).Buffers, Slot(slot).PasteCode);
    screen_invalidate();
    RebuildLocalActionList();
    UpdateKeyboardOverlay(false);
}

// Unlike the numbered recall, an empty slot is passed over without a warning, and no redraw
// follows.
void Tgrundwindow::BearbeitenSpeicherAbrufExecute()
{
    if (IsSlot(CurrentMemorySlot) && !Slot(CurrentMemorySlot).Buffers.Empty())
        PasteBuffer(Slot(CurrentMemorySlot).Buffers, Slot(CurrentMemorySlot).PasteCode);
}

void Tgrundwindow::BearbeitenSpeicherDefExecute()
{
    // Falls back to slot 1 when no slot has been chosen.
    if (!IsSlot(CurrentMemorySlot))
        CurrentMemorySlot = FirstSlot;
    // The check comes before EmptySlot, so a store with nothing selected leaves the old contents
    // in place.
    if (ActiveBuffer().Entries.empty()) {
        warnung(QStringLiteral("Keine Elemente ausgewählt: nichts in Speicher %1 übernommen").arg(CurrentMemorySlot));
        return;
    }
    TSpeicherstruk& slot = Slot(CurrentMemorySlot);
    EmptySlot(slot);
    TBufferSource source;
    source.Element = ActiveBuffer().Entries.front().Element;
    source.Selection = &ActiveBuffer();
    // The count passed is the number of selected entries but at least 2; one selected entry passes
    // 2 and five pass 5.
    RecordBufferEntry("Symbol", BufferElements, std::max<int>(2, static_cast<int>(ActiveBuffer().Entries.size())),
        Cursor.Stiak, Cursor.Taak, Cursor.Elak, source, slot.Buffers, 305);
    // The properties dialog opens only after the contents are recorded; the buttons and action
    // states are refreshed afterwards.
    DialogHooks().MemorySlotProperties(slot, CurrentMemorySlot);
    UpdateMemorySlotButtons();
    UpdateActionStates();
}

void Tgrundwindow::BearbeitenSpeicherClipbrdDefExecute()
{
    if (!IsSlot(CurrentMemorySlot))
        CurrentMemorySlot = FirstSlot;
    if (!ClipboardFitsSlot()) {
        warnung(QStringLiteral("Keine Elemente oder Takte in der Zwischenablage: Speicher %1 bleibt, wie er ist")
                    .arg(CurrentMemorySlot));
        return;
    }
    TSpeicherstruk& slot = Slot(CurrentMemorySlot);
    EmptySlot(slot);
    TMemoryStream stream;
    WriteBufferList(ClipboardList(), stream);
    // The stream must be rewound after writing, or reading would start at its end.
    stream.Position = 0;
    try {
        ReadBufferList(slot.Buffers, stream);
    } catch (const EReadError&) {
        // Written just now by this run; a failure leaves the slot empty.
    }
    // The slot's copy names the elements of the clipboard's work.
    for (const auto& entry : slot.Buffers)
        entry->Generation = ClipboardList()[0]->Generation;
    DialogHooks().MemorySlotProperties(slot, CurrentMemorySlot);
    UpdateMemorySlotButtons();
    UpdateActionStates();
}

void Tgrundwindow::BearbeitenSpeicherDel_actnExecute()
{
    if (!IsSlot(CurrentMemorySlot))
        return;
    // Only the slot's buttons are refreshed here.
    EmptySlot(Slot(CurrentMemorySlot));
    UpdateMemorySlotButtons();
}

void Tgrundwindow::BearbeitenSpeicherEigenschaftExecute()
{
    if (!IsSlot(CurrentMemorySlot))
        return;
    DialogHooks().MemorySlotProperties(Slot(CurrentMemorySlot), CurrentMemorySlot);
    UpdateMemorySlotButtons();
}

void Tgrundwindow::UpdateMemorySlotButtons()
{
    for (int n = FirstSlot; n <= LastSlot; ++n) {
        // Slots without a recall action are skipped, and their buttons keep their old state.
        QAction* action = FindAction(QStringLiteral("BearbeitenSpeicher%1Abruf").arg(n));
        if (!action)
            continue;
        const TSpeicherstruk& slot = Slot(n);
        const bool empty = slot.Buffers.Empty();
        // An empty slot's hint says it is empty; a filled one shows its caption.
        const QString hint = empty ? QStringLiteral("Keine Elemente im Speicher") : ToQString(slot.Caption);
        action->setProperty("ImageIndex", empty ? EmptySlotImage : slot.ImageIndex);
        action->setToolTip(hint);
        // A filled slot without a picture of its own shows a frame that
        // holds a note.
        QIcon icon = img_win().Icon(empty ? EmptySlotImage : slot.ImageIndex);
        // An index with no image, such as the -1 that EmptySlot leaves, falls back to the
        // filled-slot frame.
        if (icon.isNull())
            icon = img_win().FilledSlot();
        action->setIcon(icon);
        if (QToolButton* button = MemorySlotButtons[static_cast<size_t>(n - 1)]) {
            button->setToolTip(hint);
            // The button copies the action's image index so that both report the same picture.
            button->setProperty("ImageIndex", action->property("ImageIndex"));
            button->setIcon(icon);
        }
    }
    // The tool bar is repainted once, after all six slots are done.
    if (Toolbars[6])
        Toolbars[6]->update();
}

} // namespace mvd
