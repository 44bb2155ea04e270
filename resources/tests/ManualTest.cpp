// The manual's last chapter marks what the program does not do (class
// "fehlt"); a command it names there („caption“) must not work in the
// program, or a reader gives up on a command that is there.
#include "ActionRegistry.h"
#include "KeyAction.h"
#include "KeyCodes.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mvd {
namespace {

// A caption as the manual and the menus both write it: no '&', no dots at
// the end, no key after a tab.
QString Plain(QString caption)
{
    caption = caption.section(QLatin1Char('\t'), 0, 0);
    caption.remove(QLatin1Char('&'));
    caption.replace(QStringLiteral("\u2026"), QStringLiteral("..."));
    while (caption.endsWith(QLatin1Char('.')))
        caption.chop(1);
    return caption.trimmed();
}

// The text of every element whose class list holds "fehlt", tags removed;
// an element runs to the end tag that closes it.
QStringList MarkedMissing(const QString& html)
{
    QStringList passages;
    static const QRegularExpression open(QStringLiteral("<(\\w+)[^>]*\\bclass=\"[^\"]*\\bfehlt\\b[^\"]*\"[^>]*>"));
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    for (auto it = open.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        const QRegularExpression same(QStringLiteral("<(/?)%1\\b[^>]*>").arg(name));
        int depth = 1;
        qsizetype end = html.size();
        for (auto t = same.globalMatch(html, m.capturedEnd()); t.hasNext();) {
            const QRegularExpressionMatch tag = t.next();
            depth += tag.captured(1).isEmpty() ? 1 : -1;
            if (depth == 0) {
                end = tag.capturedStart();
                break;
            }
        }
        passages << html.mid(m.capturedEnd(), end - m.capturedEnd()).remove(tags);
    }
    return passages;
}

// The registry's commands that work although the manual calls them missing.
std::vector<std::string> WorkingCommandsMarkedMissing(const QString& html)
{
    static const QRegularExpression quoted(QStringLiteral("\u201E([^\u201C]+)\u201C"));
    std::vector<std::string> working;
    for (const QString& passage : MarkedMissing(html))
        for (auto it = quoted.globalMatch(passage); it.hasNext();) {
            const QString caption = Plain(it.next().captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
            for (const TMenuActionDef& row : MenuActionTable())
                if (row.Handler && Plain(QString::fromUtf8(row.Caption)) == caption)
                    working.push_back(std::string(row.Name) + " (" + caption.toStdString() + ")");
        }
    return working;
}

QString ReadSource(const char* name)
{
    QFile file(QStringLiteral(MVD_SOURCE_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The bullets of the README's section on what the program does not do, each
// joined into one line.
QStringList ReadmeNotDone(const QString& readme)
{
    const qsizetype start = readme.indexOf(QStringLiteral("\n## What the program does not do\n"));
    if (start < 0)
        return {};
    const qsizetype end = readme.indexOf(QStringLiteral("\n## "), start + 1);
    QStringList bullets;
    for (const QString& line : readme.mid(start, end - start).split(QLatin1Char('\n')).mid(2)) {
        if (line.startsWith(QStringLiteral("- ")))
            bullets << line.mid(2);
        else if (line.startsWith(QStringLiteral("  ")) && !bullets.isEmpty())
            bullets.last() += QLatin1Char(' ') + line.trimmed();
    }
    return bullets;
}

// The names a bullet quotes ("Gitarre...") or writes as code (`.mxl`).
QStringList NamesIn(const QString& bullet)
{
    static const QRegularExpression named(QStringLiteral("\"([^\"]+)\"|`([^`]+)`"));
    QStringList names;
    for (auto it = named.globalMatch(bullet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        names << Plain(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
    }
    return names;
}

// The manual's last chapter says what the README says the program does not
// do: one marked item per README bullet, naming what the bullet names.
TEST(Manual, ItsLastChapterListsWhatTheReadmeSaysTheProgramDoesNotDo)
{
    const QString html = ReadSource("resources/handbuch.html");
    const QString readme = ReadSource("README.md");
    ASSERT_FALSE(html.isEmpty());
    ASSERT_FALSE(readme.isEmpty());
    const qsizetype chapter = html.indexOf(QStringLiteral("<h2 id=\"fehlt\">21. Was Melvard nicht kann</h2>"));
    ASSERT_GE(chapter, 0) << "the manual's last chapter is gone";
    EXPECT_EQ(html.indexOf(QStringLiteral("<h2"), chapter + 1), -1) << "a chapter follows the last one";

    const QStringList missing = MarkedMissing(html.mid(chapter));
    const QStringList bullets = ReadmeNotDone(readme);
    ASSERT_FALSE(bullets.isEmpty()) << "the README's section on what the program does not do is gone";
    EXPECT_EQ(missing.size(), bullets.size());
    EXPECT_EQ(MarkedMissing(html.left(chapter)), QStringList()) << "marked outside the last chapter";
    const QString marked = Plain(missing.join(QLatin1Char(' ')).replace(QStringLiteral("\u2026"), QStringLiteral("...")));
    for (const QString& bullet : bullets) {
        const QStringList names = NamesIn(bullet);
        EXPECT_FALSE(names.isEmpty()) << "the README names nothing in: " << bullet.toStdString();
        for (const QString& name : names)
            EXPECT_TRUE(marked.contains(name)) << name.toStdString();
    }
}

TEST(Manual, NoWorkingCommandIsCalledMissing)
{
    const QString html = ReadSource("resources/handbuch.html");
    ASSERT_FALSE(MarkedMissing(html).isEmpty()) << "the manual marks nothing as missing";
    EXPECT_EQ(WorkingCommandsMarkedMissing(html), std::vector<std::string>());
}

// The first cells of the rows of the chapter on the menus, tags removed and
// blanks joined: "Drucken... (Strg+D, Strg+P), PDF-Export...".
QStringList MenuChapterCommands(const QString& html)
{
    const qsizetype start = html.indexOf(QStringLiteral("<h2 id=\"menues\">"));
    if (start < 0)
        return {};
    const QString chapter = html.mid(start, html.indexOf(QStringLiteral("<h2"), start + 1) - start);
    static const QRegularExpression firstCell(
        QStringLiteral("<tr><td>(.*?)</td>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList cells;
    for (auto it = firstCell.globalMatch(chapter); it.hasNext();)
        cells << it.next().captured(1).remove(tags).replace(QStringLiteral("\u2026"), QStringLiteral("...")).replace(
            blanks, QStringLiteral(" "));
    return cells;
}

// Every key a menu shows (the command's own and the desktop's standard
// keys, as the menus write them) stands in the chapter on the menus, in the
// row of its command: a key added to the table cannot be left out there.
TEST(Manual, TheMenuChapterNamesEveryKeyTheMenusShow)
{
    const QStringList cells = MenuChapterCommands(ReadSource("resources/handbuch.html"));
    ASSERT_GT(cells.size(), 50);
    std::vector<std::string> missing;
    for (const TMenuActionDef& row : MenuActionTable()) {
        if (!row.Handler)
            continue;
        std::vector<TShortCut> keys;
        if (const std::vector<TShortCut> own = KeysFromList(row.Keys); !own.empty() && own.front())
            keys.push_back(own.front());
        for (const TShortCut standard : StandardKeysOf(row.Name))
            if (keys.empty() || standard != keys.front())
                keys.push_back(standard);
        if (keys.empty())
            continue;
        const QString caption = Plain(QString::fromUtf8(row.Caption));
        for (const TShortCut key : keys) {
            const QString text = QString::fromStdString(ShortCutToText(key));
            const bool named = std::any_of(cells.begin(), cells.end(),
                [&](const QString& cell) { return cell.contains(caption) && cell.contains(text); });
            if (!named)
                missing.push_back(caption.toStdString() + " (" + text.toStdString() + ")");
        }
    }
    for (const std::string& command : missing)
        ADD_FAILURE() << "not in the chapter on the menus: " << command;
}

// The check itself: a marked passage, nested tags and the marks of several
// classes count; quotes outside a marked passage and pending commands do not.
TEST(Manual, TheCheckFindsWorkingCommandsInMarkedPassagesOnly)
{
    const QString html = QString::fromUtf8(
        "<p>„Öffnen…“ öffnet. <span class=\"fehlt\">„Drucken…“ kommt <b>noch, <span>„&amp;Neu...“</span></b></span>"
        " und „Speichern“.</p>"
        "<ul class=\"liste fehlt\"><li>„Gitarre…“ und „Laute…“</li><li>„Beenden“</li></ul><p>„About“</p>");
    EXPECT_EQ(WorkingCommandsMarkedMissing(html),
        (std::vector<std::string> { "PrintActn (Drucken)", "WerkNeu_Actn (Neu)", "Stimme_Neu_Actn (Neu)",
            "BeendenAction (Beenden)" }));
}

} // namespace
} // namespace mvd
