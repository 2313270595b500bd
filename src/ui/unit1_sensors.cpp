// Several sensors on the port: an addition to the designed window, which
// looks and behaves as before with one. The panel and the column show one
// sensor; with more than one, a strip under the designed window shows each
// by its name, and a click on one makes it the panel's.
#include "unit1.h"

#include "dialogs.h"
#include "sensor/failure_text.h"
#include "unit_text.h"

#include <algorithm>

namespace {

// The designed window, which grows by the strip's height alone.
constexpr int DesignedWidth = 345;
constexpr int DesignedHeight = 193;
constexpr int StripLeft = 8;

}  // namespace

void TForm1::CreateSensors()
{
    SensorsAction = new QAction(this);
    connect(SensorsAction, &QAction::triggered, this, [this] { Dispatch([this] { SensorsClick(); }); });
    Strip = new TSensorStrip(this);
    Strip->setGeometry(StripLeft, DesignedHeight, DesignedWidth - 2 * StripLeft, 0);
    Strip->setFont(font());
    Strip->hide();
    Strip->Chosen = [this](std::size_t sensor) { Dispatch([this, sensor] { ChoosePanelSensor(sensor); }); };
    const QString port = cbPort->currentText();
    ShowSensors(SensorsOf(Settings.Sensors, ShownStablePort(), port.toUtf8().toStdString()));
}

void TForm1::RetranslateSensors()
{
    SensorsAction->setText(tr("センサー(&N)…"));
}

void TForm1::ShowSensors(std::vector<TSensor> sensors)
{
    const bool sameInputs = sensors.size() == ShownSensors.size() &&
                            std::equal(sensors.begin(), sensors.end(), ShownSensors.begin(),
                                       [](const TSensor& a, const TSensor& b) { return a.Id == b.Id; });
    ShownSensors = std::move(sensors);
    if (!sameInputs)
        SensorReadings.assign(ShownSensors.size(), std::nullopt);
    PanelSensor = 0;
    for (std::size_t i = 0; i < ShownSensors.size() && Settings.PanelInput; ++i)
        if (ShownSensors[i].Id.Address == Settings.PanelInput->first &&
            ShownSensors[i].Id.Channel == Settings.PanelInput->second)
            PanelSensor = i;
    if (ShownSensors.size() <= 1) {
        Strip->hide();
        setFixedSize(DesignedWidth, DesignedHeight);
        return;
    }
    std::vector<QString> names;
    for (const TSensor& sensor : ShownSensors)
        names.push_back(QString::fromStdString(sensor.Name));
    Strip->SetNames(names);
    Strip->SetChosen(PanelSensor);
    for (std::size_t i = 0; i < ShownSensors.size(); ++i)
        ShowSensorReading(i);
    Strip->show();
    setFixedSize(DesignedWidth, DesignedHeight + Strip->height());
}

void TForm1::ShowSensorReading(std::size_t sensor)
{
    if (ShownSensors.size() > 1 && sensor < ShownSensors.size())
        Strip->SetReading(sensor, ShownTemp(SensorReadings[sensor], Settings.Unit),
                          StopBtn->isEnabled() && AnyAlarmOn(sensor));
}

void TForm1::ChoosePanelSensor(std::size_t sensor)
{
    if (sensor >= ShownSensors.size())
        return;
    PanelSensor = sensor;
    Strip->SetChosen(sensor);
    if (SensorReadings[sensor])
        ShowTemp(*SensorReadings[sensor]);
    else
        ShowNoReading();
    UpdateTray();
    const std::pair<std::int32_t, std::int32_t> input{ShownSensors[sensor].Id.Address, ShownSensors[sensor].Id.Channel};
    if (Settings.PanelInput != input) {
        Settings.PanelInput = input;
        SaveSettings(false);
    }
}

// The bus is the port's own while nothing is measured: the converters are
// looked for on the link's thread, and the dialog lists them when found.
void TForm1::SensorsClick()
{
    if (!StartBtn->isEnabled() || Engine.Starting() || SensorsDlg)
        return;
    const QString port = cbPort->currentText();
    if (port.isEmpty()) {
        Dialogs.ShowMessage(tr("接続ポートが空です。COM1 などのポート名を入力してください。"));
        return;
    }
    SensorsDlg = new TSensorsDialog(port, Settings.Sensors, this);
    SensorsDlg->setAttribute(Qt::WA_DeleteOnClose);
    SensorsDlg->Refuse = [this](const QString& problem) { Dialogs.ShowMessage(problem); };
    connect(SensorsDlg, &QDialog::accepted, this, [this, dialog = SensorsDlg] {
        const std::vector<TSensorPick> chosen = dialog->Result();
        Dispatch([&] { ApplySensors(chosen); });
    });
    // Window-modal without a nested loop, as the board check's.
    SensorsDlg->open();
    Engine.Link().FindConverters(
        port.toLocal8Bit().toStdString(),
        [this, dialog = SensorsDlg](const std::vector<TLinkThread::TFoundConverter>& found, const TLinkFailure& failure) {
            if (!dialog)
                return;
            // No converter answering is no failure of the board.
            const bool failed = failure.Kind == TLinkFailure::None ? !failure.Reason.empty()
                                                                   : failure.Kind != TLinkFailure::NoConverter;
            dialog->ShowFound(found, failed ? QString::fromLocal8Bit(FailureText(
                                                  failure, Languages.English() ? TLanguage::English : TLanguage::Japanese)
                                                                         .c_str())
                                            : QString());
        });
}

// From the next start; the sensors shown follow at once while none is
// measured.
void TForm1::ApplySensors(const std::vector<TSensorPick>& picks)
{
    Settings.Sensors = picks;
    SaveSettings(false);
    Engine.SetSensors(picks);
    if (StopBtn->isEnabled() || Engine.Starting())
        return;
    ShowSensors(SensorsOf(picks, ShownStablePort(), cbPort->currentText().toUtf8().toStdString()));
    UpdateTray();
}
