/*
 * Checks what the window shows: the temperature text and red column after readings and after none,
 * the designed picture, the fonts, and where keyboard focus goes. Each test builds its own
 * TFormFixture, most of them drive its Form through ShowTemp or ShowNoReading, and State gathers
 * the panel's text and the column's geometry for ExpectState to compare. The last test goes by the
 * pixels of a grabbed picture instead, so it also catches a column that has the right geometry but
 * is painted wrongly.
 */
#include "form_fixture.h"
#include "ui/design_fonts.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// After ShowTemp, Top plus Height is the column's foot, 162 while the tube stays where the form
// puts it; a change to one field of an expected row needs the opposite change to the other.
struct TColumnState {
    QString Text;
    int Height;
    int Top;
};

TColumnState State(const TForm1& form)
{
    return {form.TempPnl->text(), form.TempShape->height(), form.TempShape->y()};
}

// All three fields are checked even when the first differs, and `what` tells which case of a loop
// failed.
void ExpectState(const TForm1& form, const TColumnState& expected, const std::string& what)
{
    const TColumnState shown = State(form);
    EXPECT_EQ(shown.Text, expected.Text) << what;
    EXPECT_EQ(shown.Height, expected.Height) << what;
    EXPECT_EQ(shown.Top, expected.Top) << what;
}

TEST(ShowTemp, TextFromTheValueColumnClampedToTheTube)
{
    TFormFixture fixture;
    // Height is 50 plus the whole degrees, cut toward zero and held between 0 and 150; Top is 162
    // less Height. So -905 gives 50 - 9 = 41 and 121, -99 still gives 50, and 10239 would give 152
    // but stops at 150. The text is not clamped.
    const struct {
        std::int32_t Hundredths;
        TColumnState Expected;
    } cases[] = {
        {2500, {"25.00℃", 75, 87}},     {2499, {"24.99℃", 74, 88}},     {0, {"0.00℃", 50, 112}},
        {1, {"0.01℃", 50, 112}},        {99, {"0.99℃", 50, 112}},       {-1, {"-0.01℃", 50, 112}},
        {-99, {"-0.99℃", 50, 112}},     {-100, {"-1.00℃", 49, 113}},    {-905, {"-9.05℃", 41, 121}},
        {5000, {"50.00℃", 100, 62}},    {10000, {"100.00℃", 150, 12}},  {10239, {"102.39℃", 150, 12}},
        {-5000, {"-50.00℃", 0, 162}},   {-5100, {"-51.00℃", 0, 162}},   {-10240, {"-102.40℃", 0, 162}},
    };
    for (const auto& c : cases) {
        fixture.Form.ShowTemp(c.Hundredths);
        ExpectState(fixture.Form, c.Expected, std::to_string(c.Hundredths));
        EXPECT_EQ(fixture.Form.TempShape->x(), 41);
        EXPECT_EQ(fixture.Form.TempShape->width(), 8);
    }
}

TEST(ShowTemp, ColumnFollowsAMovedTube)
{
    TFormFixture fixture;
    // The foot lies 150 below the tube's y: 20 + 150 = 170, less a height of 75 is 95. A column
    // placed by fixed coordinates would stay at 87.
    fixture.Form.TempShapeFrame->move(40, 20);
    fixture.Form.ShowTemp(2500);
    ExpectState(fixture.Form, {"25.00℃", 75, 95}, "tube at 20");
    fixture.Form.ShowTemp(-9000);
    ExpectState(fixture.Form, {"-90.00℃", 0, 170}, "tube at 20, below the scale");
}

TEST(Window, ShowsTheDesignedPictureBeforeAnyReading)
{
    TFormFixture fixture;
    TForm1& form = fixture.Form;
    // The designed top is 88, where ShowTemp(2500) would give 87, so this also tells the designed
    // picture from a drawn reading.
    ExpectState(form, {"25.00℃", 75, 88}, "designed");
    EXPECT_EQ(form.windowTitle(), "デジタル温度計");
    EXPECT_EQ(form.size(), QSize(345, 193));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.cbPort->currentText(), "COM1");
    EXPECT_TRUE(fixture.Idle());

    form.show();
    // Qt reports a focus widget only while a window of the application is active, so the focus
    // checks must wait for activation.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.StartBtn);
    QTest::keyClick(&form, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.cbPort) << "the stop button is disabled, the panel takes no focus";
}

TEST(Window, DesignedFontsResolveToInstalledGothicFonts)
{
    TFormFixture fixture;
    const QFontInfo panel(fixture.Form.TempPnl->font());
    const QFontInfo window(fixture.Form.font());
    // A Japanese system names the IPA fonts in Japanese.
    EXPECT_TRUE(panel.family() == "IPAGothic" || panel.family() == "IPAゴシック") << panel.family().toStdString();
    const QFontMetrics digits(fixture.Form.TempPnl->font());
    EXPECT_EQ(digits.horizontalAdvance('1'), digits.horizontalAdvance('W')) << "fixed pitch";
    EXPECT_TRUE(window.family() == "IPAPGothic" || window.family() == "IPA Pゴシック") << window.family().toStdString();
    EXPECT_EQ(fixture.Form.font().family(), DesignFonts::Proportional());
    // "℃" and the Japanese captions have glyphs: they never fall back to boxes.
    EXPECT_TRUE(QFontMetrics(fixture.Form.TempPnl->font()).inFont(QChar(0x2103)));
    for (const QChar c : QStringLiteral("現在の温度接続ポート測定停止"))
        EXPECT_TRUE(QFontMetrics(fixture.Form.font()).inFont(c)) << c.unicode();
}

TEST(Window, NoReadingEmptiesTheColumnUntilTheNextReading)
{
    TFormFixture fixture;
    fixture.Form.ShowNoReading();
    ExpectState(fixture.Form, {"--.--℃", 0, 162}, "no reading");
    fixture.Form.ShowTemp(-905);
    ExpectState(fixture.Form, {"-9.05℃", 41, 121}, "recovered");
}

// The red column as drawn: red from its top down, tube white above it.
TEST(Window, ColumnIsDrawnWhereShowTempPutsIt)
{
    TFormFixture fixture;
    TForm1& form = fixture.Form;
    const QColor red(Qt::red);
    const QColor white(Qt::white);
    // The columns' tops come to 87, 132 and 22, so each picture has tube both above and below the
    // top to look at.
    for (const std::int32_t t : {2500, -2000, 9000}) {
        form.ShowTemp(t);
        const QImage picture = form.grab().toImage();
        const int top = form.TempShape->y();
        const int foot = top + form.TempShape->height();
        // TempShape is 8 wide from x 41, but its last pixel column, 48, shows the tube's outline,
        // which is checked separately below.
        for (int x = 41; x <= 47; ++x) {
            EXPECT_EQ(picture.pixelColor(x, top), red) << t << " at x " << x;
            EXPECT_EQ(picture.pixelColor(x, foot - 2), red) << t << " at x " << x;
            EXPECT_EQ(picture.pixelColor(x, top - 1), white) << t << " at x " << x;
        }
        EXPECT_EQ(picture.pixelColor(40, top), QColor(Qt::black)) << "tube outline";
        EXPECT_EQ(picture.pixelColor(48, top), QColor(Qt::black)) << "tube outline";
    }
}

}  // namespace
