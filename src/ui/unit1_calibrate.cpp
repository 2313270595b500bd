// Calibration against a reference thermometer and the unit temperatures are
// shown in: additions to the designed window, reached from its context menu.
// The window stays as designed in degrees Celsius with no calibration made.
#include "unit1.h"

#include "dialogs.h"
#include "unit_text.h"

#include <QDateTime>

#include <cmath>

void TForm1::CreateCalibration()
{
    CalibrateAction = new QAction(this);
    connect(CalibrateAction, &QAction::triggered, this, [this] { Dispatch([this] { CalibrateClick(); }); });
    UnitGroup = new QActionGroup(this);
    const struct {
        QAction* TForm1::*Field;
        TTempUnit Unit;
    } units[] = {{&TForm1::CelsiusAction, TTempUnit::Celsius},
                 {&TForm1::FahrenheitAction, TTempUnit::Fahrenheit},
                 {&TForm1::KelvinAction, TTempUnit::Kelvin}};
    for (const auto& unit : units) {
        QAction* action = UnitGroup->addAction(QString());
        action->setCheckable(true);
        action->setChecked(unit.Unit == Settings.Unit);
        connect(action, &QAction::triggered, this, [this, chosen = unit.Unit] {
            Dispatch([this, chosen] { ChooseUnit(chosen); });
        });
        this->*unit.Field = action;
    }
}

void TForm1::RetranslateCalibration()
{
    CalibrateAction->setText(tr("校正(&C)…"));
    CelsiusAction->setText(tr("摂氏 ℃"));
    FahrenheitAction->setText(tr("華氏 °F"));
    KelvinAction->setText(tr("ケルビン K"));
}

// Everything that shows a temperature follows at once; the column keeps its
// Celsius scale.
void TForm1::ChooseUnit(TTempUnit unit)
{
    if (unit == Settings.Unit)
        return;
    Settings.Unit = unit;
    SaveSettings(false);
    ShowPanel();
    UpdateTray();
    if (HistoryWnd)
        HistoryWnd->SetUnit(unit);
}

TConverterKey TForm1::CalibratedConverter() const
{
    const QString port = StopBtn->isEnabled() || Engine.Starting() ? RunPort : cbPort->currentText();
    return TMeasuringEngine::ConverterOn(port.toLocal8Bit().toStdString());
}

void TForm1::CalibrateClick()
{
    if (CalibrateDlg) {
        CalibrateDlg->raise();
        CalibrateDlg->activateWindow();
        return;
    }
    CalibrateDlg = new TCalibrateDialog(Settings.Unit, this);
    CalibrateDlg->setAttribute(Qt::WA_DeleteOnClose);
    CalibrateDlg->SetRunning(StopBtn->isEnabled());
    CalibrateDlg->Refuse = [this](const QString& problem) { Dialogs.ShowMessage(problem); };
    CalibrateDlg->Save = [this](const TCalibrationPoint& point) {
        Store().AddCalibration(CalibratedConverter(), point,
                               [this, point](const TCalibrationPlan& plan, const std::string& failure) {
                                   Dispatch([&] {
                                       if (!failure.empty()) {
                                           Dialogs.ShowMessage(tr("校正を保存できませんでした") + QLatin1Char('\n') +
                                                               QString::fromUtf8(failure.c_str()));
                                       } else if (plan.Refusal != TCalibrationRefusal::None) {
                                           Dialogs.ShowMessage(RefusalText(plan.Refusal, point));
                                       } else if (CalibrateDlg) {
                                           CalibrateDlg->Kept();
                                           CalibrateDlg->ShowPoints(plan.Active);
                                       }
                                   });
                               });
    };
    CalibrateDlg->Clear = [this] {
        Store().ClearCalibration(CalibratedConverter(), QDateTime::currentMSecsSinceEpoch(),
                                 [this](const std::string& failure) {
                                     Dispatch([&] {
                                         if (!failure.empty())
                                             Dialogs.ShowMessage(tr("校正を消去できませんでした") + QLatin1Char('\n') +
                                                                 QString::fromUtf8(failure.c_str()));
                                         ShowCalibrationPoints();
                                     });
                                 });
    };
    ShowCalibrationPoints();
    // Window-modal without a nested loop, as the board check's.
    CalibrateDlg->open();
}

void TForm1::ShowCalibrationPoints()
{
    if (!CalibrateDlg)
        return;
    Store().ReadCalibration(CalibratedConverter(), [this](const std::vector<TCalibrationPoint>& points) {
        if (CalibrateDlg)
            CalibrateDlg->ShowPoints(points);
    });
}

void TForm1::CalibrationChanged(const TCorrection&)
{
    Dispatch([this] { ShowCalibrationPoints(); });
}

QString TForm1::RefusalText(TCalibrationRefusal refusal, const TCalibrationPoint& point) const
{
    const TTempUnit unit = Settings.Unit;
    const QString sign = UnitSign(unit).trimmed();
    const auto difference = [unit](double hundredths) {
        return QString::number(DifferenceToUnit(static_cast<std::int32_t>(std::lround(hundredths)), unit) / 100.0, 'f',
                               2);
    };
    switch (refusal) {
    case TCalibrationRefusal::None: break;
    case TCalibrationRefusal::ReferenceOutOfRange:
        return tr("基準温度計の値は %1 から %2 の範囲で入力してください。")
            .arg(ShownTemp(LowestReference, unit), ShownTemp(HighestReference, unit));
    case TCalibrationRefusal::TooFewReadings:
        return tr("読み取りが %1 回しかありません。%2 回以上の読み取りが必要です。")
            .arg(point.Count)
            .arg(FewestReadings);
    case TCalibrationRefusal::NotSettled:
        return tr("読み取りのばらつきが %1%2 あり、%3%2 を超えています。センサーと基準温度計を一緒に置いて、"
                  "落ち着くまで待ってください。")
            .arg(difference(point.Spread), sign, difference(MostSpread));
    case TCalibrationRefusal::FarFromReference:
        return tr("平均 %1 が基準の %2 から %3%4 以上離れています。入力した値と、センサーが基準温度計のそばに"
                  "あることを確かめてください。")
            .arg(ShownTemp(static_cast<std::int32_t>(std::lround(point.Mean)), unit), ShownTemp(point.Reference, unit),
                 difference(MostFromReference), sign);
    case TCalibrationRefusal::GainOutOfRange:
        return tr("もう一方の校正点と合わせると、傾きが %1 から %2 の範囲を外れます。どちらかの点を測り直すか、"
                  "校正を消去してください。")
            .arg(LowestGain)
            .arg(HighestGain);
    }
    return {};
}
