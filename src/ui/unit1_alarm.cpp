// Alarms, the tray icon and unattended runs: an addition to the designed
// window, which looks and behaves as before while no alarm is set and both
// options are off.
#include "unit1.h"

#include "dialogs.h"
#include "notifier.h"
#include "os/login_start.h"
#include "unit_text.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QTimer>

#include <algorithm>

void TForm1::CreateAlarms()
{
    AlarmAction = new QAction(this);
    connect(AlarmAction, &QAction::triggered, this, [this] { Dispatch([this] { AlarmClick(); }); });
    TSettingsFile file;
    Settings = file.Load();
    Engine.SetAlarms(Settings.Alarm);
    Engine.SetKeepGoing(Settings.KeepMeasuring);
    if (!Settings.LastPort.isEmpty())
        cbPort->setCurrentText(Settings.LastPort);
    ShowPanel();
    if (file.Problem() != TSettingsFile::TProblem::None) {
        // Told once the window is up; the defaults serve meanwhile.
        QTimer::singleShot(0, this, [this, path = file.Path()] {
            Dialogs.ShowMessage(tr("設定ファイルを読めないので、既定の設定を使います。") + QLatin1Char('\n') +
                                QDir::toNativeSeparators(path));
        });
    } else if (!file.SkippedSensors().isEmpty()) {
        QTimer::singleShot(0, this, [this, path = file.Path(), skipped = file.SkippedSensors()] {
            Dialogs.ShowMessage(tr("設定ファイルの [sensors] の次の行は使えないので、飛ばしました。") + QLatin1Char('\n') +
                                QDir::toNativeSeparators(path) + QLatin1Char('\n') + skipped.join(QLatin1Char('\n')));
        });
    }
    SetLoginStartEntry = SetLoginStart;
    Notify = [this](const TNotice& notice) {
        if (!Notifier)
            Notifier = std::make_unique<TNotifier>([this] { QApplication::alert(this); });
        Notifier->Tell(notice.Title, notice.Text, notice.Urgent, Tray.get());
    };
}

void TForm1::RetranslateAlarms()
{
    AlarmAction->setText(tr("警報の設定(&A)…"));
    if (Tray)
        Tray->Retranslate();
}

void TForm1::AlarmClick()
{
    if (AlarmDlg)
        return;
    AlarmDlg = new TAlarmDialog(Settings, this);
    AlarmDlg->setAttribute(Qt::WA_DeleteOnClose);
    connect(AlarmDlg, &QDialog::accepted, this, [this, dialog = AlarmDlg] {
        const TAppSettings entered = dialog->Result();
        Dispatch([&] { ApplySettings(entered); });
    });
    // Window-modal without a nested loop, as the board check's.
    AlarmDlg->open();
}

void TForm1::ApplySettings(const TAppSettings& settings)
{
    const bool loginStartChanged = settings.StartAtLaunch != Settings.StartAtLaunch;
    // The port and the sensors are not the alarm dialog's.
    const TAppSettings kept = Settings;
    Settings = settings;
    Settings.LastPort = kept.LastPort;
    Settings.Sensors = kept.Sensors;
    Settings.PanelInput = kept.PanelInput;
    Engine.SetKeepGoing(Settings.KeepMeasuring);
    Engine.SetAlarms(Settings.Alarm);
    if (HistoryWnd)
        HistoryWnd->SetLimits(Settings.Alarm.Upper, Settings.Alarm.Lower);
    SaveSettings(loginStartChanged);
}

// A few hundred bytes, when the person saves the dialog or measures on
// another port; QSettings is the window thread's (its file times are local
// times, which glibc keeps unguarded for other threads).
void TForm1::SaveSettings(bool loginStartChanged)
{
    TSettingsFile file;
    file.Save(Settings);
    if (file.Problem() != TSettingsFile::TProblem::None)
        Dialogs.ShowMessage(tr("設定を保存できませんでした。次の起動では前の設定になります。") + QLatin1Char('\n') +
                            QDir::toNativeSeparators(file.Path()));
    if (!loginStartChanged)
        return;
    const std::string error = SetLoginStartEntry(Settings.StartAtLaunch,
                                                 QCoreApplication::applicationFilePath().toLocal8Bit().toStdString());
    if (!error.empty())
        Dialogs.ShowMessage(tr("ログイン時の起動を設定できませんでした。") + QLatin1Char('\n') +
                            QString::fromLocal8Bit(error.c_str()));
}

void TForm1::StartAtLaunch()
{
    if (!Settings.StartAtLaunch || Settings.LastPort.isEmpty())
        return;
    cbPort->setCurrentText(Settings.LastPort);
    Dispatch([this] { StartBtnClick(); });
}

// The alarms this tick started or ended were told before it.
void TForm1::WatchTick(const TTick& tick)
{
    LastReadingTime = tick.Time;
    // An alarm still on reaches this tick in the history.
    const TSensorId& sensor = ShownSensors[tick.Sensor].Id;
    for (const TAlarmKind kind : {TAlarmKind::High, TAlarmKind::Low, TAlarmKind::NoReading}) {
        if (!AlarmOn(tick.Sensor, kind))
            continue;
        for (auto span = AlarmSpans.rbegin(); span != AlarmSpans.rend(); ++span)
            if (span->Kind == kind && span->Sensor == sensor) {
                span->Ended = std::max(span->Ended, tick.Time);
                break;
            }
    }
}

void TForm1::AlarmChanged(const TAlarmEvent& event)
{
    Dispatch([&] { ShowAlarm(event); });
}

