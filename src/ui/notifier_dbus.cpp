#include "notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

TNotifier::TNotifier(std::function<void()> flash) : Flash(std::move(flash)) {}

// The notification service's own interface, which every desktop runs. The
// call is not waited for: a service that is slow or missing must not hold
// up the window, so the flash comes when its error does.
void TNotifier::Tell(const QString& title, const QString& text, bool urgent, TTrayIcon* tray)
{
    (void)tray;  // the service shows the notification
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Flash();
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                       QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(urgent ? 2 : 1));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("thermometer"));
    call << QStringLiteral("thermometer") << 0u << QStringLiteral("thermometer") << title << text << QStringList()
         << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        if (QDBusPendingReply<uint>(*done).isError())
            Flash();
        done->deleteLater();
    });
}
