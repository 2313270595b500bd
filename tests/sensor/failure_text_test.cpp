/*
 * Pins the wording of a failed link for the user: the full text in Japanese and English, and the
 * title of a failed start. The failures are built by hand, so no port, board or link takes part.
 * The text begins with where it happened, followed by the system's reason or by a sentence of the
 * program's own, with a hint chosen from the kind, the open refusal or the echo fault.
 */
#include "sensor/failure_text.h"

#include <gtest/gtest.h>

namespace {

TEST(FailureText, SaysWhereAndWhyInTheUsersLanguage)
{
    using F = TLinkFailure;
    using R = TOpenRefusal;
    // A system reason stays as the system gave it in both languages, and the translated hint
    // follows in brackets. Busy and Denied have a hint; System and a failed line call have none,
    // so both columns are the same there.
    const struct {
        TLinkFailure Failure;
        const char* Japanese;
        const char* English;
    } cases[] = {
        {{F::Open, R::System, false, "/dev/ttyS9", "No such file or directory"},
         "/dev/ttyS9: No such file or directory", "/dev/ttyS9: No such file or directory"},
        {{F::Open, R::Busy, false, "/dev/ttyUSB0", "Device or resource busy"},
         "/dev/ttyUSB0: Device or resource busy（ほかのプログラムが使用中です）",
         "/dev/ttyUSB0: Device or resource busy (another program is using it)"},
        {{F::Open, R::Denied, false, "/dev/ttyUSB0", "Permission denied"},
         "/dev/ttyUSB0: Permission denied（dialout グループに入ると使えます: sudo usermod -aG dialout $USER の後、再ログイン）",
         "/dev/ttyUSB0: Permission denied (join the dialout group: sudo usermod -aG dialout $USER, then log in again)"},
        {{F::Open, R::NotSerial, false, "/dev/watchdog", ""}, "/dev/watchdog: シリアルポートではありません",
         "/dev/watchdog: not a serial port"},
        {{F::NoConverter, R::None, false, "COM1", ""},
         "COM1: 温度センサーが応答しません（接続とインターフェースの電源を確認してください）",
         "COM1: the temperature converter does not answer (check the wiring and the interface's power)"},
        {{F::LineCall, R::None, true, "ttyUSB0", "Input/output error"}, "ttyUSB0: Input/output error",
         "ttyUSB0: Input/output error"},
        {{F::NoBoard, R::None, false, "ttyACM0", "", TEchoFault::CtsStuckOn},
         "ttyACM0: CTS が常にオンです（ボードがつながっていないか、CTS を読めないアダプターです。ttyACM などの "
         "CDC-ACM アダプターは CTS を読めません）",
         "ttyACM0: CTS stays on (no board is connected, or the adapter does not report CTS, as CDC-ACM adapters "
         "such as ttyACM do not)"},
        {{F::NoBoard, R::None, false, "COM3", "", TEchoFault::CtsStuckOff},
         "COM3: CTS が常にオフです（ボードがつながっていないか、電源が入っていません）",
         "COM3: CTS stays off (no board is connected, or it has no power)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureText(c.Failure, TLanguage::Japanese), c.Japanese);
        EXPECT_EQ(FailureText(c.Failure, TLanguage::English), c.English);
    }
}

// A missing board has a title of its own, so that nobody goes looking for a
// converter on a port where there is no board at all.
TEST(FailureText, AMissingBoardIsNamedInTheTitle)
{
    // Both failures name COM1 and give no reason, so the difference in title can come just from
    // the kind or the echo fault.
    const TLinkFailure noBoard{TLinkFailure::NoBoard, TOpenRefusal::None, false, "COM1", "", TEchoFault::CtsStuckOn};
    const TLinkFailure noConverter{TLinkFailure::NoConverter, TOpenRefusal::None, false, "COM1", ""};
    EXPECT_EQ(StartFailureTitle(noBoard), "no interface board found");
    EXPECT_EQ(StartFailureTitle(noConverter), "cannot start");
}

}  // namespace
