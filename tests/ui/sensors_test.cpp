// Several sensors in the window: the [sensors] section of the settings file,
// the designed window left as it is with one sensor, the strip under it with
// more, the panel's sensor chosen by a click, the tray's tooltip, the
// history's series, and the dialog that finds the converters and names the
// sensors.
#include "form_fixture.h"

#include "ui/history_graph.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

// Turns degrees into the converter's raw counts, 320 to a degree: 21 gives 6720 and -17.5 gives
// -5600. The cast drops any fraction, and the result fits 16 bits only below 102.4 degrees either
// way.
constexpr std::int16_t Raw(double degrees)
{
    return static_cast<std::int16_t>(degrees * 320);
}

// The user's settings file, as a person would write it by hand.
void WriteSettings(const char* text)
{
    // The path is asked from the program's own settings object, so the window under test reads
    // this very file. Its folder may not exist yet, and Truncate replaces whatever an earlier step
    // wrote. A failed ASSERT leaves only this helper, not the test that called it.
    QFile file(ThermometerSettings().fileName());
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.fileName().toStdString();
    file.write(text);
}

// Gives the file as it stands on disk, so a test can check the written lines themselves and not
// just what the program reads back. A file that cannot be opened gives an empty text.
QString SettingsText()
{
    QFile file(ThermometerSettings().fileName());
    // Lines end as the system ends them.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).remove(QLatin1Char('\r')) : QString();
}

// The lines are in the order of their inputs, so index 0, 1 and 2 in the tests below are fridge,
// freezer and outside.
constexpr const char* ThreeSensorsText = "[sensors]\n0x68-1=fridge\n0x68-2=freezer\n0x69-1=outside\n";

// Eleven lines go in, three come out as sensors and eight are skipped. Of two lines that clash
// over a name or an input the first one wins. 69-3 shows that the 0x may be left out, which is
// also why 68-1 clashes with 0x68-1.
TEST(SensorSettings, TheSectionGivesTheSensorsAndSkipsWhatCannotBeOne)
{
    WriteSettings("[General]\npanel_sensor=0x6A-2\n"
                  "[alarm]\nupper=30\n"
                  "[sensors]\n"
                  "0x68-1=fridge\n"
                  "0x6a-2=freezer\n"     // a small letter is an address all the same
                  "69-3=\n"              // no name: the address and channel
                  "0x70-1=attic\n"       // past the family's last address
                  "0x68-5=cellar\n"      // no fifth channel
                  "0x68-2x=garage\n"     // not quite an input: never read as 0x68-2
                  "shed=0x68-3\n"        // no input at all
                  "0x68-3=bad name\n"    // a blank is no part of a name
                  "0x68-4=a23456789012345678901234567890123\n"  // 33 characters
                  "0x69-1=fridge\n"      // a name a line before has
                  "68-1=again\n");        // an input a line before has
    TSettingsFile file;
    const TAppSettings settings = file.Load();
    const std::vector<TSensorPick> expected{{0x68, 1, "fridge"}, {0x69, 3, ""}, {0x6A, 2, "freezer"}};
    EXPECT_EQ(settings.Sensors, expected) << "in the order of their inputs";
    ASSERT_TRUE(settings.PanelInput);
    EXPECT_EQ(*settings.PanelInput, std::make_pair(0x6A, 2));
    // Limits are kept in hundredths of a degree, so 30 in the file becomes 3000.
    EXPECT_EQ(settings.Alarm.Upper, 3000) << "the rest of the file is read as before";
    // Compared as sets, because the order in which the skipped lines are told does not matter
    // here.
    const std::set<QString> skipped(file.SkippedSensors().begin(), file.SkippedSensors().end());
    const std::set<QString> wanted{"0x70-1=attic", "0x68-5=cellar", "0x68-2x=garage", "shed=0x68-3",
                                   "0x68-3=bad name", "0x68-4=a23456789012345678901234567890123",
                                   "0x69-1=fridge", "68-1=again"};
    EXPECT_EQ(skipped, wanted);
    // One bad value for each skipped line; the sets above would hide a line that was told twice.
    EXPECT_EQ(file.BadValues().size(), 8);
    for (const QString& bad : file.BadValues())
        EXPECT_TRUE(bad.startsWith("sensors/")) << bad.toStdString() << ": the command line refuses only alarm/ lines";
}

