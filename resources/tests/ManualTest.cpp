// The manual marks what the program does not do yet (class "fehlt"); a
// command it names there („caption“) must not work in the program, or a
// reader gives up on a command that is there.
#include "ActionRegistry.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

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

TEST(Manual, NoWorkingCommandIsCalledMissing)
{
    QFile file(QStringLiteral(MVD_SOURCE_DIR "/resources/handbuch.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_EQ(WorkingCommandsMarkedMissing(html), std::vector<std::string>());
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
