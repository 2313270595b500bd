/*
 * Brings up each real modal box and reads it from a timer that fires inside the box's own event
 * loop, since the call that shows it returns only after it is dismissed. What was read is copied
 * into a plain struct, so the tests compare it once the box is gone.
 */
#include "ui/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct TSeenBox {
    bool Seen = false;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QString Title;
    QString Text;
    QStringList Buttons;
    bool OkIsDefaultAndEscape = false;
};

// Shows a box through `show` and reads it while it is up, then presses OK.
template <typename TShow>
TSeenBox SeeBox(TShow show)
{
    TSeenBox seen;
    // Armed before show(), which blocks. If no message box is the active modal widget when it
    // fires, Seen stays false and the tests stop there.
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.Seen = true;
        seen.Icon = box->icon();
        seen.Title = box->windowTitle();
        seen.Text = box->text();
        for (QAbstractButton* button : box->buttons())
            seen.Buttons << button->text();
        seen.OkIsDefaultAndEscape = box->defaultButton() == box->escapeButton() && box->defaultButton() != nullptr;
        // Clicked last: this ends the box's loop and lets show() return.
        box->defaultButton()->click();
    });
    show();
    return seen;
}

TEST(Dialogs, MessageHasNoIconAndOneOkButton)
{
    TQtDialogs dialogs;
    const TSeenBox box = SeeBox([&] { dialogs.ShowMessage(QStringLiteral("初期化に失敗しました")); });
    ASSERT_TRUE(box.Seen) << "no modal box came up";
    EXPECT_EQ(box.Icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.Title, QApplication::applicationName());
    EXPECT_EQ(box.Text, "初期化に失敗しました");
    EXPECT_EQ(box.Buttons, QStringList{"OK"});
    EXPECT_TRUE(box.OkIsDefaultAndEscape);
}

TEST(Dialogs, ErrorHasTheErrorIcon)
{
    TQtDialogs dialogs;
    const TSeenBox box = SeeBox([&] { dialogs.ShowException(QStringLiteral("timer")); });
    ASSERT_TRUE(box.Seen) << "no modal box came up";
    EXPECT_EQ(box.Icon, QMessageBox::Critical);
    EXPECT_EQ(box.Text, "timer");
    EXPECT_EQ(box.Buttons, QStringList{"OK"});
}

}  // namespace
