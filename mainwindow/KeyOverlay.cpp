/*
 * Shows a window that draws the PC keyboard as 85 buttons, each showing the command its key would
 * run now. OverlayKeyCodes gives each key index a code for the keyboard arrangement. TOverlayTable
 * holds one action per key, layout column and modifier state, filled from the owner's key-action
 * lists. OverlayKeyAction lets the context and menu lists override a cell. The window builds
 * buttons and labels once, and Relabel lays them out with OverlayGeometry and gives them pictures.
 * Tgrundwindow drives it through UpdateKeyboardOverlay, ShowKeyboardOverlay and
 * HideKeyboardOverlay, and the place is kept in Settings between showings.
 */
#include "KeyOverlay.h"

#include "ActionImages.h"
#include "KeyCodes.h"
#include "MainWindow.h"
#include "ParameterSet.h"
#include "ProcessState.h"
#include "Settings.h"
#include "Work.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>

#include <climits>
#include <cmath>

namespace mvd {

// The array starts value-initialised, so any index not assigned below (25, 41, 54, 66, 68) keeps
// code 0 and shows no name. The indices follow the rows that OverlayGeometry lays out.
std::array<TShortCut, OverlayKeyCount> OverlayKeyCodes(int pcKeyboardType)
{
    std::array<TShortCut, OverlayKeyCount> c {};
    const int t = pcKeyboardType;
    // A key whose code depends on the arrangement; none above 2.
    const auto pick = [t](TShortCut german, TShortCut us, TShortCut french) -> TShortCut {
        // For example, pick('Q', 'Q', 'A') gives 'A' for arrangement 2 and 0 for arrangement 3, so
        // that key then has no code.
        return t == 0 ? german : t == 1 ? us : t == 2 ? french : 0;
    };
    c[0] = 27;
    // Indices 1 to 12 get the consecutive codes 112 to 123.
    for (int i = 1; i <= 12; ++i)
        c[static_cast<size_t>(i)] = static_cast<TShortCut>(111 + i);
    c[13] = 220;
    // Indices 14 to 22 get the consecutive codes 49 to 57, and index 23 gets 48 after them.
    for (int i = 14; i <= 22; ++i)
        c[static_cast<size_t>(i)] = static_cast<TShortCut>(49 + i - 14);
    c[23] = 48;
    c[24] = 219;
    c[26] = 8;
    c[27] = 9;
    c[28] = pick('Q', 'Q', 'A');
    c[29] = pick('W', 'W', 'Z');
    c[30] = 'E';
    c[31] = 'R';
    c[32] = 'T';
    c[33] = pick('Z', 'Y', 'Y');
    c[34] = 'U';
    c[35] = 'I';
    c[36] = 'O';
    c[37] = 'P';
    c[38] = 186;
    c[39] = 187;
    c[40] = 13;
    c[42] = pick('A', 'A', 'Q');
    // The loop reads only the eight letters, never the string's terminating zero.
    const char row3[] = "SDFGHJKL";
    for (int i = 0; i < 8; ++i)
        c[static_cast<size_t>(43 + i)] = static_cast<TShortCut>(row3[i]);
    c[51] = pick(192, 'A', 'M');
    c[52] = 222;
    c[53] = 191;
    c[55] = 226;
    c[56] = pick('Y', 'Z', 'W');
    const char row4[] = "XCVBN";
    for (int i = 0; i < 5; ++i)
        c[static_cast<size_t>(57 + i)] = static_cast<TShortCut>(row4[i]);
    c[62] = pick('M', 'M', 188);
    c[63] = pick(188, 188, 187);
    c[64] = 190;
    c[65] = 189;
    c[67] = 32;
    c[69] = 111;
    c[70] = 106;
    c[71] = 109;
    c[72] = 103;
    c[73] = 104;
    c[74] = 105;
    c[75] = 107;
    c[76] = 100;
    c[77] = 101;
    c[78] = 102;
    c[79] = 97;
    c[80] = 98;
    c[81] = 99;
    c[82] = 13;
    c[83] = 96;
    c[84] = 110;
    return c;
}

// Only the high byte is examined, and the low byte is the key's code. For example, scShift | 'A'
// gives 1, while a high byte holding any other bit gives -1, which Scan skips.
int OverlayModifierOfKey(TShortCut key)
{
    switch (key & 0xFF00) {
    case 0:
        return 0;
    case scShift:
        return 1;
    case scCtrl:
        return 2;
    case scShift | scCtrl:
        return 3;
    default:
        return -1;
    }
}

namespace {

