// Calibration against a reference thermometer and the unit temperatures are
// shown in: additions to the designed window, reached from its context menu.
// The window stays as designed in degrees Celsius with no calibration made.
#include "unit1.h"

#include "dialogs.h"
#include "sensor/printable_text.h"
#include "unit_text.h"

#include <QDateTime>

#include <cstdio>

// Settings.Unit is read here to tick the matching action, so the settings must already be loaded,
// which CreateAlarms does. The actions get their texts later, from RetranslateCalibration.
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
    // Each row pairs a unit with the member that keeps its action, so creating, ticking and
    // connecting are written once for all three.
    for (const auto& unit : units) {
        QAction* action = UnitGroup->addAction(QString());
        action->setCheckable(true);
        action->setChecked(unit.Unit == Settings.Unit);
        // triggered comes from the user's choice, not from setChecked, so ticking the stored unit
        // above does not run ChooseUnit.
        connect(action, &QAction::triggered, this, [this, chosen = unit.Unit] {
            Dispatch([this, chosen] { ChooseUnit(chosen); });
        });
        this->*unit.Field = action;
    }
}

// Dereferences the actions, so CreateCalibration must have run first.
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
    // Picking the unit already ticked still triggers its action; returning here avoids writing the
    // settings file for nothing.
    if (unit == Settings.Unit)
        return;
    Settings.Unit = unit;
    // false leaves the login entry alone, since a unit does not affect it.
    SaveSettings(false);
    ShowPanel();
    for (std::size_t i = 0; i < ShownSensors.size(); ++i)
        ShowSensorReading(i);
    UpdateTray();
    if (HistoryWnd)
        HistoryWnd->SetUnit(unit);
}

// The key is worked out anew at each call, from the recording watched, then the run, then the port
// box, so the same dialog can address another converter once a run starts or stops.
TConverterKey TForm1::CalibratedConverter() const
{
    if (Watching() && PanelSensor < ShownSensors.size())
        return ShownSensors[PanelSensor].Id;
    // A run still starting counts too: its sensors are already the engine's, though Stop may not
    // be enabled yet.
    if ((StopBtn->isEnabled() || Engine.Starting()) && PanelSensor < Engine.Sensors().size())
        return Engine.Sensors()[PanelSensor].Id;
    // With no run the sensor takes the port now in the port box. This is a copy, so ShownSensors
    // keeps its own port. at() throws if PanelSensor is out of range.
    TSensorId sensor = ShownSensors.at(PanelSensor).Id;
    sensor.Port = ShownStablePort();
    return sensor;
}

void TForm1::CalibrateClick()
{
    // One dialog at a time: a second request brings the open one forward. WA_DeleteOnClose deletes
    // it on closing, which resets the QPointer to null.
    if (CalibrateDlg) {
        CalibrateDlg->raise();
        CalibrateDlg->activateWindow();
        return;
    }
    CalibrateDlg = new TCalibrateDialog(Settings.Unit, this);
    CalibrateDlg->setAttribute(Qt::WA_DeleteOnClose);
    if (ShownSensors.size() > 1)
        CalibrateDlg->SetSensorName(QString::fromStdString(ShownSensors[PanelSensor].Name));
    CalibrateDlg->SetRunning(StopBtn->isEnabled());
    CalibrateDlg->Refuse = [this](const QString& problem) { Dialogs.ShowMessage(problem); };
    CalibrateDlg->Save = [this](const TCalibrationPoint& point) {
        // The service's store is written by the service alone.
        if (Watching() && *WatchedStorePath() != OwnStore) {
            Dialogs.ShowMessage(tr("サービスが記録するポートの校正は、サービスの記録に保存します。管理者として thermometer-cli --calibrate で保存してください。"));
            return;
        }
        // The point is captured by value because the result may arrive after this handler has
        // returned.
        Store().AddCalibration(CalibratedConverter(), point,
                               [this, point](const TCalibrationPlan& plan, const std::string& failure) {
                                   Dispatch([&] {
                                       if (!failure.empty()) {
                                           Dialogs.ShowMessage(tr("校正を保存できませんでした") + QLatin1Char('\n') +
                                                               QString::fromUtf8(failure.c_str()));
                                       } else if (plan.Refusal != TCalibrationRefusal::None) {
                                           Dialogs.ShowMessage(TCalibrateDialog::RefusalText(plan.Refusal, point, Settings.Unit));
                                       } else if (CalibrateDlg) {
                                           // The dialog may have been closed before the result
                                           // came. A failure or a refusal is still told then, but
                                           // there is nothing left to update.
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
                                         // Read again whether clearing worked or not, so the
                                         // dialog shows what the store holds.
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
    // CalibrationChanged calls this with or without a dialog open.
    if (!CalibrateDlg)
        return;
    Store().ReadCalibration(CalibratedConverter(), [this](const std::vector<TCalibrationPoint>& points) {
        // Checked a second time, as the dialog can close between the request and its answer.
        if (CalibrateDlg)
            CalibrateDlg->ShowPoints(points);
    });
}

// Points that fail the rules are told once, in a box and on standard error
// (the journal), naming the sensor where there are several.
void TForm1::CalibrationChanged(std::size_t sensor, const TCorrection& correction)
{
    // correction is held by reference, which relies on Dispatch running the handler before it
    // returns.
    Dispatch([this, sensor, &correction] {
        if (correction.Refusal()) {
            const std::vector<TSensor>& sensors = Engine.Sensors();
            QString text = TCalibrateDialog::KeptRefusalText(*correction.Refusal(), Settings.Unit);
            if (sensors.size() > 1 && sensor < sensors.size())
                text = QString::fromStdString(PrintableText(sensors[sensor].Name)) + QStringLiteral(": ") + text;
            std::fprintf(stderr, "thermometer: %s\n", text.toUtf8().constData());
            Dialogs.ShowMessage(text);
        }
        // The dialog shows the panel's sensor alone: with PanelSensor 0, a change to sensor 1
        // reads nothing again.
        if (sensor == PanelSensor)
            ShowCalibrationPoints();
    });
}
