// Notifications through the desktop's notification service, on a private
// session bus (the test runs under dbus-run-session) with a small fake
// service that logs what it is given.
#include "form_fixture.h"

#include "ui/notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString ServiceName = QStringLiteral("org.freedesktop.Notifications");

// Asks the bus itself, so it needs a session bus connection; the tests assert that before they
// call it.
bool ServicePresent()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(ServiceName);
}

// The fake service for the test's time; stopped after it.
class TFakeService {
public:
    TFakeService()
    {
        Service.start(QStringLiteral(FAKE_NOTIFICATIONS), {LogPath()});
        // start() returns before the service has taken its name on the bus. The wait ends after
        // 100 rounds of 50 ms, about 5 seconds, without an error, so the test has to assert
        // ServicePresent() itself.
        for (int n = 0; n < 100 && !ServicePresent(); ++n)
            QTest::qWait(50);
    }
    ~TFakeService()
    {
        Service.kill();
        Service.waitForFinished(5000);
        // The bus may drop the name a little after the process ends, and the test without a
        // service needs it gone.
        for (int n = 0; n < 100 && ServicePresent(); ++n)
            QTest::qWait(50);
    }
    QString LogPath() const { return Folder.filePath(QStringLiteral("notifications.log")); }
    // Reads the whole log anew on each call and gives an empty list while there is no file, so it
    // can be polled before the first notification. A line holds title, text and urgency, split by
    // tabs.
    QStringList Lines() const
    {
        QFile log(LogPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir Folder;
    QProcess Service;
};

TEST(DesktopNotification, ExactlyOneWhenAHighAlarmStartsAndOneWhenItEnds)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    const TFakeService service;
    ASSERT_TRUE(ServicePresent());
    TFormFixture fixture(QString(), TFormFixture::TNotices::Desktop);
    TAppSettings settings = fixture.Form.Settings;
    settings.Alarm.Upper = 3000;
    fixture.Form.ApplySettings(settings);
    fixture.Click(fixture.Form.StartBtn);
    // The limit is 30.00. 30.5 starts the alarm; 29.9 and 29.6 are below the limit but do not end
    // it, so 30.4 and 30.1 bring no second notice. 29.5, half a degree under, ends it, and 30.0
    // only reaches the limit and starts nothing.
    for (const double degrees : {29.0, 30.5, 29.9, 30.4, 29.6, 30.1, 29.5, 29.0, 30.0}) {
        fixture.Sample = static_cast<std::int16_t>(degrees * 320);
        fixture.Tick();
    }
    // The notices pass through another process, so the log is polled until both lines are there.
    QTRY_COMPARE_WITH_TIMEOUT(service.Lines().size(), 2, 5000);
    QTest::qWait(300);  // and no more come
    const QStringList lines = service.Lines();
    ASSERT_EQ(lines.size(), 2);
    const QStringList started = lines[0].split(QLatin1Char('\t'));
    const QStringList ended = lines[1].split(QLatin1Char('\t'));
    ASSERT_EQ(started.size(), 3);
    ASSERT_EQ(ended.size(), 3);
    EXPECT_EQ(started[0], QStringLiteral("温度が上限を超えました"));
    EXPECT_TRUE(started[1].contains(QStringLiteral("30.50℃（上限 30.00℃）"))) << started[1].toStdString();
    EXPECT_TRUE(started[1].contains(QStringLiteral("COM1"))) << started[1].toStdString();
    EXPECT_EQ(started[2], QStringLiteral("2")) << "critical";
    EXPECT_EQ(ended[0], QStringLiteral("温度の上限の警報が終わりました"));
    EXPECT_TRUE(ended[1].contains(QStringLiteral("29.50℃"))) << ended[1].toStdString();
    EXPECT_EQ(ended[2], QStringLiteral("1"));
    fixture.Click(fixture.Form.StopBtn);
}

// No service on the bus: the call fails, and the window flashes instead.
TEST(DesktopNotification, WithoutAServiceTheWindowFlashes)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    ASSERT_FALSE(ServicePresent());
    int flashes = 0;
    TNotifier notifier([&] { ++flashes; });
    notifier.Tell(QStringLiteral("温度が上限を超えました"), QStringLiteral("31.00℃"), true, nullptr);
    EXPECT_EQ(flashes, 0) << "the call is not waited for";
    // The failed call is reported through the event loop, which runs only in this wait, so the
    // flash comes now and not inside Tell().
    QTRY_COMPARE_WITH_TIMEOUT(flashes, 1, 5000);
}

}  // namespace