// An input without a name is written under its own address and channel, since a line needs a
// value. It therefore reads back named "0x68-2" and not with the empty name that was saved.
TEST(SensorSettings, AreWrittenALineAnInputAndReadBack)
{
    TAppSettings settings;
    settings.Sensors = {{0x68, 1, "fridge"}, {0x68, 2, ""}, {0x6F, 4, "outside_2"}};
    settings.PanelInput = std::make_pair(0x6F, 4);
    TSettingsFile file;
    file.Save(settings);
    const QString text = SettingsText();
    EXPECT_TRUE(text.contains("[sensors]\n0x68-1=fridge\n0x68-2=0x68-2\n0x6F-4=outside_2\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("panel_sensor=0x6F-4")) << text.toStdString();
    // A fresh object does the reading, so the values come from the disk and not from the one that
    // saved them.
    const TAppSettings read = TSettingsFile().Load();
    const std::vector<TSensorPick> expected{{0x68, 1, "fridge"}, {0x68, 2, "0x68-2"}, {0x6F, 4, "outside_2"}};
    EXPECT_EQ(read.Sensors, expected);
    EXPECT_EQ(read.PanelInput, settings.PanelInput);

    settings.Sensors.clear();
    settings.PanelInput.reset();
    file.Save(settings);
    // The same file held three sensors a moment ago, so Save has to remove old lines and not just
    // write new ones. The key panel_sensor has no final s and could not match this search.
    EXPECT_FALSE(SettingsText().contains("sensors")) << "no sensors chosen: no section";
    EXPECT_TRUE(TSettingsFile().Load().Sensors.empty());
}

// The designed window, as a picture.
QImage Picture(TForm1& form)
{
    // Both pictures are brought to one format, because QImage counts images of different formats
    // as unequal whatever their pixels are.
    return form.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(OneSensor, TheWindowIsTheDesignedOneToThePixel)
{
    // Taken in a block of its own, before any sensor is written: the window takes its sensors from
    // the file when it is built, so the first one has to be made without them.
    QImage designed;
    {
        TFormFixture fixture;
        EXPECT_EQ(fixture.Form.size(), QSize(345, 193));
        // isVisibleTo tells whether the strip would show along with the form. The form itself is
        // not shown here, so isVisible would be false for any child and prove nothing.
        EXPECT_FALSE(fixture.Form.Strip->isVisibleTo(&fixture.Form));
        designed = Picture(fixture.Form);
    }
    // One sensor chosen, named: the same window.
    WriteSettings("[sensors]\n0x68-1=fridge\n");
    TFormFixture fixture;
    TForm1& form = fixture.Form;
    EXPECT_EQ(form.size(), QSize(345, 193));
    // Equal minimum and maximum mean that the user cannot resize the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.Strip->isVisibleTo(&form));
    EXPECT_TRUE(Picture(form) == designed) << "not a pixel changes";

    fixture.Click(form.StartBtn);
    fixture.Sample = Raw(21);
    fixture.Tick();
    ASSERT_EQ(form.Engine.Sensors().size(), 1u);
    EXPECT_EQ(form.Engine.Sensors()[0].Name, "fridge");
    EXPECT_EQ(form.TempPnl->text(), "21.00℃");
    EXPECT_EQ(form.size(), QSize(345, 193)) << "measuring keeps it";
    ASSERT_TRUE(form.Tray);
    // With one sensor the tooltip is a single line that begins with the temperature and leaves out
    // the sensor's name.
    EXPECT_TRUE(form.Tray->Icon.toolTip().startsWith("21.00℃  ")) << "the tooltip of one sensor, as before";
    EXPECT_EQ(form.Tray->Icon.toolTip().count('\n'), 0);
}

// The three sensors' settings, written before the window reads them.
struct TThreeSensorsWritten {
    // Done in a constructor because ThreeSensors names this base before TShownFormTest. Bases are
    // built in that order, so the file is there before the form reads it; turned round, the form
    // would come up with no sensors.
    TThreeSensorsWritten() { WriteSettings(ThreeSensorsText); }
};

TEST(ThreeSensorsPicture, TheDesignedPartIsTheDesignedWindow)
{
    QImage designed;
    {
        TFormFixture one;
        designed = Picture(one.Form);
    }
    TThreeSensorsWritten written;
    TFormFixture fixture;
    const QImage picture = Picture(fixture.Form);
    // The strip only adds height. The copy below cuts off the designed 345 by 193 part to compare
    // it alone.
    ASSERT_EQ(picture.size(), QSize(345, 193 + TSensorStrip::HeightFor(3)));
    EXPECT_TRUE(picture.copy(0, 0, 345, 193) == designed);
}

// A board with two converters: 0x68 and 0x69, two channels each.
class ThreeSensors : private TThreeSensorsWritten, public TShownFormTest {
protected:
    // The sources read Samples each time they are asked, so a test changes the next reading by
    // assigning to the array. The converter at 0x68 gets a source for each channel, while the one
    // at 0x69 gets a single source for both of its channels.
    ThreeSensors()
    {
        Fixture.Board.Converter().SetSampleSource(1, [this] { return Samples[0]; });
        Fixture.Board.Converter().SetSampleSource(2, [this] { return Samples[1]; });
        Fixture.Board.AddConverter(0x69, 2).SetSampleSource([this] { return Samples[2]; });
    }

    // The strip's texts from first to last, to compare all of them at once; a missing, extra or
    // misplaced entry fails as well as a wrong temperature.
    QStringList StripTexts() const
    {
        QStringList texts;
        for (const QPushButton* entry : Form.Strip->Entries)
            texts << entry->text();
        return texts;
    }
    // Start takes no reading of its own, so it needs the tick to give each sensor its first value.
    void Measure()
    {
        Fixture.Click(Form.StartBtn);
        Fixture.Tick();
    }

    // In the order of the strip. Each value differs, so sensors that got mixed up show in the
    // texts.
    std::int16_t Samples[3] = {Raw(4), Raw(-18), Raw(9)};
};

TEST_F(ThreeSensors, TheStripGrowsTheWindowUnderTheDesignedOne)
{
    EXPECT_EQ(Form.size(), QSize(345, 193 + TSensorStrip::HeightFor(3)));
    EXPECT_EQ(Form.minimumSize(), Form.maximumSize()) << "still a fixed size";
    ASSERT_TRUE(Form.Strip->isVisible());
    EXPECT_EQ(Form.Strip->y(), 193);
    // Before the first reading an entry has its name and the same dashes that the panel shows for
    // a missing reading.
    EXPECT_EQ(StripTexts(), QStringList({"fridge --.--℃", "freezer --.--℃", "outside --.--℃"}));
    EXPECT_TRUE(Form.Strip->Entries[0]->isChecked()) << "the first is the panel's";

    Measure();
    ASSERT_EQ(Form.Engine.Sensors().size(), 3u);
    EXPECT_EQ(StripTexts(), QStringList({"fridge 4.00℃", "freezer -18.00℃", "outside 9.00℃"}));
    EXPECT_EQ(Form.TempPnl->text(), "4.00℃");
    // The panel's sensor drives the column as well: 4 + 50 = 54.
    EXPECT_EQ(Form.TempShape->height(), 54);
}

TEST_F(ThreeSensors, AClickMakesOneThePanelsAndIsRemembered)
{
    Measure();
    QTest::mouseClick(Form.Strip->Entries[1], Qt::LeftButton);
    // No tick comes between the click and these checks, so the panel has to show the reading
    // already kept for that sensor. The column follows it: -18 + 50 = 32.
    EXPECT_EQ(Form.PanelSensor, 1u);
    EXPECT_EQ(Form.TempPnl->text(), "-18.00℃") << "its latest reading at once";
    EXPECT_EQ(Form.TempShape->height(), 32);
    EXPECT_TRUE(Form.Strip->Entries[1]->isChecked());
    EXPECT_FALSE(Form.Strip->Entries[0]->isChecked());
    EXPECT_NE(QApplication::focusWidget(), Form.Strip->Entries[1]) << "the focus stays on the buttons";

    Samples[0] = Raw(5);
    Samples[1] = Raw(-17.5);
    Fixture.Tick();
    EXPECT_EQ(Form.TempPnl->text(), "-17.50℃");
    EXPECT_EQ(StripTexts()[0], "fridge 5.00℃");
    // Written at the click, while the run is still on, and by input rather than by position in the
    // strip.
    EXPECT_TRUE(SettingsText().contains("panel_sensor=0x68-2"));
    Fixture.Click(Form.StopBtn);
    Form.close();

    // A second window reads the file afresh and has to turn the input 0x68-2 back into index 1.
    TFormFixture next;
    EXPECT_EQ(next.Form.PanelSensor, 1u) << "the panel's sensor at the next start";
}

TEST_F(ThreeSensors, TheTraysTooltipListsEverySensor)
{
    Measure();
    ASSERT_TRUE(Form.Tray);
    const QStringList lines = Form.Tray->Icon.toolTip().split('\n');
    // One line with the port, then one for each of the three sensors.
    ASSERT_EQ(lines.size(), 4) << Form.Tray->Icon.toolTip().toStdString();
    EXPECT_TRUE(lines[0].endsWith("  COM1")) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), QStringList({"fridge  4.00℃", "freezer  -18.00℃", "outside  9.00℃"}));
}

TEST_F(ThreeSensors, AnAlarmNamesItsSensor)
{
    TAppSettings settings = Form.Settings;
    // In hundredths, so the limit is 5.00 degrees: 9.00 is over it, 4.00 and -18.00 are not, and
    // exactly one notice may come.
    settings.Alarm.Upper = 500;  // only the outside is above
    Form.ApplySettings(settings);
    Measure();
    ASSERT_EQ(Fixture.Notices.size(), 1u);
    EXPECT_EQ(Fixture.Notices[0].Title, "outside: 温度が上限を超えました");
    EXPECT_TRUE(Fixture.Notices[0].Text.contains("センサー outside")) << Fixture.Notices[0].Text.toStdString();
    EXPECT_EQ(Form.Strip->Entries[2]->palette().color(QPalette::ButtonText), QColor(Qt::red));
    EXPECT_NE(Form.Strip->Entries[0]->palette().color(QPalette::ButtonText), QColor(Qt::red));
    EXPECT_TRUE(Form.Tray->Icon.toolTip().contains("outside  9.00℃（警報）"));
    ASSERT_EQ(Form.AlarmSpans.size(), 1u);
    // The span carries the sensor's identity, so the alarm can be told apart from those of the
    // other sensors.
    EXPECT_EQ(Form.AlarmSpans[0].Sensor, Form.Engine.Sensors()[2].Id);
}

TEST_F(ThreeSensors, TheHistoryDrawsASeriesEachAndHidesOne)
{
    Measure();
    Samples[0] = Raw(6);
    Fixture.Tick();
    Form.HistoryAction->trigger();
    // The history comes from the store, so its work has to be finished before the window's series
    // are looked at.
    Fixture.SyncStore();
    THistoryWindow* window = Form.HistoryWnd;
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->LegendBoxes.size(), 3u);
    QStringList names;
    for (const QCheckBox* box : window->LegendBoxes)
        names << box->text();
    EXPECT_EQ(names, QStringList({"fridge", "freezer", "outside"}));
    ASSERT_EQ(window->Graph->Series().size(), 3u);
    // A set keeps equal colours once, so a size of 3 means that no two series share one.
    std::set<QRgb> colours;
    for (const THistoryGraph::TSeries& series : window->Graph->Series()) {
        // Two ticks were taken, and each made a bucket of its own in each series.
        EXPECT_EQ(series.Buckets.size(), 2u);
        colours.insert(series.Colour.rgb());
    }
    EXPECT_EQ(colours.size(), 3u) << "each in its own colour";
    EXPECT_EQ(window->Graph->Series()[0].Colour, QColor(Qt::red)) << "the first in the thermometer's red";
    EXPECT_TRUE(window->LatestLbl->text().startsWith("6.00℃（")) << "the first sensor's figures";
    EXPECT_EQ(window->FiguresOfLbl->text(), "fridge:");

    window->LegendBoxes[0]->setChecked(false);
    ASSERT_EQ(window->Graph->Series().size(), 2u);
    // With the first series hidden the list moves up and freezer is at index 0, yet it must keep
    // the colour of sensor 1. Colours go by sensor and not by place in the list.
    EXPECT_EQ(window->Graph->Series()[0].Colour, THistoryGraph::SeriesColour(1)) << "each keeps its colour";
    EXPECT_EQ(window->Graph->Series()[1].Colour, THistoryGraph::SeriesColour(2));
    EXPECT_TRUE(window->LatestLbl->text().startsWith("-18.00℃（")) << "the figures of the first shown";
    EXPECT_EQ(window->FiguresOfLbl->text(), "freezer:");
    // A tick brings new readings into the graph, which must not bring back the series that was
    // switched off.
    Fixture.Tick();
    EXPECT_EQ(window->Graph->Series().size(), 2u) << "hidden until ticked again";
    window->LegendBoxes[0]->setChecked(true);
    EXPECT_EQ(window->Graph->Series().size(), 3u);
}

