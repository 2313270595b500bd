// Alarms in the window: set in the dialog from the menu, told once when
// they start and once when they end, kept in the store and shaded in the
// history; the settings remembered; a lost port ridden out when asked.
#include "form_fixture.h"

#include "store/reading_store.h"
#include "ui/history_graph.h"

#include <QDateTime>
#include <QImage>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Raw counts as the simulated converter gives them, 320 to a degree: 30.5 becomes 9760. The cast
// drops any fraction, and an int16 holds only about -102.4 to 102.39 degrees, so readings for the
// tests must stay inside that.
constexpr std::int16_t Raw(double degrees)
{
    return static_cast<std::int16_t>(degrees * 320);
}

// Drives the form through its menu, buttons and ticks. What the person would be told is collected
// in Fixture.Notices and Fixture.Dialogs.Messages, so the tests check counts and order there and
// nothing pops up to be answered.
class Alarm : public TShownFormTest {
protected:
    // As a person does: the menu's item, a limit typed into the first
    // field, Enter.
    void SetUpperLimit(const QString& typed)
    {
        // The ASSERTs below leave only this helper when they fail, not the test that called it;
        // the test then goes on and fails at its own checks.
        Form.AlarmAction->trigger();
        ASSERT_TRUE(Form.AlarmDlg);
        QApplication::setActiveWindow(Form.AlarmDlg);  // as the desktop does
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.AlarmDlg));
        ASSERT_EQ(QApplication::focusWidget(), Form.AlarmDlg->UpperEdit)
            << "the upper limit is the first field, not "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        QTest::keyClicks(Form.AlarmDlg->UpperEdit, typed);
        QTest::keyClick(Form.AlarmDlg->UpperEdit, Qt::Key_Return);
        // A deferred delete is not run by ordinary event processing at the same loop level, so it
        // is delivered by hand. Without it Form.AlarmDlg would still point to the closed dialog,
        // and the callers could not tell closed from open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Fixture.SyncStore();  // the settings are written there
    }
    void ReadAt(double degrees)
    {
        // The sample must be in place before the tick, as the tick is what reads it.
        Fixture.Sample = Raw(degrees);
        Fixture.Tick();
    }
    // Titles in the order they were told. Comparing the whole list checks the number of notices
    // and their order at once, so a repeated notice fails the test as surely as a missing one.
    QStringList Titles() const
    {
        QStringList titles;
        for (const TForm1::TNotice& notice : Fixture.Notices)
            titles << notice.Title;
        return titles;
    }
};

TEST_F(Alarm, NoneSetNothingChanges)
{
    Fixture.Click(Form.StartBtn);
    // No limit is set by default, so even readings near the ends of the range must start nothing.
    for (const double degrees : {-40.0, 25.0, 99.0})
        ReadAt(degrees);
    Fixture.Click(Form.StopBtn);
    EXPECT_TRUE(Fixture.Notices.empty());
    EXPECT_TRUE(Form.AlarmSpans.empty());
    EXPECT_TRUE(Fixture.Dialogs.Messages.empty());
}

