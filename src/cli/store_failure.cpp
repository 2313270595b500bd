/*
 * Words the message for a store that could not be used and picks the exit code by the kind of
 * failure: ExitBadOption for a corrupt file, ExitNoStart for anything else. Paths and error texts
 * pass through PrintableText before they are shown.
 */
#include "store_failure.h"

#include "command_line_run.h"
#include "sensor/printable_text.h"
#include "store/sqlite_db.h"

#include <QDir>

std::string ShownStore(const QString& store)
{
    return PrintableText(QDir::toNativeSeparators(store).toUtf8().toStdString());
}

int StoreFailed(const QString& store, const std::string& doing, const TSqliteError& error, std::FILE* err)
{
    if (error.IsCorrupt()) {
        std::fprintf(err, "thermometer-cli: %s cannot be used as a store of readings (%s); it is left as it is\n",
                     ShownStore(store).c_str(), PrintableText(error.what()).c_str());
        return ExitBadOption;
    }
    std::fprintf(err, "thermometer-cli: cannot %s in %s: %s\n", doing.c_str(), ShownStore(store).c_str(),
                 PrintableText(error.what()).c_str());
    return ExitNoStart;
}
