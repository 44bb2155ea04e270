// Shared by the dialog tests: the one QApplication, a German locale, a
// clean model per test, a one-voice work with symbols placed in code, and
// fakes for the font and colour choosers.
#pragma once

#include "../../../model/tests/ModelTestSupport.h"

#include "DialogKit.h"
#include "DialogPages.h"
#include "FontRec.h"
#include "ModalWatch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace mvd::test {

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "melvard-test";
    static char* argv[] = { name, nullptr };
    static QApplication* app = new QApplication(argc, argv);
    mvd::test::WatchModalWindows();
    return *app;
}

// Types the text into an edit and leaves it, as a user does.
inline void TypeAndLeave(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

// Opens the dialog without a loop and presses the button as a user does;
// true when the dialog closed on it (an open one is rejected).
inline bool PressAndClose(QDialog& dialog, QAbstractButton* button)
{
    dialog.open();
    button->click();
    const bool closed = !dialog.isVisible();
    if (!closed)
        dialog.reject();
    return closed;
}

// Runs the action on the next modal dialog as soon as it is open.
inline void OnNextDialog(std::function<void(QDialog*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// A font description; the style bytes set as the flags say.
inline TFontRec MakeFontRec(const char* name, int32_t size, uint32_t colour, bool italic = false, bool bold = false,
    bool underline = false)
{
    TFontRec f;
    f.Name = name;
    f.Size = size;
    f.Colour = colour;
    f.Italic = italic ? FontStyleOn : 0;
    f.Bold = bold ? FontStyleOn : 0;
    f.Underline = underline ? FontStyleOn : 0;
    return f;
}

// Name, size, colour and the three styles alike.
inline bool SameFontRec(const TFontRec& a, const TFontRec& b)
{
    return a.Name == b.Name && a.Size == b.Size && a.Colour == b.Colour && a.Italic == b.Italic && a.Bold == b.Bold
        && a.Underline == b.Underline;
}

class DialogTest : public ModelTest {
protected:
    void SetUp() override
    {
        App();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ModelTest::SetUp();
        ClearDialogPageMemory();
        MainWindowHooks().ShowMessage = [this](const std::string& text) { Messages.push_back(text); };
        DialogKitHooks().ChooseFont = [this](TFontRec& font) {
            ++FontChooserOpened;
            if (!FontAnswer)
                return false;
            font = *FontAnswer;
            return true;
        };
        DialogKitHooks().ChooseColour = [this](uint32_t& colour) {
            ++ColourChooserOpened;
            if (!ColourAnswer)
                return false;
            colour = *ColourAnswer;
            return true;
        };
        voice = AddVoice(6);
        Cursor.CurrentLayout = -1;
    }
    void TearDown() override
    {
        FreeListWithItems(&Selection);
        ResetDialogKitHooks();
        ClearDialogPageMemory();
        ModelTest::TearDown();
    }

    TBar* BarAt(int index) { return voice->Bars[index]; }
    // A symbol of the kind in the bar, selected.
    TScoreElement* AddSymbol(int barIndex, int kind, double position = 1)
    {
        TBar* bar = BarAt(barIndex);
        TScoreElement* e = AddElement(bar, kind, position);
        Selection.Entries.push_back({ bar, 0, e, -1 });
        return e;
    }

    TVoice* voice = nullptr;
    TActiveBuffer Selection;
    std::vector<std::string> Messages;
    std::optional<TFontRec> FontAnswer;
    std::optional<uint32_t> ColourAnswer;
    int FontChooserOpened = 0;
    int ColourChooserOpened = 0;
};

} // namespace mvd::test