// However the value hovers at the limit: one notification when the alarm
// starts, one when it ends.
TEST_F(Alarm, HighIsToldOnceWhenItStartsAndOnceWhenItEnds)
{
    SetUpperLimit(QStringLiteral("30"));
    EXPECT_FALSE(Form.AlarmDlg) << "Enter saved and closed the dialog";
    // Limits are kept as whole hundredths of a degree, so 30 typed is 3000 here.
    EXPECT_EQ(Form.Settings.Alarm.Upper, 3000);
    Fixture.Click(Form.StartBtn);
    // The limit is 30.00 and the default hysteresis 0.50, so the alarm ends only at 29.50 or
    // lower. 30.5 starts it; 29.8, 30.2, 29.6 and 31.0 leave it on; 29.5 ends it; the last 29.0
    // finds it already over and tells nothing.
    for (const double degrees : {29.0, 30.5, 29.8, 30.2, 29.6, 31.0, 29.5, 29.0})
        ReadAt(degrees);
    ASSERT_EQ(Titles(), QStringList({QStringLiteral("温度が上限を超えました"), QStringLiteral("温度の上限の警報が終わりました")}));
    const TForm1::TNotice& started = Fixture.Notices[0];
    EXPECT_TRUE(started.Urgent);
    EXPECT_TRUE(started.Text.contains(QStringLiteral("30.50℃（上限 30.00℃）"))) << started.Text.toStdString();
    EXPECT_TRUE(started.Text.contains(QStringLiteral("COM1"))) << started.Text.toStdString();
    EXPECT_FALSE(Fixture.Notices[1].Urgent);
    EXPECT_TRUE(Fixture.Notices[1].Text.contains(QStringLiteral("29.50℃"))) << Fixture.Notices[1].Text.toStdString();
    EXPECT_FALSE(Form.Engine.Alarms().AnyOn());
}

TEST_F(Alarm, StoppingEndsAnAlarmOnAndItIsKeptWithTheReadings)
{
    SetUpperLimit(QStringLiteral("30"));
    Fixture.Click(Form.StartBtn);
    ReadAt(25);
    ReadAt(31);
    // Still above the limit when the run stops, so the end notice can come only from the stop; its
    // text gives the stop as the reason.
    ReadAt(32);
    Fixture.Click(Form.StopBtn);
    EXPECT_EQ(Titles(), QStringList({QStringLiteral("温度が上限を超えました"), QStringLiteral("温度の上限の警報が終わりました")}));
    EXPECT_TRUE(Fixture.Notices[1].Text.contains(QStringLiteral("測定の停止"))) << Fixture.Notices[1].Text.toStdString();
    // The writes must have reached the store before a second, read-only one is opened on the same
    // file.
    Fixture.SyncStore();

    TReadingStore store(Fixture.StorePath().toStdString(), TReadingStore::TAccess::Read, 0);
    // The second added to the present time keeps a span that ended just now inside the range asked
    // for.
    const std::vector<TAlarmSpan> kept = store.Alarms("COM1", 0, QDateTime::currentMSecsSinceEpoch() + 1000);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Kind, TAlarmKind::High);
    EXPECT_EQ(kept[0].Limit, 3000);
    ASSERT_EQ(Form.AlarmSpans.size(), 1u);
    EXPECT_EQ(kept[0].Started, Form.AlarmSpans[0].Started);
    EXPECT_EQ(kept[0].Ended, Form.AlarmSpans[0].Ended);
    // Equal times are allowed: the ticks and the stop may all fall in the same millisecond.
    EXPECT_LE(kept[0].Started, kept[0].Ended);
}

TEST_F(Alarm, NoReadingIsToldWithoutUrgency)
{
    TAppSettings settings = Form.Settings;
    settings.Alarm.NoReadingMs = 1;  // the next tick without a reading counts
    Form.ApplySettings(settings);
    Fixture.Click(Form.StartBtn);
    ReadAt(20);
    Fixture.Board.SetFault(TSimBoard::TFault::NoConverter);
    // Longer than the 1 ms set above, so the first tick without a reading is already late.
    QTest::qWait(2);
    Fixture.Tick();
    // A second tick without a reading must not tell it again; the title list below would then have
    // three entries.
    Fixture.Tick();
    Fixture.Board.SetFault(TSimBoard::TFault::None);
    // Readings coming back end this alarm; the value itself does not matter, as no limit is set.
    ReadAt(20);
    ASSERT_EQ(Titles(), QStringList({QStringLiteral("測定値が届きません"), QStringLiteral("測定値が戻りました")}));
    EXPECT_FALSE(Fixture.Notices[0].Urgent);
}

