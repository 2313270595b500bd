// Calibration and units in the window: the dialog from the menu gathers the
// run's readings beside a reference, keeps a point that corrects the
// readings from then on, refuses what cannot be right with a message box, and
// clears; the unit chosen in the menu is what every temperature is shown and
// typed in, and it is remembered.
#include "form_fixture.h"

#include "store/reading_store.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr std::int16_t Raw(double degrees)
{
    return static_cast<std::int16_t>(degrees * 320);
}

class Calibrate : public TShownFormTest {
protected:
    void SetUp() override
    {
        TShownFormTest::SetUp();
        // Ticks a second apart on the run's clock, as the timer gives them.
        Form.Engine.UseClock([this] { return Now; });
        Form.cbPort->setCurrentText(QStringLiteral("COM7"));
        Fixture.Click(Form.StartBtn);
        ASSERT_TRUE(Fixture.Measuring());
    }
    void ReadAt(double degrees)
    {
        Now += 1000;
        Fixture.Sample = Raw(degrees);
        Fixture.Tick();
    }
    // As a person does: the menu's item, the reference and a note typed,
    // a span of three seconds, Measure.
    TCalibrateDialog* Open()
    {
        Form.CalibrateAction->trigger();
        Fixture.SyncStore();  // the points in force
        return Form.CalibrateDlg;
    }
    void Measure(TCalibrateDialog* dialog, const QString& reference, std::initializer_list<double> readings)
    {
        dialog->ReferenceEdit->setText(reference);
        dialog->NoteEdit->setText(QStringLiteral("glass thermometer 4711"));
        dialog->SecondsBox->setValue(3);
        QTest::mouseClick(dialog->MeasureBtn, Qt::LeftButton);
        for (const double degrees : readings)
            ReadAt(degrees);
    }
    std::vector<TCalibrationPoint> Kept()
    {
        Fixture.SyncStore();
        TReadingStore store(Fixture.StorePath().toStdString(), TReadingStore::TAccess::Read, Now);
        // The one sensor of the port: 0x68 channel 1.
        return store.Calibration({TMeasuringEngine::StablePort("COM7", Form.Engine.PortDescriber()), 0x68, 1});
    }

    std::int64_t Now = 1'797'000'000'000;
};

TEST_F(Calibrate, APointMeasuredBesideTheReferenceCorrectsTheReadingsFromThenOn)
{
    ReadAt(25);
    EXPECT_EQ(Form.TempPnl->text(), QStringLiteral("25.00℃"));
    TCalibrateDialog* dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->PointsList->count(), 0);
    EXPECT_FALSE(dialog->SaveBtn->isEnabled());
    // Three readings in the span (2500, 2503 and 2496 hundredths); the
    // fourth ends it.
    Measure(dialog, QStringLiteral("25.5"), {25, 25.03125, 24.96875});
    EXPECT_FALSE(dialog->SaveBtn->isEnabled()) << "the span is not over";
    EXPECT_EQ(dialog->Progress->value(), 2);
    ReadAt(25);
    EXPECT_TRUE(dialog->SaveBtn->isEnabled());
    EXPECT_EQ(dialog->Progress->value(), dialog->Progress->maximum());
    EXPECT_EQ(dialog->MeasuredLbl->text(), QStringLiteral("平均 25.00℃、ばらつき 0.07℃、3 回の読み取り"));

    QTest::mouseClick(dialog->SaveBtn, Qt::LeftButton);
    const std::vector<TCalibrationPoint> kept = Kept();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Reference, 2550);
    EXPECT_EQ(kept[0].Count, 3);
    EXPECT_EQ(kept[0].Note, "glass thermometer 4711");
    EXPECT_TRUE(Fixture.Dialogs.Messages.empty());
    ASSERT_EQ(dialog->PointsList->count(), 1);
    EXPECT_TRUE(dialog->PointsList->item(0)->text().contains(QStringLiteral("基準 25.50℃")));
    EXPECT_TRUE(dialog->PointsList->item(0)->text().endsWith(QStringLiteral("glass thermometer 4711")));
    EXPECT_FALSE(dialog->SaveBtn->isEnabled()) << "ready for another point";

    ReadAt(25);
    EXPECT_EQ(Form.TempPnl->text(), QStringLiteral("25.50℃")) << "the mean read 24.9967: 0.5033 is added";
    ASSERT_EQ(Form.History.All().size(), 1u);
    EXPECT_EQ(Form.History.All()[0].Readings.Newest().Hundredths, 2550);
    EXPECT_EQ(Form.History.All()[0].Readings.Newest().Raw, 2500);

    // Cleared: the next reading is the converter's own again.
    QTest::mouseClick(dialog->ClearBtn, Qt::LeftButton);
    EXPECT_TRUE(Kept().empty());
    Fixture.SyncStore();
    EXPECT_EQ(dialog->PointsList->count(), 0);
    ReadAt(25);
    EXPECT_EQ(Form.TempPnl->text(), QStringLiteral("25.00℃"));
    dialog->reject();
}

