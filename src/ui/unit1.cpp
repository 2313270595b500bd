#include "unit1.h"

#include "design_fonts.h"
#include "dialogs.h"
#include "notifier.h"
#include "sensor/failure_text.h"
#include "store/store_path.h"
#include "unit_text.h"

#include <QCloseEvent>
#include <QDateTime>

#include <exception>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

// Classic Windows colours the window was designed in.
const QColor BtnFace(0xF0, 0xF0, 0xF0);
const QColor BtnShadow(0xA0, 0xA0, 0xA0);
const QColor BtnHighlight(0xFF, 0xFF, 0xFF);
const QColor Red(0xFF, 0x00, 0x00);
const QColor Navy(0x00, 0x00, 0x80);

// The scale: one pixel per degree, 100 degrees at the tube's top edge and -50
// at its bottom, 150 pixels below.
constexpr int ScaleSpan = 150;
constexpr int DegreesBelowZero = 50;

TShape* MakeShape(QWidget* owner, QRect geometry, TShape::TKind kind)
{
    auto* shape = new TShape(owner);
    shape->setGeometry(geometry);
    shape->SetKind(kind);
    return shape;
}

}  // namespace

TForm1::TForm1(TSerialServices& services, TDialogs& dialogs, TPortBox::TPortLister listPorts, const QString& storePath,
               QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      // The engine calibrates the link at once, on the link's thread: the
      // window appears meanwhile, and a Start clicked then waits its turn.
      Engine(services, storePath.toUtf8().toStdString(), *this),
      Dialogs(dialogs),
      OwnStore(storePath.toUtf8().toStdString()),
      SystemStore(SystemStoreFilePath().toUtf8().toStdString()),
      Watcher("watcher", [this] { QMetaObject::invokeMethod(this, [this] { Watcher.Deliver(); }, Qt::QueuedConnection); })
{
    Engine.SetRecorder(TLiveRecorder::Window);
    CreateControls();
    CreateMenu();
    CreateAlarms();
    CreateCalibration();
    CreateSensors();
    Retranslate();
    cbPort->ListPortsWith(std::move(listPorts));
}

TForm1::~TForm1() = default;

void TForm1::CreateControls()
{
    setFixedSize(345, 193);
    move(296, 251);
    setFont(DesignFonts::Font(DesignFonts::Proportional(), 12));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, BtnFace);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);

    // Drawn in this order, each over the one before.
    TempShapeFrame = MakeShape(this, {40, 12, 9, 150}, TShape::TKind::Rectangle);
    Shape1 = MakeShape(this, {32, 160, 25, 25}, TShape::TKind::Circle);
    Shape1->ClearBrush();
    TempShape = MakeShape(this, {41, 88, 8, 75}, TShape::TKind::Rectangle);
    TempShape->SetBrush(Red);
    TempShape->ClearPen();
    Shape4 = MakeShape(this, {33, 161, 24, 24}, TShape::TKind::Circle);
    Shape4->SetBrush(Red);
    Shape4->ClearPen();

    const struct {
        QLabel* TForm1::*Field;
        int Left, Top;
        QString Caption;
    } labels[] = {
        {&TForm1::Label1, 64, 10, QStringLiteral("100")},
        {&TForm1::Label2, 72, 110, QStringLiteral("0")},
        {&TForm1::Label3, 64, 160, QStringLiteral("-50")},
        {&TForm1::Label4, 128, 52, QString()},
        {&TForm1::Label5, 68, 60, QStringLiteral("50")},
        {&TForm1::Label6, 128, 16, QString()},
    };
    for (const auto& design : labels) {
        auto* label = new QLabel(design.Caption, this);
        label->move(design.Left, design.Top);
        label->adjustSize();  // labels size themselves to their captions
        this->*design.Field = label;
    }

    TempPnl = new QLabel(QStringLiteral("25.00℃"), this);
    TempPnl->setGeometry(124, 72, 185, 41);
    TempPnl->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TempPnl->setLineWidth(1);
    TempPnl->setAlignment(Qt::AlignCenter);
    TempPnl->setWordWrap(false);
    TempPnl->setFont(DesignFonts::Font(DesignFonts::FixedPitch(), 27));
    QPalette bevel = TempPnl->palette();
    bevel.setColor(QPalette::WindowText, Navy);
    bevel.setColor(QPalette::Dark, BtnShadow);
    bevel.setColor(QPalette::Light, BtnHighlight);
    TempPnl->setPalette(bevel);
    TempPnl->setFocusPolicy(Qt::NoFocus);

    StartBtn = new QPushButton(this);
    StartBtn->setGeometry(132, 136, 75, 37);
    StopBtn = new QPushButton(this);
    StopBtn->setGeometry(232, 136, 75, 37);
    StopBtn->setEnabled(false);
    // Enter presses the focused button, as Space does.
    StartBtn->setAutoDefault(true);
    StopBtn->setAutoDefault(true);

    cbPort = new TPortBox(this);
    cbPort->setGeometry(196, 12, 77, 20);
    cbPort->setMaxVisibleItems(8);
    for (int n = 1; n <= 10; ++n)
        cbPort->addItem(QStringLiteral("COM%1").arg(n));
    cbPort->setCurrentIndex(0);

    setTabOrder(StartBtn, StopBtn);
    setTabOrder(StopBtn, cbPort);
    StartBtn->setFocus();

    Timer1 = &Engine.RunTimer();
    Timer1->SetInterval(1000);

    WatchTimer = new QTimer(this);
    connect(WatchTimer, &QTimer::timeout, this, [this] { Dispatch([this] { LookAtRecording(); }); });

    connect(StartBtn, &QPushButton::clicked, this, [this] { Dispatch([this] { StartBtnClick(); }); });
    connect(StopBtn, &QPushButton::clicked, this, [this] { Dispatch([this] { StopBtnClick(); }); });
}

