#pragma once

#include "web/http_server.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The web server asked for on the command line: --http [ADDR:]PORT and the
// options that go with it. Beyond this machine a login is needed; the
// password, key and certificate are read from their files here, at start.
struct THttpChoice {
    std::optional<THttpSetup> Setup;  // none: no --http
    QString Error;                    // why the options are refused, naming the option
    QStringList Warnings;             // what the person should know, each naming the option
};

// `option` gives an option's value by its long name (none when not given).
THttpChoice ChooseHttp(const std::function<std::optional<QString>(const char* name)>& option);
