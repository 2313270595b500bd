#pragma once

#include "sensor/temp_unit.h"
#include "web_rules.h"

#include <string>

// The page and what it loads, served from the program itself: nothing
// comes from elsewhere, so it works on a network without the internet.
// The page is in the window's own words, in the language asked for.
// `unit` is shown until the browser has a choice of its own.
std::string PageHtml(TWebLanguage language, const std::string& port, TTempUnit unit);
std::string PageScript();
std::string PageStyle();

// Text made safe inside HTML, attributes included.
std::string HtmlEscaped(const std::string& text);
