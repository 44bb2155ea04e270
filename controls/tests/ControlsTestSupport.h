// Shared by the controls tests: the one QApplication, a German default
// locale, counted beeps and text states written as "12|,5" (caret) or
// "1[2,5]" (selection).
#pragma once

#include "ControlsHooks.h"
#include "Hooks.h"
#include "ModalWatch.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <string>

namespace mvd::test {

inline QApplication& App()
{
    // argc and argv are static because QApplication keeps references to them for its lifetime. The
    // application is created once for every test and never deleted. WatchModalWindows still runs
    // on each call.
    static int argc = 1;
    static char name[] = "melvard-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    mvd::test::WatchModalWindows();
    return *app;
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // Tests expect German separators ("0,00", "1.234"), and TearDown sets the locale again
        // because some tests change it.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Beeps are counted instead of sounded, so tests can assert each rejected key or value.
        ControlsHooks().Beep = [this] { ++Beeps; };
    }
    void TearDown() override
    {
        ResetControlsHooks();
        ResetHooks();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    int Beeps = 0;
};

// A text with its caret ("|") or selection ("[...]") marked.
template <typename State, typename String>
State ParseMarked(const String& marked)
{
    // "|" sets the caret, "[" remembers the selection start, and "]" turns it into a selection.
    // Markers never enter the text, so "1[2,5]" gives Text "12,5", SelStart 1, SelLength 3. A "]"
    // without "[" leaves a start of -1.
    State s;
    int start = -1;
    for (auto c : marked) {
        if (c == '|') {
            s.SelStart = static_cast<int>(s.Text.size());
        } else if (c == '[') {
            start = static_cast<int>(s.Text.size());
        } else if (c == ']') {
            s.SelStart = start;
            s.SelLength = static_cast<int>(s.Text.size()) - start;
        } else {
            s.Text += c;
        }
    }
    return s;
}

template <typename String, typename State>
String WriteMarked(const State& s)
{
    String out = s.Text;
    if (s.SelLength > 0) {
        // The closing bracket goes in first, so SelStart still indexes the unshifted text when "["
        // is inserted.
        out.insert(static_cast<size_t>(s.SelStart + s.SelLength), 1, ']');
        out.insert(static_cast<size_t>(s.SelStart), 1, '[');
    } else {
        out.insert(static_cast<size_t>(s.SelStart), 1, '|');
    }
    return out;
}

} // namespace mvd::test