TEST_F(ThreeSensors, TheCsvHasARowASensorATick)
{
    Measure();
    QTemporaryDir folder;
    // Stands for the name the user would pick in the save dialog.
    Fixture.Dialogs.SaveAs = folder.filePath("temperature.csv");
    Form.SaveCsvAction->trigger();
    // The file is opened only after the store's work is done; before that it might be missing or
    // half written.
    Fixture.SyncStore();
    QFile file(Fixture.Dialogs.SaveAs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // The heading and three rows, for the single tick that was taken; the newline at the end is
    // dropped by SkipEmptyParts.
    ASSERT_EQ(lines.size(), 4) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "time,celsius,raw_celsius,sensor");
    // Only the end of the row is compared, since the time at its start changes from run to run.
    // The two temperatures are equal because no calibration is set.
    EXPECT_TRUE(lines[1].endsWith(",4.00,4.00,fridge")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(",-18.00,-18.00,freezer")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(",9.00,9.00,outside")) << lines[3].toStdString();
}

TEST_F(ThreeSensors, TheCalibrationIsThePanelSensors)
{
    Measure();
    QTest::mouseClick(Form.Strip->Entries[2], Qt::LeftButton);
    Form.CalibrateAction->trigger();
    ASSERT_TRUE(Form.CalibrateDlg);
    // The title follows the entry clicked last, not the first sensor.
    EXPECT_EQ(Form.CalibrateDlg->windowTitle(), "校正 - outside");
    Form.CalibrateDlg->close();
}

