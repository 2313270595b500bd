/*
 * Checks two treatments of control and hidden characters: PrintableText rewrites them as visible
 * escapes, while NoteProblem turns the text down with a message and gives an empty string for a
 * good note. CodePoints counts characters, the measure the note limit goes by. The tests share no
 * state.
 */
#include "sensor/printable_text.h"

#include <gtest/gtest.h>

namespace {

struct TShownCase {
    const char* Name;
    // Holds its own length, so the NUL case keeps the b after the zero byte.
    std::string Text;
    std::string Shown;
};

TEST(PrintableText, EscapesWhatCouldDriveOrFoolATerminal)
{
    // Valid characters are escaped by code point, so bytes C2 9B give \x9b; bytes that do not
    // decode are escaped singly, so a cut-short E2 80 gives \xe2\x80. Literals are split where a
    // hex escape would swallow the next b or 3.
    const TShownCase cases[] = {
        {"plain", "glass thermometer 4711", "glass thermometer 4711"},
        {"UTF-8 kept", "K\xc3\xa4ltemittel \xe2\x84\x83 \xf0\x9f\x8c\xa1", "K\xc3\xa4ltemittel \xe2\x84\x83 \xf0\x9f\x8c\xa1"},
        {"backslashes kept", "\\\\.\\COM10", "\\\\.\\COM10"},
        {"escape sequence", "a\x1b[2Jb", "a\\x1b[2Jb"},
        {"line ends and tabs", "a\r\nb\tc", "a\\r\\nb\\tc"},
        {"DEL", "a\x7f" "b", "a\\x7fb"},
        {"C1 control (CSI)", "a\xc2\x9b" "31m", "a\\x9b31m"},
        {"bidi override", "a\xe2\x80\xae" "b", "a\\u{202e}b"},
        {"isolate", "a\xe2\x81\xa6" "b", "a\\u{2066}b"},
        {"zero width space", "a\xe2\x80\x8b" "b", "a\\u{200b}b"},
        {"byte-order mark", "\xef\xbb\xbf" "a", "\\u{feff}a"},
        {"line separator", "a\xe2\x80\xa8" "b", "a\\u{2028}b"},
        {"not UTF-8", "a\xff" "b", "a\\xffb"},
        {"cut short", "a\xe2\x80", "a\\xe2\\x80"},
        {"overlong", "\xc0\x80", "\\xc0\\x80"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"NUL", std::string("a\0b", 3), "a\\x00b"},
    };
    for (const TShownCase& c : cases)
        EXPECT_EQ(PrintableText(c.Text), c.Shown) << c.Name;
}

TEST(PrintableText, ANoteIsOneLineOfPlainTextCountedInCharacters)
{
    EXPECT_EQ(CodePoints("a\xc3\xa4\xe2\x84\x83\xf0\x9f\x8c\xa1"), 4u);
    EXPECT_EQ(CodePoints("a\xff"), std::nullopt);
    std::string thermometers;
    for (int i = 0; i < 200; ++i)
        thermometers += "\xf0\x9f\x8c\xa1";  // two UTF-16 units each
    // 200 characters just fit, though they take 800 bytes; one more is too long.
    EXPECT_EQ(NoteProblem(thermometers, 200), "");
    EXPECT_EQ(NoteProblem(thermometers + "a", 200), "it is longer than 200 characters");
    EXPECT_EQ(NoteProblem("", 200), "");
    for (const char* hidden : {"\x1b", "\n", "\xe2\x80\xae", "\xe2\x80\xaa", "\xe2\x81\xa9", "\xe2\x80\x8f",
                               "\xef\xbb\xbf", "\xe2\x80\xa9", "\xc2\x85"})
        EXPECT_NE(NoteProblem(std::string("ice ") + hidden + "bath", 200).find("a note is one line of plain text"),
                  std::string::npos)
            << PrintableText(hidden);
    EXPECT_EQ(NoteProblem("a\xff", 200), "it is not UTF-8 text");
}

}  // namespace
