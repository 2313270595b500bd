#pragma once

#include "web_rules.h"

#include <string>

// The page and what it loads, served from the program itself: nothing
// comes from elsewhere, so it works on a network without the internet.
// The page is in the window's own words, in the language asked for.
std::string PageHtml(TWebLanguage language, const std::string& port);
std::string PageScript();
std::string PageStyle();

// Text made safe inside HTML, attributes included.
std::string HtmlEscaped(const std::string& text);
