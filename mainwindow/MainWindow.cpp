#include "MainWindow.h"
#include "WebinfoForm.h"

#include "MidiFileImportHooks.h"

#include "KeyOverlay.h"
#include "Piano.h"

#include "ActionRegistry.h"
#include "AppInfo.h"
#include "BufferList.h"
#include "ChangeDetection.h"
#include "ActionImages.h"
#include "CommandPictures.h"
#include "DataModule.h"
#include "DefaultParameterSet.h"
#include "ElementParameterCommand.h"
#include "EmergencySave.h"
#include "RescueBuffers.h"
#include "WorkImage.h"
#include "FileChooser.h"
#include "Hooks.h"
#include "IoStatusWindow.h"
#include "KeptRedoHistory.h"
#include "MainWindowState.h"
#include "MemoryStream.h"
#include "MissingFontsWindow.h"
#include "PercussionActions.h"
#include "PlaybackHooks.h"
#include "ProcessState.h"
#include "ScoreArea.h"
#include "Selection.h"
#include "Settings.h"
#include "Splash.h"
#include "TextCodec.h"
#include "TextRoutines.h"
#include "TraceLog.h"
#include "Work.h"
#include "WorkFile.h"
#include "WorkInPlace.h"
#include "WorkSaving.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QLabel>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <map>
#include <memory>

namespace mvd {

namespace {

constexpr int DockRowHeight = 28;
// The status of a window that another running one keeps the autosave copy
// from: said as long as the window runs, whatever work it shows.
const QString NoRescueCopyNotice
    = QStringLiteral("MELVARD läuft bereits: Autosave und Sicherheitskopie sind in diesem Fenster aus");
constexpr int TimerInterval = 10000;

// How long the window waits after the last input before it takes a changed
// work into the rescue image.
constexpr int RescueIdleDelay = 1500;
const QString RescueIdleTimerName = QStringLiteral("RescueIdleTimer");

QTimer* RescueIdleTimer(QObject* window)
{
    return window->findChild<QTimer*>(RescueIdleTimerName, Qt::FindDirectChildrenOnly);
}

// Restarted by every input that may change the work: the check waits for a
// pause, never runs per key.
void StartRescueIdleTimer(QObject* window)
{
    if (QTimer* idle = RescueIdleTimer(window))
        idle->start();
}

// Writes each rescue image into the buffer of the image before last,
// copying the voices unchanged since the last image (one window a process).
TWorkImageWriter& RescueImageWriter()
{
    static TWorkImageWriter writer;
    return writer;
}

// The work's image into the spare buffer. Taking it is no save: the header
// stays as it was. keepSums: each voice written gives the change check its
// sums, which then need not write it again.
bool WriteRescueImageOf(TWork& work, bool keepSums)
{
    const TWorkHeader kept = work.Header;
    const auto baseline = work.BaselineDigest;
    TVoiceWritten written;
    if (keepSums)
        written = [&work](int v, const uint8_t* bytes, size_t size, const TVoiceReads& reads) {
            KeepVoiceSums(work, v, bytes, size, reads);
        };
    const bool ok = RescueImageWriter().Write(work, LastRescueBuffer(), SpareRescueBuffer(), written);
    work.Header = kept;
    work.BaselineDigest = baseline;
    return ok;
}
constexpr const char* ShippedManual = "handbuch.html";

struct TToolbarDef {
    const char* Name;
    const char* Caption;
};

const TToolbarDef ToolbarDefs[8] = {
    { "AdvBarMidi", "Wiedergabe" },
    { "AdvEingabeToolBar", "Eingabe" },
    { "AdvGeneralbassToolBar", "Generalbassabstände" },
    { "AdvAkkordToolBar", "Akkordabstände" },
    { "AdvTranskriptionsbar", "Transkription" },
    { "Adv_bar_layout", "Layout" },
    { "AdvSpeicherToolBar", "Untitled" },
    { "AdvZiffernBar", "Untitled" },
};

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(FsPath(path), ec);
}

} // namespace

