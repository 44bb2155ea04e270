/*
 * Gets real-time scheduling for a thread from the RealtimeKit service on the system D-Bus. It
 * first reads two service properties: the highest priority the service grants and the most
 * real-time CPU time it lets a process use. The process's RLIMIT_RTTIME is then brought down to
 * that time, and only then is MakeThreadRealtime sent. Every D-Bus call blocks for up to
 * TimeoutMs. InstallRealtimeKit makes this the player's MakeThreadRealtime hook.
 */
#include "RealtimeKit.h"

#include "MidiPlayer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include <algorithm>

#include <sys/resource.h>

namespace mvd {

namespace {

const QString Service = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString ObjectPath = QStringLiteral("/org/freedesktop/RealtimeKit1");
const QString Interface = QStringLiteral("org.freedesktop.RealtimeKit1");
// The player waits for the answer before it plays its first note.
constexpr int TimeoutMs = 1000;

// Sends the standard org.freedesktop.DBus.Properties.Get call and unwraps the QDBusVariant in the
// reply. An error reply, a timeout or a reply with no arguments gives an empty QVariant, so the
// caller's toInt or toLongLong then reports failure through its ok flag.
QVariant ServiceProperty(QDBusConnection& bus, const char* name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        Service, ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << Interface << QString::fromLatin1(name);
    const QDBusMessage reply = bus.call(get, QDBus::Block, TimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// The service refuses a process that could keep a real-time thread busy
// for longer than it allows.
bool LimitRealtimeCpuTime(qlonglong allowedMicros)
{
    // Zero or a negative value leaves no limit to set, so the request is given up.
    if (allowedMicros <= 0)
        return false;
    rlimit limit {};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0)
        return false;
    const auto allowed = static_cast<rlim_t>(allowedMicros);
    // Nothing to set when both limits are already at or below the allowed time, e.g. hard 200000,
    // soft 200000, allowed 200000 µs.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= allowed && limit.rlim_cur == limit.rlim_max)
        return true;
    // An unprivileged process may only lower its hard limit, so a lower existing hard limit is
    // kept. For example, hard RLIM_INFINITY with 200000 allowed gives 200000, and hard 100000
    // stays 100000. The soft limit follows, so both end equal.
    limit.rlim_max = limit.rlim_max == RLIM_INFINITY ? allowed : std::min(limit.rlim_max, allowed);
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

} // namespace

bool MakeThreadRealtimeThroughRealtimeKit(int64_t threadId, int priority)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    bool ok = false;
    const int maximum = ServiceProperty(bus, "MaxRealtimePriority").toInt(&ok);
    // A maximum below 1 means no priority can be granted; it also keeps the clamp below valid,
    // since std::clamp needs 1 <= maximum.
    if (!ok || maximum < 1)
        return false;
    const qlonglong rtTime = ServiceProperty(bus, "RTTimeUSecMax").toLongLong(&ok);
    if (!ok || !LimitRealtimeCpuTime(rtTime))
        return false;
    QDBusMessage request = QDBusMessage::createMethodCall(Service, ObjectPath, Interface,
        QStringLiteral("MakeThreadRealtime"));
    // The service takes a 64-bit thread id and a 32-bit priority. The priority is forced into
    // 1..maximum: 99 with a maximum of 20 becomes 20, and 0 becomes 1.
    request << static_cast<quint64>(threadId) << static_cast<quint32>(std::clamp(priority, 1, maximum));
    // Any reply other than a method return, errors and timeouts included, counts as refused.
    return bus.call(request, QDBus::Block, TimeoutMs).type() == QDBusMessage::ReplyMessage;
}

void InstallRealtimeKit()
{
    // Replaces whatever function the hook held before.
    PlayerHooks().MakeThreadRealtime = MakeThreadRealtimeThroughRealtimeKit;
}

} // namespace mvd
