/*
 * Splits the line in one pass, adding characters to the current word and storing it at each
 * unquoted blank. Quoted parts join whatever touches them, so a'b c'd is the single word "ab cd".
 */
#include "command_words.h"

std::optional<QStringList> SplitCommandWords(const QString& line)
{
    QStringList words;
    QString word;
    // Tells an empty quoted word from no word at all: a '' b gives three words, the second empty.
    bool inWord = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == QLatin1Char('\\')) {
            if (++i == line.size())
                return std::nullopt;
            if (line[i] != QLatin1Char('\n'))  // a backslash and a line end join two lines
                word += line[i];
        } else if (c == QLatin1Char('\'')) {
            const int end = line.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0)
                return std::nullopt;
            word += line.mid(i + 1, end - i - 1);
            // Left on the closing quote; the loop's own step moves past it.
            i = end;
        } else if (c == QLatin1Char('"')) {
            for (++i;; ++i) {
                if (i == line.size())
                    return std::nullopt;
                if (line[i] == QLatin1Char('"'))
                    break;
                // Before any other character the backslash is kept as an ordinary one, so "\n" in
                // double quotes stays two characters.
                if (line[i] == QLatin1Char('\\') && i + 1 < line.size() &&
                    QStringLiteral("\"\\$`").contains(line[i + 1]))
                    ++i;
                word += line[i];
            }
        } else {
            word += c;
        }
    }
    if (inWord)
        words << word;
    return words;
}