TEST_F(Alarm, NotificationsTurnedOffTellNothing)
{
    TAppSettings settings = Form.Settings;
    settings.Alarm.Upper = 3000;
    settings.Alarm.Notify = false;
    Form.ApplySettings(settings);
    Fixture.Click(Form.StartBtn);
    ReadAt(35);
    // Turning notifications off silences only the telling: the alarm itself still starts.
    EXPECT_TRUE(Form.Engine.Alarms().On(TAlarmKind::High));
    EXPECT_TRUE(Fixture.Notices.empty());
}

// The history is given the alarms as they start and grow.
TEST_F(Alarm, TheHistoryHasTheAlarmsOfThisSession)
{
    TAppSettings settings = Form.Settings;
    settings.Alarm.Upper = 3000;
    Form.ApplySettings(settings);
    Fixture.Click(Form.StartBtn);
    ReadAt(25);
    Form.HistoryClick();
    // 25 is below the limit, so the graph opens with no span and the one checked later must have
    // come while the window was open.
    EXPECT_TRUE(Form.HistoryWnd->Graph->Alarms().empty());
    ReadAt(35);
    // Puts at least 5 ms between the two ticks in alarm. The span starts at the tick of 35 and
    // must have been stretched to the tick of 36, not left at its first length.
    QTest::qWait(5);
    ReadAt(36);
    ASSERT_EQ(Form.HistoryWnd->Graph->Alarms().size(), 1u);
    const TAlarmSpan shown = Form.HistoryWnd->Graph->Alarms()[0];
    EXPECT_EQ(shown.Kind, TAlarmKind::High);
    EXPECT_GE(shown.Ended - shown.Started, 5) << "reaches the newest tick while on";
    Form.HistoryWnd->close();
}

// The limits as dashed lines and the time in alarm shaded, and only that
// time.
TEST(AlarmHistory, TheGraphShadesTheTimeInAlarmAndDrawsTheLimits)
{
    constexpr std::int64_t T0 = 1'700'000'000'000;
    constexpr std::int64_t Minute = 60'000;
    THistoryGraph graph;
    graph.resize(640, 320);
    std::vector<THistoryBucket> buckets;
    // One bucket a second for ten minutes, both ends included: 601 in all. They lie flat at 20.00,
    // between the limits of 30.00 and 10.00, so the curve does not cross either dashed line.
    for (std::int64_t t = 0; t <= 10 * Minute; t += 1000) {
        THistoryBucket bucket;
        bucket.Time = bucket.LastTime = T0 + t;
        bucket.Readings = 1;
        bucket.Lowest = bucket.Highest = bucket.Last = 2000;
        bucket.Sum = 2000;
        buckets.push_back(bucket);
    }
    graph.SetAlarms({{TAlarmKind::High, T0 + 4 * Minute, T0 + 6 * Minute, 3000}}, 3000, 1000);
    graph.SetView(buckets, T0, T0 + 10 * Minute);
    const QImage picture = graph.grab().toImage();
    const QColor shade(0xFF, 0xE4, 0xE4);
    // The two start the wrong way round, so if no pixel matches, the ASSERT_LT below fails instead
    // of giving a width from nothing.
    int shadedFrom = picture.width();
    int shadedTo = -1;
    const int row = picture.height() / 3;
    // The colour must match exactly. Pixels of the shaded part with something drawn over them are
    // passed over, which does no harm as only the outermost matches count.
    for (int x = 0; x < picture.width(); ++x)
        if (picture.pixelColor(x, row) == shade) {
            shadedFrom = std::min(shadedFrom, x);
            shadedTo = std::max(shadedTo, x);
        }
    ASSERT_LT(shadedFrom, shadedTo) << "no shading";
    // The plot's middle fifth: from 4 to 6 minutes of the 10.
    const int plotWidth = picture.width() * 9 / 10;
    // The plot's width is estimated as nine tenths of the picture. For 640 pixels that is 576, so
    // the shading should be 115 wide, give or take 28.
    EXPECT_NEAR(shadedTo - shadedFrom, plotWidth / 5, plotWidth / 20);
    // This and the next check the place as well as the width: for 640 pixels, the shading must lie
    // between 213 and 466.
    EXPECT_GT(shadedFrom, picture.width() / 3);
    EXPECT_LT(shadedTo, picture.width() * 2 / 3 + 40);
    // Two dashed red lines across the plot, at the limits.
    int limitRows = 0;
    for (int y = 0; y < picture.height(); ++y) {
        int red = 0;
        for (int x = 0; x < picture.width(); ++x)
            red += picture.pixelColor(x, y) == QColor(0xFF, 0x00, 0x00);
        // A dashed line leaves gaps, so a row counts as a limit once more than a quarter of it is
        // pure red, over 160 of 640 pixels. Each line has to fill just one such row, or the count
        // of two would not hold.
        limitRows += red > picture.width() / 4;
    }
    EXPECT_EQ(limitRows, 2);
}

