// The news window against a private MariaDB server (news_server.sh, a CTest
// fixture): versions, pages, plain-text rows, and every failure shown in
// the window while it stays usable.
#include "../../kit/tests/DialogTestSupport.h"

#include "NewsQuery.h"
#include "Settings.h"
#include "WebinfoForm.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace mvd {
namespace {

// Reads the socket path that the server fixture leaves in its state directory; trimmed so that a
// trailing newline is not part of the path. When the file can't be opened the result is empty, and
// SetUp then skips the test.
QString ServerSocket()
{
    QFile file(QStringLiteral(MVD_NEWS_STATE "/socket"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

// Each test starts from a working connection to the fixture's server: its socket, the reader
// account and a short time limit. Tests change the database field or copies of the connection.
class NewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::App();
        socket = ServerSocket();
        // GTEST_SKIP in SetUp skips the test body, so a machine without the server reports the
        // tests as skipped, not failed.
        if (socket.isEmpty())
            GTEST_SKIP() << "no news server (mariadbd missing)";
        connection.Socket = socket;
        connection.Database = QStringLiteral("melvard-news");
        connection.User = QStringLiteral("leser");
        connection.Password = QStringLiteral("lesen");
        // Within the range of 1 to 60 that NewsConnectionOf keeps (see the settings test below),
        // so the value passes through unchanged.
        connection.TimeLimit = 2;
    }

    // Opens the window, waits for the worker and returns the window's text.
    static void Show(TwebinfoForm& form)
    {
        // LoadNews hands the query to the worker and returns at once. qWaitFor runs the event
        // loop, so the worker's result can reach the window's thread and fill it, until Waiting()
        // turns false. An ASSERT inside this void helper ends only the helper, not the calling
        // test.
        form.LoadNews();
        ASSERT_TRUE(QTest::qWaitFor([&form] { return !form.Waiting(); }, 60000));
    }

    QString socket;
    TNewsConnection connection;
};

// With all four versions present, the available label shows the first page's version, the status
// stays empty, and the pages count down one version each.
TEST_F(NewsTest, TheSmallestVersionNamesTheAvailableOneAndFourPages)
{
    TwebinfoForm form(QStringLiteral("2.00.198"), connection, QString());
    Show(form);
    EXPECT_EQ(form.Lverfuegbar->text(), QStringLiteral("2.00.198"));
    EXPECT_EQ(form.Lstatus->text(), QString());
    // The heading line comes first, then one line per row. The markup stays literal, so rows go in
    // as plain text, not HTML. A version without rows leaves its page with the heading alone.
    const QString pages[4] = {
        // Rows as plain text, markup shown as typed, NULL rows left out.
        QStringLiteral("Version: 2.00.198\nNeue Notenk\u00f6pfe f\u00fcr Schlagzeug\n<b>fett</b> & <i>kursiv</i>\n"),
        QStringLiteral("Version: 2.00.197\nDruck schneller"),
        QStringLiteral("Version: 2.00.196\nFehler behoben"),
        QStringLiteral("Version: 2.00.195"), // no rows: the heading alone
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form.Pages[static_cast<size_t>(i)]->toPlainText(), pages[i]) << i;
    // The heading block is blue, bold and indented by 10. The three rows of version 2.00.198 that
    // follow form one disc list.
    const QTextBlock heading = form.Pages[0]->document()->firstBlock();
    const QTextCharFormat headingText = heading.begin().fragment().charFormat();
    EXPECT_EQ(headingText.foreground().color(), QColor(Qt::blue));
    EXPECT_EQ(headingText.fontWeight(), QFont::Bold);
    EXPECT_EQ(heading.blockFormat().textIndent(), 10);
    const QTextBlock entry = heading.next();
    ASSERT_NE(entry.textList(), nullptr);
    EXPECT_EQ(entry.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(entry.textList()->count(), 3);
}

// Short database: two versions, so the third page stays empty. Empty table: no available version,
// a status text instead, and all pages empty. The last case holds build numbers around 2147483648,
// one past the largest signed 32-bit value; they must appear printed unchanged and in numeric
// order.
TEST_F(NewsTest, FewVersionsGiveFewPagesAndAnEmptyTableSaysSo)
{
    const struct {
        const char* Database;
        const char* Available;
        const char* Status;
        const char* FirstPage;
        const char* SecondPage;
        const char* ThirdPage;
    } cases[] = {
        { "melvard-news-short", "2.00.2", "", "Version: 2.00.2\nZwei", "Version: 2.00.1\nEins", "" },
        { "melvard-news-empty", "", "Keine Versionsinformationen vorhanden.", "", "", "" },
        { "melvard-news-min", "2.00.2147483648", "", "Version: 2.00.2147483648",
            "Version: 2.00.2147483647\nLetzte", "Version: 2.00.2147483646" },
    };
    // Only the database changes between cases; each case gets a fresh window.
    for (const auto& c : cases) {
        connection.Database = QString::fromLatin1(c.Database);
        TwebinfoForm form(QStringLiteral("2.00.198"), connection, QString());
        Show(form);
        EXPECT_EQ(form.Lverfuegbar->text(), QString::fromLatin1(c.Available)) << c.Database;
        EXPECT_EQ(form.Lstatus->text(), QString::fromUtf8(c.Status)) << c.Database;
        EXPECT_EQ(form.Pages[0]->toPlainText(), QString::fromUtf8(c.FirstPage)) << c.Database;
        EXPECT_EQ(form.Pages[1]->toPlainText(), QString::fromUtf8(c.SecondPage)) << c.Database;
        EXPECT_EQ(form.Pages[2]->toPlainText(), QString::fromUtf8(c.ThirdPage)) << c.Database;
    }
}

// A Unix socket that takes connections and never says a word.
class TSilentSocket {
public:
    // The unlink runs first, so that a file left behind at the path cannot make bind fail.
    explicit TSilentSocket(const std::string& path)
        : m_path(path)
    {
        ::unlink(path.c_str());
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The address is zero-filled and copy writes at most one byte less than sun_path, so a
        // long path is cut short but still ends in a zero byte.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 4);
    }
    ~TSilentSocket()
    {
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }

private:
    std::string m_path;
    int m_fd = -1;
};

// Each case breaks one part of a working connection. The status must then have exactly two lines,
// a heading and a non-empty detail, and it must not contain the password. The available label and
// every page stay empty. Reachability failures and connections refused before any attempt get
// different headings.
TEST_F(NewsTest, FailuresAreShownInTheWindowWithoutThePassword)
{
    // The process id in the name keeps parallel runs from sharing one socket file.
    const std::string silentPath = "/tmp/mvd-silent-" + std::to_string(::getpid()) + ".sock";
    TSilentSocket silent(silentPath);
    const auto wrongPassword = [](TNewsConnection& c) { c.Password = QStringLiteral("geheim-falsch"); };
    const auto refusedPort = [](TNewsConnection& c) {
        c.Socket.clear();
        c.Server = QStringLiteral("127.0.0.1");
        c.Port = 1;
    };
    const auto silentServer = [&silentPath](TNewsConnection& c) {
        c.Socket = QString::fromStdString(silentPath);
        // One second keeps the silent case short.
        c.TimeLimit = 1;
    };
    const auto missingSocket = [](TNewsConnection& c) { c.Socket = QStringLiteral("/nonexistent/sock"); };
    const auto unknownDatabase = [](TNewsConnection& c) { c.Database = QStringLiteral("fremd"); };
    // A default connection names neither socket nor server.
    const auto nothing = [](TNewsConnection& c) { c = TNewsConnection(); };
    const auto badPort = [](TNewsConnection& c) {
        c.Socket.clear();
        c.Server = QStringLiteral("127.0.0.1");
        // 70000 lies above the largest TCP port, so the configuration is refused before any
        // attempt, under the "nicht eingerichtet" heading.
        c.Port = 70000;
    };
    const struct {
        const char* Name;
        std::function<void(TNewsConnection&)> Change;
        const char* Heading;
    } cases[] = {
        { "wrong password", wrongPassword, "Versionsinformationen nicht erreichbar:" },
        { "refused port", refusedPort, "Versionsinformationen nicht erreichbar:" },
        { "silent server", silentServer, "Versionsinformationen nicht erreichbar:" },
        { "missing socket", missingSocket, "Versionsinformationen nicht erreichbar:" },
        { "unknown database", unknownDatabase, "Versionsinformationen nicht erreichbar:" },
        { "no configuration", nothing, "Versionsinformationen sind nicht eingerichtet." },
        { "port 70000", badPort, "Versionsinformationen sind nicht eingerichtet." },
    };
    for (const auto& c : cases) {
        // The change goes to a copy, so the next case starts from the working fixture connection
        // again.
        TNewsConnection changed = connection;
        c.Change(changed);
        TwebinfoForm form(QStringLiteral("2.00.198"), changed, QString());
        Show(form);
        const QStringList lines = form.Lstatus->text().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << c.Name << ": " << form.Lstatus->text().toStdString();
        EXPECT_EQ(lines[0], QString::fromUtf8(c.Heading)) << c.Name;
        EXPECT_FALSE(lines[1].isEmpty()) << c.Name;
        // The substring "geheim" also covers the whole wrong password set above.
        EXPECT_FALSE(form.Lstatus->text().contains(QStringLiteral("geheim"))) << c.Name;
        EXPECT_EQ(form.Lverfuegbar->text(), QString()) << c.Name;
        for (QTextEdit* page : form.Pages)
            EXPECT_TRUE(page->toPlainText().isEmpty()) << c.Name;
    }
}

// The window lives only in the inner scope. LoadNews has already set the connecting text and
// Waiting() before it returns, while the worker still runs.
TEST_F(NewsTest, TheWindowWaitsWithoutBlockingAndClosingDropsTheResult)
{
    {
        TwebinfoForm form(QStringLiteral("2.00.198"), connection, QString());
        form.LoadNews();
        // The worker has the connection; the window already answers.
        EXPECT_EQ(form.Lstatus->text(), QStringLiteral("Verbindung wird aufgebaut \u2026"));
        EXPECT_TRUE(form.Waiting());
    }
    // The result arrives for a window that is gone and is dropped.
    QTest::qWait(200);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// NewsConnectionOf keeps WebZeitlimit between 1 and 60: 0 and -7 become 1, and 1000000000 becomes
// 60.
TEST(NewsSettings, TheTimeLimitStaysWithinItsRangeAndAPortOutsideIsRefused)
{
    const struct {
        int32_t Limit;
        int Kept;
    } limits[] = { { 0, 1 }, { -7, 1 }, { 5, 5 }, { 60, 60 }, { 1000000000, 60 } };
    for (const auto& c : limits) {
        TSettings settings;
        settings.WebZeitlimit = c.Limit;
        EXPECT_EQ(NewsConnectionOf(settings).TimeLimit, c.Kept) << c.Limit;
    }
    // A non-empty NewsConfigurationProblem means refused. Ports 0 and 70000 are refused with a
    // server but ignored with a socket. Having neither socket nor server is refused. A socket text
    // containing ';' or '=' is refused, even when a server is also given.
    const struct {
        const char* Server;
        int32_t Port;
        const char* Socket;
        bool Refused;
    } places[] = {
        { "news.example", 3306, "", false },
        { "news.example", 0, "", true },
        { "news.example", 70000, "", true },
        { "", 70000, "/run/news.sock", false }, // the socket replaces server and port
        { "", 3306, "", true },
        // Option separators would set further connection options.
        { "", 3306, "/run/news.sock;MYSQL_OPT_SSL_MODE=0", true },
        { "news.example", 3306, "/run/news=sock", true },
    };
    for (const auto& c : places) {
        TSettings settings;
        settings.WebServer = c.Server;
        settings.WebPort = c.Port;
        settings.WebSocket = c.Socket;
        settings.WebDatenbank = "melvard-news";
        EXPECT_EQ(!NewsConfigurationProblem(NewsConnectionOf(settings)).isEmpty(), c.Refused) << c.Port;
    }
}

// CheckedWebAddress trims surrounding blanks and keeps only http and https addresses. Other
// schemes, a bare host name and the empty string all give an empty result.
TEST(NewsWebsite, OnlyHttpAndHttpsAddressesAreOpened)
{
    const struct {
        const char* Address;
        const char* Opened;
    } cases[] = {
        { "https://melvard.example/news", "https://melvard.example/news" },
        { "http://melvard.example", "http://melvard.example" },
        { "  https://melvard.example  ", "https://melvard.example" },
        { "file:///etc/passwd", "" },
        { "javascript:alert(1)", "" },
        { "melvard.example", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckedWebAddress(QString::fromLatin1(c.Address)), QString::fromLatin1(c.Opened)) << c.Address;
}

} // namespace
} // namespace mvd