    // Indexed by modifier state 0 to 3, this is the reverse of OverlayModifierOfKey: it turns a
    // state back into the high-byte bits.
    constexpr std::array<TShortCut, 4> ShiftBits = { 0, scShift, scCtrl, scShift | scCtrl };

    // Only the first secondary shortcut counts. A zero first entry never matches, even when the
    // key asked for is 0.
    bool IsFirstSecondary(const TAction& a, TShortCut key)
    {
        return !a.SecondaryShortCuts.empty() && a.SecondaryShortCuts.front() != 0
            && a.SecondaryShortCuts.front() == key;
    }

} // namespace

// For each action, every key whose code equals the low byte of its primary or first secondary
// shortcut gets that action in this layout's column, at the modifier state of that shortcut. Later
// actions in the list overwrite earlier ones in the same cell. Two key indices with the same code
// (40 and 82) both receive it.
void TOverlayTable::Scan(const TKeyActionList& list, int layout, const std::array<TShortCut, OverlayKeyCount>& codes)
{
    for (TAction* a : list.Actions) {
        const TShortCut secondary = a->SecondaryShortCuts.empty() ? 0 : a->SecondaryShortCuts.front();
        for (size_t k = 0; k < codes.size(); ++k) {
            if (codes[k] == 0)
                continue;
            for (TShortCut key : { a->ShortCut, secondary }) {
                if (key == 0 || (key & 0xFF) != codes[k])
                    continue;
                const int m = OverlayModifierOfKey(key);
                if (m >= 0)
                    m_cells[k][static_cast<size_t>(layout)][static_cast<size_t>(m)] = a;
            }
        }
    }
}

void TOverlayTable::Fill(const TKeyActions& actions, const std::array<TShortCut, OverlayKeyCount>& codes,
    TAction* modeAction, TAction* parameterAction, TAction* enharmonicAction)
{
    // Everything is reset first, so a refill keeps no pointer from an earlier fill.
    m_cells = {};
    // Layout column 0 shows the mode action on every key and in every modifier state. It stays
    // null if the action was not found.
    for (auto& column : m_cells[0])
        column.fill(modeAction);
    // These fixed cells are set before the scans below, so a scanned action with the same key and
    // modifiers replaces them.
    for (size_t enter : { 40, 82 })
        for (int layout : { 1, 2, 4, 5, 6, 8, 10 })
            m_cells[enter][static_cast<size_t>(layout)][0] = parameterAction;
    // Key 59 gets code 'V' from row4 in every arrangement, and here its Ctrl state (modifier 2) in
    // layouts 1 and 2.
    for (int layout : { 1, 2 })
        m_cells[59][static_cast<size_t>(layout)][2] = enharmonicAction;
    // The note list fills both layouts 1 and 2. Layout 4 is left to FillPercussion, and layouts
    // named nowhere keep only the fixed cells or none.
    const std::pair<int, int> scans[] = { { NotenList, 1 }, { NotenList, 2 }, { AkkordList, 5 },
        { GeneralbassList, 6 }, { LiedtextList, 7 }, { TabulaturList, 10 }, { FingersatzList, 8 } };
    for (const auto& [list, layout] : scans)
        Scan(actions.Lists[static_cast<size_t>(list)], layout, codes);
}

// Every key's layout-4 cells are cleared in all modifier states before the rescan, so actions
// removed from the percussion list leave no pointer behind.
void TOverlayTable::FillPercussion(const TKeyActions& actions, const std::array<TShortCut, OverlayKeyCount>& codes)
{
    for (auto& key : m_cells)
        key[4].fill(nullptr);
    Scan(actions.Lists[SchlagzeugList], 4, codes);
}

TAction* TOverlayTable::Cell(int key, int layout, int modifiers) const
{
    // Any index out of range yields null rather than reading outside the arrays. Modifier state -1
    // (Alt) therefore shows nothing.
    if (key < 0 || key >= OverlayKeyCount || layout < 0 || layout >= OverlayLayoutCount || modifiers < 0
        || modifiers > 3)
        return nullptr;
    return m_cells[static_cast<size_t>(key)][static_cast<size_t>(layout)][static_cast<size_t>(modifiers)];
}

TAction* OverlayKeyAction(const TOverlayTable& table, const TKeyActions& actions, int key, TShortCut code,
    int layout, int modifiers)
{
    TAction* shown = table.Cell(key, layout, modifiers);
    // With no code, or an unknown modifier state, the cell is returned as it is, without the list
    // search or the standard-command fallback.
    if (code == 0 || modifiers < 0 || modifiers > 3)
        return shown;
    // For example, code 'A' with modifier state 1 looks for scShift | 'A'.
    const TShortCut wanted = static_cast<TShortCut>(code | ShiftBits[static_cast<size_t>(modifiers)]);
    if (!actions.Lists[LocalList].Suspended)
        for (TAction* a : actions.Lists[LocalList].Actions)
            if (a->ShortCut == wanted || IsFirstSecondary(*a, wanted))
                shown = a;
    if (!actions.Lists[MenuList].Suspended)
        for (TAction* a : actions.Lists[MenuList].Actions)
            if (a->ShortCut == wanted)
                shown = a;
    // A key no action holds shows the desktop's standard command it runs.
    return shown ? shown : actions.StandardCommandForKey(wanted);
}

// At s = 1: q = 30, gap = 1, m = 5, Width 635, Height 260, and P = 495 + 5 = 500.
TOverlayGeometry OverlayGeometry(double s)
{
    // Products are taken in extended precision and rounded half to even:
    // 30 x 1.35 lies a little above 40.5 there (41), while 16.5 x 41 is
    // exactly 676.5 (676).
    const long double f = s;
    const auto r = [](long double v) { return static_cast<int>(std::nearbyintl(v)); };
    TOverlayGeometry g;
    g.Width = r(635 * f);
    g.Height = r(260 * f);
    const int q = r(30 * f);
    const int rr = q;
    const int gap = r(f);
    const int m = r(5 * f);
    // The top margin stays 5 pixels at every size factor.
    const int t = 5;
    g.KeySize = q;
    g.PictureSize = r(16 * f);
    g.LabelFontPixels = r(10 * f);
    // P is the keypad's left edge, sixteen and a half keys plus the margin from the window's left.
    const int P = r(16.5L * q) + m;
    g.KeypadLeft = P;
    // At s = 1, rows 1 to 5 start at 46, 78, 110, 142 and 174. The row pitch is rr + 2.
    const auto row = [&](int n) { return t + gap + n * rr + 8 + 2 * n; }; // rows 1..5: +10, +12, ...
    auto set = [&](int key, int left, int top, int w = -1, int h = -1) {
        g.Keys[static_cast<size_t>(key)] = QRect(left, top, w < 0 ? q : w, h < 0 ? rr : h);
    };
    set(0, m, t);
    // The function keys start two key pitches after key 0, and each group of four adds 14 pixels.
    // At s = 1, key 1 starts at 67 and key 5 at 205.
    for (int i = 1; i <= 12; ++i)
        set(i, m + (i + 1) * (q + gap) + ((i - 1) / 4) * 14, t);
    for (int i = 13; i <= 26; ++i)
        set(i, m + (i - 13) * (q + gap), row(1));
    // Keys 28 to 39 move half a key right and key 40 a further half. At s = 1, key 28 starts at 51
    // and key 40 at 438.
    for (int i = 27; i <= 40; ++i)
        set(i, m + (i - 27) * (q + gap) + (i > 27 ? r(q / 2.0L) : 0) + (i > 39 ? r(q / 2.0L) : 0), row(2));
    set(41, m, row(3), r(1.75L * q));
    for (int i = 42; i <= 53; ++i)
        set(i, m + r(0.75L * q) + (i - 41) * (q + gap), row(3));
    set(54, m, row(4), r(1.5L * q));
    for (int i = 55; i <= 66; ++i)
        set(i, m + r(0.5L * q) + (i - 54) * (q + gap), row(4), i == 66 ? r(2.5L * q) : -1);
    set(67, m + 4 * q, row(5), 7 * q);
    // The keypad keys touch each other, with a pitch of q and no gap.
    for (int i = 68; i <= 71; ++i)
        set(i, P + (i - 68) * q, row(1));
    for (int i = 72; i <= 75; ++i)
        set(i, P + (i - 72) * q, row(2), -1, i == 75 ? 2 * rr + 2 : -1);
    for (int i = 76; i <= 78; ++i)
        set(i, P + (i - 76) * q, row(3));
    for (int i = 79; i <= 82; ++i)
        set(i, P + (i - 79) * q, row(4), -1, i == 82 ? 2 * rr + 2 : -1);
    set(83, P, row(5), 2 * q);
    set(84, P + 2 * q, row(5));
    return g;
}

// An empty name leaves the key's label hidden. A text such as "Page Down" gives "Page", and one
// without a blank is cut to four characters.
QString OverlayKeyName(TShortCut code)
{
    if (code == 0)
        return QString();
    QString text = QString::fromStdString(ShortCutToText(code));
    // Keypad keys would all read "Num": their name keeps the key's sign.
    if (text.startsWith(QStringLiteral("Num ")))
        text.remove(3, 1);
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return blank >= 0 ? text.left(blank) : text.left(4);
}

// The window ------------------------------------------------------------------

TTonlinetastform::TTonlinetastform(Tgrundwindow& owner, int pcKeyboardType)
    : QWidget(&owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
              | Qt::WindowCloseButtonHint)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("Tonlinetastform"));
    setWindowTitle(QStringLiteral("Tastatur"));
    // The codes must exist before the labels and the table, which both read them.
    m_codes = OverlayKeyCodes(pcKeyboardType);
    tastennamenbtn = new QToolButton(this);
    tastennamenbtn->setObjectName(QStringLiteral("tastennamenbtn"));
    tastennamenbtn->setText(QStringLiteral("Tastenbeschriftung"));
    tastennamenbtn->setCheckable(true);
    tastennamenbtn->setFocusPolicy(Qt::NoFocus);
    tastennamenbtn->setStyleSheet(QStringLiteral("color: navy"));
    tastennamenbtn->setGeometry(0, 8, 113, 22);
    // Toggling the names rebuilds every key through the owner with force, so the pictures move
    // aside for the names or back.
    connect(tastennamenbtn, &QToolButton::clicked, this, [this] { m_owner.UpdateKeyboardOverlay(true); });
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    for (int k = 0; k < OverlayKeyCount; ++k) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("TastenBtn%1").arg(k));
        b->setProperty("dumpGeometry", true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        b->setMouseTracking(true);
        // The filter lets hovering over a key show its tooltip in the status bar.
        b->installEventFilter(this);
        connect(b, &QToolButton::clicked, this, [this, k] {
            // The click runs the action from the last relabelling. A key without one, or a click
            // while a command is busy, does nothing.
            if (TAction* a = m_actions[static_cast<size_t>(k)]; a && !Modes.CommandBusy)
                m_owner.ExecuteAction(*a);
        });
        m_buttons[static_cast<size_t>(k)] = b;
    }
    for (int k = 0; k < OverlayKeyCount; ++k) {
        // Label texts are set once here from the codes, and keys without a code get an empty text.
        auto* l = new QLabel(OverlayKeyName(m_codes[static_cast<size_t>(k)]), this);
        l->setObjectName(QStringLiteral("TastenLbl%1").arg(k));
        l->setProperty("dumpGeometry", true);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Mouse events pass through the label to the button beneath it.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->setStyleSheet(QStringLiteral("color: blue; background: transparent"));
        l->hide();
        m_labels[static_cast<size_t>(k)] = l;
    }
    // Looks the action up by name in the menu list. A missing action leaves its fixed cells null.
    auto find = [&owner](const char* name) -> TAction* {
        for (TAction* a : owner.KeyActions.Lists[MenuList].Actions)
            if (a->Name == name)
                return a;
        return nullptr;
    };
    m_table.Fill(owner.KeyActions, m_codes, find("Modus_aendern_actn"), find("parameter_Action"),
        find("EnharmonischActn"));
    m_table.FillPercussion(owner.KeyActions, m_codes);
}