Tgrundwindow::Tgrundwindow(TStartOptions options)
    : m_options(std::move(options))
{
    setObjectName(QStringLiteral("grundwindow"));
    ChooseSaveFile = [](const QString& title, const QString& filter, const std::string& start) {
        TFileChoice choice;
        choice.Mode = TFileChoice::SaveFile;
        choice.Title = title.toStdString();
        choice.Filter = filter.toStdString();
        SplitFolderAndName(start, choice.Folder, choice.ProposedName);
        choice.DefaultSuffix = "mvd";
        return AskForFile(choice);
    };
    ChooseOpenFile = [this](const QString& title, const QString& filter) {
        TFileChoice choice;
        choice.Title = title.toStdString();
        choice.Filter = filter.toStdString();
        choice.Folder = StartFolder(m_workFolderUsed);
        return AskForFile(choice);
    };
    RunNewWorkPage = [this](int page, TNewWorkPageData& data) { return ShowNewWorkPage(page, data); };
    DialogHooks().Stimmenparameter = [this](TVoiceHeader& header) { return EditVoiceHeader(header); };
    OpenManual = [](const QString& file) { return QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
    parameter_Action = [this] { Symbol_Parameter_ActnExecute(); };
    PlaybackHooks().MidiSetUp = [this] { MIDIEinrichtenActnExecute(); };
    // The image list is drawn before the commands that show its pictures.
    img_win().DrawAtStartUp();
    FormCreate();
}

Tgrundwindow::~Tgrundwindow()
{
    // The autosave copy written in the background tells this window when
    // it is done.
    WaitForSaveInBackground();
    FormDestroy();
    ResetHooks();
    PlaybackHooks().MidiSetUp = [] {};
    if (PercussionActionHome().Keys == &KeyActions)
        PercussionActionHome() = {};
    // Child widgets are destroyed after this object has stopped being a
    // Tgrundwindow; a signal they send on the way (the zoom box's text
    // committed when it loses focus) must not reach the window's handlers.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

QAction* Tgrundwindow::FindAction(const QString& name) const
{
    // The refresh asks for some hundred names after every key: an index,
    // rebuilt when the lists grow or shrink, answers each at once.
    size_t total = 0;
    for (const TActionList& list : ActionLists)
        total += list.Actions.size();
    if (total != m_actionIndexSize) {
        m_actionIndex.clear();
        for (const TActionList& list : ActionLists)
            for (QAction* action : list.Actions)
                m_actionIndex.emplace(action->objectName(), action); // the first of a name wins
        m_actionIndexSize = total;
    }
    const auto it = m_actionIndex.find(name);
    return it == m_actionIndex.end() ? nullptr : it->second;
}

void Tgrundwindow::Status(const QString& text)
{
    if (Splash)
        Splash->SetStatus(text);
}

void Tgrundwindow::Halt()
{
    m_halted = true;
    if (Splash)
        Splash->hide();
}

void Tgrundwindow::BuildWindow()
{
    setWindowTitle(QString::fromLatin1(ProgramTitle));
    setWindowIcon(QIcon(QStringLiteral(":/melvard/melvard.svg")));
    // The first size never exceeds the screen: a window larger than its
    // screen hides its tool bars or its status bar.
    QSize size(1100, 760);
    if (const QScreen* s = screen())
        size = size.boundedTo(s->availableGeometry().size());
    resize(size);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    AdvDockPanel1 = new QWidget(central);
    AdvDockPanel1->setObjectName(QStringLiteral("AdvDockPanel1"));
    for (int i = 0; i < 8; ++i) {
        Toolbars[i] = new QToolBar(QString::fromUtf8(ToolbarDefs[i].Caption), AdvDockPanel1);
        Toolbars[i]->setObjectName(QString::fromLatin1(ToolbarDefs[i].Name));
        Toolbars[i]->hide(); // no buttons yet
    }
    notenscroll = new Tnotenscroll(central);
    // Keys go to the key actions as keys: no input method composes them.
    notenscroll->notenwindow->setAttribute(Qt::WA_InputMethodEnabled, false);
    notenscroll->notenwindow->FirstPaint = [this] {
        if (Splash)
            Splash->HideWhenDue();
    };
    layout->addWidget(AdvDockPanel1);
    layout->addWidget(notenscroll, 1);
    setCentralWidget(central);
    BuildScoreWindow(layout);

    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        statusBar()->addWidget(m_panels[i], i == 4 ? 3 : 1);
    }
    m_panels[4]->setAlignment(Qt::AlignCenter);

    // A large work costs a noticeable moment to check: the timer checks it
    // only after input that may have changed it.
    qApp->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(TimerInterval);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // A change reaches the rescue image a moment after the last input, not
    // only at the next tick: a crash soon after an edit then loses at most
    // that moment.
    auto* idle = new QTimer(this);
    idle->setObjectName(RescueIdleTimerName);
    idle->setSingleShot(true);
    idle->setInterval(RescueIdleDelay);
    connect(idle, &QTimer::timeout, this, [this] {
        if (!m_closed && (m_workActivity || UndoableEditCount() != m_checkedEdits))
            RefreshRescueImage();
    });
}


void Tgrundwindow::BuildMenus()
{
    for (size_t i = 0; i < ActionListNames.size(); ++i)
        ActionLists[i].Name = QString::fromLatin1(ActionListNames[i]);
    TActionList& menuList = ActionLists[0];
    std::vector<std::pair<const TMenuDef*, QMenu*>> menus;
    for (const TMenuDef& def : MenuTable()) {
        QMenu* menu = nullptr;
        if (def.Parent) {
            for (const auto& [parentDef, parent] : menus)
                if (std::string_view(parentDef->Name) == def.Parent)
                    menu = new QMenu(QString::fromUtf8(def.Caption), parent);
        }
        if (!menu)
            menu = menuBar()->addMenu(QString::fromUtf8(def.Caption));
        menu->setObjectName(QString::fromLatin1(def.Name));
        menu->menuAction()->setVisible(!def.Hidden);
        menus.emplace_back(&def, menu);
        if (std::string_view(def.Name) == "Datei1")
            Datei1 = menu;
        if (std::string_view(def.Name) == "SUPER1")
            SUPER1 = menu;
    }
    // Every place of a menu or tool bar with its order: the rows' own places
    // and the further ones of the place table; a submenu stands at the end
    // of its menu.
    struct TPlaced {
        int Order;
        QAction* Action; // nullptr: separator
        QWidget* Widget;
    };
    std::map<std::string, std::vector<TPlaced>> placed;
    std::map<std::string, QAction*, std::less<>> byName;
    // Keys meet the commands in the order of the menus.
    std::vector<const TMenuActionDef*> ordered;
    for (const TMenuActionDef& row : MenuActionTable())
        ordered.push_back(&row);
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const TMenuActionDef* a, const TMenuActionDef* b) { return a->Order < b->Order; });
    for (const TMenuActionDef* row : ordered) {
        const TMenuActionDef& def = *row;
        auto* action = new QAction(QString::fromUtf8(def.Caption), this);
        action->setObjectName(QString::fromLatin1(def.Name));
        action->setIcon(img_win().ForCommand(action->objectName()));
        const QString hint = QString::fromUtf8(def.Hint);
        action->setStatusTip(hint.section(QLatin1Char('|'), -1));
        action->setToolTip(CommandToolTip(action->text(), hint.section(QLatin1Char('|'), 0, 0)));
        action->setCheckable(def.Checkable);
        const auto& handler = def.Handler;
        connect(action, &QAction::triggered, this, [this, &handler] {
            if (KeyActions.Lists[MenuList].Suspended || Modes.CommandBusy || !handler)
                return;
            // A command run from within another keeps what the outer one
            // has seen of its dialogs.
            const bool nested = m_commandRunning;
            const TCommandDialogs outerDialogs = m_commandDialogs;
            const QPointer<QDialog> outerDialog = m_commandDialog;
            if (!nested)
                m_changeBeforeCommand = ChangeAwaitsImage();
            m_commandLeftWorkUntouched = false;
            m_commandDialogs = TCommandDialogs::None;
            m_commandDialog.clear();
            m_commandRunning = true;
            const uint64_t edits = UndoableEditCount();
            const THistoryMark history = HistoryMark();
            handler(*this);
            m_commandRunning = nested;
            // Dialogs all declined leave the work as it was, also where the
            // command took back the step it had recorded for them.
            const bool declined = m_commandDialogs == TCommandDialogs::Declined && HistoryMark() == history;
            // A command that may have changed the work leaves its check to
            // the timer's next tick: the check passes over the whole work,
            // which would hold the window after every command on a large one.
            if ((m_commandLeftWorkUntouched && UndoableEditCount() == edits) || declined) {
                ++m_untouchedCommands;
                // A step recorded for a dialog and taken back counts as
                // edits: what the last check found still holds.
                if (m_checkedEdits == edits)
                    m_checkedEdits = UndoableEditCount();
            } else {
                NoteWorkActivity();
                StartRescueIdleTimer(this);
            }
            m_commandLeftWorkUntouched = false;
            m_commandDialogs = nested ? outerDialogs : TCommandDialogs::None;
            m_commandDialog = nested ? outerDialog : nullptr;
        });
        menuList.Actions.push_back(action);
        byName.emplace(def.Name, action);
        if (*def.Menu)
            placed[def.Menu].push_back({ def.Order, action, nullptr });
    }
    btn_Seite = new QToolButton(this);
    btn_Seite->setObjectName(QStringLiteral("btn_Seite"));
    btn_Seite->setToolTip(QStringLiteral("Aktuell dargestellte Seitenzahl"));
    btn_Seite->setText(QStringLiteral("1"));
    btn_Seite->setFocusPolicy(Qt::NoFocus);
    Cinstrudef = new QComboBox(this);
    Cinstrudef->setObjectName(QStringLiteral("Cinstrudef"));
    Cinstrudef->setFocusPolicy(Qt::NoFocus);
    Cinstrudef->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(Cinstrudef, &QComboBox::activated, this, [this](int index) { CinstrudefChange(index); });
    BuildPlaybackControls();
    // A place that names no command names a control of the window.
    for (const TMenuPlace& place : MenuPlaceTable()) {
        const std::string_view name(place.Action);
        TPlaced entry { place.Order, nullptr, nullptr };
        if (name != "-") {
            const auto found = byName.find(name);
            if (found != byName.end())
                entry.Action = found->second;
            else
                entry.Widget = findChild<QWidget*>(QString::fromLatin1(place.Action));
            if (!entry.Action && !entry.Widget)
                continue;
        }
        placed[place.Menu].push_back(entry);
    }
    for (auto& [name, entries] : placed)
        std::stable_sort(
            entries.begin(), entries.end(), [](const TPlaced& a, const TPlaced& b) { return a.Order < b.Order; });
    for (const auto& [def, menu] : menus) {
        for (const TPlaced& entry : placed[def->Name]) {
            if (entry.Action)
                menu->addAction(entry.Action);
            else if (!entry.Widget)
                menu->addSeparator();
        }
        if (def->Parent)
            if (auto* parent = qobject_cast<QMenu*>(menu->parent()))
                parent->addMenu(menu);
    }
    for (QMenu* dropDown : { VonPlayMenu, BisPlayMenu, WiedergabeZaezPopupMenu, mithoerenMenu })
        for (const TPlaced& entry : placed[dropDown->objectName().toStdString()])
            if (entry.Action)
                dropDown->addAction(entry.Action);
    for (QToolBar* bar : Toolbars) {
        for (const TPlaced& entry : placed[bar->objectName().toStdString()]) {
            if (entry.Action)
                bar->addAction(entry.Action);
            else if (entry.Widget)
                bar->addWidget(entry.Widget);
            else
                bar->addSeparator();
        }
    }
    // The view tool bar holds the zoom selector already: its commands stand
    // before it.
    QAction* zoom = Adv_bar_win->actions().value(0);
    for (const TPlaced& entry : placed["Adv_bar_win"]) {
        if (entry.Action)
            Adv_bar_win->insertAction(zoom, entry.Action);
        else if (!entry.Widget)
            Adv_bar_win->insertSeparator(zoom);
    }
    BuildModeControls();
    BuildClipboardControls();
    // The recent files follow the commands of the file menu.
    Datei1->addSeparator();
    for (int n = 0; n < 9; ++n) {
        RecentFileItems[n] = Datei1->addAction(QString());
        RecentFileItems[n]->setObjectName(QStringLiteral("RecentFile%1").arg(n + 1));
        connect(RecentFileItems[n], &QAction::triggered, this, [this, n] {
            if (Modes.CommandBusy)
                return;
            OpenRecentFile(n + 1);
            RefreshRescueImage();
        });
    }
}

