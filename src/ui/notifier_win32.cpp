#include "notifier.h"

#include "tray_icon.h"

TNotifier::TNotifier(std::function<void()> flash) : Flash(std::move(flash)) {}

// Windows shows the tray icon's messages as notifications.
void TNotifier::Tell(const QString& title, const QString& text, bool urgent, TTrayIcon* tray)
{
    if (tray && tray->Shown())
        tray->Tell(title, text, urgent);
    else
        Flash();
}