TEST_F(Alarm, BadValuesAreRefusedInTheDialogAndNothingIsSaved)
{
    // Each row spoils one field. The lower limit must be strictly below the upper, so 30 and 30 is
    // refused at the lower field; the hysteresis may not be negative; the hold is a whole number
    // of seconds from 0; 1e9 is a number, but too large for a limit.
    const struct {
        const char* Upper;
        const char* Lower;
        const char* Hysteresis;
        const char* Hold;
        // A pointer to member, as the table is built before there is a dialog and each case opens
        // a new one.
        QLineEdit* TAlarmDialog::*Refused;
    } cases[] = {
        {"abc", "", "0.5", "0", &TAlarmDialog::UpperEdit},
        {"30", "30", "0.5", "0", &TAlarmDialog::LowerEdit},
        {"30", "35", "0.5", "0", &TAlarmDialog::LowerEdit},
        {"30", "x", "0.5", "0", &TAlarmDialog::LowerEdit},
        {"30", "", "-1", "0", &TAlarmDialog::HysteresisEdit},
        {"30", "", "0.5", "1.5", &TAlarmDialog::HoldEdit},
        {"30", "", "0.5", "-3", &TAlarmDialog::HoldEdit},
        {"1e9", "", "0.5", "0", &TAlarmDialog::UpperEdit},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.Upper) + " / " + test.Lower + " / " + test.Hysteresis + " / " + test.Hold);
        Form.AlarmAction->trigger();
        TAlarmDialog* dialog = Form.AlarmDlg;
        ASSERT_TRUE(dialog);
        // The focus is checked below, and focusWidget() gives a widget only while one of the
        // application's windows is active.
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        dialog->UpperEdit->setText(QString::fromUtf8(test.Upper));
        dialog->LowerEdit->setText(QString::fromUtf8(test.Lower));
        dialog->HysteresisEdit->setText(QString::fromUtf8(test.Hysteresis));
        dialog->HoldEdit->setText(QString::fromUtf8(test.Hold));
        // Enter goes to the upper field in each case, so the focus reaches another field only if
        // the dialog moves it to the one it refuses.
        QTest::keyClick(dialog->UpperEdit, Qt::Key_Return);
        ASSERT_TRUE(Form.AlarmDlg) << "still open";
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->ProblemLbl->text().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), dialog->*test.Refused) << dialog->ProblemLbl->text().toStdString();
        QTest::keyClick(dialog, Qt::Key_Escape);
        // The old dialog has to be gone before the next case triggers the menu again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(Form.AlarmDlg) << "Escape cancels";
    }
    Fixture.SyncStore();
    EXPECT_FALSE(Form.Settings.Alarm.Upper);
    // Loaded afresh from the file, as the form's own copy alone would not show what was written.
    EXPECT_FALSE(TSettingsFile().Load().Alarm.Upper) << "nothing saved";
}