void Tgrundwindow::FillMainWindowHooks()
{
    TMessageService::Instance().SetParent(this);
    TMessageService::Instance().FillModelHooks();
    TMainWindowHooks& hooks = MainWindowHooks();
    hooks.warnung = [this](const std::string& text) { warnung(ToQString(text)); };
    hooks.CollectPercussionKeyActions = [this] {
        if (Tonlinetastform) {
            Tonlinetastform->CollectPercussionKeyActions();
            UpdateKeyboardOverlay(true);
        }
    };
    hooks.SetCaption = [this](const std::string& text) { setWindowTitle(ToQString(text)); };
    hooks.TakeChangeBeforeChanging = [this] { TakeChangeBeforeChanging(); };
    hooks.SetHourglass = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    hooks.FontTableRead = [](const TWorkHeader& header) { ReportMissingFonts(header); };
    hooks.ChooseFile = [this](const TFileChoice& choice) { return ChooseFileWithDialog(this, choice); };
    hooks.SpecialFolderPath = [this](int folderId) {
        std::string folder = folderId == DocumentsFolderId ? m_options.Paths.DocumentsFolder : std::string();
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    };
    InstallIoStatusHooks(this);
}

void Tgrundwindow::FormCreate()
{
    // 1. Splash.
    Splash = new TSplashform(this);
    Splash->Lstatus->clear();
    Splash->show();
    Splash->repaint();
    Status(QStringLiteral("Initialize Create"));
    MvdDataModule();

    // 2.-4. Containers and start values.
    Modes.CommandBusy = true;
    ClearBufferList(UndoList(), true);
    ClearBufferList(RedoList(), true);
    ClearBufferList(ClipboardList(), true);
    TWork& work = CurrentWork();
    work.MemorySlots = TMemorySlots();
    ProgramFolder = m_options.Paths.ProgramFolder;
    Cursor.Elak = -1;
    work.Header.FilePath = AnonymousWorkPath;
    // No work is ever built from an empty parameter set.
    work.ParameterSet = DefaultParameterSet();
    BuildWindow();
    BuildMenus();
    FillMainWindowHooks();

    // 5.
    Status(QStringLiteral("Version SW ") + QString::fromLatin1(ProgramTitle));
    // 6.
    if (!LocateSettingsFile()) {
        Halt();
        return;
    }
    // 7.
    ReadSettingsFile();
    RelabelRecentItems();
    Status(QStringLiteral("Access INI-File"));
    // 8.
    EvaluateSwitches();
    // 9.
    Settings.Toolzeilen = std::clamp(Settings.Toolzeilen, 2, 4);
    AdvDockPanel1->setFixedHeight(Settings.Toolzeilen * DockRowHeight);
    // 10.
    const std::string first = !CommandLineWork.empty() ? CommandLineWork : Settings.Werkdatei;
    if (!first.empty())
        work.Header.FilePath = first;
    // 11.
    StartMidi();
    // 12.-21.
    LoadResources();
    // 19.
    work.Header.ViewSettings.Zoom = 100;
    work.Header.MusicFont = "Orvillo";
    notenscroll->notenwindow->ZoomNum = ScoreZoomNum(100);
    notenscroll->notenwindow->ZoomDen = ScoreZoomDen;
    // 22. The score view object.
    CreateScoreView();
}

