#include "check_report.h"

#include <cstdio>

namespace {

std::string JsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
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
    if (Steps.empty() || Steps.back().Name != "readings")
        return false;
    for (const TCheckStep& step : Steps)
        if (!step.Passed)
            return false;
    return true;
}

std::string ReportText(const TCheckReport& report)
{
    std::string text = "Checking " + report.Port + "\n";
    for (const TCheckStep& step : report.Steps) {
        text += (step.Passed ? "[ ok ] " : "[FAIL] ") + step.Name + ": " + step.Found + "\n";
        if (!step.Advice.empty())
            text += "       " + std::string(step.Passed ? "Note: " : "Try: ") + step.Advice + "\n";
    }
    text += report.ReadingsWork() ? "The board reads.\n" : "The board does not read yet.\n";
    return text;
}

std::string ReportJson(const TCheckReport& report)
{
    std::string json = "{\"port\":" + JsonString(report.Port) +
                       ",\"readings_work\":" + (report.ReadingsWork() ? "true" : "false") + ",\"steps\":[";
    for (std::size_t i = 0; i < report.Steps.size(); ++i) {
        const TCheckStep& step = report.Steps[i];
        json += (i ? ",{" : "{") + std::string("\"step\":") + JsonString(step.Name) +
                ",\"passed\":" + (step.Passed ? "true" : "false") + ",\"found\":" + JsonString(step.Found) +
                ",\"advice\":" + JsonString(step.Advice) + ",\"measured\":{";
        for (std::size_t j = 0; j < step.Figures.size(); ++j)
            json += (j ? "," : "") + JsonString(step.Figures[j].first) + ":" + JsonNumber(step.Figures[j].second);
        json += "}}";
    }
    return json + "]}\n";
}
