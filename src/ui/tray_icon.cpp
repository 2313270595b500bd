/*
 * Keeps a tray icon, its tooltip and its menu in step with the latest readings. SetReading and
 * SetReadings store what the picture shows and call Draw only when that changes, while the
 * tooltip, which carries the time, is renewed on each call. Show may come before any reading, and
 * then has the picture drawn first. The menu's texts are set by Retranslate and SetMeasuring,
 * apart from the actions themselves.
 */
#include "tray_icon.h"

#include "tray_picture.h"
#include "unit_text.h"

#include <QDateTime>
#include <QIcon>
#include <QPixmap>
#include <QStringList>

TTrayIcon::TTrayIcon(std::function<void()> showWindow, std::function<void()> startOrStop, std::function<void()> quit)
{
    ShowAction = Menu.addAction(QString());
    StartStopAction = Menu.addAction(QString());
    Menu.addSeparator();
    QuitAction = Menu.addAction(QString());
    QObject::connect(ShowAction, &QAction::triggered, &Menu, std::move(showWindow));
    QObject::connect(StartStopAction, &QAction::triggered, &Menu, std::move(startOrStop));
    QObject::connect(QuitAction, &QAction::triggered, &Menu, std::move(quit));
    // A click triggers the menu's own action, so both ways run the same handler; other reasons,
    // such as the context menu, are left alone.
    QObject::connect(&Icon, &QSystemTrayIcon::activated, &Menu, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            ShowAction->trigger();
    });
    Icon.setContextMenu(&Menu);
    Retranslate();
}

bool TTrayIcon::Show(bool wanted)
{
    wanted = wanted && QSystemTrayIcon::isSystemTrayAvailable();
    // Gives the icon a picture before it first becomes visible.
    if (wanted && !Drawn)
        Draw();
    Icon.setVisible(wanted);
    return wanted;
}

void TTrayIcon::SetReading(std::optional<std::int32_t> hundredths, std::int64_t time, const QString& port,
                           bool alarm, TTempUnit unit)
{
    // A list of one takes the single-line tooltip, where the port is named once.
    SetReadings({{port, hundredths, alarm}}, 0, time, port, alarm, unit);
}

void TTrayIcon::SetReadings(const std::vector<TSensorReading>& readings, std::size_t shown, std::int64_t time,
                            const QString& port, bool alarm, TTempUnit unit)
{
    const QString when = QDateTime::fromMSecsSinceEpoch(time).toString(QStringLiteral("HH:mm:ss"));
    // An index past the readings counts as no reading.
    const std::optional<std::int32_t> drawn = shown < readings.size() ? readings[shown].Hundredths : std::nullopt;
    if (readings.size() <= 1) {
        // The arguments go in together, so a percent sign in the port's name is not taken for a
        // place marker.
        Tip = QStringLiteral("%1  %2  %3").arg(ShownTemp(drawn, unit), when, port);
    } else {
        QStringList lines{QStringLiteral("%1  %2").arg(when, port)};
        for (const TSensorReading& reading : readings)
            lines << QStringLiteral("%1  %2").arg(reading.Name, ShownTemp(reading.Hundredths, unit)) +
                         (reading.Alarm ? tr("（警報）") : QString());
        Tip = lines.join(QLatin1Char('\n'));
    }
    // The picture's digits are in the unit too.
    const std::optional<std::int32_t> digits = drawn ? std::optional<std::int32_t>(ToUnit(*drawn, unit)) : std::nullopt;
    // The digits are compared after conversion, so a change of unit redraws too. Drawn covers the
    // first call, when no reading and no alarm would equal the initial values.
    if (Reading != digits || Alarm != alarm || !Drawn) {
        Reading = digits;
        Alarm = alarm;
        Draw();
    }
    Icon.setToolTip(Tip);
}

// A picture per size the panel may ask for, each drawn for its size.
void TTrayIcon::Draw()
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48})
        icon.addPixmap(QPixmap::fromImage(TrayPicture(Reading, Alarm, size)));
    Icon.setIcon(icon);
    Drawn = true;
}

void TTrayIcon::SetMeasuring(bool measuring)
{
    Measuring = measuring;
    StartStopAction->setText(Measuring ? tr("停止(&S)") : tr("測定(&M)"));
}

void TTrayIcon::Retranslate()
{
    ShowAction->setText(tr("ウィンドウを表示(&W)"));
    QuitAction->setText(tr("終了(&Q)"));
    // Passes the remembered state back, so the middle item changes language without changing its
    // meaning.
    SetMeasuring(Measuring);
}

void TTrayIcon::Tell(const QString& title, const QString& text, bool urgent)
{
    Icon.showMessage(title, text, urgent ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
}
