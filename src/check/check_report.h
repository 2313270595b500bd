#pragma once

#include <string>
#include <utility>
#include <vector>

// One step of a board check: what was looked at, whether it passed, what was
// seen or measured, and what to do about a failure.
struct TCheckStep {
    std::string Name;     // port, adapter, board, converter, readings
    bool Passed = false;
    std::string Found;    // one sentence or more
    std::string Advice;   // what to try, where there is something to say
    std::vector<std::pair<std::string, double>> Figures;  // the measurements, for a bug report
};

struct TCheckReport {
    std::string Port;
    std::vector<TCheckStep> Steps;
    // Every step passed, the readings included.
    bool ReadingsWork() const;
};

// The report for a person: a line per step, marked as passed or failed, with
// the advice below a failed one.
std::string ReportText(const TCheckReport& report);
// The same as one JSON object, for a bug report.
std::string ReportJson(const TCheckReport& report);