Tgrundwindow::THistoryMark Tgrundwindow::HistoryMark()
{
    const auto newest = [](const TBufferList& list) { return list.Empty() ? nullptr : list[list.Count() - 1]; };
    return { UndoList().Count(), RedoList().Count(), newest(UndoList()), newest(RedoList()) };
}

void Tgrundwindow::WatchCommandDialog(QObject* watched)
{
    // Only the dialogs the command opens itself: what a dialog opened from
    // another one does is the outer dialog's to keep or drop.
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isModal() || m_commandDialog)
        return;
    m_commandDialog = dialog;
    if (dialog->property("mvdCommandDialog").toBool())
        return;
    dialog->setProperty("mvdCommandDialog", true);
    const bool inPlace = dialog->property(EditsWorkInPlaceProperty).toBool();
    auto ended = std::make_shared<bool>(false);
    connect(dialog, &QDialog::finished, this, [this, dialog, inPlace, ended](int result) {
        if (m_commandDialog != dialog)
            return;
        m_commandDialog.clear();
        *ended = true;
        bool declined = result == QDialog::Rejected || result == 2; // the program's "Abbrechen"
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            const QMessageBox::ButtonRole role
                = box->clickedButton() ? box->buttonRole(box->clickedButton()) : QMessageBox::RejectRole;
            declined = role == QMessageBox::RejectRole || role == QMessageBox::NoRole;
        }
        if (inPlace || !declined)
            m_commandDialogs = TCommandDialogs::Confirmed;
        else if (m_commandDialogs == TCommandDialogs::None)
            m_commandDialogs = TCommandDialogs::Declined;
    });
    // A dialog that goes without ending keeps nothing known.
    connect(dialog, &QObject::destroyed, this, [this, ended] {
        if (!*ended && m_commandRunning)
            m_commandDialogs = TCommandDialogs::Confirmed;
    });
}