TEST_F(Alarm, TheSettingsAndTheLastPortAreThereAtTheNextStart)
{
    Form.cbPort->setCurrentText(QStringLiteral("COM3"));
    TAppSettings settings = Form.Settings;
    // These values differ from the defaults, so a setting that was lost on the way and replaced by
    // its default cannot pass the comparison below.
    settings.Alarm.Upper = 3050;
    settings.Alarm.Lower = -250;
    settings.Alarm.Hysteresis = 20;
    settings.Alarm.HoldMs = 90000;
    settings.Alarm.NoReadingMs = 0;
    settings.Alarm.Sound = true;
    settings.KeepMeasuring = true;
    Form.ApplySettings(settings);
    Fixture.Click(Form.StartBtn);
    Fixture.Click(Form.StopBtn);
    // The next form reads its settings as it is built, so they must be written by then.
    Fixture.SyncStore();

    TFormFixture next;
    EXPECT_EQ(next.Form.cbPort->currentText(), QStringLiteral("COM3"));
    EXPECT_EQ(next.Form.Settings.LastPort, QStringLiteral("COM3"));
    EXPECT_TRUE(next.Form.Settings.Alarm == settings.Alarm);
    EXPECT_TRUE(next.Form.Settings.KeepMeasuring);
    EXPECT_TRUE(next.Dialogs.Messages.empty());
    next.Form.AlarmAction->trigger();
    ASSERT_TRUE(next.Form.AlarmDlg);
    // The fields show no needless zeros, 3050 as 30.5, and the hold in seconds, 90000 ms as 90.
    EXPECT_EQ(next.Form.AlarmDlg->UpperEdit->text(), QStringLiteral("30.5"));
    EXPECT_EQ(next.Form.AlarmDlg->LowerEdit->text(), QStringLiteral("-2.5"));
    EXPECT_EQ(next.Form.AlarmDlg->HysteresisEdit->text(), QStringLiteral("0.2"));
    EXPECT_EQ(next.Form.AlarmDlg->HoldEdit->text(), QStringLiteral("90"));
    next.Form.AlarmDlg->reject();
}

TEST(AlarmSettings, TheFirstStartShowsWhatItAlwaysShowed)
{
    TFormFixture fixture;
    EXPECT_EQ(fixture.Form.cbPort->currentText(), QStringLiteral("COM1"));
    const TAppSettings defaults = fixture.Form.Settings;
    // Having no limit is an empty optional, which is not the same as a limit of 0 degrees.
    EXPECT_FALSE(defaults.Alarm.Upper);
    EXPECT_FALSE(defaults.Alarm.Lower);
    EXPECT_EQ(defaults.Alarm.Hysteresis, 50);
    EXPECT_EQ(defaults.Alarm.HoldMs, 0);
    EXPECT_EQ(defaults.Alarm.NoReadingMs, 60000);
    EXPECT_TRUE(defaults.Alarm.Notify);
    EXPECT_FALSE(defaults.Alarm.Sound);
    EXPECT_FALSE(defaults.KeepMeasuring);
    EXPECT_FALSE(defaults.StartAtLaunch);
}

// A file that cannot be read (a folder in its place) gives the defaults and
// one message; saving to it is told, and the window goes on.
TEST(AlarmSettings, AnUnreadableFileGivesTheDefaultsAndAMessage)
{
    const QString path = ThermometerSettings().fileName();
    // A folder under the settings file's own name: it can be neither read nor written as a file,
    // whatever rights the test runs with.
    ASSERT_TRUE(QDir().mkpath(path));
    {
        TFormFixture fixture;
        QCoreApplication::processEvents();  // the message waits for the window
        ASSERT_EQ(fixture.Dialogs.Messages.size(), 1u);
        EXPECT_TRUE(fixture.Dialogs.Messages[0].contains(QStringLiteral("既定の設定"))) << fixture.Dialogs.Messages[0].toStdString();
        EXPECT_FALSE(fixture.Form.Settings.Alarm.Upper);
        TAppSettings settings = fixture.Form.Settings;
        settings.Alarm.Upper = 3000;
        fixture.Form.ApplySettings(settings);
        // The failure to save is known only once the write has been tried, so the second message
        // is looked for after this.
        fixture.SyncStore();
        ASSERT_EQ(fixture.Dialogs.Messages.size(), 2u);
        EXPECT_TRUE(fixture.Dialogs.Messages[1].contains(QStringLiteral("保存できません"))) << fixture.Dialogs.Messages[1].toStdString();
        EXPECT_EQ(fixture.Form.Settings.Alarm.Upper, 3000) << "in effect all the same";
    }
    // Removed once the form is gone, so that later tests find a place where settings can be
    // written.
    QDir(path).removeRecursively();
}