// The dialog, as a person uses it: the bus is searched when it opens.
class SensorsDialog : public ThreeSensors {
protected:
    // The search runs on the link's thread, so without Sync the table would be looked at before
    // the answers are in. The result is null when the action opened no dialog, so the tests check
    // it first.
    TSensorsDialog* Open()
    {
        Form.SensorsAction->trigger();
        Fixture.Sync();  // the search on the link's thread
        return Form.SensorsDlg;
    }
    // Ticks the input as well as naming it. A negative row means that the input is not in the
    // table; the ASSERT then ends this helper before it touches an item that is not there.
    void Name(TSensorsDialog* dialog, std::int32_t address, std::int32_t channel, const QString& name)
    {
        const int row = dialog->RowOf(address, channel);
        ASSERT_GE(row, 0);
        dialog->Inputs->item(row, 0)->setCheckState(Qt::Checked);
        dialog->Inputs->item(row, 1)->setText(name);
    }
};

TEST_F(SensorsDialog, ListsTheConvertersFoundAndTheirChannels)
{
    TSensorsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "センサー - COM1");
    EXPECT_FALSE(Fixture.Board.PortOpen()) << "the port is closed after the search";
    // The rows go by converter and then by channel: two converters with four channels make eight,
    // and the last one is channel 4 of 0x69, although only two of its channels are set up on this
    // board.
    ASSERT_EQ(dialog->Inputs->rowCount(), 8) << "four channels a converter, wired or not";
    EXPECT_EQ(dialog->Inputs->item(0, 0)->text(), "0x68 チャンネル 1");
    EXPECT_EQ(dialog->Inputs->item(7, 0)->text(), "0x69 チャンネル 4");
    const struct {
        std::int32_t Address, Channel;
        bool Ticked;
        const char* Name;
    } rows[] = {{0x68, 1, true, "fridge"}, {0x68, 2, true, "freezer"}, {0x68, 3, false, ""},
                {0x69, 1, true, "outside"}, {0x69, 2, false, ""}};
    for (const auto& row : rows) {
        const int r = dialog->RowOf(row.Address, row.Channel);
        ASSERT_GE(r, 0);
        // Ticks and names come from the settings, so channels found on the bus but not chosen are
        // listed unticked and without a name.
        EXPECT_EQ(dialog->Inputs->item(r, 0)->checkState() == Qt::Checked, row.Ticked) << r;
        EXPECT_EQ(dialog->Inputs->item(r, 1)->text(), row.Name) << r;
    }
    EXPECT_TRUE(dialog->SaveBtn->isEnabled());
    dialog->CancelBtn->click();
    EXPECT_EQ(Form.Settings.Sensors.size(), 3u) << "Cancel keeps what was chosen";
}

