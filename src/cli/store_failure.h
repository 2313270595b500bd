#pragma once

#include <QString>

#include <cstdio>
#include <string>

class TSqliteError;

// The store's path as a command shows it, its control characters escaped.
std::string ShownStore(const QString& store);
// Says on `err` what kept the store from being used for `doing` ("read the
// calibration"): a file that is not a store, or is damaged (exit 1: it is
// left as it is), or another failure (exit 2).
int StoreFailed(const QString& store, const std::string& doing, const TSqliteError& error, std::FILE* err);
