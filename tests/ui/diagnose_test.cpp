// The board check from the window's context menu: on the port in the port
// box, only while no run is under way, on the link's thread, with a report
// that can be copied.
#include "form_fixture.h"
#include "held_reading.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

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
    EXPECT_TRUE(report.startsWith(QStringLiteral("Checking ttyUSB3\n[ ok ] port: ttyUSB3 is /dev/ttyUSB3, a serial "
                                                 "device; driver ftdi_sio\n")))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("The board reads.\n")));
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
    EXPECT_TRUE(Form.CheckDlg->ReportEdit->toPlainText().contains(QStringLiteral("\n[FAIL] board: CTS stays off")));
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
        std::size_t reads = 0;
        for (const TBusTransaction& transaction : Fixture.Board.Converter().Transactions())
            reads += !transaction.empty() && transaction[0].Value == 0xD1;
        EXPECT_EQ(reads, 1u) << "no reading after the one in hand; closing the window: " << closeTheWindow;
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