void TForm1::ShowAlarm(const TAlarmEvent& event)
{
    if (event.Sensor >= ShownSensors.size())
        return;
    const TSensorId& sensor = ShownSensors[event.Sensor].Id;
    if (event.Started) {
        TSensorAlarmSpan span;
        static_cast<TAlarmSpan&>(span) = {event.Kind, event.Time, event.Time, event.Limit};
        span.Sensor = sensor;
        AlarmSpans.push_back(span);
    } else {
        for (auto span = AlarmSpans.rbegin(); span != AlarmSpans.rend(); ++span)
            if (span->Kind == event.Kind && span->Sensor == sensor) {
                span->Ended = event.Time;
                break;
            }
    }
    ShowSensorReading(event.Sensor);  // the strip marks a sensor in alarm
    if (Settings.Alarm.Notify)
        Notify(AlarmNotice(event));
    if (Settings.Alarm.Sound && event.Started)
        QApplication::beep();
    UpdateTray();
}

// What happened, the temperature with two decimals, the limit and the port;
// with several sensors, which one.
TForm1::TNotice TForm1::AlarmNotice(const TAlarmEvent& event) const
{
    TNotice notice;
    const QString reading = event.Hundredths ? ShownTemp(event.Hundredths, Settings.Unit) : QString();
    const QString limit = event.Limit ? ShownTemp(event.Limit, Settings.Unit) : QString();
    switch (event.Kind) {
    case TAlarmKind::High:
        notice.Title = event.Started ? tr("温度が上限を超えました") : tr("温度の上限の警報が終わりました");
        break;
    case TAlarmKind::Low:
        notice.Title = event.Started ? tr("温度が下限を下回りました") : tr("温度の下限の警報が終わりました");
        break;
    case TAlarmKind::NoReading:
        notice.Title = event.Started ? tr("測定値が届きません") : tr("測定値が戻りました");
        break;
    }
    QStringList lines;
    if (!reading.isEmpty() && limit.isEmpty())
        lines << reading;
    else if (!reading.isEmpty())
        lines << (event.Kind == TAlarmKind::Low ? tr("%1（下限 %2）") : tr("%1（上限 %2）")).arg(reading, limit);
    if (event.Kind == TAlarmKind::NoReading && event.Started)
        lines << tr("%1 秒間、測定値がありません").arg(Settings.Alarm.NoReadingMs / 1000);
    if (!event.Started && reading.isEmpty())
        lines << tr("測定の停止か設定の変更で終わりました");
    if (ShownSensors.size() > 1) {
        const QString name = QString::fromStdString(ShownSensors[event.Sensor].Name);
        notice.Title = QStringLiteral("%1: %2").arg(name, notice.Title);
        lines << tr("センサー %1").arg(name);
    }
    lines << tr("ポート %1").arg(RunPort);
    notice.Text = lines.join(QLatin1Char('\n'));
    notice.Urgent = event.Started && event.Kind != TAlarmKind::NoReading;
    return notice;
}

void TForm1::UpdateTray()
{
    const bool measuring = StopBtn->isEnabled();
    const bool wanted = measuring || InTray;
    if (!Tray) {
        if (!wanted)
            return;
        Tray = std::make_unique<TTrayIcon>([this] { Dispatch([this] { ShowWindow(); }); },
                                           [this] {
                                               Dispatch([this] {
                                                   if (StopBtn->isEnabled())
                                                       StopBtnClick();
                                                   else
                                                       StartBtnClick();
                                               });
                                           },
                                           [this] { Quit(); });
    }
    Tray->SetMeasuring(measuring);
    std::vector<TTrayIcon::TSensorReading> readings;
    for (std::size_t i = 0; i < ShownSensors.size(); ++i)
        readings.push_back({QString::fromStdString(ShownSensors[i].Name), SensorReadings[i], AnyAlarmOn(i)});
    Tray->SetReadings(readings, PanelSensor, LastReadingTime, RunPort, AnyAlarmOn(), Settings.Unit);
    // The tray gone (its panel ended) while the window hides in it: the
    // window comes back.
    if (!Tray->Show(wanted) && InTray)
        ShowWindow();
}

// Where there is no tray the window is never hidden: it goes to the taskbar.
void TForm1::HideToTray()
{
    if (!Tray || !Tray->Show(true)) {
        showMinimized();
        return;
    }
    InTray = true;
    // The history window, closed alone, must not end the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    hide();
}

void TForm1::ShowWindow()
{
    InTray = false;
    QGuiApplication::setQuitOnLastWindowClosed(true);
    showNormal();
    raise();
    activateWindow();
    UpdateTray();
}

void TForm1::Quit()
{
    QuitAsked = true;
    // Only shown windows are closed; the window hidden to the tray closes
    // here.
    const bool hidden = !isVisible();
    QApplication::closeAllWindows();
    if (hidden)
        Dispatch([this] { FormClose(); });
    QCoreApplication::quit();
}

// Keep measuring: the engine keeps the gap, tick by tick, and looks for the
// port by its name until it is back.
void TForm1::PortLost(const TLinkFailure&)
{
    Dispatch([this] {
        if (Settings.Alarm.Notify)
            Notify({tr("アダプターが外れました"),
                    tr("ポート %1 が戻るのを待っています。戻れば測定を続けます。").arg(RunPort), false});
    });
}

void TForm1::PortBack()
{
    Dispatch([this] {
        if (Settings.Alarm.Notify)
            Notify({tr("アダプターが戻りました"), tr("ポート %1 で測定を続けています。").arg(RunPort), false});
    });
}
