// The news of the latest program versions, read from a MariaDB or MySQL
// table `versionsinfo` (`version` integer, `eintrag` one line) over Qt
// SQL's QMYSQL driver. The query blocks: the news window runs it in a
// worker thread, on a connection of its own opened and closed there.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace mvd {

struct TSettings;

struct TNewsConnection {
    QString Server;
    int Port = 3306;
    QString Socket; // used instead of server and port when set
    QString Database;
    QString User;
    QString Password;
    int TimeLimit = 5; // seconds, kept within 1..60
};

TNewsConnection NewsConnectionOf(const TSettings& settings);

struct TNewsPage {
    int64_t Version = 0;
    QStringList Entries; // plain text, one a row
};

struct TNewsResult {
    enum TState { NotConfigured, Failed, Empty, Read };
    TState State = NotConfigured;
    QString Reason; // the driver's or our own text; never the password
    int64_t Available = 0;
    std::vector<TNewsPage> Pages; // newest first, at most four
};

// Why the connection cannot be tried at all; empty when it can.
QString NewsConfigurationProblem(const TNewsConnection& connection);
// Connects, reads and disconnects; every value is bound, no statement is
// built from settings or data.
TNewsResult QueryNews(const TNewsConnection& connection);

} // namespace mvd