TEST_F(SensorsDialog, RefusesANameThatIsNoneOrIsGivenTwice)
{
    TSensorsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    const struct {
        const char* Name;
        const char* Told;
    } refused[] = {{"bad name", "「bad name」はセンサーの名前にできません。"},
                   {"冷蔵庫", "「冷蔵庫」はセンサーの名前にできません。"},
                   {"a23456789012345678901234567890123", "「a23456789012345678901234567890123」はセンサーの名前にできません。"},
                   {"freezer", "「freezer」という名前が二つあります。"},
                   {"0x68-1", "「0x68-1」という名前が二つあります。"}};
    // An input left without a name goes by its address and channel. That is why the last case,
    // which types 0x68-1 for another input, counts as a name given twice.
    Name(dialog, 0x68, 1, "");  // called 0x68-1 by default
    for (const auto& name : refused) {
        // The dialog stays open through all the cases, so the messages are cleared for each one to
        // be counted alone.
        Fixture.Dialogs.Messages.clear();
        Name(dialog, 0x69, 2, QString::fromUtf8(name.Name));
        dialog->SaveBtn->click();
        ASSERT_EQ(Fixture.Dialogs.Messages.size(), 1u) << name.Name;
        EXPECT_TRUE(Fixture.Dialogs.Messages[0].startsWith(QString::fromUtf8(name.Told)))
            << Fixture.Dialogs.Messages[0].toStdString();
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays for another name";
        EXPECT_EQ(Form.Settings.Sensors.size(), 3u) << "nothing kept";
    }
}