void TTonlinetastform::CollectPercussionKeyActions()
{
    m_table.FillPercussion(m_owner.KeyActions, m_codes);
    // The old percussion actions are freed already: no key may keep one
    // (nor be compared with one), so every key is labelled anew.
    m_actions.fill(nullptr);
    // The pictures and tooltips go too, so no key shows an action until the next relabelling
    // assigns one.
    for (QToolButton* b : m_buttons) {
        b->setIcon(QIcon());
        b->setToolTip(QString());
    }
}

void TTonlinetastform::Relabel(bool force, int inputMode, int keyLayout, int modifiers)
{
    const TOverlayGeometry g = OverlayGeometry(SizeFactor);
    // Layout is redone only when the size factor gives a new window size.
    if (size() != QSize(g.Width, g.Height)) {
        setFixedSize(g.Width, g.Height);
        // Enlarged where it stands, it stays wholly on the screen.
        if (isVisible())
            move(OverlayPlace(pos(), FrameSize(), ScreenArea()));
        const int statusHeight = StatusBar1->sizeHint().height();
        StatusBar1->setGeometry(0, g.Height - statusHeight, g.Width, statusHeight);
        tastennamenbtn->move(g.Width - tastennamenbtn->width() - 5, 8);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(std::max(1, g.LabelFontPixels));
        const int labelHeight = QFontMetrics(font).height();
        for (int k = 0; k < OverlayKeyCount; ++k) {
            const QRect key = g.Keys[static_cast<size_t>(k)];
            m_buttons[static_cast<size_t>(k)]->setGeometry(key);
            m_buttons[static_cast<size_t>(k)]->setIconSize(QSize(g.PictureSize, g.PictureSize));
            QLabel* l = m_labels[static_cast<size_t>(k)];
            l->setFont(font);
            const int width = std::max(11, QFontMetrics(font).horizontalAdvance(l->text()) + 1);
            // The position is measured from the key's left edge by KeySize, so on a wide key the
            // name sits at the lower right of its first square. At s = 1 the label's top is the
            // key's top + 30 − 13 − 1 = 16.
            l->setGeometry(key.left() + g.KeySize - width - 1,
                key.top() + g.KeySize - static_cast<int>(std::nearbyint(1.3 * g.LabelFontPixels)) - 1, width,
                labelHeight);
        }
    }
    // Returns early when not forced and both the input mode and the modifier state match the last
    // pass.
    if (!force && inputMode == LastInputMode && modifiers == LastModifiers)
        return;
    ++RelabelCount;
    const bool names = tastennamenbtn->isChecked();
    for (int k = 0; k < OverlayKeyCount; ++k) {
        const size_t i = static_cast<size_t>(k);
        QLabel* l = m_labels[i];
        l->setVisible(names && !l->text().isEmpty());
        // Raised so it draws over its button.
        if (l->isVisible())
            l->raise();
        TAction* a = OverlayKeyAction(m_table, m_owner.KeyActions, k, m_codes[i], keyLayout, modifiers);
        QToolButton* b = m_buttons[i];
        // A letter key keeps its action when the keyboard layout or the
        // octave changes; its picture (the image index) changes with them.
        const int32_t image = a ? a->ImageIndex : -1;
        // This per-key cache skips keys whose action, image index, picture size and name setting
        // all match the last pass.
        if (a == m_actions[i] && image == m_images[i] && g.PictureSize == m_lastPictureSize && names == m_lastNames)
            continue;
        m_actions[i] = a;
        m_images[i] = image;
        if (!a) {
            b->setIcon(QIcon());
            b->setToolTip(QString());
            continue;
        }
        const QPixmap picture = img_win().ForAction(*a, g.PictureSize);
        if (names) {
            // The key's name stands in the lower right corner: the picture
            // moves to the upper left, clear of it.
            QPixmap placed(g.Keys[i].size() - QSize(2, 2));
            placed.fill(Qt::transparent);
            QPainter(&placed).drawPixmap(0, 0, picture);
            b->setIconSize(placed.size());
            b->setIcon(QIcon(placed));
        } else {
            b->setIconSize(picture.size());
            b->setIcon(QIcon(picture));
        }
        const QString hint = QString::fromStdString(a->Hint.empty() ? a->Caption : a->Hint);
        // Only the text before the first '|' is shown, with '&' removed. For example, "&Open|Opens
        // a file" becomes "Open".
        b->setToolTip(hint.section(QLatin1Char('|'), 0, 0).remove(QLatin1Char('&')));
    }
    // Stored only after every key is done; the next call compares against these values.
    m_lastPictureSize = g.PictureSize;
    m_lastNames = names;
    LastInputMode = inputMode;
    LastModifiers = modifiers;
}