TEST_F(Calibrate, WhatCannotBeRightIsRefusedInAMessageBoxAndNothingIsKept)
{
    const struct {
        const char* Reference;
        std::initializer_list<double> Readings;
        const char* Says;
    } cases[] = {
        {"warm", {}, "数値で入力"},
        {"150", {}, "-102.40℃ から 102.39℃ の範囲"},
        {"35", {25, 25, 25, 25}, "平均 25.00℃ が基準の 35.00℃ から 5.00℃ 以上離れています"},
        {"25", {25, 26, 25, 25}, "ばらつきが 1.00℃ あり"},
        {"25", {25, 25}, "読み取りが 2 回しかありません"},  // the run stopped after two
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reference);
        if (!Fixture.Measuring())
            Fixture.Click(Form.StartBtn);
        Fixture.Dialogs.Messages.clear();
        TCalibrateDialog* dialog = Open();
        ASSERT_TRUE(dialog);
        Measure(dialog, QString::fromLatin1(c.Reference), c.Readings);
        if (c.Readings.size() == 2) {
            Form.StopBtnClick();  // from the tray: the dialog keeps the window's own buttons
            Fixture.Sync();
        }
        if (dialog->SaveBtn->isEnabled())
            QTest::mouseClick(dialog->SaveBtn, Qt::LeftButton);
        Fixture.SyncStore();
        ASSERT_EQ(Fixture.Dialogs.Messages.size(), 1u);
        EXPECT_TRUE(Fixture.Dialogs.Messages[0].contains(QString::fromUtf8(c.Says)))
            << Fixture.Dialogs.Messages[0].toStdString();
        EXPECT_TRUE(Kept().empty());
        dialog->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Calibrate, TheUnitChosenIsWhatEveryTemperatureIsShownAndTypedIn)
{
    TAppSettings settings = Form.Settings;
    settings.Alarm.Upper = 3000;
    Form.ApplySettings(settings);
    ReadAt(25);
    const int column = Form.TempShape->height();
    Form.FahrenheitAction->trigger();
    EXPECT_EQ(Form.TempPnl->text(), QStringLiteral("77.00°F"));
    EXPECT_EQ(Form.TempShape->height(), column) << "the column keeps its scale";
    ReadAt(-40);
    EXPECT_EQ(Form.TempPnl->text(), QStringLiteral("-40.00°F"));
    EXPECT_TRUE(Form.Tray->Icon.toolTip().startsWith(QStringLiteral("-40.00°F")));
    Form.HistoryAction->trigger();
    ASSERT_TRUE(Form.HistoryWnd);
    EXPECT_TRUE(Form.HistoryWnd->LatestLbl->text().startsWith(QStringLiteral("-40.00°F")));
    Form.HistoryWnd->close();

    // The limits in °F; the hysteresis, a difference, only scaled.
    Form.AlarmAction->trigger();
    ASSERT_TRUE(Form.AlarmDlg);
    EXPECT_EQ(Form.AlarmDlg->UpperEdit->text(), QStringLiteral("86"));
    EXPECT_EQ(Form.AlarmDlg->HysteresisEdit->text(), QStringLiteral("0.9"));
    Form.AlarmDlg->UpperEdit->setText(QStringLiteral("95"));
    Form.AlarmDlg->LowerEdit->setText(QStringLiteral("-40"));
    Form.AlarmDlg->accept();
    EXPECT_EQ(Form.Settings.Alarm.Upper, 3500);
    EXPECT_EQ(Form.Settings.Alarm.Lower, -4000);
    EXPECT_EQ(Form.Settings.Alarm.Hysteresis, 50) << "unchanged by the round trip";

    Form.KelvinAction->trigger();
    EXPECT_EQ(Form.TempPnl->text(), QStringLiteral("233.15 K"));
    Fixture.Click(Form.StopBtn);
    Fixture.SyncStore();

    // Remembered: the next start shows the designed picture in kelvins.
    TFormFixture next;
    EXPECT_EQ(next.Form.Settings.Unit, TTempUnit::Kelvin);
    EXPECT_TRUE(next.Form.KelvinAction->isChecked());
    EXPECT_EQ(next.Form.TempPnl->text(), QStringLiteral("298.15 K"));
}

