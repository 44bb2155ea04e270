// The key overlay "Tastatur": a picture of the PC keyboard whose 85 keys
// show the command each key runs now, for the keyboard layout and the
// modifiers held. The table of key codes, the action table filled from the
// key-action lists, the geometry and the choice of a key's action are free
// of widgets; TTonlinetastform is the window.
#pragma once

#include "KeyAction.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QStatusBar;
class QToolButton;

namespace mvd {

inline constexpr int OverlayKeyCount = 85;
inline constexpr int OverlayLayoutCount = 14;

// The plain virtual key of every key for a keyboard arrangement (0 German,
// 1 US, 2 French); 0 for a key without code. Arrangements above 2 leave the
// keys that depend on it without code.
std::array<TShortCut, OverlayKeyCount> OverlayKeyCodes(int pcKeyboardType);

// 0 none, 1 Shift, 2 Ctrl, 3 both for the shift sets of a key; -1 for any
// other set (Alt).
int OverlayModifierOfKey(TShortCut key);

// Key x layout column x modifier state; each cell names an action of the
// main window or nothing.
class TOverlayTable {
public:
    using TCells = std::array<std::array<std::array<TAction*, 4>, OverlayLayoutCount>, OverlayKeyCount>;

    // The fixed cells and the scan of the key-action lists.
    void Fill(const TKeyActions& actions, const std::array<TShortCut, OverlayKeyCount>& codes,
        TAction* modeAction, TAction* parameterAction, TAction* enharmonicAction);
    // Empties the percussion column (layout 4) and scans its list again.
    void FillPercussion(const TKeyActions& actions, const std::array<TShortCut, OverlayKeyCount>& codes);
    TAction* Cell(int key, int layout, int modifiers) const;

private:
    void Scan(const TKeyActionList& list, int layout, const std::array<TShortCut, OverlayKeyCount>& codes);
    TCells m_cells {};
};

// The action a key shows: the table's cell, then any matching action of
// the context list (when active; primary or first secondary key), then of
// the menu list (when active; primary key only); the later wins.
TAction* OverlayKeyAction(const TOverlayTable& table, const TKeyActions& actions, int key, TShortCut code,
    int layout, int modifiers);

struct TOverlayGeometry {
    int Width = 0;
    int Height = 0;
    int KeySize = 0; // q = r
    int PictureSize = 0;
    int LabelFontPixels = 0;
    int KeypadLeft = 0;
    std::array<QRect, OverlayKeyCount> Keys {};
};

// Places and sizes at size factor s; every product rounded half to even.
TOverlayGeometry OverlayGeometry(double s);

// Where the overlay of the size goes. remembered: the place it had when it
// was last hidden, or nullopt before the user ever had it on the screen;
// then it opens in the lower right corner of the screen's area. Either way
// the whole overlay lies in that area.
QPoint OverlayPlace(std::optional<QPoint> remembered, QSize size, const QRect& area);

// The name a key's label shows: the key's text cut before its first blank,
// else to four characters; keypad keys drop the blank after "Num" first.
QString OverlayKeyName(TShortCut code);

class Tgrundwindow;

class TTonlinetastform : public QWidget {
public:
    TTonlinetastform(Tgrundwindow& owner, int pcKeyboardType);

    // Lays the keys out at the size factor and relabels them unless nothing
    // that the labels show changed (force relabels always).
    void Relabel(bool force, int inputMode, int keyLayout, int modifiers);
    void CollectPercussionKeyActions();

    double SizeFactor = 1.0;
    int LastInputMode = 2;
    int LastModifiers = -1;
    // Relabellings that went through the keys, for tests and benchmarks.
    int RelabelCount = 0;
    const std::array<TShortCut, OverlayKeyCount>& Codes() const { return m_codes; }
    const TOverlayTable& Table() const { return m_table; }
    TAction* KeyActionOf(int key) const { return m_actions[static_cast<size_t>(key)]; }
    QToolButton* Button(int key) const { return m_buttons[static_cast<size_t>(key)]; }
    QLabel* Label(int key) const { return m_labels[static_cast<size_t>(key)]; }
    QToolButton* tastennamenbtn = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    // FormShow: the remembered place (beside the main window the first
    // time), wholly on the screen that holds the main window, and the key
    // names as at start-up.
    void FormShow();
    // The close box: remember the place, switch the current view's overlay
    // off; nothing while the main window closes.
    void FormHide();
    void RememberPosition();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The screen area the overlay stays in, and its frame's size there.
    QRect ScreenArea() const;
    QSize FrameSize() const;
    Tgrundwindow& m_owner;
    std::array<TShortCut, OverlayKeyCount> m_codes {};
    TOverlayTable m_table;
    std::array<QToolButton*, OverlayKeyCount> m_buttons {};
    std::array<QLabel*, OverlayKeyCount> m_labels {};
    std::array<TAction*, OverlayKeyCount> m_actions {};
    std::array<int32_t, OverlayKeyCount> m_images {}; // the image index each key's picture shows
    int m_lastPictureSize = 0;
    bool m_lastNames = false;
};

} // namespace mvd