TEST_F(SensorsDialog, SavedSensorsAreKeptShownAndReadAtTheNextStart)
{
    TSensorsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // The blanks around the name are cut off on saving, while a blank inside a name is refused.
    Name(dialog, 0x69, 2, " cellar ");
    dialog->SaveBtn->click();
    EXPECT_TRUE(Fixture.Dialogs.Messages.empty());
    const std::vector<TSensorPick> expected{{0x68, 1, "fridge"}, {0x68, 2, "freezer"}, {0x69, 1, "outside"},
                                            {0x69, 2, "cellar"}};
    EXPECT_EQ(Form.Settings.Sensors, expected);
    EXPECT_TRUE(SettingsText().contains("0x69-2=cellar"));
    // The strip and the window follow the new choice at once, without a restart.
    EXPECT_EQ(Form.Strip->Entries.size(), 4u);
    EXPECT_EQ(Form.size(), QSize(345, 193 + TSensorStrip::HeightFor(4)));
    Samples[2] = Raw(12);
    Measure();
    ASSERT_EQ(Form.Engine.Sensors().size(), 4u);
    EXPECT_EQ(Form.Engine.Sensors()[3].Name, "cellar");
    EXPECT_EQ(StripTexts()[3], "cellar 12.00℃") << "both channels of 0x69 read the same sample here";
}

TEST_F(SensorsDialog, OnlyTheFirstInputUnnamedIsTheOneSensorOfBefore)
{
    TSensorsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // Unticks the two other sensors, which leaves 0x68 channel 1 alone. With its name emptied as
    // well, the choice equals having no [sensors] section, so an empty list is kept and the window
    // goes back to its designed size.
    for (const auto& [address, channel] : {std::make_pair(0x68, 2), std::make_pair(0x69, 1)})
        dialog->Inputs->item(dialog->RowOf(address, channel), 0)->setCheckState(Qt::Unchecked);
    Name(dialog, 0x68, 1, "");
    dialog->SaveBtn->click();
    EXPECT_TRUE(Form.Settings.Sensors.empty());
    EXPECT_FALSE(SettingsText().contains("[sensors]"));
    EXPECT_EQ(Form.size(), QSize(345, 193));
    EXPECT_FALSE(Form.Strip->isVisible());
}

