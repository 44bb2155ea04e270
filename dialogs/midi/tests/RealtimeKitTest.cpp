// The player's request for real time as the desktop's service receives it:
// a stand-in RealtimeKit on a private bus, named as the system bus, answers
// the properties and grants or refuses the request.
#include "RealtimeKit.h"

#include "MidiPlayer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace mvd {
namespace {

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "melvard-test";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Answers as org.freedesktop.RealtimeKit1 does: MaxRealtimePriority 5,
// RTTimeUSecMax 200000, MakeThreadRealtime granted unless told to refuse.
class TStandInRealtimeKit : public QDBusVirtualObject {
public:
    quint64 Thread = 0;
    quint32 Priority = 0;
    bool Refuse = false;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("Get")) {
            const QString name = message.arguments().value(1).toString();
            const QVariant value = name == QLatin1String("MaxRealtimePriority")
                ? QVariant(qint32(5))
                : name == QLatin1String("RTTimeUSecMax") ? QVariant(qlonglong(200000)) : QVariant();
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        if (message.member() == QLatin1String("MakeThreadRealtime")) {
            Thread = message.arguments().value(0).toULongLong();
            Priority = message.arguments().value(1).toUInt();
            connection.send(Refuse ? message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                         QStringLiteral("refused"))
                                   : message.createReply());
            return true;
        }
        return false;
    }
};

// Runs the request on a thread of its own, as the player does, while this
// thread serves the stand-in.
bool RequestFromAnotherThread(int64_t& thread)
{
    std::atomic<int> result { -1 };
    std::thread player([&] {
        thread = int64_t(::gettid());
        result = MakeThreadRealtimeThroughRealtimeKit(thread, PlayerRealtimePriority) ? 1 : 0;
    });
    while (result < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    player.join();
    return result == 1;
}

TEST(RealtimeKit, AsksTheServiceForTheThreadWithinItsLimits)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon not found";
    App();
    QProcess bus;
    bus.start(daemon, { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    // Read by Qt when the system bus is first asked for.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);

    TStandInRealtimeKit service;
    QDBusConnection standIn = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("stand-in"));
    ASSERT_TRUE(standIn.isConnected());
    ASSERT_TRUE(standIn.registerService(QStringLiteral("org.freedesktop.RealtimeKit1")));
    ASSERT_TRUE(standIn.registerVirtualObject(QStringLiteral("/org/freedesktop/RealtimeKit1"), &service));

    int64_t thread = 0;
    EXPECT_TRUE(RequestFromAnotherThread(thread));
    EXPECT_EQ(service.Thread, quint64(thread));
    EXPECT_EQ(service.Priority, 5u); // the service's maximum, below the player's wish
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &limit), 0);
    EXPECT_LE(limit.rlim_max, rlim_t(200000)); // the service grants only with the limit in place
    EXPECT_EQ(limit.rlim_cur, limit.rlim_max);

    service.Refuse = true;
    EXPECT_FALSE(RequestFromAnotherThread(thread));

    standIn.unregisterObject(QStringLiteral("/org/freedesktop/RealtimeKit1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in"));
    bus.kill();
    bus.waitForFinished();
}

} // namespace
} // namespace mvd
