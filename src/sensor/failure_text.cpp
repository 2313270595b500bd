/*
 * Turns a link failure into one line of text: the place, a colon, then either fixed words or the
 * system's own reason. One table of words for each language holds the fixed parts. The kind of
 * failure picks among them, refined by the refusal for a port that did not open and by the echo
 * fault for a missing board.
 */
#include "failure_text.h"

namespace {

// The tables below fill these fields by position, so a new field must take the same place in both.
// Denied and Busy are added straight after the reason and bring their own space or bracket.
struct TWords {
    const char* Denied;
    const char* Busy;
    const char* NotSerial;
    const char* NoConverter;
    const char* CtsStuckOn;
    const char* CtsStuckOff;
};

constexpr TWords Japanese = {
    "（dialout グループに入ると使えます: sudo usermod -aG dialout $USER の後、再ログイン）",
    "（ほかのプログラムが使用中です）",
    "シリアルポートではありません",
    "温度センサーが応答しません（接続とインターフェースの電源を確認してください）",
    "CTS が常にオンです（ボードがつながっていないか、CTS を読めないアダプターです。ttyACM などの CDC-ACM アダプターは CTS を読めません）",
    "CTS が常にオフです（ボードがつながっていないか、電源が入っていません）",
};

constexpr TWords English = {
    " (join the dialout group: sudo usermod -aG dialout $USER, then log in again)",
    " (another program is using it)",
    "not a serial port",
    "the temperature converter does not answer (check the wiring and the interface's power)",
    "CTS stays on (no board is connected, or the adapter does not report CTS, as CDC-ACM adapters such as ttyACM "
    "do not)",
    "CTS stays off (no board is connected, or it has no power)",
};

}  // namespace

std::string FailureText(const TLinkFailure& failure, TLanguage language)
{
    const TWords& words = language == TLanguage::Japanese ? Japanese : English;
    std::string text = failure.Where + ": ";
    switch (failure.Kind) {
    case TLinkFailure::NoConverter: return text + words.NoConverter;
    case TLinkFailure::NoBoard:
        return text + (failure.Echo == TEchoFault::CtsStuckOn ? words.CtsStuckOn : words.CtsStuckOff);
    case TLinkFailure::Open:
        if (failure.Refusal == TOpenRefusal::NotSerial)
            return text + words.NotSerial;
        // A busy port reads like "/dev/ttyUSB0: Device or resource busy (another program is using
        // it)"; a refusal that is neither denied nor busy ends after the reason.
        text += failure.Reason;
        if (failure.Refusal == TOpenRefusal::Denied)
            text += words.Denied;
        else if (failure.Refusal == TOpenRefusal::Busy)
            text += words.Busy;
        return text;
    case TLinkFailure::LineCall:
    case TLinkFailure::None: break;
    }
    return text + failure.Reason;
}

std::string StartFailureTitle(const TLinkFailure& failure)
{
    return failure.Kind == TLinkFailure::NoBoard ? "no interface board found" : "cannot start";
}