bool Tgrundwindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        NoteScorePaint(watched);
    if (event->type() == QEvent::Show)
        TakeChangeBeforeDialog(watched);
    if (event->type() == QEvent::Show && m_commandRunning)
        WatchCommandDialog(watched);
    // Input that may change the work: what reaches the window's widgets
    // outside menus and modal dialogs. A dialog's work reaches the work
    // through the command that opened it, and a menu's through its command;
    // a key release follows the press that did the work.
    bool workInput = false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Drop:
    case QEvent::InputMethod:
        workInput = watched->isWidgetType() && !qobject_cast<QMenu*>(watched) && !qobject_cast<QMenuBar*>(watched)
            && !QApplication::activeModalWidget();
        break;
    default:
        break;
    }
    if (workInput && event->type() != QEvent::KeyPress) {
        NoteWorkActivity();
        StartRescueIdleTimer(this);
    }
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && m_shown) {
        const uint64_t untouched = m_untouchedCommands;
        const uint64_t checks = m_workChecks;
        const bool handled = HandleKeyEvent(watched, event);
        // A key that ran a menu command was checked after it, or left the
        // work untouched.
        if (workInput && untouched == m_untouchedCommands && checks == m_workChecks) {
            NoteWorkActivity();
            StartRescueIdleTimer(this);
        }
        if (handled)
            return true;
    } else if (workInput) {
        NoteWorkActivity();
        StartRescueIdleTimer(this);
    }
    // A field that takes the keyboard while it has the focus; opening its
    // own drop-down is no leaving.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && m_shown
        && std::find(m_keyFields.begin(), m_keyFields.end(), watched) != m_keyFields.end()) {
        if (event->type() == QEvent::FocusIn)
            Actionlisten_ausschalten();
        else if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            Actionlisten_anschalten();
    }
    // A narrower dock wraps the tool bars anew.
    if (event->type() == QEvent::Resize && watched == AdvDockPanel1 && m_shown && !m_destroyed)
        RestoreToolbarPositions();
    return QMainWindow::eventFilter(watched, event);
}

void Tgrundwindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown && !m_halted) {
        m_shown = true;
        FormShow();
    }
}

