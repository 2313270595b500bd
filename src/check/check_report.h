#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// A part of a sentence of a check's report: English, with %1, %2 ... where
// what was found or measured goes (a number with its unit, a port, driver
// or group name, a command, the system's own words), which no language
// changes. The sources are marked for translation in the context
// "TBoardCheck", so that the window shows the report in its own language.
struct TCheckText {
    const char* Source = "";
    std::vector<std::string> Args;
};
// A sentence: its parts, written one after the other.
using TCheckSentence = std::vector<TCheckText>;

// One step of a board check: what was looked at, whether it passed, what was
// seen or measured, and what to do about a failure.
struct TCheckStep {
    std::string Name;       // port, adapter, board, converter, readings
    bool Passed = false;
    TCheckSentence Found;   // one sentence or more
    TCheckSentence Advice;  // what to try, where there is something to say
    std::vector<std::pair<std::string, double>> Figures;  // the measurements, for a bug report
};

struct TCheckReport {
    std::string Port;
    std::vector<TCheckStep> Steps;
    // Every step passed, the readings included.
    bool ReadingsWork() const;
};

// A text of the report in a language: its source translated (or, with no
// language given, the English source as it is).
using TCheckLanguage = std::function<std::string(const char* source)>;
std::string TextOf(const TCheckSentence& sentence, const TCheckLanguage& language = {});

// The report for a person: a line per step, marked as passed or failed, with
// the advice below a failed one; in English unless a language is given.
std::string ReportText(const TCheckReport& report, const TCheckLanguage& language = {});
// The same as one JSON object, for a bug report, in English.
std::string ReportJson(const TCheckReport& report);
