// The board check from the window's context menu: on the port in the port
// box, only while no run is under way, on the link's thread, with a report
// in the window's language that can be copied.
#include "form_fixture.h"
#include "held_reading.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <thread>

namespace {

class Diagnose : public TShownFormTest {
protected:
    QString DiagnoseItem()
    {
        const QStringList items = MenuShownBy([&] { QTest::keyClick(Form.StartBtn, Qt::Key_F10, Qt::ShiftModifier); });
        for (const QString& item : items)
            if (item.startsWith(QStringLiteral("ボードを診断")))
                return item;
        return {};
    }
};

TEST_F(Diagnose, ChecksThePortInTheBoxAndShowsACopyableReport)
{
    Form.cbPort->setCurrentText(QStringLiteral("ttyUSB3"));
    std::string described;
    Form.DescribePortsWith([&](const std::string& port) {
        described = port;
        TPortFacts facts;
        facts.Device = "/dev/ttyUSB3";
        facts.Exists = facts.Serial = true;
        facts.Driver = "ftdi_sio";
        return facts;
    });
    Fixture.Board.ClearRecord();
    Form.DiagnoseAction->trigger();
    ASSERT_NE(Form.CheckDlg.data(), nullptr);
    EXPECT_TRUE(Form.CheckDlg->isVisible());
    EXPECT_EQ(Form.CheckDlg->windowTitle(), QStringLiteral("ボードの診断 - ttyUSB3"));
    EXPECT_TRUE(Form.CheckDlg->isModal()) << "the window's buttons wait for it";
    Fixture.Sync();
    EXPECT_EQ(described, "ttyUSB3");
    EXPECT_EQ(Fixture.Board.OpenedPorts(), std::vector<std::string>{"ttyUSB3"});
    EXPECT_FALSE(Fixture.Board.PortOpen()) << "closed again after the check";
    for (const std::thread::id caller : Fixture.Board.CallingThreads())
        EXPECT_NE(caller, std::this_thread::get_id()) << "no line call on the window's thread";

    const QString report = Form.CheckDlg->ReportEdit->toPlainText();
    EXPECT_TRUE(report.startsWith(QStringLiteral("ttyUSB3 の診断\n[ OK ] ポート：ttyUSB3 は /dev/ttyUSB3 で、シリアル"
                                                 "デバイスです。ドライバーは ftdi_sio\n")))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("ボードは読めます。\n")));
    EXPECT_EQ(Form.CheckDlg->StatusLbl->text(), QStringLiteral("ボードは読めます。"));
    EXPECT_TRUE(Form.CheckDlg->ReportEdit->isReadOnly());
    ASSERT_TRUE(Form.CheckDlg->CopyBtn->isEnabled());
    QTest::mouseClick(Form.CheckDlg->CopyBtn, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), report);

    QTest::mouseClick(Form.CheckDlg->CloseBtn, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(Form.CheckDlg.data(), nullptr);
    EXPECT_TRUE(Fixture.Idle());
    EXPECT_EQ(DiagnoseItem(), QStringLiteral("ボードを診断(&D)…"));
}

// A failing check says so in the dialog; the report names the step.
TEST_F(Diagnose, AFailedCheckShowsWhichStepFailed)
{
    Fixture.Board.SetCts(TSimBoard::TCts::StuckOff);
    Form.DiagnoseAction->trigger();
    Fixture.Sync();
    ASSERT_NE(Form.CheckDlg.data(), nullptr);
    EXPECT_EQ(Form.CheckDlg->StatusLbl->text(), QStringLiteral("ボードはまだ読めません。"));
    EXPECT_TRUE(Form.CheckDlg->ReportEdit->toPlainText().contains(
        QStringLiteral("\n[失敗] ボード：データ線がどうなっても CTS はオフのままです")))
        << Form.CheckDlg->ReportEdit->toPlainText().toStdString();
    Form.CheckDlg->close();
}

