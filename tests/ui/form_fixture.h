#pragma once

#include "sim/scripted_ticks.h"
#include "sim/sim_board.h"
#include "ui/dialogs.h"
#include "ui/unit1.h"

#include <QApplication>
#include <QMenu>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include <vector>

// Answers the modal boxes at once and remembers what they said.
class TDialogLog final : public TDialogs {
public:
    void ShowMessage(const QString& text) override
    {
        Messages.push_back(text);
        if (WhileShown)
            WhileShown();
    }
    void ShowException(const QString& message) override { Errors.push_back(message); }
    QString AskSaveFileName(const QString& proposed) override
    {
        Proposed.push_back(proposed);
        return SaveAs;
    }

    std::vector<QString> Messages;
    std::vector<QString> Errors;
    std::vector<QString> Proposed;
    QString SaveAs;  // what the file dialog answers; empty: cancelled
    std::function<void()> WhileShown;  // runs while a message box would be up
};

// The real window on the simulated board, calibrated by a scripted tick
// counter to one read per wait unit. Its port list is `Ports`; it keeps its
// readings in a store of its own, in a folder made for the test, unless
// given another.
struct TFormFixture {
    // Where notifications go: to `Notices`, or to the desktop as in the
    // program.
    enum class TNotices { Logged, Desktop };

    explicit TFormFixture(const QString& storePath = {}, TNotices notices = TNotices::Logged)
        : Ticks(TScriptedTicks::Calibrating(1)), Board(std::ref(Ticks)),
          Form(Board, Dialogs, [this] { return Ports; }, storePath.isEmpty() ? StorePath() : storePath)
    {
        Form.Engine.Link().AwaitIdle();  // the calibration, which the window sent at once
        Board.SetRecording(true);
        Board.Converter().SetSampleSource([this] { return Sample; });
        if (notices == TNotices::Logged)
            Form.NotifyWith([this](const TForm1::TNotice& notice) { Notices.push_back(notice); });
        // The tests never touch the login of whoever runs them.
        Form.StartAtLoginWith([this](bool on, const std::string& program) {
            LoginStarts.emplace_back(on, program);
            return LoginStartError;
        });
    }

    QString StorePath() const { return Folder.filePath(QStringLiteral("readings.sqlite")); }
    // The same for the store's thread, until what came back asks for no more.
    void SyncStore()
    {
        do
            Form.Store().AwaitIdle();
        while (Form.Store().Deliver());
    }

    // Waits for the watching thread to say whether a recording holds the
    // port, then for the link's thread to finish every request sent so far,
    // and shows what came back, as the window's event loop would; then the
    // same for the store's (a run starts once the store has said which
    // calibration is in force).
    void Sync()
    {
        Form.AwaitWatcher();
        Form.Engine.Link().AwaitIdle();
        Form.Engine.Link().Deliver();
        SyncStore();
    }
    void Click(QPushButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        Sync();
    }
    void Press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(widget, key, modifiers);
        Sync();
    }
    void Tick()
    {
        Form.Timer1Timer();
        Sync();
    }

    bool Idle() const
    {
        return Form.StartBtn->isEnabled() && !Form.StopBtn->isEnabled() && !Form.Timer1->Enabled() &&
               !Board.PortOpen();
    }
    bool Measuring() const
    {
        return !Form.StartBtn->isEnabled() && Form.StopBtn->isEnabled() && Form.Timer1->Enabled() &&
               Board.PortOpen();
    }

    QTemporaryDir Folder;  // first: the window's store may be in it
    std::int16_t Sample = 8000;
    std::vector<TPortInfo> Ports;
    TScriptedTicks Ticks;
    TSimBoard Board;
    TDialogLog Dialogs;
    TForm1 Form;
    std::vector<TForm1::TNotice> Notices;  // the notifications, in order
    std::vector<std::pair<bool, std::string>> LoginStarts;  // the login entry set or removed
    std::string LoginStartError;  // what setting it answers
};

// Tests on the window shown and active, as a person has it; closed after.
class TShownFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        Form.show();
        QApplication::setActiveWindow(&Form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    }
    void TearDown() override { Form.close(); }

    // Runs `open` and returns the texts of the popup menu it brought up, a
    // disabled item's with " [off]" after it.
    QStringList MenuShownBy(const std::function<void()>& open)
    {
        QStringList texts;
        QTimer look;  // gone with this call, whether or not a menu came
        look.setSingleShot(true);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* action : menu->actions())
                    texts << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" [off]"));
                menu->close();
            }
        });
        look.start(0);
        open();
        return texts;
    }

    TFormFixture Fixture;
    TForm1& Form = Fixture.Form;
};
