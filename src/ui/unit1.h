#pragma once

#include "check_dialog.h"
#include "history_window.h"
#include "language_switch.h"
#include "link_thread.h"
#include "port_box.h"
#include "record/reading_history.h"
#include "shape.h"
#include "store/store_thread.h"
#include "thread_waker.h"
#include "timer.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <functional>
#include <optional>

class TDialogs;

// The thermometer window: a tube with a red column on a scale from -50 to
// 100 degrees, the port to use, the temperature as text, and the buttons that
// start and stop measuring.
class TForm1 : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(TForm1)

public:
    // `listPorts` finds the serial ports present for the port box's list;
    // every tick is kept in the store at `storePath`.
    TForm1(TSerialServices& services, TDialogs& dialogs, TPortBox::TPortLister listPorts, const QString& storePath,
           QWidget* owner = nullptr);

    TShape* TempShapeFrame;
    TShape* Shape1;
    TShape* TempShape;
    TShape* Shape4;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* TempPnl;
    QLabel* Label4;
    QPushButton* StartBtn;
    QLabel* Label5;
    QPushButton* StopBtn;
    QLabel* Label6;
    TPortBox* cbPort;
    TTimer* Timer1;

    // Wakes the window's thread when the link's or the store's thread has
    // results for it; made before both threads, gone after them.
    TThreadWaker Waker;
    // The bus runs on a thread of its own; the handlers send it requests and
    // show what comes back.
    TLinkThread Link;

    void StartBtnClick();
    void StopBtnClick();
    void FormClose();
    void Timer1Timer();
    // Shows a temperature in hundredths of a degree.
    void ShowTemp(std::int32_t t);
    // Shows that the converter gave no reading.
    void ShowNoReading();

    // The readings of every run since the program started (the last day of
    // them in memory, all of them in the store, written from a thread of its
    // own), and what is made of them: the history window and a CSV file,
    // reached from the window's context menu (right-click, the Menu key or
    // Shift+F10).
    TReadingHistory History;
    TStoreThread Store;
    QAction* HistoryAction;
    QAction* SaveCsvAction;
    THistoryWindow* HistoryWnd = nullptr;  // made when first asked for
    void HistoryClick();
    void SaveCsvClick();

    // The board check of the port in the port box, from the same menu, while
    // no run is under way; what the system says of a port comes from
    // `describe` (by default: a serial device, and nothing more).
    using TPortDescriber = std::function<TPortFacts(const std::string&)>;
    void DescribePortsWith(TPortDescriber describe) { DescribePort = std::move(describe); }
    QAction* DiagnoseAction;
    QPointer<TCheckDialog> CheckDlg;  // while a check's report is shown
    // Whether the check under way is still wanted: no longer once its dialog
    // or the window is closed.
    std::shared_ptr<std::atomic<bool>> CheckWanted;
    void DiagnoseClick();

    // Japanese or English, from the same menu; remembered.
    TLanguageSwitch Languages;
    QAction* LanguageAction;
    void LanguageClick();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void CreateMenu();
    // Every text of the window in the language chosen.
    void Retranslate();
    void ShowMenu(const QPoint& where);
    // Keeps a tick's reading (none: a gap) and shows it in the history.
    void KeepReading(const TTick& tick);
    void ShowStoreNotice(const TStoreNotice& notice);
    // Saves the span from `from` to `to` as CSV.
    void SaveCsvSpan(std::int64_t from, std::int64_t to, const QString& path);
    void SetColumn(int column);
    void StartDone(const TLinkThread::TStartResult& result);
    void ReadingDone(const TLinkThread::TReadResult& result, std::int64_t tickTime);
    // A message box: the title line, then where and why the link failed.
    void ShowFailure(const QString& title, const TLinkFailure& failure);
    // Back to idle: timer off, buttons back, port closed, focus on Start.
    void EndRun();
    // Runs an event handler or a result; an error that leaves it goes to the
    // error box.
    void Dispatch(const std::function<void()>& handler);

    TDialogs& Dialogs;
    // A request whose result has not come back yet.
    bool Starting = false;
    bool Reading = false;
    QString RunPort;  // the port of the run under way or the last one
    std::int64_t StoreRun = 0;  // the run under way's number in the store
    TPortDescriber DescribePort;
};

// The one window.
extern TForm1* Form1;