bool TTonlinetastform::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
        if (auto* b = qobject_cast<QToolButton*>(watched))
            StatusBar1->showMessage(b->toolTip());
    // The event is passed on unchanged, so the buttons still receive it.
    return QWidget::eventFilter(watched, event);
}

QPoint OverlayPlace(std::optional<QPoint> remembered, QSize size, const QRect& area)
{
    // With no remembered place, the window goes to the area's lower right. For a 1920 × 1040 area
    // at the origin and a 650 × 300 size, that is (1270, 740).
    const QPoint place
        = remembered ? *remembered : QPoint(area.right() + 1 - size.width(), area.bottom() + 1 - size.height());
    // A place on a screen that is gone, or a size that grew, comes back
    // onto this one on every side.
    const int x = std::clamp(place.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    const int y = std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    return { x, y };
}

QRect TTonlinetastform::ScreenArea() const
{
    if (const QScreen* s = m_owner.screen())
        return s->availableGeometry();
    // Used when the main window has no screen.
    return QRect(0, 0, 1024, 768);
}

QSize TTonlinetastform::FrameSize() const
{
    // The window manager's frame around the keys: before the overlay has
    // one, as large as the main window's.
    const QSize frame = isVisible() ? frameGeometry().size() - size() : m_owner.frameGeometry().size() - m_owner.size();
    const TOverlayGeometry g = OverlayGeometry(SizeFactor);
    // The size is computed from SizeFactor rather than taken from the widget, so placement is
    // right before setFixedSize has run. A negative frame difference counts as zero.
    return QSize(g.Width, g.Height) + frame.expandedTo(QSize(0, 0));
}

void TTonlinetastform::FormShow()
{
    // The settings' place of a fresh file means "never shown".
    std::optional<QPoint> remembered;
    const TSettings defaults;
    // Large stored values are clamped to half the int range, so narrowing them to int cannot
    // overflow.
    if (Settings.OnlinePosX != defaults.OnlinePosX || Settings.OnlinePosY != defaults.OnlinePosY)
        remembered = QPoint(static_cast<int>(std::clamp<int64_t>(Settings.OnlinePosX, INT_MIN / 2, INT_MAX / 2)),
            static_cast<int>(std::clamp<int64_t>(Settings.OnlinePosY, INT_MIN / 2, INT_MAX / 2)));
    move(OverlayPlace(remembered, FrameSize(), ScreenArea()));
    // setChecked does not emit clicked, so this alone does not relabel the keys.
    tastennamenbtn->setChecked(Settings.OnlineKeyName);
}

void TTonlinetastform::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}

