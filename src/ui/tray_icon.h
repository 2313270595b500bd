#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include "sensor/temp_unit.h"

#include <QSystemTrayIcon>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The temperature in the desktop's tray while a run is under way, red while
// an alarm is on, with a menu to show the window, start or stop, and quit.
// Whether there is a tray is asked each time the icon is to be shown: the
// desktop's panel may start, or restart, after the program.
class TTrayIcon {
    Q_DECLARE_TR_FUNCTIONS(TTrayIcon)

public:
    TTrayIcon(std::function<void()> showWindow, std::function<void()> startOrStop, std::function<void()> quit);

    // Shows the icon where there is a tray, or hides it; true when shown.
    bool Show(bool wanted);
    bool Shown() const { return Icon.isVisible(); }
    // The reading (none: no reading), when it came, from which port.
    // `hundredths` of a degree Celsius, drawn and told in `unit`.
    void SetReading(std::optional<std::int32_t> hundredths, std::int64_t time, const QString& port, bool alarm,
                    TTempUnit unit);
    // The readings of every sensor of the run: the icon draws the one at
    // `shown`; with more than one, the tooltip lists them all by name, a
    // line each, one in alarm marked.
    struct TSensorReading {
        QString Name;
        std::optional<std::int32_t> Hundredths;
        bool Alarm = false;
    };
    void SetReadings(const std::vector<TSensorReading>& readings, std::size_t shown, std::int64_t time,
                     const QString& port, bool alarm, TTempUnit unit);
    // Whether the menu's middle item starts or stops a run.
    void SetMeasuring(bool measuring);
    void Retranslate();

    // A notification from the icon (Windows shows it as a toast).
    void Tell(const QString& title, const QString& text, bool urgent);

    QSystemTrayIcon Icon;
    QMenu Menu;
    QAction* ShowAction;
    QAction* StartStopAction;
    QAction* QuitAction;

private:
    void Draw();

    std::optional<std::int32_t> Reading;
    bool Alarm = false;
    bool Measuring = false;
    bool Drawn = false;
    QString Tip;
};