// The text is in the unit chosen; the column keeps its Celsius scale.
void TForm1::ShowTemp(std::int32_t t)
{
    PanelReading = t;
    TempPnl->setText(ShownTemp(t, Settings.Unit));
    const std::int32_t whole = (t < 0 ? -(t / 100) : t / 100);
    SetColumn(t < 0 ? DegreesBelowZero - whole : DegreesBelowZero + whole);
}

void TForm1::ShowNoReading()
{
    PanelReading = std::nullopt;
    TempPnl->setText(ShownTemp(std::nullopt, Settings.Unit));
    SetColumn(0);
}

void TForm1::ShowPanel()
{
    TempPnl->setText(ShownTemp(PanelReading, Settings.Unit));
}

// The column's foot stays at the tube's bottom edge, wherever the tube is.
void TForm1::SetColumn(int column)
{
    column = column > ScaleSpan ? ScaleSpan : column < 0 ? 0 : column;
    TempShape->move(TempShape->x(), TempShapeFrame->y() + ScaleSpan - column);
    TempShape->resize(TempShape->width(), column);
}

void TForm1::StartFailed(const std::string& error, const TLinkFailure& failure)
{
    Dispatch([&] {
        if (!error.empty()) {
            Dialogs.ShowException(QString::fromLocal8Bit(error.c_str()));
            return;
        }
        // The port was released before the box, which may stay up for a long
        // time.
        ShowFailure(failure.Kind == TLinkFailure::NoBoard ? tr("インターフェースボードが見つかりません")
                                                          : tr("初期化に失敗しました"),
                    failure);
        StartBtn->setFocus();
    });
}

// Focus moves before the button it sits on is disabled, so it never falls
// into the port box.
void TForm1::RunStarted()
{
    Dispatch([this] {
        StopBtn->setEnabled(true);
        StopBtn->setFocus();
        StartBtn->setEnabled(false);
        ShowSensors(Engine.Sensors());
        SensorReadings.assign(ShownSensors.size(), std::nullopt);
        for (std::size_t i = 0; i < ShownSensors.size(); ++i)
            ShowSensorReading(i);
        LastReadingTime = Engine.Now();
        PaceTold = false;
        if (CalibrateDlg)
            CalibrateDlg->SetRunning(true);
        if (Settings.LastPort != RunPort) {
            Settings.LastPort = RunPort;
            SaveSettings(false);
        }
        UpdateTray();
    });
}

