// The keyboard as a Windows user expects it: focus follows the run, Space
// and Enter press the focused button, and typing in the port box completes.
#include "form_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class Keyboard : public TShownFormTest {
protected:
    QWidget* Focused() const { return QApplication::focusWidget(); }
};

TEST_F(Keyboard, FocusFollowsTheRun)
{
    EXPECT_EQ(Focused(), Form.StartBtn) << "at start";
    // Press also waits for the link and the store, so the run has really started before the focus
    // is looked at.
    Fixture.Press(Form.StartBtn, Qt::Key_Space);
    ASSERT_TRUE(Fixture.Measuring());
    EXPECT_EQ(Focused(), Form.StopBtn) << "after Start";
    // Tabbing into an editable combo box selects its text. Disabling the focused start button
    // could move the focus on that way, and the selection would remain as the trace.
    EXPECT_FALSE(Form.cbPort->lineEdit()->hasSelectedText()) << "focus never passed through the port box";

    // A stray key while measuring reaches the stop button, not the port name.
    QTest::keyClick(Focused(), Qt::Key_A);
    EXPECT_EQ(Form.cbPort->currentText(), "COM1");
    Fixture.Press(Focused(), Qt::Key_Space);
    EXPECT_TRUE(Fixture.Idle()) << "Space stops the run";
    EXPECT_EQ(Focused(), Form.StartBtn) << "after Stop";

    // The port now refuses to open, so the run ends before it begins: one message is logged and
    // the focus has to come back from wherever the start had put it.
    Fixture.Board.SetOpenFailure("No such file or directory");
    Fixture.Press(Form.StartBtn, Qt::Key_Space);
    ASSERT_EQ(Fixture.Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Fixture.Idle());
    EXPECT_EQ(Focused(), Form.StartBtn) << "after a failed start";
}

TEST_F(Keyboard, FocusReturnsToStartAfterAFailedStartBeginningInThePortBox)
{
    // Starts from another widget, so that the focus on the start button afterwards cannot simply
    // be where the test began.
    Form.cbPort->setFocus();
    Fixture.Board.SetOpenFailure("No such file or directory");
    Fixture.Click(Form.StartBtn);
    ASSERT_EQ(Fixture.Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Focused(), Form.StartBtn);
}

TEST_F(Keyboard, EnterAndKeypadEnterPressTheFocusedButton)
{
    // The main Enter and the keypad's are different key codes, and the keypad one carries its own
    // modifier. Each round ends idle with the focus on the start button, which is where the next
    // one begins.
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
    } keys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& key : keys) {
        Fixture.Press(Focused(), key.Key, key.Modifiers);
        EXPECT_TRUE(Fixture.Measuring()) << "Enter on 測定";
        EXPECT_EQ(Focused(), Form.StopBtn);
        Fixture.Press(Focused(), key.Key, key.Modifiers);
        EXPECT_TRUE(Fixture.Idle()) << "Enter on 停止";
        EXPECT_EQ(Focused(), Form.StartBtn);
    }
}

class PortBoxTyping : public Keyboard {
protected:
    void SetUp() override
    {
        // The list is set and refreshed before the window is shown; the focus is set after the
        // base SetUp, once the window is active. The edit is cleared last, so typing starts from
        // nothing.
        Fixture.Ports = {{"ttyACM0", "USB 2341:0043"}, {"ttyUSB0", "FTDI FT232R USB UART (0403:6001)"}};
        Form.cbPort->RefreshPorts();
        Keyboard::SetUp();
        Form.cbPort->setFocus();
        Edit = Form.cbPort->lineEdit();
        ASSERT_NE(Edit, nullptr);
        Edit->clear();
    }
    QLineEdit* Edit = nullptr;
};

TEST_F(PortBoxTyping, CompletesFromTheFirstMatchingItemInItsOwnLetters)
{
    // Selected is the part the box added, which the next key replaces. Typing "co" shows COM1 with
    // "M1" selected. For "ttyUSB9" the box offers ttyUSB0 after "ttyUSB"; the 9 replaces the
    // selected 0, nothing matches any more, and the text stays as typed.
    const struct {
        const char* Typed;
        const char* Shown;
        const char* Selected;
    } cases[] = {
        {"co", "COM1", "M1"},         {"c", "COM1", "OM1"},     {"COM1", "COM1", ""},
        {"com10", "COM10", ""},       {"tty", "ttyACM0", "ACM0"}, {"ttyu", "ttyUSB0", "SB0"},
        {"ttyUSB9", "ttyUSB9", ""},   {"/dev/x", "/dev/x", ""},
    };
    for (const auto& c : cases) {
        Edit->clear();
        QTest::keyClicks(Edit, c.Typed);
        EXPECT_EQ(Edit->text(), c.Shown) << c.Typed;
        EXPECT_EQ(Edit->selectedText(), c.Selected) << c.Typed;
        EXPECT_EQ(Form.cbPort->currentText(), c.Shown) << c.Typed;
    }
}

TEST_F(PortBoxTyping, DeletingDoesNotCompleteAgain)
{
    QTest::keyClicks(Edit, "co");
    ASSERT_EQ(Edit->text(), "COM1");
    QTest::keyClick(Edit, Qt::Key_Backspace);  // removes the completed part
    // The typed "co" has taken the item's capitals, and only the selected "M1" is gone. Completing
    // again here would put it straight back, and Backspace could never shorten the text.
    EXPECT_EQ(Edit->text(), "CO");
    QTest::keyClick(Edit, Qt::Key_Backspace);
    EXPECT_EQ(Edit->text(), "C");
    QTest::keyClicks(Edit, "o");
    EXPECT_EQ(Edit->text(), "COM1") << "typing completes again";
}

}  // namespace