TEST_F(SensorsDialog, WhileMeasuringItIsOff)
{
    Measure();
    Form.SensorsAction->trigger();
    EXPECT_FALSE(Form.SensorsDlg) << "the bus is the run's";
    // Shift+F10 opens the context menu from the keyboard; the action must be in it, but disabled.
    const QStringList items = MenuShownBy([&] { QTest::keyClick(Form.StopBtn, Qt::Key_F10, Qt::ShiftModifier); });
    EXPECT_TRUE(items.contains("センサー(&N)… [off]")) << items.join('|').toStdString();
}

TEST(SensorsDialogBus, SaysWhyNothingWasFound)
{
    const struct {
        const char* What;
        std::function<void(TSimBoard&)> Set;
        const char* Said;
    } cases[] = {
        {"no converter", [](TSimBoard& board) { board.SetFault(TSimBoard::TFault::NoConverter); },
         "バスに変換器が見つかりません。"},
        {"no board", [](TSimBoard& board) { board.SetCts(TSimBoard::TCts::StuckOff); },
         "ボードを読めないので、変換器を探せません。"},
        {"no port", [](TSimBoard& board) { board.SetOpenFailure("No such file or directory"); },
         "ボードを読めないので、変換器を探せません。"},
    };
    for (const auto& c : cases) {
        // A new window and board for each case, so that a fault set in one does not carry over
        // into the next.
        TFormFixture fixture;
        c.Set(fixture.Board);
        fixture.Form.SensorsAction->trigger();
        fixture.Sync();
        ASSERT_TRUE(fixture.Form.SensorsDlg) << c.What;
        TSensorsDialog& dialog = *fixture.Form.SensorsDlg;
        EXPECT_TRUE(dialog.StateLbl->text().startsWith(QString::fromUtf8(c.Said))) << c.What << ": "
                                                                                   << dialog.StateLbl->text().toStdString();
        // No sensors are chosen here, so the table falls back to 0x68 channel 1, marked as not
        // answering, and is never left empty.
        ASSERT_EQ(dialog.Inputs->rowCount(), 1) << c.What << ": the one sensor of before";
        EXPECT_EQ(dialog.Inputs->item(0, 0)->text(), "0x68 チャンネル 1（応答なし）") << c.What;
        EXPECT_FALSE(fixture.Board.PortOpen()) << c.What;
        dialog.close();
    }
}

TEST(SensorsFile, BadLinesAreToldAndNeverRead)
{
    WriteSettings("[sensors]\n0x68-1=fridge\n0x68-2=fridge\n0x70-1=attic\n0x69-1=outside\n");
    TFormFixture fixture;
    // Added after the window was built, which is early enough because the converters are first
    // needed at Start. The outside sensor is on it.
    fixture.Board.AddConverter(0x69, 2);
    QCoreApplication::processEvents();  // the message comes once the window is up
    ASSERT_EQ(fixture.Dialogs.Messages.size(), 1u);
    const QString message = fixture.Dialogs.Messages[0];
    EXPECT_TRUE(message.startsWith("設定ファイルの [sensors] の次の行は使えないので、飛ばしました。")) << message.toStdString();
    EXPECT_TRUE(message.contains("0x68-2=fridge"));
    EXPECT_TRUE(message.contains("0x70-1=attic"));
    fixture.Click(fixture.Form.StartBtn);
    fixture.Tick();
    // Four lines less the two skipped ones. The fridge must be the one on channel 1, because the
    // earlier line keeps the name.
    ASSERT_EQ(fixture.Form.Engine.Sensors().size(), 2u);
    EXPECT_EQ(fixture.Form.Engine.Sensors()[0].Name, "fridge");
    EXPECT_EQ(fixture.Form.Engine.Sensors()[0].Id.Channel, 1);
    EXPECT_EQ(fixture.Form.Engine.Sensors()[1].Name, "outside");
}

}  // namespace
