// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sessionbus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QObject>

#include <memory>

#include <unistd.h>

namespace platform {

namespace {

constexpr char kObjectPath[] = "/org/zelvet/zelvet_text";
constexpr char kInterface[] = "org.zelvet.zelvet_text.Frame";

// Launches carry the steady clock, which every process on the machine shares, so that a copy
// that was stopped and wakes up can tell a launch that has long since started on its own. Well
// short of the launcher's own wait: its time-out may fire a little early, and the answer takes
// time to get back, and a launch answered after it gave up would open its files twice.
constexpr std::chrono::milliseconds kLaunchLifetime{700};

qint64 steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The object other launches call on the session bus.
class LaunchEndpoint final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zelvet.zelvet_text.Frame")

public:
    explicit LaunchEndpoint(LaunchReceiver receiver)
        : m_receiver(std::move(receiver))
    {
    }

public Q_SLOTS:
    Q_SCRIPTABLE void Open(const QStringList &arguments, const QString &activationToken, qint64 launchedAt)
    {
        // The bus lets only the same user in by default; a bus configured otherwise does not
        // get to open files here for someone else.
        const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
        if (!uid.isValid() || uid.value() != ::getuid()) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the same user can hand over files."));
            return;
        }
        if (steadyNow() - launchedAt >= kLaunchLifetime.count()) {
            sendErrorReply(QDBusError::TimedOut, QStringLiteral("The launch has given up waiting."));
            return;
        }
        if (!m_receiver(arguments, activationToken))
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Only absolute file paths are taken."));
    }

private:
    LaunchReceiver m_receiver;
};

} // namespace

SessionClaim ClaimSession(const QString &serviceName, LaunchReceiver receiver)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return SessionClaim::NoBus;
    // The object goes up before the name: whoever finds the name finds something to call.
    auto endpoint = std::make_unique<LaunchEndpoint>(std::move(receiver));
    if (!bus.registerObject(QLatin1String(kObjectPath), endpoint.get(), QDBusConnection::ExportScriptableSlots))
        return SessionClaim::NoBus;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        serviceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        endpoint.release()->setParent(QCoreApplication::instance());
        return SessionClaim::Claimed;
    }
    bus.unregisterObject(QLatin1String(kObjectPath));
    return reply.isValid() ? SessionClaim::HeldByAnother : SessionClaim::NoBus;
}

bool HandToSessionOwner(const QString &serviceName, const QStringList &arguments,
                        const QString &activationToken, std::chrono::milliseconds timeout)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, QLatin1String(kObjectPath),
                                                       QLatin1String(kInterface), QStringLiteral("Open"));
    call << arguments << activationToken << steadyNow();
    const QDBusMessage reply = bus.call(call, QDBus::Block, int(timeout.count()));
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace platform

#include "sessionbus.moc"