// The report speaks the window's language: switched with the report shown,
// every step is shown again in the language chosen, figures, names and
// commands as they are; what is copied is what is shown.
TEST_F(Diagnose, TheReportSwitchesLanguageWithTheWindow)
{
    Form.cbPort->setCurrentText(QStringLiteral("ttyUSB0"));
    Form.DescribePortsWith([](const std::string&) {
        TPortFacts facts;
        facts.Device = "/dev/ttyUSB0";
        facts.Exists = facts.Serial = true;
        facts.Driver = "ch341-uart";
        return facts;
    });
    Fixture.Board.Converter().SetAddress(0x6B);  // the readings step fails, with its advice
    Form.DiagnoseAction->trigger();
    Fixture.Sync();
    ASSERT_NE(Form.CheckDlg.data(), nullptr);
    const auto shown = [this] { return Form.CheckDlg->ReportEdit->toPlainText(); };
    const QString japanese = shown();
    const QRegularExpression steps[] = {
        QRegularExpression(QStringLiteral("^ttyUSB0 の診断$")),
        QRegularExpression(QStringLiteral("^\\[ OK \\] ポート：ttyUSB0 は /dev/ttyUSB0 で、シリアルデバイスです。ドライバーは ch341-uart$")),
        QRegularExpression(QStringLiteral("^\\[ OK \\] アダプター：線の操作 1 回に [0-9.]+ / [0-9.]+ / [0-9.]+ ms かかります")),
        QRegularExpression(QStringLiteral("^       注：CH340/CH341 はモデム線を変化したときに送るので")),
        QRegularExpression(QStringLiteral("^\\[ OK \\] ボード：データ線は両方向とも CTS を通って戻り")),
        QRegularExpression(QStringLiteral("^\\[ OK \\] 変換器：0x6B で MCP342x が応答し、設定 0x99")),
        QRegularExpression(QStringLiteral("^\\[ OK \\] チャンネル：0x6B のチャンネル 1〜4 は 25.00 / 25.00 / 25.00 / 25.00 ℃$")),
        QRegularExpression(QStringLiteral("^       注：2 チャンネルの変換器")),
        QRegularExpression(QStringLiteral("^\\[失敗\\] 測定：センサー 0x68:1 を読む 0x68 では何も応答しませんが、0x6B で変換器が応答します$")),
        QRegularExpression(QStringLiteral("^       対処：変換器のアドレスピン（Adr0 と Adr1）を 0x68 に設定するか")),
        QRegularExpression(QStringLiteral("^ボードはまだ読めません。$")),
    };
    const QStringList lines = japanese.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), static_cast<int>(std::size(steps))) << japanese.toStdString();
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(steps[i].match(lines[i]).hasMatch()) << lines[i].toStdString();

    Form.LanguageAction->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const QString english = shown();
    EXPECT_TRUE(english.startsWith(QStringLiteral("Checking ttyUSB0\n[ ok ] port: ttyUSB0 is /dev/ttyUSB0, a serial "
                                                  "device; driver ch341-uart\n[ ok ] adapter: a line call takes ")))
        << english.toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("\n       Note: a CH340/CH341 sends its modem lines")));
    EXPECT_TRUE(english.contains(QStringLiteral("\n[FAIL] readings: nothing answers at 0x68, where the sensor 0x68:1 "
                                                "is read; converters answer at 0x6B\n")))
        << english.toStdString();
    EXPECT_TRUE(english.endsWith(QStringLiteral("\nThe board does not read yet.\n")));
    EXPECT_EQ(Form.CheckDlg->StatusLbl->text(), QStringLiteral("The board does not read yet."));
    QTest::mouseClick(Form.CheckDlg->CopyBtn, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), english);

    Form.LanguageAction->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(shown(), japanese) << "and back, figures and all";
    Form.CheckDlg->close();
}

// Closing the dialog, or the window, while the check is under way ends it
// after the reading in hand: nobody waits for ten readings on a slow adapter.
TEST_F(Diagnose, ClosingItEndsTheCheckAfterTheReadingInHand)
{
    for (const bool closeTheWindow : {false, true}) {
        const auto held = std::make_shared<THeldReading>();
        Fixture.Board.Converter().SetSampleSource([held] { return (*held)(); });
        Fixture.Board.Converter().ClearLog();
        Form.DiagnoseAction->trigger();
        held->AwaitReached();  // the converter step's read-back
        // Closing the window waits for the link: the reading goes on once
        // the check is no longer wanted.
        std::thread letGo([held, wanted = Form.CheckWanted] {
            while (wanted->load())
                std::this_thread::yield();
            held->Let();
        });
        if (closeTheWindow)
            Form.close();
        else
            Form.CheckDlg->reject();
        letGo.join();
        Fixture.Sync();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The reading in hand is of channel 1 (read again while its result
        // is not yet new); the check goes on to no other channel, so to
        // none of the readings that come after the channels.
        bool otherChannel = false;
        for (const TBusTransaction& transaction : Fixture.Board.Converter().Transactions())
            otherChannel = otherChannel || (transaction.size() > 1 && transaction[0].Value == 0xD0 &&
                                            transaction[1].Value != 0x99);
        EXPECT_FALSE(otherChannel) << "no reading after the one in hand; closing the window: " << closeTheWindow;
        EXPECT_FALSE(Fixture.Board.PortOpen());
    }
}

// While a run has the port, the check is offered but cannot be chosen, and
// asked for anyway it does nothing.
TEST_F(Diagnose, NotWhileARunIsUnderWay)
{
    Fixture.Click(Form.StartBtn);
    ASSERT_TRUE(Fixture.Measuring());
    EXPECT_EQ(DiagnoseItem(), QStringLiteral("ボードを診断(&D)… [off]"));
    Fixture.Board.ClearRecord();
    Form.DiagnoseClick();
    Fixture.Sync();
    EXPECT_EQ(Form.CheckDlg.data(), nullptr);
    EXPECT_TRUE(Fixture.Board.OpenedPorts().empty());
    Fixture.Click(Form.StopBtn);
    EXPECT_EQ(DiagnoseItem(), QStringLiteral("ボードを診断(&D)…"));
}

// An empty port box is said in a box, before anything reaches the link.
TEST_F(Diagnose, AnEmptyPortBoxIsSaidAndNothingIsChecked)
{
    Form.cbPort->setCurrentText(QString());
    Fixture.Board.ClearRecord();
    Form.DiagnoseAction->trigger();
    Fixture.Sync();
    EXPECT_EQ(Form.CheckDlg.data(), nullptr);
    ASSERT_EQ(Fixture.Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Fixture.Dialogs.Messages[0].startsWith(QStringLiteral("接続ポートが空です")));
    EXPECT_TRUE(Fixture.Board.OpenedPorts().empty());
}

}  // namespace
