/*
 * Builds the page from files held in the program as Qt resources. PageHtml loads the template and
 * fills its marks, names in double braces, one after another: first the fixed texts in one of two
 * languages, then the port, the language and the unit. The port arrives as free text, so it is
 * escaped before it goes in. The script and the style are returned just as they are stored.
 */
#include "web_page.h"

#include <QFile>

#include <iterator>

namespace {

// The window's texts, Japanese and as its English translation has them.
const struct {
    // The name of the mark in the template, without its braces. A key with no mark there changes
    // nothing.
    const char* Key;
    const char* Japanese;
    const char* English;
} Texts[] = {
    {"title", "デジタル温度計", "Digital Thermometer"},
    {"temperature", "現在の温度", "Temperature"},
    {"history", "温度の履歴", "Temperature History"},
    {"alarmHigh", "温度が上限を超えました", "Temperature above the upper limit"},
    {"alarmLow", "温度が下限を下回りました", "Temperature below the lower limit"},
    {"alarmNoReading", "測定値が届きません", "No readings"},
    {"span10m", "10 分", "10 minutes"},
    {"span1h", "1 時間", "1 hour"},
    {"span24h", "24 時間", "24 hours"},
    {"span7d", "7 日", "7 days"},
    {"span30d", "30 日", "30 days"},
    {"span1y", "1 年", "1 year"},
    {"latest", "最新", "Latest"},
    {"lowest", "最低", "Lowest"},
    {"highest", "最高", "Highest"},
    {"mean", "平均", "Mean"},
    {"saveCsv", "CSV に保存…", "Save as CSV…"},
    {"unitLabel", "単位", "Unit"},
};

// A resource that cannot be opened gives an empty string and no error, so a misspelt name shows up
// only as empty content.
std::string Resource(const char* name)
{
    QFile file(QStringLiteral(":/web/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The search goes on behind the value just put in, so a value that contains its own key cannot
// make the loop run forever.
void ReplaceAll(std::string& text, const std::string& key, const std::string& value)
{
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

}  // namespace

// Reads the input one character at a time and writes to a separate string, so an ampersand written
// here is not escaped a second time.
std::string HtmlEscaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string PageHtml(TWebLanguage language, const std::string& port, TTempUnit unit)
{
    const bool japanese = language == TWebLanguage::Japanese;
    std::string page = Resource("index.html");
    for (const auto& text : Texts)
        ReplaceAll(page, std::string("{{") + text.Key + "}}", japanese ? text.Japanese : text.English);
    const std::string shown = HtmlEscaped(port);
    ReplaceAll(page, "{{portLabel}}", (japanese ? "ポート " : "Port ") + shown);
    // The closing braces belong to the key, so this cannot match the start of the portLabel mark.
    ReplaceAll(page, "{{port}}", shown);
    ReplaceAll(page, "{{lang}}", japanese ? "ja" : "en");
    ReplaceAll(page, "{{unit}}", UnitLetter(unit));
    return page;
}

std::string PageScript()
{
    return Resource("page.js");
}

std::string PageStyle()
{
    return Resource("page.css");
}
