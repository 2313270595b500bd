// The window's context menu and what it leads to: the history window, the
// readings saved as CSV and the board check. Nothing of the designed window
// changes for them.
#include "unit1.h"

#include "dialogs.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QDateTime>
#include <QDir>
#include <QMenu>
#include <QKeyEvent>
#include <QStandardPaths>

#include <algorithm>

void TForm1::CreateMenu()
{
    HistoryAction = new QAction(this);
    SaveCsvAction = new QAction(this);
    connect(HistoryAction, &QAction::triggered, this, [this] { Dispatch([this] { HistoryClick(); }); });
    connect(SaveCsvAction, &QAction::triggered, this, [this] { Dispatch([this] { SaveCsvClick(); }); });
    DiagnoseAction = new QAction(this);
    connect(DiagnoseAction, &QAction::triggered, this, [this] { Dispatch([this] { DiagnoseClick(); }); });
    LanguageAction = new QAction(this);
    connect(LanguageAction, &QAction::triggered, this, [this] { Dispatch([this] { LanguageClick(); }); });
}

// The Menu key reaches contextMenuEvent by itself; Shift+F10, which the
// focused control leaves alone, comes here.
void TForm1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        QWidget* focused = focusWidget() ? focusWidget() : this;
        ShowMenu(focused->mapToGlobal(focused->rect().center()));
        return;
    }
    QWidget::keyPressEvent(event);
}

// Right-click anywhere on the window, or the Menu key; the port box's edit
// field keeps its own menu.
void TForm1::contextMenuEvent(QContextMenuEvent* event)
{
    ShowMenu(event->globalPos());
}

void TForm1::ShowMenu(const QPoint& where)
{
    QMenu menu(this);
    menu.addAction(HistoryAction);
    menu.addAction(SaveCsvAction);
    menu.addAction(AlarmAction);
    menu.addAction(CalibrateAction);
    QMenu* units = menu.addMenu(tr("単位(&T)"));
    units->addActions(UnitGroup->actions());
    menu.addSeparator();
    // The check needs the port to itself.
    DiagnoseAction->setEnabled(StartBtn->isEnabled() && !Engine.Starting() && !CheckDlg);
    menu.addAction(DiagnoseAction);
    SensorsAction->setEnabled(StartBtn->isEnabled() && !Engine.Starting() && !SensorsDlg);
    menu.addAction(SensorsAction);
    menu.addSeparator();
    menu.addAction(LanguageAction);
    menu.exec(where);
}

// Each language is offered in its own words, so neither is translated.
void TForm1::Retranslate()
{
    ShowStatus();
    Label4->setText(tr("現在の温度"));
    Label6->setText(tr("接続ポート"));
    for (QLabel* label : {Label4, Label6})
        label->adjustSize();
    StartBtn->setText(tr("測定"));
    StopBtn->setText(tr("停止"));
    HistoryAction->setText(tr("履歴グラフ(&H)…"));
    SaveCsvAction->setText(tr("CSV に保存(&S)…"));
    DiagnoseAction->setText(tr("ボードを診断(&D)…"));
    LanguageAction->setText(Languages.English() ? QStringLiteral("日本語(&J)") : QStringLiteral("&English"));
    RetranslateAlarms();
    RetranslateCalibration();
    RetranslateSensors();
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(event);
}

void TForm1::LanguageClick()
{
    Languages.Choose(!Languages.English());
}

void TForm1::KeepReading(const TTick& tick)
{
    History.Add(ShownSensors[tick.Sensor], tick);
    WatchTick(tick);
}

QString TForm1::ShownPort() const
{
    return RunPort.isEmpty() ? cbPort->currentText() : RunPort;
}

std::string TForm1::ShownStablePort() const
{
    if (Watching())
        return WatchedPort;
    if ((StopBtn->isEnabled() || Engine.Starting()) && !Engine.Sensors().empty())
        return Engine.Sensors().front().Id.Port;
    return TMeasuringEngine::StablePort(ShownPort().toLocal8Bit().toStdString(), Engine.PortDescriber());
}

void TForm1::HistoryClick()
{
    if (!HistoryWnd)
        HistoryWnd = new THistoryWindow(History, HistoryStore(), AlarmSpans, this);
    HistoryWnd->SetStore(HistoryStore());
    HistoryWnd->SetLimits(Settings.Alarm.Upper, Settings.Alarm.Lower);
    HistoryWnd->SetPort(ShownPort(), ShownStablePort());
    HistoryWnd->SetUnit(Settings.Unit);
    HistoryWnd->show();
    HistoryWnd->raise();
    HistoryWnd->activateWindow();
}

