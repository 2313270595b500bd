// A small notification service for tests on a private session bus: it takes
// the desktop's name and interface, and writes each notification it is
// given to the file named first, a line each: summary, body (its line ends
// as " / "), urgency, tab-separated.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

class TFakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit TFakeNotifications(const QString& logPath) : Log(logPath) {}

public slots:
    // The parameter types and order make up the D-Bus signature that callers use, so the unnamed
    // ones must stay even though only summary, body and hints are read.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap& hints, int)
    {
        // Opened anew for each call and closed on return, so the line is in the file before the
        // caller has its answer. If the file cannot be opened the line is dropped, but an id is
        // still returned.
        QFile file(Log);
        if (file.open(QIODevice::Append)) {
            QString text = body;
            text.replace(QLatin1Char('\n'), QStringLiteral(" / "));
            // A notification without the urgency hint is written with 0, the value an absent entry
            // converts to.
            file.write((summary + QLatin1Char('\t') + text + QLatin1Char('\t') +
                        QString::number(hints.value(QStringLiteral("urgency")).toUInt()) + QLatin1Char('\n'))
                           .toUtf8());
        }
        // Ids count up from 1, since the protocol reserves 0.
        return ++Last;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    // Qt sends the reference parameters as further output values after the returned name, giving
    // the four strings in the reply.
    QString GetServerInformation(QString& vendor, QString& version, QString& protocol)
    {
        vendor = QStringLiteral("tests");
        version = QStringLiteral("1");
        protocol = QStringLiteral("1.2");
        return QStringLiteral("fake-notifications");
    }

private:
    QString Log;
    uint Last = 0;
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fputs("usage: fake_notifications LOG\n", stderr);
        return 2;
    }
    TFakeNotifications service(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes up before the name is claimed, so a client that waits for the name finds
    // Notify already there. Claiming fails if another service on the bus owns the name, and the
    // program then exits with 1.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "fake_notifications: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    return QCoreApplication::exec();
}

#include "fake_notifications.moc"
