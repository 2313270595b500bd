/*
 * Checks SplitCommandWords against a table of lines and the words expected from each. Quotes and
 * backslashes group or escape characters, while a semicolon, $( ) and backticks stay plain text.
 * An unclosed quote or a trailing backslash gives nullopt, which differs from the empty list that
 * an empty line gives.
 */
#include "cli/command_words.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandWords, SplitAsAShellSplitsAndNothingMore)
{
    const struct {
        const char* Line;
        std::optional<QStringList> Words;
    } cases[] = {
        {"mail -s alarm root", QStringList{"mail", "-s", "alarm", "root"}},
        {"  spaced\tout  ", QStringList{"spaced", "out"}},
        {"sh -c 'echo \"$HOME\" >> log'", QStringList{"sh", "-c", "echo \"$HOME\" >> log"}},
        {"\"a b\" c\\ d", QStringList{"a b", "c d"}},
        {"\"say \\\"hi\\\" \\n\"", QStringList{"say \"hi\" \\n"}},
        {"ab'cd'\"ef\"", QStringList{"abcdef"}},
        {"''", QStringList{""}},
        {"notify; rm -rf /", QStringList{"notify;", "rm", "-rf", "/"}},
        {"$(reboot) `id`", QStringList{"$(reboot)", "`id`"}},
        {"", QStringList{}},
        {"'open", std::nullopt},
        {"\"open", std::nullopt},
        {"trailing\\", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandWords(QString::fromUtf8(c.Line)), c.Words) << c.Line;
}

}  // namespace