void Tgrundwindow::FormShow()
{
    if (const QScreen* s = screen())
        ScreenFactor = s->logicalDotsPerInchY() / 72.0 * 1.05;
    struct TEndSteps {
        Tgrundwindow* w;
        ~TEndSteps()
        {
            w->Timer1->start();
            TakeChangeBaseline(CurrentWork());
            if (w->m_recoveredWork)
                w->MarkWorkRecovered();
            w->KeyActions.Lists[MenuList].Suspended = false;
            w->KeyActions.Lists[CursorList].Suspended = false;
            w->anzeige_aktualisieren();
            w->PrimeRescueImage();
        }
    } endSteps { this };

    Status(QStringLiteral("Show Main Form"));
    SUPER1->menuAction()->setVisible(false);
    // The guitar and lute transcriptions are not offered: their rows have
    // no handler.
    for (const char* name : { "Transkription_Gitarre_Actn", "Transkription_Laute_Actn" })
        if (QAction* transcription = FindAction(QString::fromLatin1(name))) {
            transcription->setVisible(false);
            transcription->setEnabled(false);
        }
    // The analysis comes with the MIDI file import.
    if (QAction* analysis = FindAction(QStringLiteral("MIDIanalyseitem")))
        analysis->setVisible(static_cast<bool>(MidiFileImportHooks().ShowAnalysis));
    // "Melvard Web..." only where the settings name the site.
    if (QAction* web = FindAction(QStringLiteral("WebActn")))
        web->setVisible(!CheckedWebAddress(QString::fromStdString(Settings.Webseite)).isEmpty());
    setWindowTitle(QString::fromLatin1(ProgramTitle));
    LastAutosaveTime = m_options.Now();
    Modes.KeyLayout = 2;
    Status(QStringLiteral("Initialize Shortcuts"));
    CreateKeyActions();
    Tonlinetastform = new TTonlinetastform(*this, PcKeyboardType);
    ConnectPlayer();
    ApplyPlaybackSettings();

    for (TKeyActionList& list : KeyActions.Lists)
        list.Suspended = true;
    OfferAutosaveCopy();
    KeyActions.Lists[KlaviaturList].Suspended = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RestoreToolbarPositions();
    Cursor.CurrentLayout = -1;
    OpenFirstWork();
    BuildKeyboardShapes();
    SwitchScoreView(-1);
    Modes.NoUpdate = false;
    QApplication::restoreOverrideCursor();
    ResetInputCursorState();
    anzeige_aktualisieren();
    UpdateActionStates();
    UpdateUndoRedoActions();
    Modes.InputMode = 0;
    SetInputMode(1, 2, InputOctave, KeyLayoutForCursorBar());
    NoteKeyLayout = static_cast<uint8_t>(DefaultKeyLayout());
    notenscroll->setFocus();
    Modes.CommandBusy = false;
    screen_invalidate();
    Status(QStringLiteral("Initialize finished"));
    if (!m_ownsAutosave && !m_terminated)
        warnung(NoRescueCopyNotice);
}

void Tgrundwindow::ClearWorkStatus()
{
    warnung(m_ownsAutosave || m_terminated ? QString() : NoRescueCopyNotice);
}

void Tgrundwindow::warnung(const QString& text)
{
    // Shown at once, before a long command goes on; a panel that already
    // shows the text needs no paint (a synchronous paint takes everything
    // else that waits to be painted along).
    if (m_panels[4]->text() == text)
        return;
    m_panels[4]->setText(text);
    m_panels[4]->repaint();
    if (OnWarnung)
        OnWarnung(text);
}

QString Tgrundwindow::StatusPanel(int panel) const
{
    return m_panels[std::clamp(panel, 0, 4)]->text();
}

void Tgrundwindow::ShowTaskDialog(
    const QString& instruction, int mainIcon, const QString& footer, int footerIcon)
{
    TMessageService::Instance().ShowTaskDialog(instruction, mainIcon, footer, footerIcon);
}

void Tgrundwindow::SaveToolbarPositions()
{
    for (int i = 0; i < 8; ++i)
        if (Toolbars[i]->isVisible())
            Settings.ToolbarPlacements[i] = { Toolbars[i]->x(), Toolbars[i]->y() };
}