TEST(AlarmSettings, NonsenseInTheFileGivesTheDefaultForThatValue)
{
    {
        // The block ends the QSettings object's life, which writes its values out before Load()
        // reads them.
        QSettings file = ThermometerSettings();
        file.setValue(QStringLiteral("alarm/upper"), QStringLiteral("hot"));
        // The one good value among bad ones: 5 degrees must arrive as 500, showing that each value
        // is judged by itself.
        file.setValue(QStringLiteral("alarm/lower"), QStringLiteral("5"));
        file.setValue(QStringLiteral("alarm/hysteresis"), QStringLiteral("-2"));
        file.setValue(QStringLiteral("alarm/hold_seconds"), QStringLiteral("-1"));
        file.setValue(QStringLiteral("alarm/no_reading_seconds"), QStringLiteral("99999999"));
        file.setValue(QStringLiteral("alarm/notify"), QStringLiteral("perhaps"));
    }
    const TAppSettings settings = TSettingsFile().Load();
    EXPECT_FALSE(settings.Alarm.Upper);
    EXPECT_EQ(settings.Alarm.Lower, 500);
    EXPECT_EQ(settings.Alarm.Hysteresis, 50);
    EXPECT_EQ(settings.Alarm.HoldMs, 0);
    EXPECT_EQ(settings.Alarm.NoReadingMs, 60000);
    EXPECT_TRUE(settings.Alarm.Notify);
}

TEST(AlarmSettings, DegreesAreReadAsPeopleTypeThem)
{
    // Spaces around the number, a decimal comma and the typographic minus are accepted. 0.005
    // rounds up to 1 hundredth. 1000 is the largest value taken, and 1000.01 is refused. The 3O
    // has a letter O, not a zero.
    const struct {
        const char* Text;
        std::optional<std::int32_t> Hundredths;
    } cases[] = {{"25", 2500},   {" -3.5 ", -350}, {"30,25", 3025}, {"−4", -400}, {"0.005", 1},
                 {"1000", 100000}, {"1000.01", std::nullopt}, {"", std::nullopt}, {"3O", std::nullopt},
                 {"nan", std::nullopt}, {"inf", std::nullopt}};
    for (const auto& test : cases)
        EXPECT_EQ(ParseDegrees(QString::fromUtf8(test.Text)), test.Hundredths) << test.Text;
    // Text made from a value must read back as that value. -5 is the delicate one: its whole
    // degrees are zero, so the sign must not be lost with them.
    for (const std::int32_t hundredths : {3050, -250, 0, 1, -5, 100000})
        EXPECT_EQ(ParseDegrees(DegreesText(hundredths)), hundredths) << DegreesText(hundredths).toStdString();
}

// Keep measuring: the adapter pulled out and put back. The gap is kept, the
// person is told both times, nothing is opened while the name is missing,
// and the run goes on by itself.
class Unattended : public Alarm {
protected:
    void SetUp() override
    {
        Alarm::SetUp();
        TAppSettings settings = Form.Settings;
        settings.KeepMeasuring = true;
        Form.ApplySettings(settings);
        // Present is read at each call, not copied, so a test makes the port's name vanish or
        // return just by setting it.
        Form.DescribePortsWith([this](const std::string& name) {
            TPortFacts facts;
            facts.Device = name;
            facts.Exists = facts.Serial = Present;
            return facts;
        });
        // The engine's clock is the test's, so that the window's own timer
        // (which does not run between the test's steps) never looks for the
        // port in the test's stead.
        Form.Engine.UseClock([this] { return Now; });
    }
    // A tick of the window's timer, `ms` later.
    void TickAfter(std::int64_t ms)
    {
        // Moved before the tick, so that the tick already sees the later time. ReadAt() and a
        // plain Fixture.Tick() leave the clock where it is.
        Now += ms;
        Fixture.Tick();
    }
    bool Present = true;
    std::int64_t Now = QDateTime::currentMSecsSinceEpoch();
};

