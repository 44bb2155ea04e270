// Key actions of the main window: their creation from the table, the
// binding of handlers, the dispatch of a translated key through the twelve
// lists, the three dispatch handlers and the accounting of working time.
#include "MainWindow.h"

#include "ActionRegistry.h"
#include "ActionImages.h"
#include "CommandPictures.h"
#include "ElementIndex.h"
#include "Hooks.h"
#include "KeyOverlay.h"
#include "KeyTranslation.h"
#include "ProcessState.h"
#include "Settings.h"
#include "TextCodec.h"
#include "Voice.h"
#include "Work.h"

#include <QAction>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>

#include <cmath>
#include <limits>

namespace mvd {

namespace {

    // Counters a work file can bring at any value stop at the maximum.
    void AddSeconds(int32_t& counter, int64_t seconds)
    {
        const int64_t sum = static_cast<int64_t>(counter) + seconds;
        counter = static_cast<int32_t>(std::clamp<int64_t>(
            sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }

} // namespace

void Tgrundwindow::CreateKeyActions()
{
    PcKeyboardType = Settings.Tastaturlayout;
    // The menu commands join MenuActionList so that one dispatcher decides
    // every key; their keys are written as the key table writes them.
    for (QAction* menuAction : ActionLists[MenuList].Actions) {
        TAction mirror;
        mirror.Name = menuAction->objectName().toStdString();
        mirror.Caption = menuAction->text().toStdString();
        mirror.Hint = mirror.Caption;
        mirror.Handler = mirror.Name;
        for (const TMenuActionDef& def : MenuActionTable()) {
            if (mirror.Name != def.Name)
                continue;
            const std::vector<TShortCut> keys = KeysFromList(def.Keys);
            if (!keys.empty()) {
                mirror.ShortCut = keys.front();
                mirror.SecondaryShortCuts.assign(keys.begin() + 1, keys.end());
            }
        }
        mirror.OnExecute = [menuAction](TAction&) { menuAction->trigger(); };
        KeyActions.AppendOwnAction(MenuList, std::move(mirror));
    }
    KeyActions.Build(PcKeyboardType, true);
    UpdateNoteKeyImages(Modes.KeyLayout);
    for (TAction* a : KeyActions.Lists[MenuList].Actions) {
        if (a->Name == "Layout_naechste_zeile_Actn")
            a->ShortCut = VK_NEXT;
        else if (a->Name == "Layout_vorige_zeile_Actn")
            a->ShortCut = VK_PRIOR;
    }
    ShowMenuKeys(true);
    BindKeyHandlers();
    BuildToolButtons();
    BindPianoButtons();
    LastCommandTime = Clock();
}

// Menus show a command's key after a tab, in the German names; the key
// itself is the dispatcher's, never a Qt shortcut. A command's own key runs
// it wherever it is enabled (the menu list comes first); a desktop key
// yields to the key lists and shows only where no live list holds it.
void Tgrundwindow::ShowMenuKeys(bool all)
{
    const uint32_t taken = KeyActions.StandardKeysTaken();
    if (!all && taken == m_standardKeysTaken)
        return;
    m_standardKeysTaken = taken;
    const auto& mirrors = KeyActions.Lists[MenuList].Actions;
    for (size_t i = 0; i < mirrors.size() && i < ActionLists[MenuList].Actions.size(); ++i) {
        if (!all && StandardKeysOf(mirrors[i]->Name).empty())
            continue;
        QAction* action = ActionLists[MenuList].Actions[i];
        const QString caption = action->text().section(QLatin1Char('\t'), 0, 0);
        const TShortCut key = mirrors[i]->ShortCut;
        // The standard keys of the desktop follow the command's own.
        QString keys = key ? QString::fromStdString(ShortCutToText(key)) : QString();
        for (const TShortCut standard : StandardKeysOf(mirrors[i]->Name, taken))
            if (standard != key)
                keys += (keys.isEmpty() ? QString() : QStringLiteral(", "))
                    + QString::fromStdString(ShortCutToText(standard));
        action->setText(keys.isEmpty() ? caption : caption + QLatin1Char('\t') + keys);
    }
}

void Tgrundwindow::BindKeyHandlers()
{
    using THandler = void (Tgrundwindow::*)(TAction&);
    static const std::pair<const char*, THandler> handlers[] = {
        { "key_Execute", &Tgrundwindow::key_Execute },
        { "key_a_z_Execute", &Tgrundwindow::key_a_z_Execute },
        { "CycleMultiPartInput", &Tgrundwindow::CycleMultiPartInput },
        { "ToggleCurrentLevelLock", &Tgrundwindow::ToggleCurrentLevelLock },
        { "Key_ChangeSymbol_execute", &Tgrundwindow::Key_ChangeSymbol_execute },
        { "Akkordkey_Execute", &Tgrundwindow::Akkordkey_Execute },
        { "Fingersatzkey_Execute", &Tgrundwindow::Fingersatzkey_Execute },
        { "generalbasskey_Execute", &Tgrundwindow::generalbasskey_Execute },
        { "Liedtextkey_Execute", &Tgrundwindow::Liedtextkey_Execute },
        { "Weiterruckkey_Execute", &Tgrundwindow::Weiterruckkey_Execute },
        { "SPACE_key", &Tgrundwindow::SPACE_key },
    };
    for (const auto& action : KeyActions.KeyActionList) {
        for (const auto& [name, method] : handlers)
            if (action->Handler == name)
                action->OnExecute = [this, method = method](TAction& sender) { (this->*method)(sender); };
        if (action->Handler == "screen_invalidate")
            action->OnExecute = [this](TAction&) { screen_invalidate(); };
        // Asked for by the user, the redraw starts from the notation.
        if (action->Handler == "screen_refresh_infoweg")
            action->OnExecute = [this](TAction&) {
                MainWindowHooks().InvalidateScoreWindow();
                screen_refresh_infoweg();
            };
        if (action->List == CursorList && action->Handler.size() > 7
            && action->Handler.compare(action->Handler.size() - 7, 7, "Execute") == 0)
            action->OnExecute = [this](TAction& sender) { CursorCommand(sender.Handler); };
        if (action->Handler == "refparentexecute")
            action->OnExecute = [this](TAction&) { refparentexecute(); };
        if (action->Handler == "refchildexecute")
            action->OnExecute = [this](TAction&) { refchildexecute(); };
        if (action->Handler == "StimmePREVactnExecute")
            action->OnExecute = [this](TAction&) { StimmePREVactnExecute(); };
        if (action->Handler == "StimmeNEXTactnExecute")
            action->OnExecute = [this](TAction&) { StimmeNEXTactnExecute(); };
        if (action->Handler == "Symbol_Parameter_ActnExecute")
            action->OnExecute = [this](TAction&) { parameter_Action(); };
        if (action->Handler == "eingabe_takt_abschlactnExecute")
            action->OnExecute = [this](TAction&) { eingabe_takt_abschlactnExecute(); };
        // The tablature edits; the bar command tells push, pull and anew by
        // the sender's Tag.
        if (action->Handler == "Trans_takt_druck_actnExecute")
            action->OnExecute = [this](TAction& sender) { Trans_takt_druck_actnExecute(sender.Tag); };
        using TPlain = void (Tgrundwindow::*)();
        static const std::pair<const char*, TPlain> tablatureEdits[] = {
            { "Trans_zaez_durck_actnExecute", &Tgrundwindow::Trans_zaez_durck_actnExecute },
            { "Trans_zaez_zug_actnExecute", &Tgrundwindow::Trans_zaez_zug_actnExecute },
            { "Trans_takt_neuFIX_actnExecute", &Tgrundwindow::Trans_takt_neuFIX_actnExecute },
            { "trans_alternative_actnExecute", &Tgrundwindow::trans_alternative_actnExecute },
        };
        for (const auto& [name, method] : tablatureEdits)
            if (action->Handler == name)
                action->OnExecute = [this, method = method](TAction&) { (this->*method)(); };
    }
}

TAction* Tgrundwindow::ActionTakingKey(TShortCut key)
{
    // The menu commands' own state decides whether they take a key.
    const auto& menu = KeyActions.Lists[MenuList].Actions;
    for (size_t i = 0; i < menu.size() && i < ActionLists[MenuList].Actions.size(); ++i)
        menu[i]->Enabled = ActionLists[MenuList].Actions[i]->isEnabled();
    return KeyActions.ActionForKey(key);
}

bool Tgrundwindow::DispatchKey(TShortCut key)
{
    TAction* action = ActionTakingKey(key);
    if (!action)
        action = KeyActions.StandardCommandForKey(key);
    if (!action)
        return false;
    ExecuteAction(*action);
    return true;
}

void Tgrundwindow::ExecuteAction(TAction& action)
{
    // Every action of the tables has its handler; one without does nothing.
    if (action.OnExecute)
        action.OnExecute(action);
}

int Tgrundwindow::SymbolLayoutIndex() const
{
    return Cursor.CurrentLayout >= 0 && SymbolsOnlyInLayout ? Cursor.CurrentLayout : -1;
}

void Tgrundwindow::RunKeyCommand(const std::function<TInputCommandResult()>& command)
{
    if (Modes.CommandBusy)
        return;
    const TBar* before = GetBar(Cursor.Stiak, Cursor.Taak);
    const int voiceBefore = Cursor.Stiak;
    const int barBefore = Cursor.Taak;
    const uint64_t barListBefore = BarListChanges;
    TRelayoutHold hold(*this);
    const TInputCommandResult result = command();
    // The same bar object at the same place can still stand among bars that
    // were inserted or removed behind it; then the columns are stale too.
    const bool sameBar = GetBar(Cursor.Stiak, Cursor.Taak) == before && Cursor.Stiak == voiceBefore
        && Cursor.Taak == barBefore && BarListChanges == barListBefore;
    const bool oneBar = !result.Recompute && sameBar && !result.OtherBars;
    hold.Release(oneBar ? Cursor.Taak : -1);
    if (result.Recompute) {
        screen_invalidate();
        screen_refresh_infobleibt();
    } else if (oneBar) {
        RelayoutBar(Cursor.Taak);
        screen_refresh_infobleibt();
    } else {
        invalid_noten(0);
    }
    if (result.Refresh)
        anzeige_aktualisieren();
    DrawSelectionMarks();
    AccountEditTime();
    UpdateActionStates();
}

void Tgrundwindow::key_Execute(TAction& sender)
{
    if (Modes.CommandBusy)
        return;
    if (Cursor.CurrentLayout >= 0 && Cursor.aktzeile >= 0) {
        const TLayout* layout = ItemOrNull(LayoutList(), Cursor.CurrentLayout);
        const TLayoutItem* item = layout ? ItemOrNull(layout->Items, Cursor.aktzeile) : nullptr;
        if (!item || item->Kind != 2)
            return;
    }
    const int32_t tag = sender.Tag;
    RunKeyCommand([this, tag] { return InputEngine(tag, -1, 0, SymbolLayoutIndex()); });
}

void Tgrundwindow::key_a_z_Execute(TAction& sender)
{
    if (Modes.CommandBusy)
        return;
    const int32_t tag = sender.Tag;
    int code;
    if (Modes.KeyLayout == 10) {
        if (tag < 1065 || tag > 1109)
            return;
        code = TablatureButtonCode(PcKeyboardType, tag);
    } else if (Modes.KeyLayout == 4) {
        if (tag < 65 || tag > 93)
            return;
        code = tag - 64;
    } else {
        if (tag < 65 || tag > 93)
            return;
        code = KeyPositionCode(tag);
    }
    TRelayoutHold hold(*this);
    const TInputCommandResult result = InputEngine(code, -1, 0, SymbolLayoutIndex());
    hold.Release(Cursor.Taak);
    RelayoutBar(Cursor.Taak);
    if (result.Refresh)
        anzeige_aktualisieren();
    AccountEditTime();
    UpdateActionStates();
}

void Tgrundwindow::action_direktaufruf(int32_t code)
{
    TRelayoutHold hold(*this);
    const TInputCommandResult result = InputEngine(code, -1, 0, SymbolLayoutIndex());
    hold.Release(Cursor.Taak);
    RelayoutBar(Cursor.Taak);
    screen_refresh_infobleibt();
    if (result.Refresh)
        anzeige_aktualisieren();
    DrawSelectionMarks();
    AccountEditTime();
    UpdateActionStates();
}

void Tgrundwindow::AccountEditTime()
{
    const auto now = Clock();
    TVoice* voice = ItemOrNull(VoiceList(), Cursor.Stiak);
    if (!voice) {
        LastCommandTime = now;
        return;
    }
    const double gap = std::abs(std::chrono::duration<double>(now - LastCommandTime).count());
    const int64_t seconds = static_cast<int64_t>(std::nearbyint(std::min(gap, 1e15)));
    if (gap > 180.0)
        AddSeconds(voice->Header.PauseSeconds, seconds);
    else if (Cursor.CurrentLayout >= 0) {
        if (TLayout* layout = ItemOrNull(LayoutList(), Cursor.CurrentLayout))
            AddSeconds(layout->EditSeconds, seconds);
    } else if (Modes.InputMode == 0)
        AddSeconds(voice->Header.NoteEntrySeconds, seconds);
    else
        AddSeconds(voice->Header.OtherModeSeconds, seconds);
    LastCommandTime = Clock();
}

void Tgrundwindow::FormKeyDown(TShortCut key)
{
    Modes.ExtendSelection = (key & scShift) ? 1 : 0;
    const uint8_t vk = key & 0xFF;
    const bool modifierAlone = vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU;
    if (!modifierAlone && !(vk == VK_F4 && (key & scAlt))) {
        AccountEditTime();
        UpdateActionStates();
    }
    UpdateKeyboardOverlay(false);
}

void Tgrundwindow::FormKeyUp(TShortCut key)
{
    if (Modes.CommandBusy)
        return;
    Modes.ExtendSelection = (key & scShift) ? 1 : 0;
    RebuildLocalActionList();
    UpdateKeyboardOverlay(false);
}

namespace {

// Typing into a field of the window (the zoom selector) writes text: only
// function keys and command keys that the field does not use itself reach
// the key actions, so digits never edit the score behind it.
bool KeyBelongsToTextField(const QWidget* widget, const QKeyEvent& event)
{
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    if (!qobject_cast<const QLineEdit*>(widget) && !qobject_cast<const QAbstractSpinBox*>(widget)
        && !qobject_cast<const QTextEdit*>(widget) && !qobject_cast<const QPlainTextEdit*>(widget)
        && !(combo && combo->isEditable()))
        return false;
    const int key = event.key();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return false;
    if (!(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return true;
    switch (key) {
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_Y:
    case Qt::Key_Z:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return (event.modifiers() & Qt::AltModifier) == 0;
    default:
        return false;
    }
}

} // namespace

bool Tgrundwindow::TypeKeyText(const QKeyEvent& event, TShortCut key)
{
    const int list = LiveTextList();
    if (list < 0) {
        m_deadKey = 0;
        return false;
    }
    const bool command
        = (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !m_altGrDown;
    const bool text = TypesText(event, m_altGrDown);
    // A dead key waits for the character it accents, as the keyboard
    // drivers compose it where no input method does.
    if (IsDeadKey(event.key()) && !command) {
        if (const int before = std::exchange(m_deadKey, event.key()))
            TypeText(ComposeDeadKey(before, QString()));
        return true;
    }
    if (m_deadKey) {
        switch (event.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
            return false; // the modifier for the character to come
        default:
            break;
        }
        const int dead = std::exchange(m_deadKey, 0);
        if (text || (event.key() == Qt::Key_Space && !command)) {
            TypeText(ComposeDeadKey(dead, text ? event.text() : QString()));
            return true;
        }
        // Escape only cancels the accent; any other key drops it and acts.
        return event.key() == Qt::Key_Escape;
    }
    // A blank that comes as text alone (an input method's, a synthetic
    // key) steps as the space bar does.
    if (!text && key == 0 && event.text() == QLatin1String(" ") && !command) {
        TypeText(event.text());
        return true;
    }
    if (!text)
        return false;
    // Lyrics are text; in the other text modes a key keeps its command and
    // the character counts where the key has none (another keymap, a
    // character of no German key cap).
    if (list != LiedtextList && ActionTakingKey(key))
        return false;
    TypeText(event.text());
    return true;
}

bool Tgrundwindow::HandleKeyEvent(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys typed in the key overlay act as typed in the main window.
    if (!widget || QApplication::activeModalWidget()
        || (widget->window() != this && widget->window() != static_cast<QWidget*>(Tonlinetastform)))
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    // The modifier state the key overlay shows.
    {
        const bool press = event->type() == QEvent::KeyPress;
        m_keysTracked = true;
        m_shiftDown = keyEvent->key() == Qt::Key_Shift ? press : keyEvent->modifiers().testFlag(Qt::ShiftModifier);
        m_ctrlDown
            = keyEvent->key() == Qt::Key_Control ? press : keyEvent->modifiers().testFlag(Qt::ControlModifier);
    }
    // An event the receiver ignored travels on to its parents; decide once.
    // A key a text field had (Return in the zoom box, which the field
    // passes on once it applied the zoom) stays the field's on that way.
    // Another key may come at the same address with the same time (a
    // typing tool stamps its keys alike, or not at all): it starts at the
    // focus again, never at a parent of the widget that saw the last one.
    if (keyEvent == m_lastKeyEvent && keyEvent->timestamp() == m_lastKeyTime && m_lastKeyWidget
        && widget != m_lastKeyWidget && widget->isAncestorOf(m_lastKeyWidget))
        return false;
    m_lastKeyEvent = keyEvent;
    m_lastKeyTime = keyEvent->timestamp();
    m_lastKeyWidget = widget;
    if (KeyBelongsToTextField(widget, *keyEvent))
        return false;
    if (keyEvent->key() == Qt::Key_AltGr)
        m_altGrDown = event->type() == QEvent::KeyPress;
    TShortCut key = TranslateKeyEvent(*keyEvent, PcKeyboardType, m_altGrDown);
    // Qt reports a modifier key without its own modifier on some platforms
    // and with it on others; Windows holds Shift while it goes down and no
    // longer when it comes up.
    if (keyEvent->key() == Qt::Key_Shift)
        key = event->type() == QEvent::KeyPress ? (key | scShift) : (key & ~scShift);
    if (event->type() == QEvent::KeyRelease) {
        // Windows sends no release for an auto-repeated key.
        if (!keyEvent->isAutoRepeat() && KeyPreview)
            FormKeyUp(key);
        return false;
    }
    // While a field of the window has the focus the window's own key
    // handlers see nothing; the lists (all but the menu's suspended) are
    // still offered the key.
    if (KeyPreview)
        Modes.ExtendSelection = (key & scShift) ? 1 : 0;
    if (TypeKeyText(*keyEvent, key))
        return true;
    if (DispatchKey(key))
        return true;
    if (KeyPreview)
        FormKeyDown(key);
    return false;
}

} // namespace mvd

namespace mvd {

// The buttons of the chord, figured-bass and fingering bars run key actions;
// a Qt action mirrors each one for the button's caption and state.
void Tgrundwindow::BuildToolButtons()
{
    struct TButtons {
        int Toolbar;
        const char* Prefix;
        TAction* const* Actions;
        size_t Count;
    };
    const TButtons groups[] = {
        { 3, "AkkToolButton", KeyActions.ChordButtonActions.data(), KeyActions.ChordButtonActions.size() },
        { 2, "generalbassToolButton", KeyActions.FiguredBassButtonActions.data(),
            KeyActions.FiguredBassButtonActions.size() },
        { 7, "ZiffernToolbutton", KeyActions.FingeringButtonActions.data(), KeyActions.FingeringButtonActions.size() },
    };
    static const char* const fingeringNames[] = { "_alle", "_ebene", "_takt" };
    for (const TButtons& g : groups) {
        for (size_t i = 0; i < g.Count; ++i) {
            TAction* keyAction = g.Actions[i];
            if (!keyAction)
                continue;
            auto* mirror = new QAction(QString::fromStdString(keyAction->Caption), Toolbars[g.Toolbar]);
            mirror->setObjectName(QString::fromLatin1(g.Prefix)
                + (g.Toolbar == 7 ? QString::fromLatin1(fingeringNames[i]) : QString::number(i + 1)));
            mirror->setIcon(img_win().ForCommand(mirror->objectName()));
            mirror->setToolTip(CommandToolTip(QString::fromStdString(keyAction->Caption), QString()));
            mirror->setEnabled(keyAction->Enabled && keyAction->OnExecute != nullptr);
            connect(mirror, &QAction::triggered, this, [this, keyAction] {
                if (!Modes.CommandBusy)
                    ExecuteAction(*keyAction);
            });
            mirror->setCheckable(true);
            Toolbars[g.Toolbar]->addAction(mirror);
            if (g.Toolbar == 3)
                m_chordStepButtons[i] = mirror;
            else if (g.Toolbar == 2)
                m_figuredBassStepButtons[i] = mirror;
            else
                m_numberStepButtons[i] = mirror;
        }
    }
}

} // namespace mvd