void Tgrundwindow::RestoreToolbarPositions()
{
    // The dock is a stack of rows. Each visible bar goes to its stored place
    // in the row holding it (a place below the dock lands in the last row);
    // one that would cover a bar placed before it or reach past the dock's
    // right edge (the first start stores every bar at 0,0; a narrower window
    // cuts bars off) takes the next free place, row by row, so every button
    // stays in view.
    int rowHeight = DockRowHeight;
    for (QToolBar* bar : Toolbars)
        if (!bar->isHidden())
            rowHeight = std::max(rowHeight, bar->sizeHint().height());
    const int rows = std::clamp(Settings.Toolzeilen, 2, 4);
    const int limit = rows * rowHeight - 17;
    const int width = AdvDockPanel1->width();
    std::vector<QRect> taken;
    auto blocking = [&](const QRect& place) {
        return std::find_if(taken.begin(), taken.end(), [&](const QRect& r) { return r.intersects(place); });
    };
    int rowsUsed = rows;
    for (int i = 0; i < 8; ++i) {
        QToolBar* bar = Toolbars[i];
        if (bar->isHidden())
            continue;
        const QSize size = bar->sizeHint();
        if (bar->size() != size)
            bar->resize(size);
        const TToolbarPlacement& p = Settings.ToolbarPlacements[i];
        const int row = std::clamp(std::min(p.Top, limit) / rowHeight, 0, rows - 1);
        QRect place(QPoint(std::max(0, p.Left), row * rowHeight), size);
        if (place.right() >= width || blocking(place) != taken.end()) {
            place.moveTopLeft(QPoint(0, 0));
            while (true) {
                const auto other = blocking(place);
                if (other != taken.end())
                    place.moveLeft(other->right() + 1);
                else if (place.right() < width || place.left() == 0)
                    break;
                else
                    place.moveTopLeft(QPoint(0, place.top() + rowHeight));
            }
        }
        taken.push_back(place);
        rowsUsed = std::max(rowsUsed, place.top() / rowHeight + 1);
        // Qt repaints a bar that moves; one that stays needs no paint (the
        // refresh places the bars after every command).
        if (bar->pos() != place.topLeft())
            bar->move(place.topLeft());
    }
    // Rows that wrapped are kept: the dock grows and the setting remembers
    // its rows.
    Settings.Toolzeilen = std::clamp(rowsUsed, rows, 4);
    if (AdvDockPanel1->height() != rowsUsed * rowHeight)
        AdvDockPanel1->setFixedHeight(rowsUsed * rowHeight);
}

void Tgrundwindow::HelpActionExecute()
{
    // An entry that names no file means the manual shipped with the program.
    const std::string manual
        = m_options.Paths.InInstallFolder(Settings.Handbuch.empty() ? ShippedManual : Settings.Handbuch);
    if (!FileExists(manual)) {
        TMessageService::Instance().Show(
            QStringLiteral("Handbuchdatei nicht gefunden!"), TMessageKind::Information);
        return;
    }
    OpenManual(QString::fromStdString(manual));
}

void Tgrundwindow::Beenden1Click()
{
    close();
}

void Tgrundwindow::closeEvent(QCloseEvent* event)
{
    if (m_closed || m_terminated) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    // The program ends with its main window, whatever other windows show.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

bool Tgrundwindow::FormCloseQuery()
{
    if (!IsWorkUnchanged(CurrentWork())) {
        const TAnswer answer
            = TMessageService::Instance().Ask(QStringLiteral("Aktuelles Werk wurde geändert. Speichern?"),
                TMessageKind::Confirmation, ButtonYes | ButtonNo | ButtonCancel);
        if (answer == TAnswer::Cancel)
            return false;
        if (answer == TAnswer::Yes) {
            const TWorkHeader& h = CurrentWork().Header;
            const bool saved
                = IsReservedWorkPath(h.FilePath) || h.WriteProtected ? SaveWorkAs() : SaveUnderCurrentPath();
            if (!saved)
                return false;
        }
    }
    // Set after the last question: the change test answers "changed" from
    // here on.
    Modes.ShuttingDown = 1;
    return true;
}

void Tgrundwindow::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    Timer1->stop();
    m_playbackBuild.reset();
    if (QTimer* idle = RescueIdleTimer(this))
        idle->stop();
    if (Midi)
        Midi->MidiPlayer1.Stop();
    if (Splash)
        Splash->hide();
    if (m_ownsAutosave && !m_keepCopyAtClose && !m_autosaveOfferPending)
        DeleteAutosaveFile();
}

void Tgrundwindow::FormDestroy()
{
    if (m_destroyed || m_halted)
        return;
    m_destroyed = true;
    if (Timer1)
        Timer1->stop();
    if (QTimer* idle = RescueIdleTimer(this))
        idle->stop();
    if (Tonlinetastform) {
        if (Tonlinetastform->isVisible())
            Tonlinetastform->RememberPosition();
        Settings.OnlineKeyName = Tonlinetastform->tastennamenbtn->isChecked();
    }
    SaveToolbarPositions();
    Modes.NoUpdate = true;
    if (WordListChanged)
        WriteWordList();
    WriteSettingsBack();
    DestroyScoreView();
    FreeAllVoices(CurrentWork());
    ClearBufferList(UndoList(), true);
    ClearBufferList(RedoList(), true);
    ClearBufferList(ClipboardList(), true);
    ClearRescueImage();
    SetEmergencyTarget(std::string());
    m_autosaveLock.reset();
    Modes.NoUpdate = false;
}

bool Tgrundwindow::SafeForWorkSnapshot() const
{
    return !Modes.CommandBusy && !Modes.NoUpdate && !m_saving && !m_terminated
        && !QApplication::activeModalWidget();
}