// A point changed in the store by hand that fails the rules: the sensor's
// readings are uncorrected, one box says which point and why, and the
// dialog says so too, its note shown escaped.
TEST_F(Calibrate, AKeptPointThatFailsTheRulesIsNotAppliedAndSaidOnce)
{
    Fixture.Click(Form.StopBtn);
    Fixture.SyncStore();
    const TSensorId sensor{TMeasuringEngine::StablePort("COM7", Form.Engine.PortDescriber()), 0x68, 1};
    {
        TReadingStore store(Fixture.StorePath().toStdString(), TReadingStore::TAccess::Write, Now);
        TCalibrationPoint point;
        point.Made = Now;
        point.Mean = 2500;
        point.Count = 30;
        point.Reference = 2550;
        ASSERT_EQ(store.AddCalibration(sensor, point).Refusal, TCalibrationRefusal::None);
        store.Db().Exec("UPDATE calibrations SET reference = 70000, note = 'glass' || char(27) || '[2J'");
    }
    Fixture.Dialogs.Messages.clear();
    Fixture.Click(Form.StartBtn);
    ASSERT_TRUE(Fixture.Measuring());
    for (int i = 0; i < 3; ++i)
        ReadAt(25);
    Fixture.SyncStore();
    EXPECT_EQ(Form.TempPnl->text(), QStringLiteral("25.00℃")) << "uncorrected";
    ASSERT_EQ(Fixture.Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Fixture.Dialogs.Messages[0].contains(QStringLiteral("（基準 700.00℃）が規則に合わない")))
        << Fixture.Dialogs.Messages[0].toStdString();
    EXPECT_TRUE(Fixture.Dialogs.Messages[0].contains(QStringLiteral("-102.40℃ から 102.39℃ の範囲")))
        << Fixture.Dialogs.Messages[0].toStdString();

    TCalibrateDialog* dialog = Open();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->PointsList->count(), 1);
    EXPECT_TRUE(dialog->PointsList->item(0)->text().endsWith(QStringLiteral("glass\\x1b[2J")))
        << dialog->PointsList->item(0)->text().toStdString();
    EXPECT_TRUE(dialog->CorrectionLbl->text().contains(QStringLiteral("規則に合わない")));

    // A new note may not hold what reorders text; its length is counted in
    // characters, not in UTF-16 units.
    dialog->ReferenceEdit->setText(QStringLiteral("25.5"));
    dialog->NoteEdit->setText(QStringLiteral("glass") + QChar(0x202e) + QStringLiteral("4711"));
    QTest::mouseClick(dialog->MeasureBtn, Qt::LeftButton);
    ASSERT_EQ(Fixture.Dialogs.Messages.size(), 2u);
    EXPECT_TRUE(Fixture.Dialogs.Messages[1].contains(QStringLiteral("制御文字や書式文字")));
    EXPECT_FALSE(dialog->CancelBtn->isEnabled()) << "not measuring";
    const QString thermometers = QString::fromUtf8("\xf0\x9f\x8c\xa1").repeated(200);
    dialog->NoteEdit->setText(thermometers);
    EXPECT_EQ(dialog->NoteEdit->text(), thermometers) << "200 characters fit";
    QTest::mouseClick(dialog->MeasureBtn, Qt::LeftButton);
    EXPECT_EQ(Fixture.Dialogs.Messages.size(), 2u);
    EXPECT_TRUE(dialog->CancelBtn->isEnabled()) << "measuring";
    dialog->reject();

    for (int i = 0; i < 3; ++i)
        ReadAt(25);
    Fixture.SyncStore();
    EXPECT_EQ(Fixture.Dialogs.Messages.size(), 2u) << "the refusal was said once";
}

}  // namespace