TEST_F(Unattended, ALostPortIsFoundAgainAndTheRunGoesOn)
{
    Fixture.Click(Form.StartBtn);
    ReadAt(20);
    // Two separate things: Unplug() makes the open port fail, while Present takes its name off the
    // system. The engine needs the first to notice the loss and the second to hold back from
    // opening it.
    Fixture.Board.Unplug();
    Present = false;
    Fixture.Tick();
    EXPECT_TRUE(Fixture.Dialogs.Messages.empty()) << "no box stops an unattended run";
    EXPECT_TRUE(Form.Engine.Reconnecting());
    EXPECT_TRUE(Form.StopBtn->isEnabled());
    EXPECT_EQ(Form.TempPnl->text(), QStringLiteral("--.--℃"));
    ASSERT_EQ(Titles(), QStringList({QStringLiteral("アダプターが外れました")}));
    const int opens = Fixture.Board.OpenCalls();
    // Just past the interval between looks, so this tick does look for the port and the unchanged
    // count of opens means something.
    TickAfter(TMeasuringEngine::LookEvery + 100);
    EXPECT_EQ(Fixture.Board.OpenCalls(), opens) << "the name is not there: nothing is opened";

    Fixture.Board.PlugIn();
    Present = true;
    TickAfter(TMeasuringEngine::LookEvery + 100);
    EXPECT_FALSE(Form.Engine.Reconnecting());
    // Exactly one open more: the port is taken again at the first look that finds its name.
    EXPECT_EQ(Fixture.Board.OpenCalls(), opens + 1);
    ReadAt(21);
    EXPECT_EQ(Form.TempPnl->text(), QStringLiteral("21.00℃"));
    EXPECT_EQ(Titles(), QStringList({QStringLiteral("アダプターが外れました"), QStringLiteral("アダプターが戻りました")}));

    Fixture.Click(Form.StopBtn);
    EXPECT_TRUE(Fixture.Idle());

    // The gap is kept, tick by tick, with the port's loss as its cause, in
    // the one run.
    Fixture.SyncStore();
    TReadingStore store(Fixture.StorePath().toStdString(), TReadingStore::TAccess::Read, 0);
    std::vector<TReadingStore::TStoredTick> ticks;
    store.ForEachTick("COM1", 0, Now + 1000,
                      [&](const TReadingStore::TStoredTick& tick) { ticks.push_back(tick); });
    // Five ticks were made: the reading of 20, the loss, the look in vain, the look that reopened
    // the port, and the reading of 21.
    ASSERT_GE(ticks.size(), 5u);
    EXPECT_EQ(ticks.front().Tick.Hundredths, 2000);
    EXPECT_EQ(ticks.back().Tick.Hundredths, 2100);
    // Leaves out the first and last ticks, which hold the readings. All those between must be
    // gaps, the tick that reopened the port included.
    for (std::size_t n = 1; n + 1 < ticks.size(); ++n) {
        EXPECT_FALSE(ticks[n].Tick.Hundredths);
        EXPECT_EQ(ticks[n].Tick.Cause, TGapCause::PortLost);
        EXPECT_EQ(ticks[n].Run, ticks.front().Run);
    }
}

