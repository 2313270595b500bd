// The window's context menu and what it leads to: the history window, the
// readings saved as CSV and the board check. Nothing of the designed window
// changes for them.
#include "unit1.h"

#include "dialogs.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QMenu>
#include <QKeyEvent>
#include <QStandardPaths>

#include <algorithm>

void TForm1::CreateMenu()
{
    HistoryAction = new QAction(QStringLiteral("履歴グラフ(&H)…"), this);
    SaveCsvAction = new QAction(QStringLiteral("CSV に保存(&S)…"), this);
    connect(HistoryAction, &QAction::triggered, this, [this] { Dispatch([this] { HistoryClick(); }); });
    connect(SaveCsvAction, &QAction::triggered, this, [this] { Dispatch([this] { SaveCsvClick(); }); });
    DiagnoseAction = new QAction(QStringLiteral("ボードを診断(&D)…"), this);
    connect(DiagnoseAction, &QAction::triggered, this, [this] { Dispatch([this] { DiagnoseClick(); }); });
    DescribePort = [](const std::string& portName) {
        TPortFacts facts;
        facts.Device = portName;
        facts.Exists = facts.Serial = true;
        return facts;
    };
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
    menu.addSeparator();
    // The check needs the port to itself.
    DiagnoseAction->setEnabled(StartBtn->isEnabled() && !Starting && !CheckDlg);
    menu.addAction(DiagnoseAction);
    menu.exec(where);
}

void TForm1::KeepReading(const TTick& tick)
{
    History.Add(tick.Time, tick.Hundredths);
    Store.Add(StoreRun, tick);
    if (HistoryWnd && HistoryWnd->isVisible())
        HistoryWnd->Refresh();
}

void TForm1::HistoryClick()
{
    if (!HistoryWnd)
        HistoryWnd = new THistoryWindow(History, Store, this);
    HistoryWnd->SetPort(RunPort.isEmpty() ? cbPort->currentText() : RunPort);
    HistoryWnd->Refresh();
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
void TForm1::SaveCsvSpan(std::int64_t from, std::int64_t to, const QString& path)
{
    const std::int64_t inMemory = History.Empty() ? to + 1 : std::max(History.At(0).Time, from);
    const QString port = RunPort.isEmpty() ? cbPort->currentText() : RunPort;
    Store.SaveCsv(port.toUtf8().toStdString(), from, inMemory, TicksOf(History, inMemory, to), path,
                  [this, path](const QString& reason) {
                      if (!reason.isEmpty())
                          Dialogs.ShowMessage(QStringLiteral("CSV に保存できませんでした\n") +
                                              QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason);
                  });
}

// One box for each change: a store that starts failing is told once, and
// nothing more while it fails.
void TForm1::ShowStoreNotice(const TStoreNotice& notice)
{
    const QString path = QDir::toNativeSeparators(QString::fromUtf8(notice.Path.c_str()));
    switch (notice.Kind) {
    case TStoreNotice::Failing:
        Dialogs.ShowMessage(QStringLiteral("測定値をファイルに保存できません。測定は続け、値は保存できるようになってから書き込みます。\n") +
                            path + QStringLiteral(": ") + QString::fromUtf8(notice.Reason.c_str()));
        return;
    case TStoreNotice::Recovered:
        return;  // the box said the readings would be written once it could
    case TStoreNotice::MovedAside:
        Dialogs.ShowMessage(QStringLiteral("測定値のファイルが壊れていたので、次の名前で残し、新しいファイルに保存します。\n") +
                            path);
        return;
    case TStoreNotice::Newer:
        Dialogs.ShowMessage(
            QStringLiteral("測定値のファイルは新しい版のプログラムのものなので、変更しません。履歴にはこの起動からの値だけを表示します。\n") +
            path);
        return;
    }
}

void TForm1::DiagnoseClick()
{
    if (!StartBtn->isEnabled() || Starting || CheckDlg)
        return;
    const QString port = cbPort->currentText();
    if (port.isEmpty()) {
        Dialogs.ShowMessage(QStringLiteral("接続ポートが空です。COM1 などのポート名を入力してください。"));
        return;
    }
    CheckDlg = new TCheckDialog(port, this);
    CheckWanted = std::make_shared<std::atomic<bool>>(true);
    connect(CheckDlg, &QDialog::finished, this, [wanted = CheckWanted] { wanted->store(false); });
    // Window-modal without a nested loop: the window's own buttons wait
    // until the dialog is closed, and the window goes on painting.
    CheckDlg->open();
    Link.Check(port.toLocal8Bit().toStdString(), DescribePort, CheckWanted, [this](const TCheckReport& report) {
        if (CheckDlg)
            CheckDlg->ShowReport(QString::fromStdString(ReportText(report)), report.ReadingsWork());
    });
}