void Tgrundwindow::RefreshRescueImage()
{
    // Called where the work may have changed: what the last check found is
    // good no longer unless this check runs.
    m_checkedSumsKnown = false;
    if (!m_ownsAutosave || !SafeForWorkSnapshot())
        return;
    CheckWorkForRescue(false);
}

void Tgrundwindow::NoteWorkChange()
{
    NoteWorkActivity();
    StartRescueIdleTimer(this);
}

bool Tgrundwindow::ChangeAwaitsImage() const
{
    return m_workActivity || UndoableEditCount() != m_checkedEdits;
}

void Tgrundwindow::TakeChangeBeforeDialog(QObject* watched)
{
    // A modal dialog holds off the pause's image and the tick's check until
    // it closes, and may stay open for long. A change made before it came
    // up is whole now: it goes into the image first. A progress window
    // comes up half-way through its command's change, and a dialog opened
    // from another one finds the image taken already.
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow() || dialog->windowModality() == Qt::NonModal
        || qobject_cast<QProgressDialog*>(dialog))
        return;
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != dialog)
        return;
    TakeChangeBeforeCommand();
}

void Tgrundwindow::TakeChangeBeforeChanging()
{
    if (!QApplication::activeModalWidget())
        TakeChangeBeforeCommand();
}

void Tgrundwindow::TakeChangeBeforeCommand()
{
    if (!m_shown || m_closed || !m_ownsAutosave || m_saving || m_terminated || Modes.CommandBusy)
        return;
    if (m_commandRunning ? !m_changeBeforeCommand : !ChangeAwaitsImage())
        return;
    m_changeBeforeCommand = false;
    m_checkedSumsKnown = false;
    CheckWorkForRescue(false);
}

void Tgrundwindow::PrimeRescueImage(bool baseline)
{
    m_checkedSumsKnown = false;
    // Its callers have the new work whole, also the work browser's, which
    // opens it as a busy command.
    if (!m_ownsAutosave || Modes.NoUpdate || m_saving || m_terminated || QApplication::activeModalWidget()) {
        if (baseline)
            TakeChangeBaseline(CurrentWork());
        return;
    }
    CheckWorkForRescue(true, baseline);
}

void Tgrundwindow::CheckWorkForRescue(bool prime, bool baseline)
{
    m_workActivity = false;
    ++m_workChecks;
    TWork& work = CurrentWork();
    m_checkedEdits = UndoableEditCount();
    // Priming writes the image first, also when the one offered holds the
    // same work (its voices may be other objects now, a work given back by
    // a cancelled "Neu...", and the next image could copy none of them),
    // and each voice it writes gives the sums below: the work is written
    // once.
    const bool primed = prime && WriteRescueImageOf(work, true);
    if (baseline)
        TakeChangeBaseline(work);
    const TWorkSums sums = ComputeWorkSums(work);
    m_checkedChecksum = sums.Checksum;
    m_checkedSumsKnown = true;
    const uint64_t digest = sums.Digest;
    const bool unchanged = Modes.WorkLocked || (work.BaselineDigest && *work.BaselineDigest == digest);
    if (prime) {
        if (primed && unchanged)
            KeepRescueBase();
        else if (primed)
            PublishRescueImage(digest);
        // The next image goes into the other buffer: its room is made
        // here, not by the tick after the first edit.
        if (primed)
            RescueImageWriter().MakeRoom(SpareRescueBuffer());
        return;
    }
    if (unchanged) {
        ClearRescueImage();
        return;
    }
    if (HasRescueImage() && RescueImageDigest() == digest)
        return;
    if (WriteRescueImageOf(work, false))
        PublishRescueImage(digest);
}

std::optional<uint32_t> Tgrundwindow::KnownWorkChecksum() const
{
    if (!m_checkedSumsKnown || m_workActivity || UndoableEditCount() != m_checkedEdits)
        return std::nullopt;
    return m_checkedChecksum;
}

void Tgrundwindow::TerminateBySignal()
{
    if (m_terminated)
        return;
    const bool safe = SafeForWorkSnapshot();
    m_terminated = true;
    TMessageService::Instance().Terminate();
    if (m_ownsAutosave) {
        if (safe) {
            if (!IsWorkUnchanged(CurrentWork())) {
                m_saving = true;
                const bool saved = SaveWork(std::string(), true, true) == TSaveResult::Saved;
                m_saving = false;
                if (!saved)
                    WriteRescueImage();
                m_keepCopyAtClose = true;
            }
        } else {
            // Half-way through a command: the last consistent image.
            WriteRescueImage();
            m_keepCopyAtClose = true;
        }
    }
    QCoreApplication::exit(0);
}

void Tgrundwindow::MarkWorkRecovered()
{
    // The recovered work has not been saved anywhere yet: it counts as
    // changed until it is.
    TWork& work = CurrentWork();
    work.BaselineDigest = ~ComputeWorkDigest(work);
}

} // namespace mvd