void TForm1::TimerFailed()
{
    Dispatch([this] {
        Dialogs.ShowException(QCoreApplication::translate(
            "TTimer", "タイマーを開始できません。ほかのプログラムを閉じてから、もう一度測定してください。"));
    });
}

void TForm1::Timer1Timer()
{
    Engine.Tick();
}

void TForm1::Ticked(const TTick& tick)
{
    Dispatch([&] { ShowTick(tick); });
}

void TForm1::ShowTick(const TTick& tick)
{
    if (tick.Sensor >= ShownSensors.size())
        return;
    KeepReading(tick);
    SensorReadings[tick.Sensor] = tick.Hundredths;
    ShowSensorReading(tick.Sensor);
    if (tick.Sensor != PanelSensor)
        return;
    if (CalibrateDlg)
        CalibrateDlg->AddReading(tick.Time, tick.Uncorrected());
    if (tick.Hundredths)
        ShowTemp(*tick.Hundredths);
    else
        ShowNoReading();
}

// Once a tick of the timer, whatever the sensors.
void TForm1::TickDone()
{
    Dispatch([this] { ShowTickDone(); });
}

void TForm1::ShowTickDone()
{
    UpdateTray();
    if (HistoryWnd && HistoryWnd->isVisible())
        HistoryWnd->Refresh();
}

void TForm1::PaceSlowed(int neededMs)
{
    Dispatch([&] {
        if (std::exchange(PaceTold, true))
            return;
        // The window's interval is its designed second.
        Dialogs.ShowMessage(tr("このアダプターでは、すべてのセンサーを 1 秒ごとには読めません。%1 秒ごとに読みます。")
                                .arg(QString::number(neededMs / 1000.0, 'f', 1)));
    });
}

void TForm1::RunLost(const TLinkFailure& failure)
{
    Dispatch([&] {
        EndRun();
        ShowFailure(tr("接続が切れました"), failure);
    });
}

void TForm1::ShowFailure(const QString& title, const TLinkFailure& failure)
{
    Dialogs.ShowMessage(title + QLatin1Char('\n') +
                        QString::fromLocal8Bit(
                            FailureText(failure, Languages.English() ? TLanguage::English : TLanguage::Japanese).c_str()));
}

// While watching, the recording goes on.
void TForm1::StopBtnClick()
{
    EndRun();
}

void TForm1::EndRun()
{
    Engine.Stop();
    if (Watching()) {
        WatchTimer->stop();
        WatchedStore.reset();
        Watch.reset();
        ShowStatus();
    }
    StartBtn->setEnabled(true);
    StartBtn->setFocus();
    StopBtn->setEnabled(false);
    if (CalibrateDlg)
        CalibrateDlg->SetRunning(false);
    UpdateTray();
}

// The port is closed once the reading under way has finished, and no tick
// may send another after it.
void TForm1::FormClose()
{
    FormClosed = true;
    if (HistoryWnd)
        HistoryWnd->close();
    if (CheckWanted)
        CheckWanted->store(false);  // a check under way ends after the reading in hand
    if (StopBtn->isEnabled())
        EndRun();
    Engine.Close();
    // A Start still asking whether a recording holds its port starts nothing.
    ++Finds;
    Finding = false;
    Watcher.AwaitIdle();
    if (Tray)
        Tray->Show(false);
}

// With keep measuring on, closing the window while a run is under way hides
// it to the tray; the tray's Quit ends the program.
void TForm1::closeEvent(QCloseEvent* event)
{
    if (Settings.KeepMeasuring && StopBtn->isEnabled() && !QuitAsked) {
        event->ignore();
        Dispatch([this] { HideToTray(); });
        return;
    }
    Dispatch([this] { FormClose(); });
    event->accept();
}

void TForm1::Dispatch(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        Dialogs.ShowException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        Dialogs.ShowException(QString());
    }
}