void TTonlinetastform::RememberPosition()
{
    // x() and y() are the frame's top-left corner, which move() expects back in FormShow.
    Settings.OnlinePosX = x();
    Settings.OnlinePosY = y();
}

void TTonlinetastform::FormHide()
{
    // While the main window closes down, neither the place nor the view's setting is touched.
    if (m_owner.ClosingDown())
        return;
    RememberPosition();
    CurrentWork().ParameterSet.SetKeyOverlay(Cursor.CurrentLayout < 0, 0);
    if (QAction* a = m_owner.FindAction(QStringLiteral("onlinetastactn"))) {
        // A QAction ignores setChecked unless it is checkable, so it is made checkable first and
        // the menu entry then shows the overlay as off.
        a->setCheckable(true);
        a->setChecked(false);
    }
}

void TTonlinetastform::closeEvent(QCloseEvent* event)
{
    // The window records its state before the base class handles the close.
    FormHide();
    QWidget::closeEvent(event);
}

} // namespace mvd

// The main window's side ----------------------------------------------------

namespace mvd {

int Tgrundwindow::OverlayModifierState() const
{
    // A set HeldModifiers overrides the keyboard and is capped at 3.
    if (HeldModifiers >= 0)
        return std::min(HeldModifiers, 3);
    bool shift = m_shiftDown;
    // AltGr counts as Ctrl.
    bool ctrl = m_ctrlDown || m_altGrDown;
    if (!m_keysTracked) {
        // Without tracked key states, Qt is asked for the modifiers held now, and AltGr then plays
        // no part.
        const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
        shift = held & Qt::ShiftModifier;
        ctrl = held & Qt::ControlModifier;
    }
    // Gives 0 to 3, encoded as OverlayModifierOfKey does.
    return (shift ? 1 : 0) + (ctrl ? 2 : 0);
}

void Tgrundwindow::UpdateKeyboardOverlay(bool force)
{
    if (!Tonlinetastform || Modes.NoUpdate)
        return;
    // The size factor is passed on even while the overlay is hidden.
    Tonlinetastform->SizeFactor = OverlayScale;
    // A hidden overlay is relabelled when it is shown.
    if (!Tonlinetastform->isVisible() && !force)
        return;
    Tonlinetastform->Relabel(force, Modes.InputMode, Modes.KeyLayout, OverlayModifierState());
}

void Tgrundwindow::ShowKeyboardOverlay()
{
    if (!Tonlinetastform || Tonlinetastform->isVisible() || !isVisible())
        return;
    // The place is set before show, so the window appears where it belongs.
    Tonlinetastform->FormShow();
    Tonlinetastform->show();
}

void Tgrundwindow::HideKeyboardOverlay()
{
    if (!Tonlinetastform || !Tonlinetastform->isVisible())
        return;
    // hide() sends no close event, so FormHide does not run: the view's setting and the menu check
    // stay as they are.
    Tonlinetastform->RememberPosition();
    Tonlinetastform->hide();
}

} // namespace mvd
