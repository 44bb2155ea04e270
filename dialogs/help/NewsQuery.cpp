/*
 * Reads version news from the versionsinfo table over the QMYSQL driver. NewsConnectionOf builds a
 * TNewsConnection from the settings, and NewsConfigurationProblem rejects settings that cannot be
 * tried. QueryNews opens a connection under a name of its own and reads the lowest version as a
 * magnitude. It then reads the rows of up to four versions counting down from it, and removes the
 * connection again. A database error gives a Failed result whose text has the password masked.
 */
#include "NewsQuery.h"

#include "Settings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>

namespace mvd {

namespace {

// Numbers connection names so that queries running at the same time, even in different threads,
// never share a Qt connection name.
std::atomic<int> ConnectionNumber { 0 };

QString ErrorText(const QSqlError& error, const TNewsConnection& connection)
{
    // Prefers the server's message, then the driver's, then a fixed text.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Unbekannter Fehler");
    // No driver says it, but a password must never reach a message.
    if (!connection.Password.isEmpty())
        text.replace(connection.Password, QStringLiteral("***"));
    return text;
}

TNewsResult Failure(const QString& reason)
{
    TNewsResult result;
    result.State = TNewsResult::Failed;
    result.Reason = reason;
    return result;
}

} // namespace

TNewsConnection NewsConnectionOf(const TSettings& settings)
{
    TNewsConnection c;
    c.Server = QString::fromStdString(settings.WebServer).trimmed();
    c.Port = settings.WebPort;
    c.Socket = QString::fromStdString(settings.WebSocket).trimmed();
    c.Database = QString::fromStdString(settings.WebDatenbank).trimmed();
    c.User = QString::fromStdString(settings.WebBenutzer);
    c.Password = QString::fromStdString(settings.WebPasswort);
    // The time limit is clamped to 1..60 seconds. Server, socket and database are trimmed, while
    // user and password are kept exactly as stored.
    c.TimeLimit = std::clamp(settings.WebZeitlimit, 1, 60);
    return c;
}

QString NewsConfigurationProblem(const TNewsConnection& c)
{
    if (c.Database.isEmpty() || (c.Server.isEmpty() && c.Socket.isEmpty()))
        return QStringLiteral("Server und Datenbank fehlen im Abschnitt [Web] der Einstellungen.");
    // The port matters only without a socket, so with a socket set any port is accepted.
    if (c.Socket.isEmpty() && (c.Port < 1 || c.Port > 65535))
        return QStringLiteral("Port %1 ist ung\u00fcltig.").arg(c.Port);
    // The socket goes into the connection options, where ";" and "=" would
    // set further options.
    if (c.Socket.contains(QLatin1Char(';')) || c.Socket.contains(QLatin1Char('=')))
        return QStringLiteral("Die Einstellung \u201ESocket\u201C im Abschnitt [Web] enth\u00e4lt \u201E;\u201C oder \u201E=\u201C "
                              "und wird nicht verwendet.");
    return {};
}

TNewsResult QueryNews(const TNewsConnection& c)
{
    // An unusable configuration gives NotConfigured with the reason, before the driver is checked.
    if (const QString problem = NewsConfigurationProblem(c); !problem.isEmpty()) {
        TNewsResult result;
        result.Reason = problem;
        return result;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QMYSQL")))
        return Failure(QStringLiteral("Der Datenbanktreiber QMYSQL ist nicht installiert."));
    const QString name = QStringLiteral("melvard-news-%1").arg(ConnectionNumber.fetch_add(1));
    TNewsResult result;
    {
        // The handle lives only inside this block, so it is gone before removeDatabase, which Qt
        // expects to be called with no live handles.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        const int limit = std::clamp(c.TimeLimit, 1, 60);
        QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%1;MYSQL_OPT_WRITE_TIMEOUT=%1")
                              .arg(limit);
        if (!c.Socket.isEmpty())
            options += QStringLiteral(";UNIX_SOCKET=") + c.Socket;
        else {
            db.setHostName(c.Server);
            db.setPort(c.Port);
        }
        db.setConnectOptions(options);
        db.setDatabaseName(c.Database);
        db.setUserName(c.User);
        db.setPassword(c.Password);
        if (!db.open()) {
            result = Failure(ErrorText(db.lastError(), c));
        } else {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.exec(QStringLiteral("SELECT MIN(version) FROM versionsinfo"))) {
                result = Failure(ErrorText(query.lastError(), c));
            } else {
                bool numeric = false;
                const QVariant least = query.next() ? query.value(0) : QVariant();
                // No row, NULL (as MIN gives for an empty table) or a non-numeric value makes the
                // result Empty.
                const qlonglong smallest = least.isNull() ? 0 : least.toLongLong(&numeric);
                if (!numeric) {
                    result.State = TNewsResult::Empty;
                } else {
                    // |INT_MIN| and beyond still fit in 64 bits.
                    const int64_t v = smallest < 0 ? -static_cast<int64_t>(smallest) : smallest;
                    result.State = TNewsResult::Read;
                    result.Available = v;
                    QSqlQuery rows(db);
                    rows.setForwardOnly(true);
                    rows.prepare(QStringLiteral("SELECT eintrag FROM versionsinfo WHERE version = ?"));
                    // Reads v, v-1, v-2 and v-3, stopping before 0. Example: v=7 reads 7, 6, 5, 4;
                    // v=2 reads 2 and 1.
                    for (int64_t n = v; n > 0 && n > v - 4; --n) {
                        TNewsPage page;
                        page.Version = n;
                        rows.addBindValue(QVariant::fromValue<qlonglong>(n));
                        if (!rows.exec()) {
                            // A failure on any version discards the pages already read.
                            result = Failure(ErrorText(rows.lastError(), c));
                            break;
                        }
                        while (rows.next())
                            if (!rows.value(0).isNull())
                                page.Entries << rows.value(0).toString();
                        result.Pages.push_back(std::move(page));
                    }
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace mvd