TEST_F(Unattended, StoppingWhileTheAdapterIsAwayEndsTheRun)
{
    Fixture.Click(Form.StartBtn);
    Fixture.Board.Unplug();
    Present = false;
    Fixture.Tick();
    // Makes sure the engine really is waiting for the port, or the checks after the stop would
    // prove nothing.
    ASSERT_TRUE(Form.Engine.Reconnecting());
    Fixture.Click(Form.StopBtn);
    EXPECT_FALSE(Form.Engine.Reconnecting());
    EXPECT_TRUE(Fixture.Idle());
}

// Without the option, the run ends with the box, as it always did.
TEST_F(Alarm, WithoutKeepMeasuringALostPortEndsTheRun)
{
    Fixture.Click(Form.StartBtn);
    Fixture.Board.Unplug();
    Fixture.Tick();
    EXPECT_FALSE(Form.Engine.Reconnecting());
    EXPECT_TRUE(Fixture.Idle());
    ASSERT_EQ(Fixture.Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Fixture.Dialogs.Messages[0].startsWith(QStringLiteral("接続が切れました")));
}

// Closing while measuring keeps the run: the window hides to the tray where
// there is one (the Windows platform under Wine), and goes to the taskbar,
// never hidden, where there is none (offscreen). Without a run it closes as
// always.
TEST_F(Unattended, ClosingWhileMeasuringKeepsTheRun)
{
    Fixture.Click(Form.StartBtn);
    Form.close();
    EXPECT_TRUE(Fixture.Measuring());
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_FALSE(Form.isVisible());
        ASSERT_TRUE(Form.Tray);
        EXPECT_TRUE(Form.Tray->Shown());
        // Brought back from the tray, so that both platforms reach the next line with a visible
        // window. One that is only minimized counts as visible to Qt too.
        Form.Tray->ShowAction->trigger();
    }
    EXPECT_TRUE(Form.isVisible());
    // With the run over, the same close() must now really close the window.
    Fixture.Click(Form.StopBtn);
    Form.showNormal();
    Form.close();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_TRUE(Fixture.Idle());
}

TEST_F(Alarm, StartAtLaunchStartsOnTheLastPort)
{
    Form.cbPort->setCurrentText(QStringLiteral("COM4"));
    TAppSettings settings = Form.Settings;
    settings.StartAtLaunch = true;
    Form.ApplySettings(settings);
    // Login entries are recorded by the fixture: first tells whether the program is to start at
    // login, second is its path.
    ASSERT_EQ(Fixture.LoginStarts.size(), 1u);
    EXPECT_TRUE(Fixture.LoginStarts[0].first);
    EXPECT_EQ(Fixture.LoginStarts[0].second,
              QCoreApplication::applicationFilePath().toLocal8Bit().toStdString()) << "this program";
    Fixture.Click(Form.StartBtn);
    Fixture.Click(Form.StopBtn);
    // The same settings applied again: the entry is touched only when the option changes.
    Form.ApplySettings(settings);
    EXPECT_EQ(Fixture.LoginStarts.size(), 1u) << "set once, not at every save";

    TFormFixture next;
    next.Form.StartAtLaunch();
    // The start is not finished when StartAtLaunch() returns, so it is waited for before looking
    // at the result.
    next.Sync();
    EXPECT_TRUE(next.Measuring());
    ASSERT_FALSE(next.Board.OpenedPorts().empty());
    EXPECT_EQ(next.Board.OpenedPorts().back(), "COM4");
    next.Form.StopBtnClick();

    // Turned off: the entry goes; one that cannot be changed is told.
    settings.StartAtLaunch = false;
    // Set before the settings are applied, so that this very change fails. The attempt is still
    // recorded, and the system's own words must reach the message.
    next.LoginStartError = "Access is denied.";
    next.Form.ApplySettings(settings);
    ASSERT_EQ(next.LoginStarts.size(), 1u);
    EXPECT_FALSE(next.LoginStarts[0].first);
    ASSERT_EQ(next.Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(next.Dialogs.Messages[0].contains(QStringLiteral("Access is denied."))) << next.Dialogs.Messages[0].toStdString();
}

}  // namespace
