/*
 * Turns a finished board check into text for a person or JSON for a bug report. Both build each
 * sentence with TextOf, which puts a part's source into the wanted language and then fills in its
 * arguments. ReportJson passes no language, so its sentences stay in English.
 */
#include "check_report.h"

#include "sensor/json_string.h"

#include <QtGlobal>

#include <cstdio>

namespace {

// "%1 to %2" with its arguments in place; a %n without an argument stays.
std::string Substituted(const std::string& text, const std::vector<std::string>& args)
{
    // One pass from left to right: what an argument brings in is not looked at again, so a "%1"
    // inside a system's message stays as it is.
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // Just one digit counts: "%12" is the first argument followed by "2". With one argument
        // given, "%2" is copied unchanged, and so is a "%" that ends the text.
        if (text[i] == '%' && next >= '1' && next <= '9' && static_cast<std::size_t>(next - '1') < args.size()) {
            result += args[static_cast<std::size_t>(next - '1')];
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::string In(const TCheckLanguage& language, const char* source)
{
    // An empty std::function throws when called, so it is tested first.
    return language ? language(source) : std::string(source);
}

// The steps' names as a person reads them.
const char* StepName(const std::string& name)
{
    // QT_TRANSLATE_NOOP only marks the literal for the translation tools and returns it unchanged;
    // In does the translating.
    static const char* const names[] = {QT_TRANSLATE_NOOP("TBoardCheck", "port"),
                                        QT_TRANSLATE_NOOP("TBoardCheck", "adapter"),
                                        QT_TRANSLATE_NOOP("TBoardCheck", "board"),
                                        QT_TRANSLATE_NOOP("TBoardCheck", "converter"),
                                        QT_TRANSLATE_NOOP("TBoardCheck", "channels"),
                                        QT_TRANSLATE_NOOP("TBoardCheck", "readings")};
    for (const char* known : names)
        if (name == known)
            return known;
    // An unknown name is shown as it is. The pointer leads into the caller's string, which must
    // outlive its use.
    return name.c_str();
}

std::string JsonNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

}  // namespace

bool TCheckReport::ReadingsWork() const
{
    // Passed steps alone are not enough: a check that was ended early can hold nothing but passed
    // steps, so the last one must be the readings.
    if (Steps.empty() || Steps.back().Name != "readings")
        return false;
    for (const TCheckStep& step : Steps)
        if (!step.Passed)
            return false;
    return true;
}

std::string TextOf(const TCheckSentence& sentence, const TCheckLanguage& language)
{
    // Translated before the arguments go in, so a translation may put %2 ahead of %1.
    std::string text;
    for (const TCheckText& part : sentence)
        text += Substituted(In(language, part.Source), part.Args);
    return text;
}

// A step's line starts with its mark, seven columns wide in either language,
// so that the advice below lines up with what was found.
std::string ReportText(const TCheckReport& report, const TCheckLanguage& language)
{
    std::string text = Substituted(In(language, QT_TRANSLATE_NOOP("TBoardCheck", "Checking %1")), {report.Port}) + "\n";
    for (const TCheckStep& step : report.Steps) {
        text += In(language, step.Passed ? QT_TRANSLATE_NOOP("TBoardCheck", "[ ok ] ")
                                         : QT_TRANSLATE_NOOP("TBoardCheck", "[FAIL] ")) +
                Substituted(In(language, QT_TRANSLATE_NOOP("TBoardCheck", "%1: %2")),
                            {In(language, StepName(step.Name)), TextOf(step.Found, language)}) +
                "\n";
        // A passed step can carry advice too, shown as a note. The seven spaces match the width of
        // "[ ok ] ".
        if (!step.Advice.empty())
            text += "       " +
                    Substituted(In(language, step.Passed ? QT_TRANSLATE_NOOP("TBoardCheck", "Note: %1")
                                                         : QT_TRANSLATE_NOOP("TBoardCheck", "Try: %1")),
                                {TextOf(step.Advice, language)}) +
                    "\n";
    }
    text += In(language, report.ReadingsWork() ? QT_TRANSLATE_NOOP("TBoardCheck", "The board reads.")
                                               : QT_TRANSLATE_NOOP("TBoardCheck", "The board does not read yet.")) +
            "\n";
    return text;
}

std::string ReportJson(const TCheckReport& report)
{
    std::string json = "{\"port\":" + JsonString(report.Port) +
                       ",\"readings_work\":" + (report.ReadingsWork() ? "true" : "false") + ",\"steps\":[";
    for (std::size_t i = 0; i < report.Steps.size(); ++i) {
        const TCheckStep& step = report.Steps[i];
        // Names stay the untranslated keys here. The std::string is needed because two character
        // pointers cannot be added.
        json += (i ? ",{" : "{") + std::string("\"step\":") + JsonString(step.Name) +
                ",\"passed\":" + (step.Passed ? "true" : "false") + ",\"found\":" + JsonString(TextOf(step.Found)) +
                ",\"advice\":" + JsonString(TextOf(step.Advice)) + ",\"measured\":{";
        for (std::size_t j = 0; j < step.Figures.size(); ++j)
            json += (j ? "," : "") + JsonString(step.Figures[j].first) + ":" + JsonNumber(step.Figures[j].second);
        json += "}}";
    }
    return json + "]}\n";
}