void TForm1::SaveCsvClick()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(folder).exists())
        folder = QDir::homePath();
    const QString proposed = QDir(folder).filePath(
        QStringLiteral("temperature-%1.csv").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    const QString path = Dialogs.AskSaveFileName(proposed);
    if (path.isEmpty())
        return;
    // The span the history window shows, or the last day.
    if (HistoryWnd) {
        SaveCsvSpan(HistoryWnd->Graph->Start(), HistoryWnd->Graph->End(), path);
    } else {
        const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
        SaveCsvSpan(now - 24 * 60 * 60 * 1000, now, path);
    }
}

// The store has what came before the day in memory; the memory has what the
// store may not have been given time to write.
// From the time memory has every sensor's readings.
void TForm1::SaveCsvSpan(std::int64_t from, std::int64_t to, const QString& path)
{
    const std::vector<const TSensorHistories::TSeries*> memory = History.OnPort(ShownStablePort());
    std::int64_t inMemory = from;
    bool any = false;
    for (const TSensorHistories::TSeries* series : memory) {
        if (series->Readings.Empty())
            continue;
        inMemory = std::max(inMemory, series->Readings.At(0).Time);
        any = true;
    }
    if (!any)
        inMemory = to + 1;
    std::vector<TSensor> sensors;
    for (const TSensorHistories::TSeries* series : memory)
        sensors.push_back(series->Sensor);
    Store().SaveCsv(ShownPort().toUtf8().toStdString(), from, inMemory, TicksOf(memory, inMemory, to), sensors, path,
                    Settings.Unit,
                  [this, path](const QString& reason) {
                      if (!reason.isEmpty())
                          Dialogs.ShowMessage(tr("CSV に保存できませんでした") + QLatin1Char('\n') +
                                              QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason);
                  });
}

void TForm1::StoreNoticed(const TStoreNotice& notice)
{
    Dispatch([&] { ShowStoreNotice(notice); });
}

// One box for each change: a store that starts failing is told once, and
// nothing more while it fails.
void TForm1::ShowStoreNotice(const TStoreNotice& notice)
{
    const QString path = QDir::toNativeSeparators(QString::fromUtf8(notice.Path.c_str()));
    switch (notice.Kind) {
    case TStoreNotice::Failing:
        Dialogs.ShowMessage(tr("測定値をファイルに保存できません。測定は続け、値は保存できるようになってから書き込みます。") +
                            QLatin1Char('\n') + path + QStringLiteral(": ") + QString::fromUtf8(notice.Reason.c_str()));
        return;
    case TStoreNotice::Recovered:
        return;  // the box said the readings would be written once it could
    case TStoreNotice::MovedAside:
        Dialogs.ShowMessage(tr("測定値のファイルが壊れていたので、次の名前で残し、新しいファイルに保存します。") +
                            QLatin1Char('\n') + path);
        return;
    case TStoreNotice::Newer:
        Dialogs.ShowMessage(
            tr("測定値のファイルは新しい版のプログラムのものなので、変更しません。履歴にはこの起動からの値だけを表示します。") +
            QLatin1Char('\n') + path);
        return;
    }
}

void TForm1::DiagnoseClick()
{
    if (!StartBtn->isEnabled() || Engine.Starting() || CheckDlg)
        return;
    const QString port = cbPort->currentText();
    if (port.isEmpty()) {
        Dialogs.ShowMessage(tr("接続ポートが空です。COM1 などのポート名を入力してください。"));
        return;
    }
    CheckDlg = new TCheckDialog(port, this);
    CheckWanted = std::make_shared<std::atomic<bool>>(true);
    connect(CheckDlg, &QDialog::finished, this, [wanted = CheckWanted] { wanted->store(false); });
    // Window-modal without a nested loop: the window's own buttons wait
    // until the dialog is closed, and the window goes on painting.
    CheckDlg->open();
    Engine.Link().Check(port.toLocal8Bit().toStdString(), Engine.PortDescriber(), CheckWanted, [this](const TCheckReport& report) {
        if (CheckDlg)
            CheckDlg->ShowReport(report);
    });
}
