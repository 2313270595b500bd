#pragma once

#include <QObject>
#include <QString>

#include <functional>

class TTrayIcon;

// Tells the person something that happened while they may be elsewhere: a
// desktop notification (on Linux through the session's notification
// service, on Windows from the tray icon). Where none can be given, the
// window's taskbar entry flashes instead: a notice is never lost silently.
class TNotifier : public QObject {
public:
    // `flash` draws attention to the window without a notification.
    explicit TNotifier(std::function<void()> flash);

    // `tray` is the tray icon, if there is one: Windows tells from it.
    void Tell(const QString& title, const QString& text, bool urgent, TTrayIcon* tray);

private:
    std::function<void()> Flash;
};
