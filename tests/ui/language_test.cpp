// English by choice: the window's program switched by its menu, at once, in
// every window open, and remembered; Japanese stays the default.
#include "form_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// QSettings works the path out itself, so the tests reach the per-user INI file on each platform
// without spelling it out.
QString SettingsFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("thermometer"),
                     QStringLiteral("thermometer"))
        .fileName();
}

class Language : public TShownFormTest {
protected:
    // From the menu, as a person chooses; Qt tells the windows through
    // their event queues.
    void Switch()
    {
        Form.LanguageAction->trigger();
        // A null receiver means every object of this thread, so the main window and the history
        // window have both had the event when Switch() returns, and their texts can be read on the
        // next line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }

    void TearDown() override
    {
        // Without this a choice saved by one test, or the broken file another one writes, could
        // decide the language of windows built later. If there is no file, remove() just returns
        // false.
        QFile::remove(SettingsFile());
        TShownFormTest::TearDown();
    }

    // What a person reads in the window and the history window.
    QStringList Texts()
    {
        QStringList texts{Form.windowTitle(),      Form.Label6->text(),        Form.Label4->text(),
                          Form.StartBtn->text(),   Form.StopBtn->text(),       Form.HistoryAction->text(),
                          Form.SaveCsvAction->text(), Form.DiagnoseAction->text(), Form.LanguageAction->text()};
        // The history window has to be open by now: the test that calls this triggers
        // HistoryAction first.
        THistoryWindow* history = Form.HistoryWnd;
        texts << history->windowTitle() << history->SpanBox->itemText(0) << history->SpanBox->itemText(5);
        return texts;
    }
};

// Same order as Texts(): nine from the main window, then the history window's title and its first
// and last span. The language item names the language it leads to, so here it reads &English.
const QStringList Japanese{"デジタル温度計", "接続ポート", "現在の温度", "測定", "停止", "履歴グラフ(&H)…",
                           "CSV に保存(&S)…", "ボードを診断(&D)…", "&English", "温度の履歴 - COM1", "10 分", "1 年"};
const QStringList English{"Digital Thermometer", "Port", "Temperature", "Start", "Stop", "&History graph…",
                          "&Save as CSV…", "&Diagnose the board…", "日本語(&J)", "Temperature History - COM1",
                          "10 minutes", "1 year"};

TEST_F(Language, TheMenuSwitchesEveryTextAtOnceAndBack)
{
    Form.HistoryAction->trigger();
    EXPECT_EQ(Texts(), Japanese) << "Japanese, whatever the system's language";
    EXPECT_EQ(Form.TempPnl->text(), "25.00℃");

    Switch();
    EXPECT_EQ(Texts(), English) << "at once, in the history window too";
    EXPECT_EQ(Form.TempPnl->text(), "25.00℃") << "the temperature's form does not change";
    EXPECT_TRUE(Form.HistoryWnd->LatestLbl->text().startsWith("--.--℃"));

    Switch();
    EXPECT_EQ(Texts(), Japanese);
}

TEST_F(Language, TheChoiceIsRememberedForTheNextStart)
{
    Switch();
    {
        // This window is gone before the switch back, and the one after it is built later, so the
        // start is tested with either choice.
        TFormFixture next;
        EXPECT_EQ(next.Form.windowTitle(), "Digital Thermometer");
        EXPECT_EQ(next.Form.StartBtn->text(), "Start");
    }
    Switch();
    TFormFixture again;
    EXPECT_EQ(again.Form.windowTitle(), "デジタル温度計");
}

TEST_F(Language, AnUnreadableSettingsFileGivesJapanese)
{
    {
        QDir().mkpath(QFileInfo(SettingsFile()).absolutePath());
        QFile file(SettingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the data begins with a zero byte, where a plain C string
        // would end. 2 bytes, 10 for the section line and 12 for the key line make 24, with \x01e
        // as one escaped byte.
        file.write(QByteArray("\x00\xff[language\nlanguage=\x01en\n", 24));
    }
    TFormFixture next;
    EXPECT_EQ(next.Form.windowTitle(), "デジタル温度計");
}

// The English texts fit the designed controls at the designed size: each
// button's text within the button, the port's label clear of the port box.
TEST_F(Language, TheEnglishTextsFitTheDesignedControls)
{
    Switch();
    for (QPushButton* button : {Form.StartBtn, Form.StopBtn}) {
        // The text must leave 12 pixels to spare: in a button 75 wide it may take 63.
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 12, button->width())
            << button->text().toStdString();
        EXPECT_EQ(button->geometry().width(), 75) << "no control moves";
    }
    EXPECT_LT(Form.Label6->geometry().right(), Form.cbPort->geometry().left());
    EXPECT_LE(Form.Label4->geometry().right(), Form.TempPnl->geometry().right());
    EXPECT_EQ(Form.size(), QSize(345, 193));
    Switch();
}

TEST_F(Language, MessagesComeInEnglishToo)
{
    Switch();
    Fixture.Board.SetFault(TSimBoard::TFault::NoConverter);
    Fixture.Click(Form.StartBtn);
    ASSERT_EQ(Fixture.Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Fixture.Dialogs.Messages[0].startsWith("Initialisation failed\n")) << Fixture.Dialogs.Messages[0].toStdString();
    EXPECT_FALSE(Fixture.Dialogs.Messages[0].contains(QRegularExpression(QStringLiteral("[\\x{3040}-\\x{30ff}]"))))
        << "no kana left in it";
    Switch();
}

}  // namespace
